// The selection of a layer: counting, listing and finding the selected
// objects, moving, sizing, turning, aligning and restacking them, deleting
// them, and the geometry operations that make new objects from them. It
// keeps no copy of the selection: every member reads the layer's list.
// Members that act on "the active layer" run the menu command's operation,
// which works on the current document's active layer whatever layer the
// script named.
#include <algorithm>
#include <array>
#include <cmath>
#include <strings.h>

#include "afx/Input.h"
#include "analysis/ConvexHull.h"
#include "analysis/DataReport.h"
#include "analysis/SetOpIdOptions.h"
#include "analysis/ThinDlg.h"
#include "analysis/TriangulationVoronoi.h"
#include "analysis/area.h"
#include "analysis/areaConversions.h"
#include "analysis/areaDivide.h"
#include "analysis/areaEnclose.h"
#include "analysis/commands/BreakMetafile.h"
#include "analysis/IntersectionPoints.h"
#include "analysis/SmoothDlg.h"
#include "analysis/linked/LinkedData.h"
#include "attributes/Attributes.h"
#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "base/Geometry.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "exchange/MapClipboard.h"
#include "export/Regions.h"
#include "furniture/Emphasize.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "inspector/DescriptionSections.h"
#include "link/WorksheetData.h"
#include "link/WorksheetWindows.h"
#include "inspector/SelectionCommands.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "linkcommands/ObjectReports.h"
#include "panes/DataManagers.h"
#include "panes/ObjectManagerBar.h"
#include "panes/ObjectProperties.h"
#include "tools/AreaCommands.h"
#include "tools/CurveCommands.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

using namespace automation;

