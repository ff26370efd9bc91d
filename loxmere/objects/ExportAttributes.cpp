/*
 * Sends a drawn object's fields to an export context, each as a name, a text and a type code.
 * SetExportDataValues first stores pointers to a layer's data values; SendExportAttributes then
 * runs per object and looks the object up in them. The pointers are borrowed, so the values must
 * outlive the drawing that uses them. Switches and names held in the context choose the groups
 * sent, which go out in a fixed order.
 */
#include "objects/ExportAttributes.h"

#include <cstdio>

#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectDocument.h"
#include "view/DrawingContexts.h"

namespace {
const CProgressGDC* g_dataDc = nullptr;
const ExportDataValues* g_dataValues = nullptr;

// Numbers travel as text with type 2. Fifteen significant digits print 0.1 as 0.1, where seventeen
// would give 0.10000000000000001.
void SendNumber(CProgressGDC* dc, const char* name, double v)
{
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", v);
  dc->ExportAttribute(name, text, 2);
}
}  // namespace

void SetExportDataValues(const CProgressGDC* dc, const ExportDataValues* values)
{
  // Null values also clear the context, so no pointer to a finished context stays behind.
  g_dataDc = values ? dc : nullptr;
  g_dataValues = values;
}

void SendExportAttributes(CProgressGDC* dc, const DisplayObject* o)
{
  if (!dc || !o || dc->GetGDCType() != GDC_EXPORT)
    return;
  const DL_Text* pid = o->GetPIDLabel();
  // A missing label still sends an empty text, so the field is present for the object.
  dc->ExportAttribute("Primary", pid ? pid->m_text.c_str() : "", 0);
  if (dc->m_exportBasicAttributes) {
    const DL_Text* sid = o->GetSIDLabel();
    dc->ExportAttribute("Secondary", sid ? sid->m_text.c_str() : "", 0);
    dc->ExportAttribute("ID3", o->Attrib1.c_str(), 0);
    dc->ExportAttribute("ID4", o->Attrib2.c_str(), 0);
    CString target, description;
    o->SplitHyperlink(target, description);
    dc->ExportAttribute("Hyperlink", target.c_str(), 0);
    dc->ExportAttribute("LinkDesc", description.c_str(), 0);
  }
  if (dc->m_exportExtendedAttributes) {
    dc->ExportAttribute("Object", o->GetTypeName().c_str(), 0);
    SendNumber(dc, "Vertices", o->GetVertexCount());
    // in the document's distance and area units, as the fields are named
    // (a map with a coordinate system measures in metres)
    CString text;
    // Only the converted number is sent; the formatted text is discarded, so the document's number
    // format does not round the exported value.
    double measure = 0;
    FormatDocumentMeasure(9, o->GetLength(), text, &measure);
    SendNumber(dc, dc->m_exportLengthField.c_str(), measure);
    FormatDocumentMeasure(10, o->GetArea(), text, &measure);
    SendNumber(dc, dc->m_exportAreaField.c_str(), measure);
    const auto* area = dynamic_cast<const DL_Area*>(o);
    SendNumber(dc, "Subpolygons", area ? area->m_nRings : 0);
  }
  // The comparison keeps values set for one context out of a drawing on another.
  if (g_dataValues && g_dataDc == dc) {
    const ExportDataValues& data = *g_dataValues;
    auto row = data.rows.find(o);
    for (size_t i = 0; i < data.names.size(); ++i) {
      // The end test must come first because an object without a row has nothing to index. With
      // three names and a row of two texts, the third field is sent empty. The types are indexed
      // unchecked, so they need an entry for each name.
      const char* value = row != data.rows.end() && i < row->second.size() ? row->second[i].c_str() : "";
      dc->ExportAttribute(data.names[i].c_str(), value, data.types[i]);
    }
  }
  if (!dc->m_exportLayer.empty())
    dc->ExportAttribute("Layer", dc->m_exportLayer.c_str(), 0);
}
