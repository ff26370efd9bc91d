// The attributes a display object sends to an export device while it is
// drawn: one per field the export declared (the export driver's field
// list), for the fields the object has a value for.
#pragma once

class CProgressGDC;
class DisplayObject;

// Nothing on devices other than export devices. Primary always; the basic
// and extended attributes by the context's switches; "Layer" when the
// driver set one.
void SendExportAttributes(CProgressGDC* dc, const DisplayObject* object);
