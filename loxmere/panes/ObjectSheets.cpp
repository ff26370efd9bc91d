/*
 * Lets the user change the look of objects through modal property sheets. The attributes found in
 * the selection are gathered into one record, which decides the pages shown and the values they
 * start from. After OK, the change masks of the pages say which fields to write to the selected
 * objects, inside one undo step and a model write scope. With nothing selected, the same sheet
 * edits the defaults of the document. A single object of certain kinds goes to an editor of its
 * own instead. The map views get here through a command target and a hook, both set up by the
 * install function.
 */
#include "panes/ObjectSheets.h"

#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/ProgramContext.h"
#include "document/DocumentUi.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "geom/Rect.h"
#include "inspector/LabelPositionPage.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PrismMap.h"
#include "mapview/PlotView.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "panes/ObjectProperties.h"
#include "shell/DialogHelpers.h"

namespace {

constexpr int kEditPropertiesUndo = 7326;
int g_shapeSheetPage = 0;  // the page last closed with OK (0-2)

// Relies on the order of the DOK_ values: a kind placed between DOK_PID and DOK_METAFILE, or above
// DOK_SCALE, counts as text here.
bool IsTextKind(int kind) { return kind == DOK_TEXT || (kind >= DOK_PID && kind <= DOK_METAFILE) || kind > DOK_SCALE; }

// The result indexes kKinds in EditShapeProperties, so both must keep the same order. Kinds not
// named here give 0; a circle shares 2 with an ellipse.
int ShapeChoiceOfKind(int kind)
{
  return kind == DOK_ELLIPSE || kind == DOK_CIRCLE ? 2 : kind == DOK_ROUNDRECT ? 1 : 0;
}

}  // namespace

// Each field is filled only while it is still unset. Taking the last selected object first
// therefore gives it precedence, and the walk through the list only fills the gaps: if a text was
// selected last, it supplies the font, and a selected rectangle can still supply line and fill.
SelectionAttributeKinds GetSelectionAttributeKinds(CDisplayList* list)
{
  SelectionAttributeKinds k;
  if (!list)
    return k;
  DisplayObject* last = list->GetSelectedObject();
  k.lastKind = last ? last->m_kind : -1;
  auto take = [&k](DisplayObject* o) {
    if (!k.hasLine)
      k.hasLine = o->GetLineBundle(&k.line);
    // The ends are copied, so the record does not point into an object that the edit may change.
    if (!k.hasEnds)
      if (const LINEENDSTYLE* ends = o->LineEndStylePtr()) {
        k.ends = *ends;
        k.hasEnds = true;
      }
    if (!k.hasFill)
      k.hasFill = o->GetFillBundle(&k.fill);
    if (!k.hasMarker)
      k.hasMarker = o->GetMarkerBundle(&k.marker);
    if (!k.hasFont)
      k.hasFont = o->GetFontBundle(&k.font);
    // The two labels are looked for separately, so pid and sid may belong to different objects.
    if (o->SupportsIDs()) {
      if (!k.pid)
        k.pid = o->GetPIDLabel();
      if (!k.sid)
        k.sid = o->GetSIDLabel();
    }
  };
  if (last)
    take(last);
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o->IsSelected())
      continue;
    // The last object has given its attributes already, but it must still be counted among the
    // labelled ones below.
    if (o != last)
      take(o);
    if (o->SupportsIDs()) {
      ++k.labelled;
      k.allLabelledCurves = k.allLabelledCurves && o->m_kind == DOK_CURVE;
    }
  }
  // The flag starts out true, so a selection without any object that takes labels has to be turned
  // to false here.
  k.allLabelledCurves = k.allLabelledCurves && k.labelled > 0;
  return k;
}

