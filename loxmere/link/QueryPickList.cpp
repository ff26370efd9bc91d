/*
 * Feeds pick lists with values taken either from worksheet cells or from the map objects of one
 * layer. Cell values go through the worksheet engine, one cell per call, while object values are
 * gathered by walking the display list from head to tail. Both object walks append to the caller's
 * vector without clearing it or dropping duplicates. A null layer gives false, an error code, no
 * values or a null format, depending on the method.
 */
#include "link/QueryPickList.h"

#include <cstdio>

#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

bool LayerPickListSource::GetUsedRange(long& firstRow, long& lastRow, int& firstCol, int& lastCol)
{
  int fr, fc, lr, lc;
  // The extent arrives as row, column, row, column, but the outputs are ordered row, row, column,
  // column. Going through locals also leaves the caller's values untouched on failure.
  if (!m_layer || !GetUsedExtent(m_layer->m_pWorksheet, &fr, &fc, &lr, &lc))
    return false;
  firstRow = fr;
  lastRow = lr;
  firstCol = fc;
  lastCol = lc;
  return true;
}

int LayerPickListSource::GetCell(long row, int col, double* number, char* text, int textSize)
{
  if (!m_layer || !m_layer->m_pWorksheet)
    return PICK_CELL_ERROR;
  HWND sheet = SheetOf(m_layer->m_pWorksheet);
  // The type is asked for first because numbers and texts have different getters. The return code
  // tells the caller which output was filled; an empty cell fills neither.
  const int type = g_wks.engine.wksGetCellType(sheet, static_cast<int>(row), col);
  if (type == WKS_NUMBER) {
    double v = 0;
    g_wks.engine.wksGetCell(sheet, static_cast<int>(row), col, &v, sizeof v);
    *number = v;
    return PICK_CELL_NUMBER;
  }
  if (type == WKS_TEXT) {
    g_wks.engine.wksGetCellText(sheet, static_cast<int>(row), col, text, textSize);
    return PICK_CELL_TEXT;
  }
  return PICK_CELL_EMPTY;
}

bool LayerPickListSource::HasLayer()
{
  return m_layer && m_layer->GetDisplayList();
}

namespace {
// Relies on the shape kinds being contiguous in the enumeration; a new kind placed between the two
// ends would count as a shape here.
bool IsShape(const DisplayObject* o) { return o->m_kind >= DOK_RECT && o->m_kind <= DOK_CIRCLE; }
}  // namespace

void LayerPickListSource::GetObjectTexts(int kind, std::vector<CString>& out)
{
  CDisplayList* list = m_layer ? m_layer->GetDisplayList() : nullptr;
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    // the attributes and hyperlinks belong to boundary objects and shapes;
    // labels and texts have none of their own
    if (kind != PICK_PID && kind != PICK_SID && !o->IsBoundaryObject() && !IsShape(o))
      continue;
    CString text;
    double unused = 0;
    // A result of 0 is taken as success. Empty texts are dropped so that they don't become blank
    // entries.
    if (o->GetInfoValue(kind, text, &unused) == 0 && !text.IsEmpty())
      out.push_back(text);
  }
}

void LayerPickListSource::GetObjectNumbers(int kind, std::vector<double>& out)
{
  CDisplayList* list = m_layer ? m_layer->GetDisplayList() : nullptr;
  // measures that still wait are taken together first
  if (list && (kind == PICK_LENGTH || kind == PICK_AREA))
    DL_Area::SettleListMeasures(list);
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    const bool shape = IsShape(o);
    // one value per object that has the measure; every other object (ID
    // labels, texts, legends, bitmaps, metafiles, scale bars) is skipped
    switch (kind) {
      // A shape counts as 4 vertices whatever its kind, so a circle adds 4 and not the number of
      // points in its outline.
      case PICK_VERTEX_COUNT:
        if (shape)
          out.push_back(4);
        else if (o->IsBoundaryObject())
          out.push_back(o->GetVertexCount());
        break;
      case PICK_LENGTH:
        if (shape || o->m_kind == DOK_AREA || o->m_kind == DOK_CURVE)
          out.push_back(o->GetLength());
        break;
      case PICK_AREA:
        if (shape || o->m_kind == DOK_AREA)
          out.push_back(o->GetArea());
        break;
      case PICK_SUBPOLYGON_COUNT:
        // The kind must be tested before the cast, since the ring count is read as a DL_Area
        // member.
        if (o->m_kind == DOK_AREA)
          out.push_back(static_cast<DL_Area*>(o)->m_nRings);
        break;
      default:
        break;
    }
  }
}

const vkc::LABELFORMAT* LayerPickListSource::GetNumberFormat()
{
  CPlotDoc* doc = m_layer ? m_layer->GetDocument() : nullptr;
  return doc ? doc->GetNumberFormat() : nullptr;
}
