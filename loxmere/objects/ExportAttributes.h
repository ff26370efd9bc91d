// The attributes a display object sends to an export device while it is
// drawn: one per field the export declared (the export driver's field
// list), for the fields the object has a value for.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class CProgressGDC;
class DisplayObject;

// The values of a layer's data fields (its linked worksheet's columns) for
// the objects drawn now: the fields' names and types in the order declared,
// and per object one text per field. An object without a row sends empty
// texts.
struct ExportDataValues {
  std::vector<std::string> names;
  std::vector<int> types;  // 0 text, 2 number
  std::unordered_map<const DisplayObject*, std::vector<std::string>> rows;
};
// The data values the objects drawn on that context send (null: none); the
// export driver sets them per layer.
void SetExportDataValues(const CProgressGDC* dc, const ExportDataValues* values);

// Nothing on devices other than export devices. Primary always; the basic
// and extended attributes by the context's switches; the layer's data
// values when the driver set them; "Layer" when the driver set one.
void SendExportAttributes(CProgressGDC* dc, const DisplayObject* object);