int SelectionSheetPages(const SelectionAttributeKinds& kinds, int selectedCount, int* startPage)
{
  int pages = 0;
  // With nothing selected the sheet edits the document defaults, which exist for all four kinds.
  if (selectedCount == 0)
    pages = kLinePage | kFillPage | kMarkerPage | kFontPage;
  else
    pages = (kinds.hasLine ? kLinePage : 0) | (kinds.hasFill ? kFillPage : 0) | (kinds.hasMarker ? kMarkerPage : 0) |
            (kinds.hasFont ? kFontPage : 0);
  int start = 0;
  if (selectedCount > 0) {
    int want = 0;
    if (kinds.lastKind == DOK_POINT)
      want = kMarkerPage;
    else if (IsTextKind(kinds.lastKind))
      want = kFontPage;
    // When the page suited to the last object is not shown, the sheet opens on its first page.
    if (want & pages) {
      // The index is the number of shown pages with a lower bit. With line, fill and font (1 + 2 +
      // 8 = 11) and a text selected last, want is 8; bits 1 and 2 are present and 4 is not, so
      // start is 2.
      for (int bit = kLinePage; bit < want; bit <<= 1)
        start += (pages & bit) ? 1 : 0;
    }
  }
  if (startPage)
    *startPage = start;
  return pages;
}

// Answers false without a current document, for an object that is not a DL_Solid (null included),
// on cancel, and when OK is pressed with nothing changed.
bool EditShapeProperties(DisplayObject* object, const char* caption)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  auto* shape = dynamic_cast<DL_Solid*>(object);
  if (!doc || !shape)
    return false;
  CObjectPropSheet sheet(nullptr, 0, caption ? caption : "Properties", false);
  CShapePage shapePage;
  if (!shape->GetLineBundle(&sheet.m_linePage.m_line) || !shape->GetFillBundle(&sheet.m_fillPage.m_fill))
    return false;
  sheet.m_linePage.m_table = &doc->GetLineStyleTable();
  sheet.m_fillPage.m_table = &doc->GetFillPatternTable();
  sheet.AddPage(&sheet.m_linePage);
  sheet.AddPage(&sheet.m_fillPage);
  sheet.AddPage(&shapePage);
  shapePage.m_shape = ShapeChoiceOfKind(shape->m_kind);
  sheet.SetActivePage(g_shapeSheetPage < sheet.GetPageCount() ? g_shapeSheetPage : 0);
  if (sheet.DoModal() != IDOK)
    return false;
  g_shapeSheetPage = sheet.m_lastActivePage;
  const WORD lineMask = sheet.m_linePage.m_mask, fillMask = sheet.m_fillPage.m_mask;
  const bool reshape = shapePage.m_changed;
  // Leaving before the undo scope is made keeps an OK without changes from adding a step or
  // marking the document modified.
  if (!lineMask && !fillMask && !reshape)
    return false;
  CurrentDocScope scope(doc, nullptr);
  const bool ownStep = !GetOpenUndoTransaction();  // the inset manager holds its own
  // The scope exists only when no transaction is open; otherwise the changes join the open one,
  // which its owner ends. Being on the heap, it must be ended and deleted below, so a return added
  // in between would skip both.
  CUndoScope* undo = ownStep ? new CUndoScope(kEditPropertiesUndo) : nullptr;
  DocumentUi().ShowSelectionHandles(doc, false);
  // A copy of the old bounds, joined with the new ones further down, so that the place the shape
  // leaves is repainted as well.
  RECT dirty = shape->m_bounds;
  {
    CModelWriteScope write;
    if (fillMask)
      shape->SetFillBundle(&sheet.m_fillPage.m_fill, fillMask);
    if (lineMask)
      shape->SetLineBundle(&sheet.m_linePage.m_line, lineMask, true);
    if (reshape) {
      // Indexed by the shape choice 0 to 2. A reshape never writes the square or circle kinds,
      // only these three.
      static const BYTE kKinds[3] = {DOK_RECT, DOK_ROUNDRECT, DOK_ELLIPSE};
      // The old value must be recorded before it is overwritten, or undo would bring back the new
      // one. The same goes for the corner below.
      RecordUndoValue(&shape->m_kind);
      shape->m_kind = kKinds[shapePage.m_shape];
      if (shape->m_kind == DOK_ROUNDRECT) {
        RecordUndoValue(&shape->m_corner);
        // The corner is an eighth of an inch in logical units; at 1000 units to the inch it would
        // be 125.
        shape->m_corner = g_logPerInch * 0.125;
      }
    }
    // Comes after all the writes and before the union with dirty, which needs the new bounds.
    shape->UpdateBounds(false, false, true, false, false, false);
  }
  RectUnion(&dirty, &shape->m_bounds);
  doc->InvalidateViews(&dirty);
  DocumentUi().ShowSelectionHandles(doc, true);
  doc->SetModifiedFlag(TRUE);
  if (undo) {
    undo->End(true);
    delete undo;
  }
  RefreshPanesAfterAttributes(doc);
  return true;
}

