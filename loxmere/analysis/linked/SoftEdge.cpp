/*
 * Makes a picture that fades from an inner colour along the map's objects to an outer colour at
 * the edge of their buffers. Object outlines and buffer outlines become coloured sites of one
 * triangulation, the triangles outside the buffers are dropped, and OpenGL blends the corner
 * colours of the rest into a bitmap object. The dialog collects the choices, the command stores
 * them and passes them on, and the creation does all its geometry in local lists before it opens
 * the undo step. While it works it borrows the layers' selections and the active layer.
 */
#include "linked/SoftEdge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "afx/CmdTarget.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "analysis/ResultLayer.h"
#include "analysis/TriangulationVoronoi.h"
#include "analysis/area.h"
#include "attributes/DialogBases.h"
#include "base/Units.h"
#include "base/MemoryBlocks.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/BoundaryBitmap.h"
#include "maps/OffscreenGL.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/FrameServices.h"
#include "view/GLDib.h"
#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/SpinCtrls.h"

namespace {

// The extent of everything (all layers) or of the active layer.
bool BackdropExtent(CPlotDoc* doc, bool allLayers, RECT* extent)
{
  if (allLayers) {
    if (!doc->ComputeBounds(true, false, true, true, false, false, false, false)) return false;
    *extent = doc->m_mapFrame.bounds;
  } else {
    PlotLayer* layer = doc->GetActiveLayer();
    if (layer == nullptr || !layer->ComputeBounds(false, true, false, false)) return false;
    *extent = layer->GetExtent();
  }
  // An extent flat in one direction still passes, as for a single horizontal line; callers that
  // divide by a side must handle zero themselves.
  return extent->right > extent->left || extent->bottom > extent->top;
}

bool IsBackdropLayer(PlotLayer* layer)
{
  const int type = layer->GetMapType();
  return layer->IsVisible() && type != 1086 && type != 1092;
}

// The sites of one object in one colour: the drawn vertices of curves and
// of each ring of areas, the centre of points; with densify, segments
// longer than the spacing get sites at equal fractions between.
void AddObjectSites(CTriangulationVoronoi& engine, COLORREF colour, double spacing, bool densify, DisplayObject* o)
{
  // The colour travels through the triangulation as the site's integer value and comes back in the
  // triangle's corner values, where ColourBytes unpacks it.
  const int value = static_cast<int>(colour & 0xFFFFFF);
  if (o->m_kind == DOK_POINT) {
    GPOINT c;
    o->GetCenter(&c);
    engine.AddSite(c, nullptr, value);
    return;
  }
  if (o->m_kind != DOK_AREA && o->m_kind != DOK_CURVE) return;
  const OutlineRings outline = GetObjectOutline(o);
  size_t start = 0;
  for (int n : outline.counts) {
    for (int k = 0; k < n; ++k) {
      const GPOINT& a = outline.points[start + static_cast<size_t>(k)];
      engine.AddSite(a, nullptr, value);
      // The last vertex of a ring has no successor here, and a spacing of 0 or less, or one that
      // is not a number, adds nothing between vertices.
      if (!densify || k + 1 >= n || !(spacing > 0)) continue;
      const GPOINT& b = outline.points[start + static_cast<size_t>(k) + 1];
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      if (length <= spacing) continue;
      // Rounding up keeps the gaps no longer than the spacing: length 25 with spacing 10 gives 3
      // parts, so two extra sites at 1/3 and 2/3, about 8.33 apart.
      const int parts = static_cast<int>(std::ceil(length / spacing));
      for (int i = 1; i < parts; ++i) {
        const double t = static_cast<double>(i) / parts;
        engine.AddSite(GPOINT{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, nullptr, value);
      }
    }
    // The rings lie one after another in a single point array, so the next ring starts where this
    // one's count ends.
    start += static_cast<size_t>(n);
  }
}

// A COLORREF holds red in its lowest byte, so the bytes come out in the red, green, blue order
// that glColor3ubv reads.
void ColourBytes(int value, GLubyte out[3])
{
  out[0] = static_cast<GLubyte>(value & 0xFF);
  out[1] = static_cast<GLubyte>((value >> 8) & 0xFF);
  out[2] = static_cast<GLubyte>((value >> 16) & 0xFF);
}

// The kept triangles drawn over the rectangle into a picture of the size,
// cleared to the outer colour; the packed picture, empty on failure.
std::vector<BYTE> DrawColourTriangles(const std::vector<TriangleRecord>& triangles, const GRECT& r, int w, int h,
                                      COLORREF outer)
{
  std::vector<BYTE> image;
  CGLDib dib;
  dib.Create(w, h, 24, 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The rectangle's top maps to the upper edge of the picture and its bottom to the lower edge, so
  // page coordinates can be given as vertices unchanged.
  glOrtho(r.left, r.right, r.bottom, r.top, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, w, h);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  // Smooth shading makes the fade: a triangle with corners in both colours is blended across its
  // face, one with three equal corners stays flat.
  glShadeModel(GL_SMOOTH);
  glClearColor(GetRValue(outer) / 255.0f, GetGValue(outer) / 255.0f, GetBValue(outer) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_TRIANGLES);
  for (const TriangleRecord& t : triangles)
    for (int k = 0; k < 3; ++k) {
      GLubyte c[3];
      ColourBytes(t.values[k], c);
      glColor3ubv(c);
      glVertex2d(t.corners[k].x, t.corners[k].y);
    }
  glEnd();
  // Drawing must be complete before the pixels are read back from the bitmap.
  glFinish();
  BITMAPINFOHEADER* packed = dib.GetPackedDIB(true);
  if (packed) {
    // The packed picture is copied into the vector first, because the block it came in is released
    // right after.
    image.assign(reinterpret_cast<BYTE*>(packed),
                 reinterpret_cast<BYTE*>(packed) + VKBitmap::PackedSize(packed, SIZE_MAX / 2));
    FreeIfSet(packed);
  }
  return image;
}

// While the backdrop's buffers are made the document adds regions, so that
// making a buffer never removes the user's own region objects.
class AddRegionsScope {
 public:
  explicit AddRegionsScope(CPlotDoc* doc) : m_doc(doc), m_old(doc->m_addRegions) { doc->m_addRegions = true; }
  ~AddRegionsScope() { m_doc->m_addRegions = m_old; }

 private:
  CPlotDoc* m_doc;
  bool m_old;
};

}  // namespace

// Raises a width that would be too thin to see: its page length must be at least 1/200 of the
// extent's larger side. With a side of 10000 and a width of 2 that measures 10 on the page, the
// result is 2 * 50 / 10 = 10. The result is rounded up in either case, so 2.5 becomes 3. Without a
// document only the rounding applies.
double ReasonableSoftEdgeWidth(const RECT& extentIn, double w)
{
  RECT extent = extentIn;
  // A flat side counts as 1, so the larger side is never 0.
  if (extent.right == extent.left) extent.right += 1;
  if (extent.bottom == extent.top) extent.bottom += 1;
  const double s = std::max(std::abs(extent.right - extent.left), std::abs(extent.bottom - extent.top));
  const GPOINT c{static_cast<double>((extent.left + extent.right) / 2), static_cast<double>((extent.top + extent.bottom) / 2)};
  CPlotDoc* doc = GetCurrentPlotDoc();
  const double e = doc ? std::fabs(doc->GroundDistanceToPage(c, w)) : 0;
  if (e > 0 && s / e > 200) return std::ceil(w * (s / 200) / e);
  return std::ceil(w);
}

// Returns false when nothing could be made or the user cancelled. The width is a ground distance
// and is passed through ReasonableSoftEdgeWidth again, so the width used can be larger than the
// one given. The layers' selections are changed on the way and end up cleared, not restored.
bool CreateBoundaryBackdrop(bool allLayers, double width, double tolerance, PlotLayer* target, int depth,
                            int widthPixels, int heightPixels, COLORREF inner, COLORREF outer)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (doc == nullptr || doc->GetActiveLayer() == nullptr) return false;
  if (target != nullptr && RefuseLockedLayer(target)) return false;
  CWaitCursor wait;
  const bool handles = ShowHandles(false);
  // The destructor brings the handles back on every return below, and only if they were shown
  // before.
  struct HandlesBack {
    bool shown;
    ~HandlesBack()
    {
      if (shown) ShowHandles(true);
    }
  } handlesBack{handles};
  RECT extent;
  if (!BackdropExtent(doc, allLayers, &extent)) return false;
  width = ReasonableSoftEdgeWidth(extent, width);
  const GPOINT centre{(extent.left + extent.right) / 2.0, (extent.top + extent.bottom) / 2.0};
  // The width measured on the page at the extent's centre is also the largest gap between sites
  // along an edge, so long straight segments do not produce triangles much longer than the fade is
  // wide.
  const double spacing = std::fabs(doc->GroundDistanceToPage(centre, width));
  // Working lists outside the document: the first takes the united areas of the layers, the second
  // the buffers of both stages.
  CDisplayList unions(DLO_NONE, nullptr), buffers(DLO_NONE, nullptr);
  CTriangulationVoronoi engine(false);
  std::vector<TriangleRecord> triangles;
  engine.collectTriangles = true;
  // The engine writes into this vector during Run, so the vector has to outlive that call.
  engine.triangleSink = &triangles;
  {
    AddRegionsScope regions(doc);
    CLayerList& layers = doc->GetLayerList();
    PlotLayer* active = layers.GetActiveLayer();
    // Inner edge: the layers' objects and their buffers.
    for (POSITION lp = layers.GetHeadPosition(); lp;) {
      PlotLayer* layer = layers.GetNextLayer(lp);
      if ((!allLayers && layer != active) || !IsBackdropLayer(layer)) continue;
      // Each layer is made active while its objects are worked on; the cancel path and the end of
      // the loop both put the user's layer back.
      layers.SetActiveLayer(layer);
      CDisplayList* list = layer->GetDisplayList();
      // The boundary objects are the visible areas, curves and points; the
      // region outlines of the user are none of them.
      // Every point and curve gives its edge (hidden ones too), the areas
      // only when selected.
      std::vector<DisplayObject*> objects;
      int selected = 0;
      for (POSITION pos = list->GetHeadPosition(); pos;) {
        DisplayObject* o = list->GetNextObject(pos);
        const bool boundary = (o->m_kind == DOK_AREA || o->m_kind == DOK_CURVE || o->m_kind == DOK_POINT) &&
                              !(o->m_flags & DOF_REGION);
        // The selection is the input of the union below, so it is set to exactly the visible
        // boundary objects, whatever the user had selected.
        if (boundary && !o->IsHidden()) {
          o->Select(0, false, false);
          ++selected;
        } else {
          o->Deselect(false, false);
        }
        if (boundary && (o->m_kind != DOK_AREA || !o->IsHidden())) objects.push_back(o);
      }
      list->MarkSelectionStale();
      // A layer with no visible boundary object contributes nothing, not even the edges of its
      // hidden points and curves.
      if (selected == 0) continue;
      UnionOfAreas(list, &unions, true, false, false, false, false, false);
      CStatusGauge gauge("Creating inner edge...", GAUGE_ESC_CANCELS, 0);
      int done = 0;
      for (DisplayObject* o : objects) {
        AddObjectSites(engine, inner, spacing, true, o);
        // The gauge advances only for objects that yielded a buffer, and a false answer from it
        // means the user cancelled. The selection and the active layer are then put in order
        // before leaving.
        if (o->CreateBuffer(&buffers, 7, width, tolerance) && !gauge.Step(++done, static_cast<int>(objects.size()), 1)) {
          list->DeselectAll(false, false);
          layers.SetActiveLayer(active);
          return false;
        }
      }
      list->DeselectAll(false, false);
    }
    layers.SetActiveLayer(active);
    // Outer edge: the united areas and their buffers.
    {
      CStatusGauge gauge("Creating outer edge...", GAUGE_ESC_CANCELS, 0);
      const int n = unions.GetCount();
      int done = 0;
      for (POSITION pos = unions.GetHeadPosition(); pos;) {
        DisplayObject* o = unions.GetNextObject(pos);
        if (o->m_kind != DOK_AREA) continue;
        // The united outlines get the inner colour too, as they are still the start of the fade;
        // the outer colour comes only from the finished buffers.
        AddObjectSites(engine, inner, spacing, true, o);
        if (o->CreateBuffer(&buffers, 7, width, tolerance) && !gauge.Step(++done, n, 1)) return false;
      }
    }
    while (unions.GetHeadPosition()) DeleteDisplayObject(unions.GetObjectAt(unions.GetHeadPosition()));
  }
  // Overlapping buffers are merged in place, so that no outer edge runs through the middle of
  // another buffer. A single buffer has nothing to merge with.
  if (buffers.GetCount() > 1) {
    for (POSITION pos = buffers.GetHeadPosition(); pos;) buffers.GetNextObject(pos)->Select(0, false, false);
    UnionOfAreas(&buffers, &buffers, false, true, false, true, true, false);
  }
  // These pointers belong to the buffer list and are valid only until it is emptied below.
  std::vector<DL_Area*> zones;
  for (POSITION pos = buffers.GetHeadPosition(); pos;) {
    DisplayObject* o = buffers.GetNextObject(pos);
    if (o->m_kind != DOK_AREA) continue;
    AddObjectSites(engine, outer, spacing, true, o);
    zones.push_back(static_cast<DL_Area*>(o));
  }
  if (zones.empty()) return false;
  {
    CStatusGauge gauge("Calculating Triangulation...", GAUGE_ESC_CANCELS, 0);
    // The triangulation reports its progress through the gauge, and a cancelled or failed run ends
    // here before anything is added to the document.
    if (!engine.Run([&](int i, int n) { return gauge.Step(i, n, 64); })) return false;
  }
  // The triangles inside (or on) a buffer, from the last to the first.
  for (size_t i = triangles.size(); i-- > 0;) {
    const TriangleRecord& t = triangles[i];
    // The triangle is judged by its centroid alone: corners (0,0), (6,0) and (0,3) are tested at
    // (2,1).
    const GPOINT inside{(t.corners[0].x + t.corners[1].x + t.corners[2].x) / 3,
                        (t.corners[0].y + t.corners[1].y + t.corners[2].y) / 3};
    bool keep = false;
    for (DL_Area* zone : zones)
      if (zone->LocatePoint(inside) >= 0) {
        keep = true;
        break;
      }
    if (!keep) triangles.erase(triangles.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // The bounds are gathered before the buffers are deleted, since the zones point into that list.
  // They become both the drawing's coordinate range and the bitmap's place on the map.
  RECT zoneBounds = zones.front()->m_bounds;
  for (DL_Area* zone : zones) RectUnion(&zoneBounds, &zone->m_bounds);
  while (buffers.GetHeadPosition()) DeleteDisplayObject(buffers.GetObjectAt(buffers.GetHeadPosition()));
  const GRECT frame{static_cast<double>(zoneBounds.left), static_cast<double>(zoneBounds.top),
                    static_cast<double>(zoneBounds.right), static_cast<double>(zoneBounds.bottom)};
  std::vector<BYTE> image = DrawColourTriangles(triangles, frame, widthPixels, heightPixels, outer);
  if (image.empty()) return false;
  CBitmapImage picture;
  if (!picture.TakeDIB(std::move(image))) return false;
  // Only a depth of 8 is converted; with any other value the 24-bit picture is used as drawn.
  if (depth == 8 && !picture.ConvertColorDepth(8, nullptr, 236, 1)) return false;
  // The undo step opens only once the picture is ready, so the failures above have no step to
  // close. From here on a failure has to abandon the result layer and end the step with false.
  CUndoScope undo(7312);
  CResultLayer result(doc, target);
  DL_Bitmap* bitmap = result.List() ? CreateBitmapObject(result.List(), picture, nullptr, frame, 1) : nullptr;
  if (bitmap == nullptr) {
    result.Abandon();
    undo.End(false);
    return false;
  }
  CDisplayList* list = result.List();
  POSITION at = list->FindObject(bitmap);
  // The picture is moved to the head of the list, before the layer's other objects. The list is
  // told of the removal while the position is still valid, and the head is read again afterwards
  // because the list has changed.
  if (at != nullptr && at != list->GetHeadPosition()) {
    list->OnRemovePosition(at);
    list->RemoveAt(at, bitmap);
    list->InsertBefore(list->GetHeadPosition(), bitmap);
    list->MarkStale();
  }
  undo.End(true);
  doc->InvalidateViews(&bitmap->m_bounds);
  // the panes and the status bar's selection count follow the cleared selections
  if (CFrameServices* frame = GetFrameServices()) {
    frame->RefreshPanes(false, 0);
    frame->UpdatePanesForSelection();
  }
  return true;
}

namespace {

// ---------------------------------------------------------------------------
// Boundary Backdrop (dialog 647)

struct BackdropChoices {
  // Choices remembered while the program runs; the width and the two colours are kept in the
  // default settings instead.
  bool allLayers = false;
  int widthPixels = 1000, heightPixels = 1000;
  bool maintainAspect = true;
  int depth = 24;
} g_backdrop;

// The public members carry the values both ways: the command fills them before DoModal and reads
// them back after OK. OnOK writes its values only when every check has passed, while the colours
// change as soon as a button reports them, so after a cancel the members must not be used.
class CSoftEdgeDlg : public CLXDialog {
 public:
  CSoftEdgeDlg(CPlotDoc* doc, const RECT& extent) : CLXDialog(647, nullptr), m_doc(doc), m_extent(extent)
  {
    EnsureProgramDialogs();
  }
  double width = 10, tolerance = 0.01;
  int widthPixels = 1000, heightPixels = 1000, depth = 24;
  bool allLayers = false, otherLayer = false;
  // Meaningful only with otherLayer set, and null even then if the list has no selection.
  PlotLayer* target = nullptr;
  COLORREF inner = RGB(230, 230, 230), outer = RGB(255, 255, 255);
  // Width divided by height of the extent, used to keep the two pixel sizes in proportion.
  double ratio = 1;

  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    CheckDlgButton(108, allLayers);
    SetDlgItemDouble(this, 100, "%lG", width);
    SetDlgItemText(103, m_doc->GetCoordSystemKind() >= 0 ? GetLinearUnitName(true, m_doc->GetDistanceUnit()) : "Map Units");
    SetDlgItemDouble(this, 111, "%.2lf", tolerance);
    SetDlgItemText(104, std::to_string(widthPixels).c_str());
    SetDlgItemText(105, std::to_string(heightPixels).c_str());
    CheckDlgButton(106, TRUE);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(107));
    combo->AddString("256 colors");
    combo->AddString("True colors");
    combo->SetCurSel(depth == 8 ? 0 : 1);
    ShowColours();
    CheckDlgButton(109, FALSE);
    auto* layers = static_cast<CComboBox*>(GetDlgItem(110));
    // every unlocked layer but a prism map's (a cartogram's may take it)
    m_doc->GetLayerList().FillLayerCombo(layers, false, true, true);
    // Runs from the end so that a deletion does not shift entries still to be checked. Deleting
    // the selected entry leaves the list without a selection, so the first one is taken.
    for (int i = layers->GetCount() - 1; i >= 0; --i) {
      const auto* layer = static_cast<const PlotLayer*>(layers->GetItemDataPtr(i));
      if (layer && layer->GetMapType() == MAP_PRISM) {
        const bool wasSelected = layers->GetCurSel() == i;
        layers->DeleteString(i);
        if (wasSelected) layers->SetCurSel(0);
      }
    }
    // The list stays disabled until box 109 is ticked.
    layers->EnableWindow(FALSE);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override
  {
    CLXDialog::DoDataExchange(pDX);
    // The range matches the limits OnOK checks, 0 to 0.5, because the user can also type a value.
    vkc::DDX_Spin(pDX, 112, m_toleranceSpin, 0, 0.5, 0.01, vkc::SPIN_CLAMP);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // Setting one size field sends a change notice for the other, which would answer back and
    // overwrite the number being typed; m_updating stops that round trip.
    if (code == EN_CHANGE && (id == 104 || id == 105) && IsDlgButtonChecked(106) && !m_updating) {
      FollowAspect(id);
      return TRUE;
    }
    if (code != BN_CLICKED) return CLXDialog::OnCommand(wParam, lParam);
    switch (id) {
      case 106:
        // Ticking the box takes the width as given and recomputes the height from it.
        if (IsDlgButtonChecked(106)) FollowAspect(104);
        return TRUE;
      case 109:
        if (CWnd* w = GetDlgItem(110)) w->EnableWindow(IsDlgButtonChecked(109) ? TRUE : FALSE);
        return TRUE;
      case 113:
        SetDlgItemText(111, "0.01");
        return TRUE;
      default:
        return CLXDialog::OnCommand(wParam, lParam);
    }
  }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
  {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->code == vkc::DBN_CHANGED && (hdr->idFrom == 101 || hdr->idFrom == 102)) {
      (hdr->idFrom == 101 ? inner : outer) = (hdr->idFrom == 101 ? m_innerButton : m_outerButton).GetColor();
      return TRUE;
    }
    return CLXDialog::OnNotify(wParam, lParam, result);
  }
  void OnOK() override
  {
    double w = 0, t = 0, px = 0, py = 0;
    // The picture is drawn in one viewport, so its sides are limited by what OpenGL reports, or to
    // 4096 when no limit is available.
    const int* viewport = GetGLMaxViewport();
    // The fields are read into locals, and a failed check returns with the dialog open and the
    // members untouched.
    if (!GetDlgItemDouble(this, 100, w, DSCHECK_GT, 0, 0)) return;
    if (!GetDlgItemDouble(this, 111, t, DSCHECK_GE_LE, 0, 0.5)) return;
    if (!GetDlgItemDouble(this, 104, px, DSCHECK_GE_LE, 10, viewport ? viewport[0] : 4096)) return;
    if (!GetDlgItemDouble(this, 105, py, DSCHECK_GE_LE, 10, viewport ? viewport[1] : 4096)) return;
    const double reasonable = ReasonableSoftEdgeWidth(m_extent, w);
    // A changed width is shown and explained rather than used silently; the dialog stays open and
    // the user confirms with a second OK. The extent is the one measured before the dialog opened.
    if (reasonable != w) {
      SetDlgItemDouble(this, 100, "%lG", reasonable);
      ReportControlError(GetSafeHwnd(), 100, 0,
                         "Soft edge width is too small. It has been changed to a more reasonable value.");
      return;
    }
    width = w;
    tolerance = t;
    widthPixels = static_cast<int>(px);
    heightPixels = static_cast<int>(py);
    depth = static_cast<CComboBox*>(GetDlgItem(107))->GetCurSel() == 0 ? 8 : 24;
    allLayers = IsDlgButtonChecked(108) != 0;
    otherLayer = IsDlgButtonChecked(109) != 0;
    if (otherLayer) {
      auto* layers = static_cast<CComboBox*>(GetDlgItem(110));
      const int sel = layers->GetCurSel();
      target = sel >= 0 ? reinterpret_cast<PlotLayer*>(layers->GetItemData(sel)) : nullptr;
    }
    EndDialog(IDOK);
  }

 private:
  // The two colour buttons show their colours; their drop-downs change them.
  void ShowColours()
  {
    m_innerButton.SubclassDlgItem(101, this);
    m_innerButton.Initialize(inner, 647);
    m_outerButton.SubclassDlgItem(102, this);
    m_outerButton.Initialize(outer, 647);
  }
  // Rewrites the other size field from the changed one, cutting off fractions: with ratio 1.5 a
  // width of 1000 gives a height of 666, and a height of 666 gives a width of 999. An empty field
  // counts as 0, which OnOK later refuses as below 10.
  void FollowAspect(int changed)
  {
    m_updating = true;
    CString text;
    GetDlgItemText(changed, text);
    const double v = std::atof(text.c_str());
    if (changed == 104 && ratio > 0)
      SetDlgItemText(105, std::to_string(static_cast<int>(v / ratio)).c_str());
    else if (changed == 105)
      SetDlgItemText(104, std::to_string(static_cast<int>(v * ratio)).c_str());
    m_updating = false;
  }

  CPlotDoc* m_doc;
  RECT m_extent;
  bool m_updating = false;
  vkc::CColorButton m_innerButton, m_outerButton;
  vkc::CSpinDoubleCtrl m_toleranceSpin;
};

// Receives menu command 1205 through its message map and starts the dialog; it holds no state of
// its own.
class CBackdropCommand : public CCmdTarget {
 public:
  void OnBackdrop() { RunBoundaryBackdropCommand(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBackdropCommand, CCmdTarget)
ON_COMMAND(1205, OnBackdrop)
END_MESSAGE_MAP()

CBackdropCommand g_backdropCommand;

}  // namespace

// Measures the extent, fills the dialog from the stored settings and the remembered choices, and
// creates the backdrop after OK. False covers a missing document or layer, an empty extent, a
// cancelled dialog and a failed creation alike.
bool RunBoundaryBackdropCommand()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (doc == nullptr || doc->GetActiveLayer() == nullptr) return false;
  RECT extent;
  if (!BackdropExtent(doc, g_backdrop.allLayers, &extent)) return false;
  CSoftEdgeDlg dlg(doc, extent);
  double width = 10;
  GetDefSetDouble(DS_bbBufferDist, 10, width, DSCHECK_GT, 0, 0);
  dlg.width = ReasonableSoftEdgeWidth(extent, width);
  GetDefSetColor(DS_bbInnerColor, "R230 G230 B230", dlg.inner);
  GetDefSetColor(DS_bbOuterColor, "White", dlg.outer);
  dlg.allLayers = g_backdrop.allLayers;
  // At least 1, so that a flat extent does not divide by zero.
  const double h = std::max<LONG>(1, extent.bottom - extent.top);
  dlg.ratio = (extent.right - extent.left) / h;
  dlg.widthPixels = g_backdrop.widthPixels;
  // The height follows this map's proportions, not the last one's: an extent of 3000 by 2000 has
  // ratio 1.5, so 1000 pixels across give 666 down. The remembered height serves only an extent
  // without width.
  dlg.heightPixels = dlg.ratio > 0 ? static_cast<int>(g_backdrop.widthPixels / dlg.ratio) : g_backdrop.heightPixels;
  dlg.depth = 24;
  if (dlg.DoModal() != IDOK) return false;
  // The choices are stored before the creation starts, so they are kept even if that fails or is
  // cancelled.
  SetDefSetDouble(DS_bbBufferDist, dlg.width);
  SetDefSetColor(DS_bbInnerColor, dlg.inner);
  SetDefSetColor(DS_bbOuterColor, dlg.outer);
  g_backdrop.allLayers = dlg.allLayers;
  g_backdrop.widthPixels = dlg.widthPixels;
  g_backdrop.heightPixels = dlg.heightPixels;
  g_backdrop.depth = dlg.depth;
  // Without the other-layer choice the picture goes to the active layer.
  PlotLayer* target = dlg.otherLayer ? dlg.target : doc->GetActiveLayer();
  return CreateBoundaryBackdrop(dlg.allLayers, dlg.width, dlg.tolerance, target, dlg.depth, dlg.widthPixels,
                                dlg.heightPixels, dlg.inner, dlg.outer);
}

// Registers the command target once however often it is called. The target is a global object, so
// the pointer handed over stays valid while the program runs.
void InstallBackdropCommand()
{
  static bool done = false;
  if (!done) {
    done = true;
    AddMapCommandTarget(&g_backdropCommand);
  }
}