namespace {

// Gives scripts one object per layer through which the layer's selected objects are read and
// changed. A call arrives through the dispatch table, finds its document with Doc, makes it
// current with a CurrentDocScope and then works on the layer's list or hands over to a global
// operation. Rectangle properties pass through Corners and Reshape, which convert between page
// points and the caller's unit. Operations that make shapes first resolve line, fill, symbol and
// target, then end in Finish, which redraws and reports whether something was made.
// SelectionObject supplies the wrapper from a slot in the layer.
bool IsTrue(VARIANT_BOOL v) { return v == VARIANT_TRUE; }

// The line, fill, symbol and target arguments of the operations that make objects.
struct NewShapeStyle {
  // Just the bundles that the chosen shape needs are filled: Thiessen shape type 3 fills the
  // marker and leaves line and fill alone.
  LINEBUNDLE line;
  FILLBUNDLE fill;
  MARKERBUNDLE marker;
  PlotLayer* target = nullptr;
};

// Turns script arguments into a line bundle. An unknown style name throws 5175 before the width is
// looked at; widthPosition is the width's zero-based place in the calling method, used when
// checking it.
void ResolveLine(CPlotDoc* doc, LONG color, const BSTR& style, double width, int widthPosition, LINEBUNDLE* out)
{
  const int index = vkc::AsciiToLineStyle(style.c_str(), &doc->m_lineStyleTable);
  if (index == -1) {
    SET_ERRLOC();
    ThrowError(5175);
  }
  // The limits 0 and 0.5 apply to the width as the script gave it, so the check comes before the
  // conversion to internal units.
  CheckPagePositionArgument(widthPosition, width, 4, 0, 0.5, doc);
  vkc::InitLineBundle(out, COLORREF(color), index, PageUnitsToInternal(width));
}

// Turns script arguments into a fill bundle. The cover must directly follow the scale in the
// caller's parameter list, because its position is taken as scalePosition + 1.
void ResolveFill(CPlotDoc* doc, LONG fg, LONG bg, VARIANT_BOOL transparent, const BSTR& pattern, double scale,
                 LONG cover, int scalePosition, FILLBUNDLE* out)
{
  const int index = vkc::AsciiToFillPattern(pattern.c_str(), &doc->m_fillPatternTable);
  // The pattern lookup reports an unknown name as -32767, not as -1 like the line style lookup, so
  // the two tests cannot be swapped.
  if (index == -32767) {
    SET_ERRLOC();
    ThrowError(5176);
  }
  CheckNumericArgument(scalePosition, scale, 10, 0, 0);
  CheckNumericArgument(scalePosition + 1, cover, 4, 1, 2);
  vkc::InitFillBundle(out, COLORREF(fg), COLORREF(bg), IsTrue(transparent) ? 1 : 2, index, float(scale), int(cover));
}

// Turns script arguments into a marker bundle. The size is expected directly after the index in
// the caller's parameter list, and an unknown symbol set throws 5177 before either number is
// checked.
void ResolveSymbol(CPlotDoc* doc, const BSTR& set, LONG index, double size, LONG fill, LONG line, int indexPosition,
                   MARKERBUNDLE* out)
{
  const int font = vkc::AsciiToMarkerFont(set.c_str(), &doc->m_fontTable);
  // Here -2 is the value for a name not found, different again from the line and fill lookups.
  if (font == -2) {
    SET_ERRLOC();
    ThrowError(5177);
  }
  CheckNumericArgument(indexPosition, index, 2, 0, 0);
  CheckPagePositionArgument(indexPosition + 1, size, 6, 0, 4, doc);
  InitMarkerBundle(out, font, int(index), PageUnitsToInternal(size), COLORREF(fill), COLORREF(line));
}

// The layer the new objects go to: the named one (exactly), else the
// active layer; none (a new layer) when no layer has the name. A locked
// target is refused.
PlotLayer* ResolveTarget(CPlotDoc* doc, VARIANT_BOOL another, const BSTR& name)
{
  CLayerList& list = doc->GetLayerList();
  // Without the switch the name is ignored. With it, a name that is not found gives null, which
  // passes the lock test below and goes to the operation as it is.
  PlotLayer* layer = IsTrue(another) ? list.FindByName(name.c_str()) : list.GetActiveLayer();
  if (layer && layer->IsLocked()) {
    SET_ERRLOC();
    ThrowError(5207, static_cast<const char*>(layer->GetName()));
  }
  return layer;
}

// Packs the ID arguments of the shape-making operations into one structure, so that these methods
// share the same order of attributes, prefixes and suffixes.
SetOpIdOptions IdOptions(LONG method, LONG start, VARIANT_BOOL pid, VARIANT_BOOL sid, VARIANT_BOOL a1, VARIANT_BOOL a2,
                         const BSTR& p1, const BSTR& p2, const BSTR& p3, const BSTR& p4, const BSTR& s1,
                         const BSTR& s2, const BSTR& s3, const BSTR& s4)
{
  SetOpIdOptions ids;
  // Scripts count the methods from 1 and the options from 0, so methods 1, 2 and 3 become 0, 1 and
  // 2.
  ids.idMethod = int(method) - 1;
  ids.indexStart = int(start);
  ids.setPID = IsTrue(pid);
  ids.setSID = IsTrue(sid);
  ids.setAttrib1 = IsTrue(a1);
  ids.setAttrib2 = IsTrue(a2);
  // The pointers put the separate arguments into slots: p1 and s1 go to slot 0, p4 and s4 to slot
  // 3.
  const BSTR* prefixes[4] = {&p1, &p2, &p3, &p4};
  const BSTR* suffixes[4] = {&s1, &s2, &s3, &s4};
  for (int i = 0; i < 4; ++i) {
    ids.prefix[i] = prefixes[i]->c_str();
    ids.suffix[i] = suffixes[i]->c_str();
  }
  return ids;
}

// The used rows of the layer's linked worksheet (0: none linked or empty).
int UsedRowCount(PlotLayer* layer)
{
  LXWksDoc* sheet = layer ? layer->GetLinkedWorksheet() : nullptr;
  HWND window = sheet ? sheet->GetSheetWindow() : nullptr;
  int r0, c0, r1, c1;
  // The engine function is reached through a pointer that may be unset, so it is tested before the
  // call. A range whose end lies before its start counts as empty.
  if (!window || !g_wks.engine.wksGetUsedRange || !g_wks.engine.wksGetUsedRange(window, &r0, &c0, &r1, &c1) ||
      r1 < r0 || c1 < c0)
    return 0;
  // Both ends belong to the range: rows 0 to 4 are 5 rows.
  return r1 - r0 + 1;
}

// The place word of an ID label: along a curve, left or right, above or
// below; the centre adds nothing.
WORD IdPositionFlags(LONG method, LONG horizontal, LONG vertical)
{
  // Horizontal 3 with vertical 1 gives IDPOS_RIGHT and IDPOS_ABOVE together. Numbers not tested
  // here, 2 among them, add no flag.
  WORD flags = 0;
  if (method == 2)
    flags |= IDPOS_CURVE;
  if (horizontal == 1)
    flags |= IDPOS_LEFT;
  else if (horizontal == 3)
    flags |= IDPOS_RIGHT;
  if (vertical == 1)
    flags |= IDPOS_ABOVE;
  else if (vertical == 3)
    flags |= IDPOS_BELOW;
  return flags;
}

// The wrapper stores nothing but its layer. As each call reads the list afresh, a script that
// holds this object sees later changes of the selection.
class CAutoSelection final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    // A property that can be written is bound twice under one name, once for reading and once for
    // writing. The name here is what a script calls, so a new member also needs its line in this
    // table.
    return TableOf<CAutoSelection>("ISelection", [](DispatchTable& t) {
      t.Bind<&CAutoSelection::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoSelection::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoSelection::get_Count>("Count", INVOKE_PROPERTYGET);
      t.Bind<&CAutoSelection::get__NewEnum>("_NewEnum", INVOKE_PROPERTYGET);
      t.Bind<&CAutoSelection::Item>("Item", INVOKE_FUNC);
      t.Bind<&CAutoSelection::get_Left>("Left", INVOKE_PROPERTYGET);
      t.Bind<&CAutoSelection::put_Left>("Left", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoSelection::get_Top>("Top", INVOKE_PROPERTYGET);
      t.Bind<&CAutoSelection::put_Top>("Top", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoSelection::get_Width>("Width", INVOKE_PROPERTYGET);
      t.Bind<&CAutoSelection::put_Width>("Width", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoSelection::get_Height>("Height", INVOKE_PROPERTYGET);
      t.Bind<&CAutoSelection::put_Height>("Height", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoSelection::SetZOrder>("SetZOrder", INVOKE_FUNC);
      t.Bind<&CAutoSelection::Rotate>("Rotate", INVOKE_FUNC);
      t.Bind<&CAutoSelection::DeselectAll>("DeselectAll", INVOKE_FUNC);
      t.Bind<&CAutoSelection::Align>("Align", INVOKE_FUNC);
      t.Bind<&CAutoSelection::Delete>("Delete", INVOKE_FUNC);
      t.Bind<&CAutoSelection::UnionOfAreas>("UnionOfAreas", INVOKE_FUNC);
      t.Bind<&CAutoSelection::InterSectAreas>("InterSectAreas", INVOKE_FUNC);
      t.Bind<&CAutoSelection::Triangulate>("Triangulate", INVOKE_FUNC);
      t.Bind<&CAutoSelection::ThiessenPolygons>("ThiessenPolygons", INVOKE_FUNC);
      t.Bind<&CAutoSelection::CreateConvexHull>("CreateConvexHull", INVOKE_FUNC);
      t.Bind<&CAutoSelection::ThinBoundary>("ThinBoundary", INVOKE_FUNC);
      t.Bind<&CAutoSelection::Cut>("Cut", INVOKE_FUNC);
      t.Bind<&CAutoSelection::BoundaryRecords>("BoundaryRecords", INVOKE_FUNC);
      t.Bind<&CAutoSelection::CentroidsReport>("CentroidsReport", INVOKE_FUNC);
      t.Bind<&CAutoSelection::ObjectPropertyReport>("ObjectPropertyReport", INVOKE_FUNC);
      t.Bind<&CAutoSelection::ObjectDataReport>("ObjectDataReport", INVOKE_FUNC);
      t.Bind<&CAutoSelection::ObjectCoordReport>("ObjectCoordReport", INVOKE_FUNC);
      t.Bind<&CAutoSelection::MoveCentroids>("MoveCentroids", INVOKE_FUNC);
      t.Bind<&CAutoSelection::IDPositionAndVisibility>("IDPositionAndVisibility", INVOKE_FUNC);
      t.Bind<&CAutoSelection::RedefineAttributes>("RedefineAttributes", INVOKE_FUNC);
      t.Bind<&CAutoSelection::MultiAssignAttributes>("MultiAssignAttributes", INVOKE_FUNC);
      t.Bind<&CAutoSelection::Copy>("Copy", INVOKE_FUNC);
      t.Bind<&CAutoSelection::SplitPolyAreas>("SplitPolyAreas", INVOKE_FUNC);
      t.Bind<&CAutoSelection::CombineAreas>("CombineAreas", INVOKE_FUNC);
      t.Bind<&CAutoSelection::AreaToCurve>("AreaToCurve", INVOKE_FUNC);
      t.Bind<&CAutoSelection::CurveToArea>("CurveToArea", INVOKE_FUNC);
      t.Bind<&CAutoSelection::SymmetricShapeToArea>("SymmetricShapeToArea", INVOKE_FUNC);
      t.Bind<&CAutoSelection::ReverseIslandsLakes>("ReverseIslandsLakes", INVOKE_FUNC);
      t.Bind<&CAutoSelection::ConnectCurves>("ConnectCurves", INVOKE_FUNC);
      t.Bind<&CAutoSelection::BreakCurveIntersection>("BreakCurveIntersection", INVOKE_FUNC);
      t.Bind<&CAutoSelection::CurveToPoints>("CurveToPoints", INVOKE_FUNC);
      t.Bind<&CAutoSelection::PointsToCurve>("PointsToCurve", INVOKE_FUNC);
      t.Bind<&CAutoSelection::SplineToRegularObject>("SplineToRegularObject", INVOKE_FUNC);
      t.Bind<&CAutoSelection::CurveToAreaSharingBorder>("CurveToAreaSharingBorder", INVOKE_FUNC);
      t.Bind<&CAutoSelection::BreakMetafile>("BreakMetafile", INVOKE_FUNC);
      t.Bind<&CAutoSelection::Emphasize>("Emphasize", INVOKE_FUNC);
      t.Bind<&CAutoSelection::SmoothBoundary>("SmoothBoundary", INVOKE_FUNC);
      t.Bind<&CAutoSelection::Enclose>("Enclose", INVOKE_FUNC);
      t.Bind<&CAutoSelection::DivideArea>("DivideArea", INVOKE_FUNC);
      t.Bind<&CAutoSelection::DifferenceOfArea>("DifferenceOfArea", INVOKE_FUNC);
      t.Bind<&CAutoSelection::CreateIntersectionPoints>("CreateIntersectionPoints", INVOKE_FUNC);
      t.Bind<&CAutoSelection::WeightedMeanCenter>("WeightedMeanCenter", INVOKE_FUNC);
      t.Bind<&CAutoSelection::DefineRegionBySelection>("DefineRegionBySelection", INVOKE_FUNC);
    });
  }
  explicit CAutoSelection(PlotLayer* layer) : CAutoObject(&Table(), layer), m_layer(layer) {}

  HRESULT get_Application(IDispatch** out) { return ApplicationOrError(out); }
  HRESULT get_Parent(IDispatch** out) { return DocumentParent(Doc(), out); }
  // Taken from the list's own count, whereas the enumeration and Item walk the objects through
  // Selected.
  HRESULT get_Count(LONG* out) { return *out = List()->GetSelectedCount(), S_OK; }
  // The enumerator gets a list made at this moment, so selecting or deselecting during a script's
  // loop does not change what the loop visits.
  HRESULT get__NewEnum(IUnknown** out)
  {
    std::vector<VARIANT> items;
    for (DisplayObject* o : Selected()) {
      VARIANT v;
      v.vt = VT_DISPATCH;
      v.pdispVal = ShapeOf(o);
      // An object that supplies no dispatch interface is left out, so the enumeration can yield
      // fewer items than Count.
      if (v.pdispVal)
        items.push_back(std::move(v));
    }
    auto* e = new CEnumVariant(std::move(items));
    e->AddRef();
    Hold(m_layer, e);
    *out = e;
    return S_OK;
  }
  // By 1-based place among the selected objects, or by primary ID without
  // regard to case (a text of digits is an ID too).
  HRESULT Item(const VARIANT& index, IDispatch** out)
  {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    DisplayObject* found = nullptr;
    // The type of the variant decides the search: the string "3" looks for the ID 3, while the
    // number 3 takes the third selected object.
    if (GetVariantType(index) == VT_BSTR) {
      std::string name;
      VariantToString(index, &name);
      for (DisplayObject* o : Selected()) {
        DL_Text* label = o->GetPIDLabel();
        // The first match in list order wins when several objects share an ID. Objects with no
        // label or an empty one are passed over, so an empty name finds nothing.
        if (label && !label->m_text.IsEmpty() && strcasecmp(label->m_text.c_str(), name.c_str()) == 0) {
          found = o;
          break;
        }
      }
    } else {
      LONG n = 0;
      if (!VariantToLong(index, &n))
        return DISP_E_BADINDEX;
      LONG i = 0;
      // The place is counted up from 1, so 0, a negative number or one beyond the selection
      // matches nothing and ends in DISP_E_BADINDEX.
      for (DisplayObject* o : Selected())
        if (++i == n) {
          found = o;
          break;
        }
    }
    if (!found)
      return DISP_E_BADINDEX;
    *out = ShapeOf(found);
    return *out ? S_OK : DISP_E_BADINDEX;
  }

  // ---- the selection's rectangle ----
  HRESULT get_Left(LONG unit, double* out) { return *out = Corners(unit)[0].x, S_OK; }
  // Corner 0 holds left and top, corner 1 right and bottom, already converted to the unit.
  HRESULT get_Top(LONG unit, double* out) { return *out = Corners(unit)[0].y, S_OK; }
  HRESULT get_Width(LONG unit, double* out)
  {
    const auto c = Corners(unit);
    return *out = c[1].x - c[0].x, S_OK;
  }
  HRESULT get_Height(LONG unit, double* out)
  {
    const auto c = Corners(unit);
    // In these units y grows upward, so the bottom is the smaller number and the difference is
    // negated: top 8 and bottom 5 give -(5 - 8) = 3.
    return *out = -(c[1].y - c[0].y), S_OK;
  }
  // Moves both corners by the same distance, which keeps the width: with left 2, right 5 and a new
  // left of 4, the corners become 4 and 7.
  HRESULT put_Left(LONG unit, double v)
  {
    return Reshape(unit, [v](GPOINT* c) {
      const double dx = v - c[0].x;
      c[0].x += dx;
      c[1].x += dx;
    });
  }
  // Works like put_Left along y: top and bottom shift together and the height stays.
  HRESULT put_Top(LONG unit, double v)
  {
    return Reshape(unit, [v](GPOINT* c) {
      const double dy = v - c[0].y;
      c[0].y += dy;
      c[1].y += dy;
    });
  }
  // The left edge stays and the right edge moves. A width of 0 leaves the corners as they were,
  // which avoids squeezing the selection to a line.
  HRESULT put_Width(LONG unit, double v)
  {
    return Reshape(unit, [v](GPOINT* c) {
      if (v != 0)
        c[1].x = c[0].x + v;
    });
  }
  // The top edge stays and the bottom becomes top minus height, matching the sign used in
  // get_Height: top 8 and height 3 put the bottom at 5.
  HRESULT put_Height(LONG unit, double v)
  {
    return Reshape(unit, [v](GPOINT* c) {
      if (v != 0)
        c[1].y = c[0].y - v;
    });
  }

  HRESULT SetZOrder(LONG order)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    CheckNumericArgument(0, order, 4, 1, 4);
    CDisplayList* list = List();
    switch (order) {
      case 1: {
        // An empty list has no tail position, so the object is fetched only when there is one.
        POSITION tail = list->GetTailPosition();
        MoveSelectionInDrawOrder(list, tail ? list->GetObjectAt(tail) : nullptr);
        break;
      }
      case 2:
        MoveSelectionInDrawOrder(list, nullptr);
        break;
      default:
        // The range check has let through 1 to 4, so just 3 and 4 arrive here; 3 moves by +1 and 4
        // by -1.
        MoveSelectionOneStep(list, order == 3 ? 1 : -1);
        break;
    }
    doc->InvalidateViews(nullptr);
    MarkModified(doc);
    return S_OK;
  }
  // The angle taken within one turn: 370 turns by 10.
  HRESULT Rotate(double angle, VARIANT_BOOL group)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // With nothing selected the call succeeds early, and the document is not marked as modified.
    if (List()->GetSelectedCount() == 0)
      return S_OK;
    List()->RotateSelected(NormalizeDegrees(angle), IsTrue(group), false);
    doc->InvalidateViews(nullptr);
    MarkModified(doc);
    return S_OK;
  }
  HRESULT DeselectAll()
  {
    CurrentDocScope scope(Doc(), nullptr);
    // Unlike the changes around it, this one does not mark the document as modified.
    List()->DeselectAll(true, true);
    return S_OK;
  }
  HRESULT Align(LONG horizontal, LONG vertical)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // Both arguments are checked before the selection is counted, so a wrong number is reported
    // even when there is too little to align.
    CheckNumericArgument(0, horizontal, 4, 1, 4);
    CheckNumericArgument(1, vertical, 4, 1, 4);
    // Aligning needs at least two objects; with fewer the call succeeds and changes nothing.
    if (List()->GetSelectedCount() < 2)
      return S_OK;
    // The script values 1 to 4 become -1 to 2 for the list, so 2 turns into 0.
    List()->AlignSelected(int(horizontal) - 2, int(vertical) - 2);
    doc->InvalidateViews(nullptr);
    MarkModified(doc);
    return S_OK;
  }
  // ---- the active layer's selection ----
  HRESULT Delete()
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // The target is the active layer, which need not be the layer of this wrapper. Without an
    // active layer nothing is deleted and the call still succeeds.
    if (PlotLayer* active = doc->GetActiveLayer())
      DeleteSelectedObjects(active);
    return S_OK;
  }

  // The map window's Copy: the active layer's selection on the clipboard.
  HRESULT Copy()
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    CopyMapObjects(doc);
    return S_OK;
  }
  // Copy, then (when the copy was made) the selection deleted.
  HRESULT Cut()
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    CWaitCursor wait;
    CutMapObjects(doc);
    return S_OK;
  }

  // ---- reports ----
  // A new worksheet of the linked rows of the active layer's selection.
  HRESULT BoundaryRecords()
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // A null result means that no worksheet was made; then no window opens and the call still
    // returns S_OK.
    if (LXWksDoc* records = CopySelectedRowsToNewWorksheet(doc->GetActiveLayer())) {
      records->SetTitle("");
      GetWorksheetWindows().Show(records, true);
    }
    return S_OK;
  }
  // The centroids of the active layer's selection in longitude and
  // latitude or metres; map units without a coordinate system.
  HRESULT CentroidsReport(VARIANT_BOOL bnaForm, VARIANT_BOOL latLon, VARIANT_BOOL quoteIds)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // Unit 4 is chosen only when the document has a coordinate system and latLon is not true. The
    // other cases use 3, including a document without a coordinate system whatever latLon says.
    const int unit = !doc->m_mapFrame.coordSystem.IsNone() && !IsTrue(latLon) ? 4 : 3;
    CDataReport().ShowCentroidReport(unit, IsTrue(bnaForm), IsTrue(quoteIds));
    return S_OK;
  }

  // The rows of the Data Manager's grid, or of the Coordinate Manager's;
  // nothing while the pane does not exist.
  HRESULT ObjectDataReport()
  {
    // The title follows the grid's mode at the time of the call, so the same method can report
    // either statistics or data.
    if (CDataManagerBar* pane = CDataManagerBar::GetInstance())
      GridReport(pane->Grid(), pane->Grid().GetMode() == CLXSuperGridCtrl::ModeStatistics ? "Object Statistics"
                                                                                           : "Object Data");
    return S_OK;
  }
  HRESULT ObjectCoordReport()
  {
    if (CCoordManagerBar* pane = CCoordManagerBar::GetInstance())
      GridReport(pane->Grid(), "Object Coordinates");
    return S_OK;
  }
  // The property lines of the active layer's objects, as the report
  // command gives them after its options dialog.
  HRESULT ObjectPropertyReport(VARIANT_BOOL selectedOnly, VARIANT_BOOL visibleOnly, VARIANT_BOOL quoteIds)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    PlotLayer* active = doc->GetActiveLayer();
    if (!active)
      return S_OK;
    std::vector<DisplayObject*> objects;
    CDisplayList* list = active->GetDisplayList();
    // GetNextObject moves pos on by itself, which is why the loop has no step of its own.
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (DisplayObject* o = list->GetNextObject(pos))
        objects.push_back(o);
    // All objects of the active layer are handed over, and the switches travel as bits. Selecting
    // and hiding are therefore left to the report, not done in the loop above.
    const unsigned options = (IsTrue(selectedOnly) ? OPR_SELECTED_ONLY : 0u) |
                             (IsTrue(visibleOnly) ? OPR_VISIBLE_ONLY : 0u) | (IsTrue(quoteIds) ? OPR_QUOTE_IDS : 0u);
    ObjectPropertiesReport(objects, options);
    return S_OK;
  }

  // The centroids of the selected objects offset in the unit.
  HRESULT MoveCentroids(double dx, double dy, LONG unit)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    CDisplayList* list = List();
    // The count is taken once before the loop and serves both as the test for an empty selection
    // and as the limit for ending early.
    const int selected = list->GetSelectedCount();
    if (selected == 0)
      return S_OK;
    int moved = 0;
    for (DisplayObject* o : Selected()) {
      GPOINT* centroid = o->CentroidRef();
      // An object that has no centroid to offer is skipped and not counted as moved.
      if (!centroid)
        continue;
      // The work is done on a copy, and the object's centroid is written only after both
      // conversions succeed. A failed conversion throws 5220 and leaves this object's centroid as
      // it was.
      GPOINT c = *centroid;
      if (!PagePointsToCoordUnits(doc, int(unit), &c, 1)) {
        SET_ERRLOC();
        ThrowError(5220);
      }
      // The offset is added between the two conversions because dx and dy are in the caller's
      // unit, not in page points.
      c.x += dx;
      c.y += dy;
      if (!CoordUnitsToPagePoints(doc, int(unit), &c, 1)) {
        SET_ERRLOC();
        ThrowError(5220);
      }
      *centroid = c;
      if (++moved >= selected)
        break;
    }
    // what a map draws at a centroid reaches beyond the object: all redrawn
    doc->InvalidateViews(nullptr);
    MarkModified(doc);
    return S_OK;
  }
  // Places and shows or hides the PID and SID labels of the selection.
  HRESULT IDPositionAndVisibility(VARIANT_BOOL applyPidPosition, LONG pidMethod, LONG pidH, LONG pidV,
                                  VARIANT_BOOL applySidPosition, LONG sidMethod, LONG sidH, LONG sidV,
                                  VARIANT_BOOL applyPidVisibility, VARIANT_BOOL showPid,
                                  VARIANT_BOOL applySidVisibility, VARIANT_BOOL showSid)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // With none of the four apply switches on there is nothing to do, so the document is neither
    // redrawn nor marked.
    if (!IsTrue(applyPidPosition) && !IsTrue(applySidPosition) && !IsTrue(applyPidVisibility) &&
        !IsTrue(applySidVisibility))
      return S_OK;
    IdLabelPositionEntry pid, sid;
    // The position words are worked out even when they are not to be applied; the change mask
    // below decides whether they count.
    pid.position = IdPositionFlags(pidMethod, pidH, pidV);
    sid.position = IdPositionFlags(sidMethod, sidH, sidV);
    pid.visible = IsTrue(showPid);
    sid.visible = IsTrue(showSid);
    // Bit 1 stands for the position and bit 2 for the visibility: applying both gives 3, and
    // applying visibility alone gives 2, which keeps the label's place.
    pid.changeMask = (IsTrue(applyPidPosition) ? 1 : 0) | (IsTrue(applyPidVisibility) ? 2 : 0);
    sid.changeMask = (IsTrue(applySidPosition) ? 1 : 0) | (IsTrue(applySidVisibility) ? 2 : 0);
    RECT dirty;
    // The rectangle starts empty and is passed to each call below, so that one redraw can cover
    // the labels of the whole selection.
    RectSetEmpty(&dirty);
    for (DisplayObject* o : Selected())
      ApplyIdLabelPosition(o, pid, sid, &dirty);
    // A rectangle whose edges are the wrong way round holds no area to draw, so no redraw is asked
    // for it.
    if (dirty.left <= dirty.right && dirty.top <= dirty.bottom)
      doc->InvalidateViews(&dirty);
    List()->MarkStale();
    MarkModified(doc);
    return S_OK;
  }
  // The five attributes of the active layer's selection taken from the
  // objects' own attributes or from worksheet columns.
  HRESULT RedefineAttributes(LONG pidField, LONG sidField, LONG a1Field, LONG a2Field, LONG linkField, LONG pidCol,
                             LONG sidCol, LONG a1Col, LONG a2Col, LONG linkCol)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    PlotLayer* active = doc->GetActiveLayer();
    if (!active)
      return S_OK;
    // More than one used row is required before columns can serve as sources; with one row or
    // none, field value 7 falls back to the empty source.
    const bool sheet = UsedRowCount(active) > 1;
    // The two arrays list the attributes in the same order, so index k means the same attribute in
    // fields, columns and sources.
    const LONG fields[AttrKindCount] = {pidField, sidField, a1Field, a2Field, linkField};
    const LONG columns[AttrKindCount] = {pidCol, sidCol, a1Col, a2Col, linkCol};
    AttributeSources sources;
    for (int k = 0; k < AttrKindCount; ++k) {
      // Empty is the starting value, so a field number that is not handled below, such as 6, ends
      // as an empty source.
      sources[k] = kSourceEmpty;
      if (fields[k] >= 1 && fields[k] <= 5) {
        // The values 1 to 5 name one of the objects' own attributes and are stored from 0: a
        // pidField of 3 makes source 2 feed the first attribute.
        sources[k] = int(fields[k]) - 1;
      } else if (fields[k] == 7 && sheet) {
        // The columns follow the five field arguments, so the column for attribute k is argument 5
        // + k; for the link, with k = 4, that is 9. A negative result leaves the source empty.
        const int column = CheckColumnArgument(active, 5 + k, columns[k]);
        if (column >= 0)
          sources[k] = kSourceFirstColumn + column;
      }
    }
    // Redraw and modified mark depend on the result, so a call that applies nothing leaves the
    // document's state alone.
    if (RedefineAttributesApply(doc, sources)) {
      doc->InvalidateViews(nullptr);
      MarkModified(doc);
    }
    return S_OK;
  }
  // Texts, running numbers from a start and suffixes given to the active
  // layer's selected objects, per attribute.
  HRESULT MultiAssignAttributes(VARIANT_BOOL editPid, const BSTR& pidText, VARIANT_BOOL editSid, const BSTR& sidText,
                                VARIANT_BOOL editA1, const BSTR& a1Text, VARIANT_BOOL editA2, const BSTR& a2Text,
                                VARIANT_BOOL editLink, const BSTR& linkText, LONG pidStart, const BSTR& pidSuffix,
                                LONG sidStart, const BSTR& sidSuffix, LONG a1Start, const BSTR& a1Suffix,
                                LONG a2Start, const BSTR& a2Suffix, LONG linkStart, const BSTR& linkSuffix)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // The four arrays must keep the same attribute order, because the loop joins them by index
    // into one specification per attribute.
    const VARIANT_BOOL edits[AttrKindCount] = {editPid, editSid, editA1, editA2, editLink};
    const BSTR* texts[AttrKindCount] = {&pidText, &sidText, &a1Text, &a2Text, &linkText};
    const LONG starts[AttrKindCount] = {pidStart, sidStart, a1Start, a2Start, linkStart};
    const BSTR* suffixes[AttrKindCount] = {&pidSuffix, &sidSuffix, &a1Suffix, &a2Suffix, &linkSuffix};
    AttributeAssignSpecs specs;
    for (int k = 0; k < AttrKindCount; ++k) {
      specs[k].assign = IsTrue(edits[k]);
      // The text argument becomes the prefix, put together with the running number and the suffix
      // from the same specification.
      specs[k].prefix = texts[k]->c_str();
      specs[k].startIndex = int(starts[k]);
      specs[k].suffix = suffixes[k]->c_str();
    }
    // The result is compared with 0, so the document is redrawn and marked only when the
    // assignment reports a positive number.
    if (ApplyMultiAssign(doc, specs) > 0) {
      doc->InvalidateViews(nullptr);
      MarkModified(doc);
    }
    return S_OK;
  }

  // ---- conversions of the active layer's selection ----
  HRESULT SplitPolyAreas() { return Command([] { ::SplitIslandsLakes(); }); }
  // These operations take no arguments and find their objects through the current document, which
  // is why they run inside Command. Their outcome is not reported, so the script gets S_OK once
  // they return.
  HRESULT CombineAreas() { return Command([] { ::CombineIslandsLakes(); }); }
  HRESULT AreaToCurve() { return Command([] { ::ConvertAreasToCurves(); }); }
  HRESULT CurveToArea() { return Command([] { ::ConvertCurvesToAreas(); }); }
  HRESULT SymmetricShapeToArea() { return Command([] { ::ConvertShapesToAreas(); }); }
  // The leading :: is needed here: without it the name would mean this member, and the call would
  // lead back to itself. The same holds for ConnectCurves below.
  HRESULT ReverseIslandsLakes() { return Command([] { ::ReverseIslandsLakes(); }); }
  HRESULT ConnectCurves() { return Command([] { ::ConnectCurves(); }); }
  HRESULT BreakCurveIntersection() { return Command([] { ::BreakCurvesAtIntersections(); }); }
  HRESULT CurveToPoints() { return Command([] { ::ConvertCurvesToPoints(); }); }
  HRESULT PointsToCurve() { return Command([] { ::ConvertPointsToCurve(); }); }
  HRESULT SplineToRegularObject() { return Command([] { ::ConvertSplinesToRegular(); }); }
  HRESULT CurveToAreaSharingBorder() { return Command([] { ::CurveToAreaWithSharedBorder(); }); }
  HRESULT BreakMetafile() { return Command([] { ::BreakMetafiles(); }); }

  // Each selected object scaled by the percentage, about the selection's
  // centre (Group) or its own; 100 changes nothing.
  HRESULT Emphasize(LONG percent, VARIANT_BOOL group)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // The percentage and the group switch are passed on without a check of their own here.
    EmphasizeSelectedObjects(doc, int(percent), IsTrue(group));
    return S_OK;
  }
  // The one selected area or curve of the active layer replaced by points
  // of a spline under tension.
  HRESULT SmoothBoundary(double tension, LONG points)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    PlotLayer* active = doc->GetActiveLayer();
    CDisplayList* list = active ? active->GetDisplayList() : nullptr;
    // Exactly one object must be selected; with none or several the pointer stays null and the
    // test below throws 5089.
    DisplayObject* o = list && list->GetSelectedCount() == 1 ? list->GetSelectedObject() : nullptr;
    if (!o || (o->m_kind != DOK_AREA && o->m_kind != DOK_CURVE)) {
      SET_ERRLOC();
      ThrowError(5089);
    }
    // The old bounds are saved before smoothing, because the outline can change its extent and the
    // area it leaves must be redrawn too.
    RECT dirty = o->m_bounds;
    // When smoothing reports failure the method returns S_FALSE before the redraw and the modified
    // mark.
    if (!SmoothBoundaries(o, int(points), tension))
      return S_FALSE;
    RectUnion(&dirty, &o->m_bounds);
    list->MarkStale();
    doc->InvalidateViews(&dirty);
    MarkModified(doc);
    // The pane may not exist; when it does, the row of this one object is drawn again instead of
    // the whole list.
    if (CObjectManagerBar* pane = CObjectManagerBar::GetInstance())
      pane->List().RedrawObjectRow(o);
    return S_OK;
  }

  // The areas enclosed by the selected outlines, the pieces of areas cut by
  // other selected outlines, the parts of the first area outside the rest.
  HRESULT Enclose(VARIANT_BOOL another, const BSTR& layerName, LONG fillFg, LONG fillBg, VARIANT_BOOL transparent,
                  const BSTR& pattern, double scale, LONG cover, LONG lineColor, const BSTR& lineStyle,
                  double lineWidth, LONG idMethod, LONG indexStart, VARIANT_BOOL pid, VARIANT_BOOL sid,
                  VARIANT_BOOL a1, VARIANT_BOOL a2, const BSTR& p1, const BSTR& p2, const BSTR& p3, const BSTR& p4,
                  const BSTR& s1, const BSTR& s2, const BSTR& s3, const BSTR& s4, VARIANT_BOOL keep)
  {
    // Enclose, DivideArea and DifferenceOfArea have the same parameter list and differ only in the
    // worker they pass. AreaOperation relies on this, since its argument positions are fixed
    // numbers for all three.
    return AreaOperation(&::CreateEnclosedAreas, another, layerName, fillFg, fillBg, transparent, pattern, scale, cover,
                         lineColor, lineStyle, lineWidth,
                         IdOptions(idMethod, indexStart, pid, sid, a1, a2, p1, p2, p3, p4, s1, s2, s3, s4), keep);
  }
  HRESULT DivideArea(VARIANT_BOOL another, const BSTR& layerName, LONG fillFg, LONG fillBg, VARIANT_BOOL transparent,
                     const BSTR& pattern, double scale, LONG cover, LONG lineColor, const BSTR& lineStyle,
                     double lineWidth, LONG idMethod, LONG indexStart, VARIANT_BOOL pid, VARIANT_BOOL sid,
                     VARIANT_BOOL a1, VARIANT_BOOL a2, const BSTR& p1, const BSTR& p2, const BSTR& p3,
                     const BSTR& p4, const BSTR& s1, const BSTR& s2, const BSTR& s3, const BSTR& s4,
                     VARIANT_BOOL keep)
  {
    // The worker is passed as a plain function pointer, so a new operation with the same signature
    // can be added by one more method like this.
    return AreaOperation(&::DivideAreas, another, layerName, fillFg, fillBg, transparent, pattern, scale, cover,
                         lineColor, lineStyle, lineWidth,
                         IdOptions(idMethod, indexStart, pid, sid, a1, a2, p1, p2, p3, p4, s1, s2, s3, s4), keep);
  }
  HRESULT DifferenceOfArea(VARIANT_BOOL another, const BSTR& layerName, LONG fillFg, LONG fillBg,
                           VARIANT_BOOL transparent, const BSTR& pattern, double scale, LONG cover, LONG lineColor,
                           const BSTR& lineStyle, double lineWidth, LONG idMethod, LONG indexStart,
                           VARIANT_BOOL pid, VARIANT_BOOL sid, VARIANT_BOOL a1, VARIANT_BOOL a2, const BSTR& p1,
                           const BSTR& p2, const BSTR& p3, const BSTR& p4, const BSTR& s1, const BSTR& s2,
                           const BSTR& s3, const BSTR& s4, VARIANT_BOOL keep)
  {
    return AreaOperation(&::DifferenceOfAreas, another, layerName, fillFg, fillBg, transparent, pattern, scale, cover,
                         lineColor, lineStyle, lineWidth,
                         IdOptions(idMethod, indexStart, pid, sid, a1, a2, p1, p2, p3, p4, s1, s2, s3, s4), keep);
  }
  // Points where the outlines of the selected areas and curves cross.
  HRESULT CreateIntersectionPoints(VARIANT_BOOL another, const BSTR& layerName, const BSTR& symbolSet,
                                   LONG symbolIndex, double symbolSize, LONG symbolFill, LONG symbolLine,
                                   LONG idMethod, LONG indexStart, VARIANT_BOOL pid, VARIANT_BOOL sid,
                                   VARIANT_BOOL a1, VARIANT_BOOL a2, const BSTR& p1, const BSTR& p2, const BSTR& p3,
                                   const BSTR& p4, const BSTR& s1, const BSTR& s2, const BSTR& s3, const BSTR& s4,
                                   VARIANT_BOOL keep)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // The ID method is checked first, before styles and target are resolved, so a wrong number is
    // reported ahead of an unknown symbol set or a locked layer.
    CheckNumericArgument(7, idMethod, 4, 1, 3);
    NewShapeStyle style;
    ResolveSymbol(doc, symbolSet, symbolIndex, symbolSize, symbolFill, symbolLine, 3, &style.marker);
    style.target = ResolveTarget(doc, another, layerName);
    const SetOpIdOptions ids = IdOptions(idMethod, indexStart, pid, sid, a1, a2, p1, p2, p3, p4, s1, s2, s3, s4);
    // The :: picks the global operation over this member of the same name. Its bool result goes
    // through Finish, so no points made means S_FALSE.
    return Finish(doc, ::CreateIntersectionPoints(style.target, &style.marker, ids, IsTrue(keep)));
  }
  // A point at the mean of the selected objects weighted by a column of
  // the active layer's worksheet.
  HRESULT WeightedMeanCenter(VARIANT_BOOL another, const BSTR& layerName, LONG pidColumn, LONG dataColumn,
                             VARIANT_BOOL absolute, const BSTR& symbolSet, LONG symbolIndex, double symbolSize,
                             LONG symbolFill, LONG symbolLine)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    NewShapeStyle style;
    // The symbol index is argument 6 here, after the two column arguments and the absolute switch,
    // and the size is 7.
    ResolveSymbol(doc, symbolSet, symbolIndex, symbolSize, symbolFill, symbolLine, 6, &style.marker);
    style.target = ResolveTarget(doc, another, layerName);
    PlotLayer* active = doc->GetActiveLayer();
    // One column supplies the IDs and another the weights, so a worksheet with fewer than two used
    // columns is refused with 5233.
    if (!active || UsedColumnCount(active) < 2) {
      SET_ERRLOC();
      ThrowError(5233);
    }
    // The columns are resolved against the active layer's worksheet, not that of this wrapper's
    // layer; 2 and 3 are their places in the argument list.
    const int pid = CheckColumnArgument(active, 2, pidColumn);
    const int data = CheckColumnArgument(active, 3, dataColumn);
    // The operation returns a pointer to what it made; comparing it with null gives the bool that
    // Finish expects.
    return Finish(doc, ::CreateWeightedMeanCenter(pid, data, IsTrue(absolute) ? 1 : 0, style.target,
                                                  &style.marker) != nullptr);
  }
  // Region outlines copied from the selected enclosed objects.
  HRESULT DefineRegionBySelection(VARIANT_BOOL deleteUsed)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    CreateRegionsFromSelection(doc, IsTrue(deleteUsed));
    return S_OK;
  }

  // ---- geometry ----
  HRESULT UnionOfAreas(VARIANT_BOOL keepOriginals, VARIANT_BOOL keepInner)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // any non-zero value is true here
    const bool made = ::UnionOfAreas(List(), List(), true, keepOriginals == 0, keepInner == 0, false, false, false);
    // The views are redrawn whether or not a union was made, but the document is marked only when
    // it was.
    doc->InvalidateViews(nullptr);
    if (made)
      MarkModified(doc);
    return made ? S_OK : S_FALSE;
  }
  HRESULT InterSectAreas(VARIANT_BOOL keepOriginals, VARIANT_BOOL keepInner)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // The two keep switches are passed inverted: a value of 0 arrives as true and any other value
    // as false, so 1 counts as much as VARIANT_TRUE.
    const bool made = ::IntersectAreas(List(), true, keepOriginals == 0, keepInner == 0);
    doc->InvalidateViews(nullptr);
    if (made)
      MarkModified(doc);
    return made ? S_OK : S_FALSE;
  }
  HRESULT Triangulate(LONG shapeType, VARIANT_BOOL another, const BSTR& layerName, LONG fillFg, LONG fillBg,
                      VARIANT_BOOL transparent, const BSTR& pattern, double scale, LONG cover, LONG lineColor,
                      const BSTR& lineStyle, double lineWidth, LONG idMethod, LONG indexStart, VARIANT_BOOL pid,
                      VARIANT_BOOL sid, VARIANT_BOOL a1, VARIANT_BOOL a2, const BSTR& p1, const BSTR& p2,
                      const BSTR& p3, const BSTR& p4, const BSTR& s1, const BSTR& s2, const BSTR& s3, const BSTR& s4,
                      VARIANT_BOOL keep)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // Shape type and ID method are both checked before the first style lookup, so their errors
    // come first.
    CheckNumericArgument(0, shapeType, 4, 1, 2);
    CheckNumericArgument(12, idMethod, 4, 1, 3);
    NewShapeStyle style;
    ResolveLine(doc, lineColor, lineStyle, lineWidth, 11, &style.line);
    // Type 2 takes no fill, so its fill arguments are not looked at: an unknown pattern name is
    // refused for type 1 and passes for type 2.
    if (shapeType == 1)
      ResolveFill(doc, fillFg, fillBg, transparent, pattern, scale, cover, 7, &style.fill);
    style.target = ResolveTarget(doc, another, layerName);
    const SetOpIdOptions ids = IdOptions(idMethod, indexStart, pid, sid, a1, a2, p1, p2, p3, p4, s1, s2, s3, s4);
    // The same worker serves ThiessenPolygons, which passes true first. The shape type is sent
    // from 0, and the marker is handed over though no symbol arguments exist here.
    const bool made = CreateTriangulation(false, false, int(shapeType) - 1, style.target, &style.line, &style.fill,
                                          &style.marker, ids, IsTrue(keep));
    return Finish(doc, made);
  }
  HRESULT ThiessenPolygons(VARIANT_BOOL limit, LONG shapeType, VARIANT_BOOL another, const BSTR& layerName,
                           LONG fillFg, LONG fillBg, VARIANT_BOOL transparent, const BSTR& pattern, double scale,
                           LONG cover, LONG lineColor, const BSTR& lineStyle, double lineWidth, const BSTR& symbolSet,
                           LONG symbolIndex, double symbolSize, LONG symbolFill, LONG symbolLine, LONG idMethod,
                           LONG indexStart, VARIANT_BOOL pid, VARIANT_BOOL sid, VARIANT_BOOL a1, VARIANT_BOOL a2,
                           const BSTR& p1, const BSTR& p2, const BSTR& p3, const BSTR& p4, const BSTR& s1,
                           const BSTR& s2, const BSTR& s3, const BSTR& s4, VARIANT_BOOL keep)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    CheckNumericArgument(1, shapeType, 4, 1, 3);
    CheckNumericArgument(18, idMethod, 4, 1, 3);
    NewShapeStyle style;
    // The shape type decides which arguments are read: type 1 uses line and fill, type 2 the line
    // and type 3 the symbol. Names that the type does not use are not looked up, so they cannot
    // raise an error.
    if (shapeType != 3) {
      ResolveLine(doc, lineColor, lineStyle, lineWidth, 12, &style.line);
      if (shapeType == 1)
        ResolveFill(doc, fillFg, fillBg, transparent, pattern, scale, cover, 8, &style.fill);
    } else {
      ResolveSymbol(doc, symbolSet, symbolIndex, symbolSize, symbolFill, symbolLine, 14, &style.marker);
    }
    style.target = ResolveTarget(doc, another, layerName);
    const SetOpIdOptions ids = IdOptions(idMethod, indexStart, pid, sid, a1, a2, p1, p2, p3, p4, s1, s2, s3, s4);
    // The first argument, true, separates this call from Triangulate. The limit switch has a
    // meaning only here; the other method passes false for it.
    const bool made = CreateTriangulation(true, IsTrue(limit), int(shapeType) - 1, style.target, &style.line,
                                          &style.fill, &style.marker, ids, IsTrue(keep));
    return Finish(doc, made);
  }
  HRESULT CreateConvexHull(VARIANT_BOOL group, VARIANT_BOOL another, const BSTR& layerName, LONG fillFg, LONG fillBg,
                           VARIANT_BOOL transparent, const BSTR& pattern, double scale, LONG cover, LONG lineColor,
                           const BSTR& lineStyle, double lineWidth, LONG idMethod, LONG indexStart,
                           VARIANT_BOOL pid, VARIANT_BOOL sid, VARIANT_BOOL a1, VARIANT_BOOL a2, const BSTR& p1,
                           const BSTR& p2, const BSTR& p3, const BSTR& p4, const BSTR& s1, const BSTR& s2,
                           const BSTR& s3, const BSTR& s4, VARIANT_BOOL keep)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // The position numbers 12, 11 and 7 equal those in Triangulate because group takes the place
    // of the shape type at the front.
    CheckNumericArgument(12, idMethod, 4, 1, 3);
    NewShapeStyle style;
    ResolveLine(doc, lineColor, lineStyle, lineWidth, 11, &style.line);
    ResolveFill(doc, fillFg, fillBg, transparent, pattern, scale, cover, 7, &style.fill);
    style.target = ResolveTarget(doc, another, layerName);
    const SetOpIdOptions ids = IdOptions(idMethod, indexStart, pid, sid, a1, a2, p1, p2, p3, p4, s1, s2, s3, s4);
    // Line and fill are both resolved before this call in every case, as there is no shape type
    // that could do without one of them.
    const bool made = CreateConvexHulls(style.target, IsTrue(group), &style.line, &style.fill, ids, IsTrue(keep));
    return Finish(doc, made);
  }

  // The distance in page units (deviation), or a rate taken toward zero as
  // a whole number (every n-th vertex, averaging).
  HRESULT ThinBoundary(LONG method, double value)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    CheckNumericArgument(0, method, 4, 1, 3);
    // Method 1 keeps its fraction, as the value is a distance. For 2 and 3 a value of 3.7 becomes
    // 3. The method number is then sent from 0.
    const double parameter = method == 1 ? value : std::trunc(value);
    return ThinSelectedBoundaries(int(method) - 1, parameter) ? S_OK : S_FALSE;
  }