// Answers false without a document or list, when the selection has no attribute to edit, on
// cancel, and when nothing changed.
bool EditSelectionProperties(PlotLayer* layer)
{
  CPlotDoc* doc = layer ? layer->GetDocument() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!doc || !list)
    return false;
  const int count = list->GetSelectedCount();
  SelectionAttributeKinds kinds = GetSelectionAttributeKinds(list);
  int start = 0;
  const int pages = SelectionSheetPages(kinds, count, &start);
  if (!pages)
    return false;
  CObjectPropSheet sheet(nullptr, 0, count ? "Properties" : "Predefine Properties", false);
  // All four pages get a record whether they are shown or not. Where the selection has none of a
  // kind, the document default stands in.
  sheet.m_linePage.m_line = kinds.hasLine ? kinds.line : doc->m_defLine;
  sheet.m_linePage.m_table = &doc->GetLineStyleTable();
  // The page holds a pointer into the local kinds, which must therefore outlive DoModal. It is
  // null when no selected object has line ends.
  sheet.m_linePage.m_ends = kinds.hasEnds ? &kinds.ends : nullptr;
  sheet.m_fillPage.m_fill = kinds.hasFill ? kinds.fill : doc->m_defFill;
  sheet.m_fillPage.m_table = &doc->GetFillPatternTable();
  sheet.m_markerPage.m_marker.CopyFields(kinds.hasMarker ? kinds.marker : doc->m_defMarker);
  sheet.m_markerPage.m_fonts = &doc->GetFontTable();
  sheet.m_fontPage.m_font.CopyFields(kinds.hasFont ? kinds.font : doc->m_defFont);
  sheet.m_fontPage.m_fonts = &doc->GetFontTable();
  // The pages must be added in the order of their bits, because SelectionSheetPages finds the
  // start index by counting the lower bits.
  if (pages & kLinePage)
    sheet.AddPage(&sheet.m_linePage);
  if (pages & kFillPage)
    sheet.AddPage(&sheet.m_fillPage);
  if (pages & kMarkerPage)
    sheet.AddPage(&sheet.m_markerPage);
  if (pages & kFontPage)
    sheet.AddPage(&sheet.m_fontPage);
  // the labels' page when a selected object has an ID label
  CLabPosPage labelPage;
  const bool labels = count > 0 && (kinds.pid || kinds.sid);
  if (labels) {
    for (int i = 0; i < 2; ++i) {
      IdLabelPositionEntry& e = labelPage.m_entries[i];
      DL_Text* label = i == 0 ? kinds.pid : kinds.sid;
      e.present = label ? 1 : 0;
      // Set only when every selected object that takes labels is a curve; one area among them
      // clears it for both entries.
      e.curveCapable = kinds.allLabelledCurves ? 1 : 0;
      if (label) {
        e.position = static_cast<WORD>(label->m_labelFlags & IDPOS_MASK);
        e.visible = label->IsHidden() ? 0 : 1;
      }
    }
    // The label page goes last, so it does not shift the start index worked out for the pages
    // before it.
    sheet.AddPage(&labelPage);
  }
  sheet.SetActivePage(start);
  if (sheet.DoModal() != IDOK)
    return false;
  // The mask of a page that was not added counts as 0, so only pages the user could see have an
  // effect.
  const WORD lineMask = (pages & kLinePage) ? sheet.m_linePage.m_mask : 0;
  const WORD fillMask = (pages & kFillPage) ? sheet.m_fillPage.m_mask : 0;
  const WORD markerMask = (pages & kMarkerPage) ? sheet.m_markerPage.m_mask : 0;
  const WORD fontMask = (pages & kFontPage) ? sheet.m_fontPage.m_mask : 0;
  const bool labelChange = labels && labelPage.Changed();
  if (!lineMask && !fillMask && !markerMask && !fontMask && !labelChange)
    return false;

  // The pages started from the defaults in this case, so whole records can be copied back.
  if (count == 0) {
    // the attributes new objects take: not undoable
    if (lineMask)
      doc->m_defLine = sheet.m_linePage.m_line;
    if (fillMask)
      doc->m_defFill = sheet.m_fillPage.m_fill;
    if (markerMask)
      doc->m_defMarker.CopyFields(sheet.m_markerPage.m_marker);
    if (fontMask)
      doc->m_defFont.CopyFields(sheet.m_fontPage.m_font);
    doc->SetModifiedFlag(TRUE);
    return true;
  }

  CurrentDocScope scope(doc, nullptr);
  CUndoScope undo(kEditPropertiesUndo);
  CWaitCursor wait;
  DocumentUi().ShowSelectionHandles(doc, false);
  RECT dirty;
  RectSetEmpty(&dirty);
  bool changed = false, shapes = false;
  // Line ends are taken out because they have a setter of their own and apply to curves only. If
  // ends and colour both changed, a curve gets both and a rectangle only the colour.
  const WORD lineFields = WORD(lineMask & (vkc::LB_COLOR | vkc::LB_STYLE | vkc::LB_WIDTH));
  {
    CModelWriteScope write;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (!o->IsSelected())
        continue;
      // The old bounds are added before anything is written; the new ones follow below once the
      // object was touched.
      RectUnion(&dirty, &o->m_bounds);
      bool touched = false, extent = false;
      // New line ends can change how far a curve reaches, so they ask for new bounds, as a new
      // width does. Colour, fill, marker and font do not set extent.
      if ((lineMask & vkc::LB_ENDS) && o->m_kind == DOK_CURVE && o->SetLineEndStyle(&sheet.m_linePage.m_endsEdit))
        touched = extent = true;
      if (lineFields && o->SetLineBundle(&sheet.m_linePage.m_line, lineFields, true)) {
        touched = true;
        extent = extent || (lineFields & vkc::LB_WIDTH);
      }
      if (fillMask && o->SetFillBundle(&sheet.m_fillPage.m_fill, fillMask))
        touched = true;
      if (markerMask && o->SetMarkerBundle(&sheet.m_markerPage.m_marker, markerMask, true))
        touched = true;
      if (fontMask && o->SetFontBundle(&sheet.m_fontPage.m_font, fontMask, true))
        touched = true;
      // Must run before the bounds are joined to dirty below, or the repaint would use the old
      // extent.
      if (extent)
        o->UpdateBounds(false, false, true, false, false, false);
      // The labels report the area they were placed in, which is added to dirty apart from the
      // object's own bounds. Applying a position counts as a change in itself.
      if (labelChange && o->SupportsIDs() && (o->GetPIDLabel() || o->GetSIDLabel())) {
        RECT placed;
        RectSetEmpty(&placed);
        ApplyIdLabelPosition(o, labelPage.m_entries[0], labelPage.m_entries[1], &placed);
        RectUnion(&dirty, &placed);
        touched = true;
      }
      if (touched) {
        RectUnion(&dirty, &o->m_bounds);
        changed = true;
        // Notes whether a changed object has a kind up to DOK_POINT, which again rests on the
        // order of the kinds. Only then may a prism map need to be made again.
        shapes = shapes || o->m_kind <= DOK_POINT;
      }
    }
  }
  // This value both ends the undo step and is the answer to the caller. On a prism map the result
  // of the rebuild replaces it.
  bool keep = changed;
  // Marker, font and label edits alone do not cause a rebuild; a line or fill edit does.
  if (changed && layer->GetMapType() == MAP_PRISM && shapes && (lineMask || fillMask)) {
    // the prisms take their look from the areas: the map is made again
    keep = UpdatePrismMap(layer, nullptr);
    RefreshLayerLegends(layer);
    doc->InvalidateViews(nullptr);
  }
  // Other thematic layers (a cartogram among them) draw the objects as
  // they are: the edit stays one undoable step and answers true.
  if (changed) {
    doc->InvalidateViews(&dirty);
    RefreshPanesAfterAttributes(doc);
    doc->SetModifiedFlag(TRUE);
  }
  // The handles were hidden whether or not anything would change, so they come back outside the
  // test above.
  DocumentUi().ShowSelectionHandles(doc, true);
  undo.End(keep);
  return keep;
}

// Only a selection of exactly one object is looked at for an editor of its own. A kind not listed,
// such as a single text or point, falls through to the selection sheet, as do several objects or
// none.
bool EditLayerSelectionProperties(PlotLayer* layer)
{
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list)
    return false;
  if (list->GetSelectedCount() == 1) {
    DisplayObject* object = list->GetSelectedObject();
    // A range test, so the shape kinds must stay together between DOK_RECT and DOK_CIRCLE.
    if (object && object->m_kind >= DOK_RECT && object->m_kind <= DOK_CIRCLE)
      return EditShapeProperties(object);
    if (object && (object->m_kind == DOK_AREA || object->m_kind == DOK_CURVE)) {
      // From here on true means that the request was dealt with, not that something changed: the
      // result of the editor is not looked at.
      EditObjectProperties(object);  // its own "Edit Properties" step
      return true;
    }
    if (object && (object->m_kind == DOK_LEGEND || object->m_kind == DOK_SCALE)) {
      object->EditProperties();  // legends and scales keep their own undo
      return true;
    }
    if (object && (object->m_kind == DOK_METAFILE || object->m_kind == DOK_BITMAP)) {
      object->EditProperties();  // the picture's information, nothing changed
      if (CPlotDoc* doc = layer->GetDocument())
        RefreshPanesAfterAttributes(doc);
      return true;
    }
  }
  return EditSelectionProperties(layer);
}

namespace {

// Command 1062 of the map views: the active layer's properties.
class CSelectionSheetCommands : public CCmdTarget {
 public:
  void OnEditProperties()
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    if (PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr)
      layer->EditSelectionProperties();
  }
  void OnUpdateEditProperties(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    // An empty selection does not disable the command, since the sheet then edits the defaults; a
    // locked layer does.
    ui->Enable(layer && !layer->IsLocked());
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelectionSheetCommands, CCmdTarget)
ON_COMMAND(1062, OnEditProperties)
ON_UPDATE_COMMAND_UI(1062, OnUpdateEditProperties)
END_MESSAGE_MAP()

CSelectionSheetCommands g_selectionSheetCommands;

}  // namespace

// The hook is set again on each call, while the flag keeps the command target from being added
// twice. The target is a static object, so its address stays valid while the program runs.
void InstallSelectionSheets()
{
  SetSelectionPropertiesHook(&EditLayerSelectionProperties);
  static bool added = false;
  if (!added) {
    added = true;
    AddMapCommandTarget(&g_selectionSheetCommands);
  }
}