private:
  CDisplayList* List() const { return m_layer->GetDisplayList(); }
  // Gives the layer's document or throws, so the callers use the pointer without a test of their
  // own.
  CPlotDoc* Doc() const
  {
    CPlotDoc* doc = m_layer->GetDocument();
    if (!doc) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return doc;
  }
  // Collects the selected objects in list order, which is also the order Item counts in. The
  // result holds bare pointers and is made anew on each call, so a loop over it is not disturbed
  // by changes to the list's order.
  std::vector<DisplayObject*> Selected() const
  {
    std::vector<DisplayObject*> out;
    CDisplayList* list = List();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o && o->IsSelected())
        out.push_back(o);
    }
    return out;
  }
  static IDispatch* ShapeOf(DisplayObject* object)
  {
    void* out = nullptr;
    // A negative result is a failed HRESULT; both that and a null object give null, which the
    // callers test for.
    if (!object || object->QueryShapeInterface(&IID_IDispatch, &out) < 0)
      return nullptr;
    return static_cast<IDispatch*>(out);
  }
  // Measures the selection anew on each call. Reshape depends on this when it asks once before and
  // once after the change.
  RECT Bounds() const
  {
    RECT r;
    RectSetEmpty(&r);
    List()->GetBounds(&r, true, false, true, true);
    return r;
  }
  std::array<GPOINT, 2> Corners(LONG unit) const
  {
    const RECT r = Bounds();
    // The conversion takes floating-point corners, so the integer rectangle is widened to double
    // first.
    return PageCornersInUnit(Doc(), GRECT{double(r.left), double(r.top), double(r.right), double(r.bottom)}, int(unit));
  }
  // The selection's rectangle in the unit, changed by edit, becomes the one
  // the selected objects are mapped into.
  template <class Edit>
  HRESULT Reshape(LONG unit, Edit edit)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // An empty selection has no rectangle to map, so a put succeeds here without a change or a
    // redraw.
    if (List()->GetSelectedCount() == 0)
      return S_OK;
    // The rectangle is kept in page points for later use, as the source of the mapping and as the
    // old area to redraw, while c is converted and edited.
    const RECT from = Bounds();
    GPOINT c[2] = {{double(from.left), double(from.top)}, {double(from.right), double(from.bottom)}};
    // A unit that cannot be converted throws 5220 before an object has been touched.
    if (!PagePointsToCoordUnits(doc, int(unit), c, 2)) {
      SET_ERRLOC();
      ThrowError(5220);
    }
    edit(c);
    if (!CoordUnitsToPagePoints(doc, int(unit), c, 2)) {
      SET_ERRLOC();
      ThrowError(5220);
    }
    // The corners are sorted again, since the edit can turn them round: a left of 2 with a width
    // of -3 gives x values 2 and -1, stored as left -1 and right 2.
    GRECT to{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x), std::max(c[0].y, c[1].y)};
    GRECT source{double(from.left), double(from.top), double(from.right), double(from.bottom)};
    List()->MoveResizeSelection(&source, &to, false, true, true, true);
    RECT dirty = from;
    // Measured after the move, so that the redrawn area covers both the place left and the place
    // reached.
    const RECT after = Bounds();
    RectUnion(&dirty, &after);
    doc->InvalidateViews(&dirty);
    MarkModified(doc);
    return S_OK;
  }
  static void GridReport(CLXSuperGridCtrl& grid, const char* title)
  {
    std::vector<int> widths;
    // The widths are filled by this call and then turned into tab stops, so the text must be
    // fetched before the report is shown.
    const std::string text = grid.GetReportText(&widths);
    CDataReport().Show(title, text, RunningTabStops(widths));
  }
  template <class Operation>
  HRESULT Command(Operation operation)
  {
    // The scope lives until the method returns, so the operation runs while this layer's document
    // is the current one.
    CurrentDocScope scope(Doc(), nullptr);
    operation();
    return S_OK;
  }
  using AreaWorker = bool (*)(PlotLayer*, const LINEBUNDLE*, const FILLBUNDLE*, const SetOpIdOptions&, bool);
  // The line, then the fill, then the target layer, then the worker.
  HRESULT AreaOperation(AreaWorker worker, VARIANT_BOOL another, const BSTR& layerName, LONG fillFg, LONG fillBg,
                        VARIANT_BOOL transparent, const BSTR& pattern, double scale, LONG cover, LONG lineColor,
                        const BSTR& lineStyle, double lineWidth, const SetOpIdOptions& ids, VARIANT_BOOL keep)
  {
    CPlotDoc* doc = Doc();
    CurrentDocScope scope(doc, nullptr);
    // The style lives on this method's stack and the worker gets pointers into it, valid for the
    // length of the call.
    NewShapeStyle style;
    // The numbers 10 and 6 are the zero-based places of line width and pattern scale in the three
    // public methods. Adding a parameter in front of them there means changing these too.
    ResolveLine(doc, lineColor, lineStyle, lineWidth, 10, &style.line);
    ResolveFill(doc, fillFg, fillBg, transparent, pattern, scale, cover, 6, &style.fill);
    style.target = ResolveTarget(doc, another, layerName);
    return Finish(doc, worker(style.target, &style.line, &style.fill, ids, IsTrue(keep)));
  }
  // Common ending of the shape-making operations. The views are redrawn in either case, the
  // document is marked only when something was made, and S_FALSE tells the script that nothing
  // was, without raising an error.
  HRESULT Finish(CPlotDoc* doc, bool made)
  {
    doc->InvalidateViews(nullptr);
    if (made)
      MarkModified(doc);
    return made ? S_OK : S_FALSE;
  }

  // Set once by the constructor and used without a null test, which holds because SelectionObject
  // creates no wrapper for a null layer.
  PlotLayer* m_layer;
};

} // namespace

namespace automation {

IDispatch* SelectionObject(PlotLayer* layer)
{
  // The slot belongs to the layer, so the wrapper is tied to that layer and not to a particular
  // selection. A null layer gives null and no slot is touched.
  return layer ? SlotObject<CAutoSelection>(layer->m_pAutoSelection, layer) : nullptr;
}

} // namespace automation
