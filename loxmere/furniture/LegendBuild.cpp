/*
 * Turns the legend settings of one or more layers into a DL_Legend object and keeps that object in
 * step with its layers. ApplyLayerLegendSettings stores new settings in the layers and calls
 * BuildLegend; UpdateLayerLegend and RefreshDocumentLegends gather the stored settings and rebuild
 * from them. BuildLegend has each covered layer's map type fill a LegendLayout, makes display
 * objects from it and places the result. A legend the layer already has is refilled, not replaced,
 * so pointers to it stay good. Old values are recorded for undo before they are overwritten.
 */
#include "furniture/LegendBuild.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/DocumentUi.h"
#include "document/LayerDraw.h"
#include "document/LayerList.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "geom/Rect.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "tools/PlacementTool.h"

namespace {

// Ties one stored yes/no setting to its option bit; "on" is the value handed to GetDefSetBool as
// the default.
struct FlagDefault {
  int index;
  WORD bit;
  bool on;
};

// The option bits and their default-settings entries, in the order the
// legend dialog stores them.
constexpr FlagDefault kFlagDefaults[] = {
    {DS_legUnlink, LEG_UNLINK, false},
    {DS_legAscend, LEG_ASCEND, true},
    {DS_legRect, LEG_RECT, false},
    {DS_legVertLegends, LEG_VERT_LEGENDS, true},
    {DS_legNoSpace, LEG_NO_SPACE, false},
    {DS_legNoEdge, LEG_NO_EDGE, false},
    {DS_legVertSamples, LEG_VERT_SAMPLES, false},
    {DS_legVertVars, LEG_VERT_VARS, true},
    {DS_legTextOnLeftOfSample, LEG_TEXT_LEFT_OF_SAMPLE, false},
    {DS_legClassName, LEG_CLASS_NAME, false},
    {DS_legColorDescOnly, LEG_COLOR_DESC_ONLY, false},
    {DS_legClassHits, LEG_CLASS_HITS, false},
    {DS_legVertSampleLabel, LEG_VERT_SAMPLE_LABEL, false},
};

// The font the legend measures its texts with while a map type builds.
thread_local const FONTBUNDLE* t_measureFont = nullptr;

// Has the signature LegendLayout's measureText needs, which leaves no room for a font, so the font
// comes through t_measureFont; while that is null the default font is measured. The result is the
// width rounded to the nearest unit.
int MeasureLegendText(const char* text, int height)
{
  FONTBUNDLE font;
  InitDefaultFontBundle(&font);
  if (t_measureFont)
    font.CopyFields(*t_measureFont);
  double width = 0;
  GRECT box{0, 0, 0, 0};
  MeasureTextBlock(font, height, text, &width, &box);
  ReleaseFontBundle(&font);
  return static_cast<int>(std::lround(width));
}

// An eighth of an inch in logical units, 125 when there are 1000 to the inch. It serves as margin
// and as gap throughout the legend.
int Spacing() { return g_logPerInch * 125 / 1000; }

GRECT ToG(const RECT& r)
{
  return GRECT{static_cast<double>(r.left), static_cast<double>(r.top), static_cast<double>(r.right),
               static_cast<double>(r.bottom)};
}

// Takes plain minima and maxima with no special case for an empty rectangle, so r must already
// hold a real extent; BuildLegend starts it at 0, 0, 10, 10.
void JoinInto(RECT* r, const RECT& add)
{
  r->left = std::min(r->left, add.left);
  r->top = std::min(r->top, add.top);
  r->right = std::max(r->right, add.right);
  r->bottom = std::max(r->bottom, add.bottom);
}

// Moves a text so that its anchor's x is x (keeping its alignment).
void PlaceTextAnchorX(DL_Text* text, double x)
{
  const double dx = x - text->m_anchor.x;
  text->m_anchor.x = x;
  text->ComputeBounds();
  (void)dx;
}

// The map type's entries made into objects of the legend's items.
bool AddLayoutItems(CDisplayList* items, const LegendLayout& layout, const FONTBUNDLE* itemFont, RECT* r)
{
  // Stops with false at the first item that cannot be made. Objects made before that stay in the
  // list, and the caller gets rid of them by deleting the whole legend.
  for (const LegendItem& item : layout.items) {
    const GRECT g = ToG(item.rect);
    DisplayObject* made = nullptr;
    switch (item.kind) {
      case LegendItem::CAPTION:
      case LegendItem::TEXT: {
        const std::string text = item.kind == LegendItem::CAPTION ? LegendCaptionText(item.text) : item.text;
        if (item.angle != 0.0) {
          // Turned text is anchored on the rectangle's vertical centre line: at -90 degrees it
          // starts from the top edge, at 90 from the bottom edge, and at other angles it is
          // centred on the middle. The angles are compared exactly, so 89.9 takes the centred
          // case.
          const double radians = item.angle * 3.14159265358979323846 / 180.0;
          const double mid = (g.left + g.right) / 2;
          if (item.angle == -90.0)
            made = AddLegendText(items, mid, g.top, radians, text.c_str(), itemFont, 0x0C);
          else if (item.angle == 90.0)
            made = AddLegendText(items, mid, g.bottom, radians, text.c_str(), itemFont, 0x0C);
          else
            made = AddLegendText(items, mid, (g.top + g.bottom) / 2, radians, text.c_str(), itemFont, 0x0D);
          break;
        }
        // Right-aligned text needs the right edge as its anchor, since the anchor is where such
        // text ends.
        const WORD align = item.rightAligned ? 2 : 0;
        made = AddLegendText(items, align == 2 ? g.right : g.left, g.top, 0.0, text.c_str(), itemFont, align);
        break;
      }
      case LegendItem::BOX:
        made = CreateSolidObject(items, DOK_RECT, 0, 0, g, &item.line, &item.fill, 0.0, 0, 1);
        break;
      case LegendItem::CIRCLE:
        // Equal sides give a circle: 60 by 60 is one, 60 by 59 is an ellipse.
        made = CreateSolidObject(items, item.rect.right - item.rect.left == item.rect.bottom - item.rect.top
                                            ? DOK_CIRCLE
                                            : DOK_ELLIPSE,
                                 0, 0, g, &item.line, &item.fill, 0.0, 0, 1);
        break;
      case LegendItem::AREA: {
        // An area needs three corners; fewer fail the whole legend, not just this item.
        if (item.points.size() < 3)
          return false;
        const size_t bytes = item.points.size() * sizeof(GPOINT);
        auto* v = static_cast<GPOINT*>(std::malloc(bytes));
        if (!v)
          return false;
        std::memcpy(v, item.points.data(), bytes);
        made = CreateAreaObject(items, 0, 0, 0.0, v, static_cast<int>(item.points.size()), nullptr, 1, &item.line,
                                &item.fill, 1);
        break;
      }
      case LegendItem::SYMBOL: {
        const GPOINT centre{(g.left + g.right) / 2, (g.top + g.bottom) / 2};
        made = CreatePointObject(items, centre, &item.marker, 0.0, 1, 0, -1);
        break;
      }
      case LegendItem::LINE: {
        // The polyline given, else a line across the rectangle's middle.
        const size_t n = item.points.size() >= 2 ? item.points.size() : 2;
        auto* v = static_cast<GPOINT*>(std::malloc(n * sizeof(GPOINT)));
        if (!v)
          return false;
        if (item.points.size() >= 2) {
          std::memcpy(v, item.points.data(), n * sizeof(GPOINT));
        } else {
          const double y = (g.top + g.bottom) / 2;
          v[0] = GPOINT{g.left, y};
          v[1] = GPOINT{g.right, y};
        }
        made = CreateCurveObject(items, 0, 1.0, v, static_cast<int>(n), &item.line, nullptr, 1);
        break;
      }
    }
    if (!made)
      return false;
    RECT bounds = made->m_bounds;
    // An object with no extent in either direction counts with the rectangle its map type gave. A
    // level line has width but no height and so keeps its own bounds.
    if (bounds.right <= bounds.left && bounds.bottom <= bounds.top)
      bounds = item.rect;
    JoinInto(r, bounds);
  }
  return true;
}

// The rectangle of a legend of the size of `size` placed for the layer.
RECT PlaceLegend(PlotLayer* layer, const RECT& size, bool defaultSize, bool atOrigin, const DL_Legend* newLegend)
{
  const LONG w = size.right - size.left;
  const LONG h = size.bottom - size.top;
  RECT out;
  auto* old = dynamic_cast<DL_Legend*>(layer->m_pLegend);
  if (old) {
    // A legend being rebuilt stays centred where it was, whatever its new size.
    const LONG cx = (old->m_bounds.left + old->m_bounds.right) / 2;
    const LONG cy = (old->m_bounds.top + old->m_bounds.bottom) / 2;
    // Adding w to the left edge, rather than w / 2 to the centre, keeps odd sizes exact: with cx
    // 200 and w 101 the edges are 150 and 251.
    out = RECT{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
    DL_Solid* frame = old->GetFrame();
    if (!defaultSize && old->m_mapType == newLegend->m_mapType && frame && frame->m_pTransform) {
      // A legend the user resized keeps its size.
      const CAffine2D& m = *frame->m_pTransform;
      // All four corners go through the frame's transform and their extent is taken, because a
      // turned frame can have any corner outermost. A frame scaled by 2 makes a 400 by 300 legend
      // 800 by 600, about the same centre.
      GPOINT c[4] = {{double(size.left), double(size.top)},
                     {double(size.right), double(size.top)},
                     {double(size.right), double(size.bottom)},
                     {double(size.left), double(size.bottom)}};
      double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
      for (GPOINT& p : c) {
        const double x = m.m11 * p.x + m.m21 * p.y + m.dx;
        const double y = m.m12 * p.x + m.m22 * p.y + m.dy;
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
      }
      const LONG tw = static_cast<LONG>(std::lround(r - l));
      const LONG th = static_cast<LONG>(std::lround(b - t));
      out = RECT{cx - tw / 2, cy - th / 2, cx - tw / 2 + tw, cy - th / 2 + th};
    }
    return out;
  }
  CPlotDoc* doc = layer->GetDocument();
  // Nobody is asked for a place in these cases; the legend is centred on the point 0, 0.
  if (atOrigin || g_nonInteractive || !doc) {
    out = RECT{-w / 2, -h / 2, -w / 2 + w, -h / 2 + h};
    return out;
  }
  // Placed by the user in the map window.
  if (PlaceRectangleInView(doc, w, h, &out))
    return out;
  // Cancelled: the lower right corner of the window, at least half an inch
  // inside the page's right and bottom edges, and inside the window.
  const LONG inset = g_logPerInch / 2;
  CPlotView* view = ViewShowingDocument(doc);
  if (!view)
    return out;
  RECT client{};
  view->GetClientRect(&client);
  POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
  view->DeviceToLogical(corners, 2);
  out = RECT{corners[1].x - w, corners[1].y - h, corners[1].x, corners[1].y};
  // Only an overshoot moves the legend. With 1000 units to the inch, a legend from 7000 to 9000 on
  // a page ending at 8500 must end by 8000, so it moves left by 1000.
  const LONG dx = std::max<LONG>(0, out.right - (doc->m_pageRect.right - inset));
  const LONG dy = std::max<LONG>(0, out.bottom - (doc->m_pageRect.bottom - inset));
  OffsetRect(&out, -dx, -dy);
  // Runs after the move off the page edge, so the window's left and top edges win when the legend
  // cannot satisfy both.
  OffsetRect(&out, std::max<LONG>(0, corners[0].x - out.left), std::max<LONG>(0, corners[0].y - out.top));
  return out;
}

// The title bit is worked out from the title text and whatever the options say about it is
// dropped, so an empty title can never leave the bit set.
void SetLegendFromProps(DL_Legend* legend, const LegendProps& props)
{
  legend->m_legendFlags = static_cast<WORD>((props.options & ~LEG_HAS_TITLE) | (props.title.IsEmpty() ? 0 : LEG_HAS_TITLE));
  CopyLabelFormat(&legend->m_format, &props.numberFormat);
  legend->m_nSamples = props.sampleCount;
  legend->m_nColumns = props.columnCount;
}

// The low two bits of the alignment choose the edge: 0 is left, 2 is right, and 1 or 3 centres the
// title between the two.
void AlignTitle(DL_Text* title, double left, double right)
{
  switch (title->GetAlignment() & 3) {
    case 0:
      PlaceTextAnchorX(title, left);
      break;
    case 2:
      PlaceTextAnchorX(title, right);
      break;
    default:
      PlaceTextAnchorX(title, (left + right) / 2);
      break;
  }
}

// Refreshes all legends of the document, not just this layer's, because the legend of another
// layer may cover this one.
void RefreshLegendHook(PlotLayer* layer)
{
  if (!layer)
    return;
  if (CPlotDoc* doc = layer->GetDocument())
    RefreshDocumentLegends(doc);
}

// Installed as the attachToLayer hook. A layer that already has a legend keeps it, so a second
// legend in the same list is left without the link.
void AttachClone(DL_Legend* legend)
{
  CDisplayList* list = legend->m_pList;
  if (!list || list->GetOwnerKind() != DLO_LAYER)
    return;
  auto* layer = static_cast<PlotLayer*>(list->GetOwner());
  if (layer && !layer->m_pLegend) {
    RecordUndoValue(&layer->m_pLegend);
    layer->m_pLegend = legend;
  }
}

// Installed as the detachFromLayer hook. The link is cleared only when it points to this very
// legend; detaching another one leaves the layer's own legend linked.
void DetachLegend(DL_Legend* legend)
{
  CDisplayList* list = legend->m_pList;
  if (!list || list->GetOwnerKind() != DLO_LAYER)
    return;
  auto* layer = static_cast<PlotLayer*>(list->GetOwner());
  if (layer && layer->m_pLegend == legend) {
    RecordUndoValue(&layer->m_pLegend);
    layer->m_pLegend = nullptr;
  }
}


// The selection handles of the current map view hidden while a legend of
// its document is rebuilt under them.
class HandlesHidden {
 public:
  // The tests run left to right, so handles are hidden only when doc is the current document, and
  // the destructor shows them again only if this call reported success.
  explicit HandlesHidden(CPlotDoc* doc) : m_shown(doc && GetCurrentPlotDoc() == doc && ShowHandles(false)) {}
  ~HandlesHidden()
  {
    if (m_shown)
      ShowHandles(true);
  }
  // A copy would show the handles a second time, and too early.
  HandlesHidden(const HandlesHidden&) = delete;
  HandlesHidden& operator=(const HandlesHidden&) = delete;

 private:
  bool m_shown;
};

// The layers a legend covers, for undo: the count, then the layers.
bool RecordUndoLegendLayers(PlotLayer* layer);

// Undo callback for the block written by RecordUndoLegendLayers. Codes other than 1 need no work
// here and count as success.
bool RestoreLegendLayers(int code, void* target, void* data)
{
  if (code != 1)
    return true;
  auto* layer = static_cast<PlotLayer*>(target);
  int32_t count = 0;
  std::memcpy(&count, data, sizeof count);
  // The present list is recorded before it is overwritten, so that the restoring step can itself
  // be reversed.
  if (!RecordUndoLegendLayers(layer))
    return false;
  layer->m_legendLayers.resize(static_cast<size_t>(count));
  if (count > 0)
    std::memcpy(layer->m_legendLayers.data(), static_cast<const unsigned char*>(data) + sizeof count,
                sizeof(PlotLayer*) * static_cast<size_t>(count));
  return true;
}

bool RecordUndoLegendLayers(PlotLayer* layer)
{
  const auto count = static_cast<int32_t>(layer->m_legendLayers.size());
  // With 8-byte pointers, three layers take 4 + 3 * 8 = 28 bytes.
  const size_t length = sizeof count + sizeof(PlotLayer*) * static_cast<size_t>(count);
  auto* data = static_cast<unsigned char*>(RecordUndoCallback(layer, static_cast<int>(length), RestoreLegendLayers));
  if (!data)
    return false;
  std::memcpy(data, &count, sizeof count);
  // The pointers start right after the 4-byte count, where they may not be aligned, so both
  // directions copy bytes instead of reading through a pointer type.
  if (count > 0)
    std::memcpy(data + sizeof count, layer->m_legendLayers.data(), sizeof(PlotLayer*) * static_cast<size_t>(count));
  return true;
}

}  // namespace

std::string LegendCaptionText(const std::string& columnLabel)
{
  // "Column X: header" (the worksheet's header text) or "Column X".
  const size_t colon = columnLabel.find(": ");
  // "Column B: Depth" becomes "Data column: Depth"; "Column B" has no colon and is returned as it
  // is, as is a label that does not begin with "Column ".
  if (columnLabel.rfind("Column ", 0) == 0 && colon != std::string::npos)
    return "Data column: " + columnLabel.substr(colon + 2);
  return columnLabel;
}

DL_Text* AddLegendText(CDisplayList* items, double x, double y, double angle, const char* text,
                       const FONTBUNDLE* font, WORD alignment)
{
  FONTBUNDLE f;
  InitDefaultFontBundle(&f);
  if (font)
    f.CopyFields(*font);
  // The low four bits always come from the alignment argument, so whatever alignment the given
  // font carries has no effect.
  f.flags = static_cast<WORD>((f.flags & ~0x0F) | (alignment & 0x0F));
  DL_Text* t = CreateTextObject(items, DOK_TEXT, GPOINT{x, y}, angle, &f, text, 0, 1, 1.0);
  ReleaseFontBundle(&f);
  return t;
}

void InitLegendPropsFromDefaults(PlotLayer* layer, LegendProps& props)
{
  WORD flags = 0;
  for (const FlagDefault& d : kFlagDefaults) {
    bool on = d.on;
    GetDefSetBool(d.index, d.on, on);
    if (on)
      flags |= d.bit;
  }
  props.options = flags;
  // Without a layer the title is just "Legend of ".
  props.title = CString(std::string("Legend of ") + (layer ? layer->GetName().c_str() : ""));
  CPlotDoc* doc = layer ? layer->GetDocument() : nullptr;
  FONTBUNDLE font;
  InitDefaultFontBundle(&font);
  FILLBUNDLE fill;
  InitDefaultFillBundle(&fill);
  LINEBUNDLE line;
  InitDefaultLineBundle(&line);
  // The document's own default attributes, where there is a document, become the fallbacks for the
  // stored legend settings read below.
  if (doc) {
    font.CopyFields(doc->m_defFont);
    fill = doc->m_defFill;
    line = doc->m_defLine;
  }
  // Sets horizontal centring in the fallback that the title font and the item font share.
  font.flags = static_cast<WORD>((font.flags & ~0x0F) | 1);
  GetDefSetFont(DS_legTitleFont, &font, &props.titleFont);
  GetDefSetFill(DS_legFill, &fill, &props.background);
  GetDefSetLine(DS_legLine, &line, &props.frameLine);
  GetDefSetFont(DS_legFont, &font, &props.itemFont);
  LABELFORMAT format;
  InitDefaultLabelFormat(&format);
  GetDefSetLabelFormat(DS_legFormat, &format, &props.numberFormat);
  int32_t samples = 3, columns = 1;
  GetDefSetInt(DS_legNSamples, 3, samples, DSCHECK_GE_LE, 2, 100);
  GetDefSetInt(DS_legNColumns, 1, columns, DSCHECK_GE_LE, 1, 2147483647);
  props.sampleCount = samples;
  props.columnCount = columns;
  // Released last, because both font lookups above still read it.
  ReleaseFontBundle(&font);
}

// Picks one of three sources: the defaults when forced or when nothing was stored, the existing
// legend object, or else the stored settings alone.
bool GetLayerLegendSettings(PlotLayer* layer, LegendProps& props, bool forceDefaults)
{
  if (forceDefaults || layer->m_legendProps.IsUnset()) {
    InitLegendPropsFromDefaults(layer, props);
    return true;
  }
  if (auto* legend = dynamic_cast<DL_Legend*>(layer->m_pLegend)) {
    GetLegendPropsFromLegend(layer, legend, props);
    // The title and both fonts are taken from the stored settings, over anything read from the
    // legend object.
    props.title = layer->m_legendProps.title;
    props.titleFont.CopyFields(layer->m_legendProps.titleFont);
    props.itemFont.CopyFields(layer->m_legendProps.itemFont);
    return true;
  }
  props.CopyFrom(layer->m_legendProps);
  return true;
}

// Fills the array with an entry for each usable covered layer and returns the position of the
// layer itself. The result is 0 when the layer is not among them, and -1 when there is no entry at
// all or the layer is a base map.
int CollectLegendLayers(CPlotDoc* doc, PlotLayer* layer, LegendSettingsArray& array)
{
  if (layer->GetMapType() == MAP_BASE) {
    SET_ERRLOC();
    ReportError(-1);
    return -1;
  }
  int index = -1;
  for (PlotLayer* covered : layer->m_legendLayers) {
    // Contains must come before the calls on covered: the list can still hold a layer that is no
    // longer in the document, and such a pointer must not be followed.
    if (!doc || !doc->m_layers.Contains(covered) || covered->GetMapType() == MAP_BASE || !covered->IsVisible())
      continue;
    // Read before push_back, so the current size is the position this entry will get.
    if (covered == layer)
      index = static_cast<int>(array.size());
    LegendSettingsEntry entry;
    entry.layer = covered;
    GetLayerLegendSettings(covered, entry.settings, false);
    array.push_back(std::move(entry));
  }
  if (array.empty())
    return -1;
  return index < 0 ? 0 : index;
}

// Returns the position of the layer in the array, or -1 when it is not there;
// ApplyLayerLegendSettings then uses entry 0.
int SaveLegendSettingsToLayers(PlotLayer* layer, const LegendSettingsArray& array)
{
  int index = -1;
  RecordUndoLegendLayers(layer);
  layer->m_legendLayers.clear();
  for (size_t i = 0; i < array.size(); ++i) {
    PlotLayer* covered = array[i].layer;
    layer->m_legendLayers.push_back(covered);
    if (covered == layer)
      index = static_cast<int>(i);
    LegendProps& stored = covered->m_legendProps;
    // These records must come before CopyFrom, which overwrites the fields. The title has its own
    // call because its text is not held as plain bytes in the structure.
    RecordUndoValue(&stored.options);
    RecordUndoString(&stored.title);
    RecordUndoValue(&stored.sampleCount);
    RecordUndoValue(&stored.columnCount);
    RecordUndoBytes(&stored.titleFont, static_cast<int>(sizeof stored.titleFont));
    RecordUndoBytes(&stored.itemFont, static_cast<int>(sizeof stored.itemFont));
    RecordUndoBytes(&stored.numberFormat, static_cast<int>(sizeof stored.numberFormat));
    stored.CopyFrom(array[i].settings);
  }
  return index;
}

// Works in three stages: it builds a fresh legend near the origin, asks PlaceLegend where it
// belongs, then moves the contents into the layer's existing legend or adds the new one to the
// layer. Returns null for an empty array, a primary out of range or an item that cannot be made;
// nothing in the layer has changed by then.
DL_Legend* BuildLegend(PlotLayer* layer, LegendSettingsArray& array, int primary, bool defaultSize, bool atOrigin)
{
  if (array.empty() || primary < 0 || primary >= static_cast<int>(array.size()))
    return nullptr;
  const int e = Spacing();
  LegendProps& main = array[static_cast<size_t>(primary)].settings;
  // One frame surrounds all blocks, so its shape, the stacking direction and unlinking can have
  // only one value. The other entries take these bits, the frame line and the background from the
  // primary one, in the caller's array.
  constexpr WORD kShared = LEG_RECT | LEG_VERT_LEGENDS | LEG_UNLINK;
  if (array.size() >= 2) {
    for (size_t i = 0; i < array.size(); ++i) {
      if (static_cast<int>(i) == primary)
        continue;
      LegendProps& p = array[i].settings;
      p.options = static_cast<WORD>((p.options & ~kShared) | (main.options & kShared));
      p.frameLine = main.frameLine;
      p.background = main.background;
    }
  }
  auto* legend = new DL_Legend;
  legend->m_mapType = layer->GetMapType();
  CDisplayList* items = legend->m_pItems;
  RECT r{0, 0, 10, 10};
  {
    // The new items are recorded only through the legend they end up in.
    CUndoSuspendScope suspend;
    const GRECT start{0, 0, 10, 10};
    // The frame is made before anything else and with a makeshift size; its real size is known
    // only after all blocks have been laid out.
    if (!CreateSolidObject(items, (main.options & LEG_RECT) ? DOK_RECT : DOK_ROUNDRECT, 0, 0, start,
                           &main.frameLine, &main.background, 0.0, 0, 1)) {
      delete legend;
      return nullptr;
    }
    std::vector<DL_Text*> titles;
    LONG x = e, y = e;
    for (size_t i = 0; i < array.size(); ++i) {
      LegendProps& p = array[i].settings;
      PlotLayer* blockLayer = array[i].layer;
      // Each block's settings pass through the legend object, because the layout below takes its
      // options from the flags worked out there.
      SetLegendFromProps(legend, p);
      DL_Text* title = nullptr;
      if (!p.title.IsEmpty()) {
        title = AddLegendText(items, x, y, 0.0, p.title.c_str(), &p.titleFont, static_cast<WORD>(p.titleFont.flags & 3));
        if (!title) {
          delete legend;
          return nullptr;
        }
        // A centred or right-aligned title reaches left of its anchor. With x at 125, a centred
        // title 600 wide starts at -175, so the anchor moves right by 300 and the text begins at
        // 125.
        if (title->m_bounds.left < x) {
          title->m_anchor.x += x - title->m_bounds.left;
          title->ComputeBounds();
        }
        title->m_anchor.y += y - title->m_bounds.top;
        title->ComputeBounds();
        JoinInto(&r, title->m_bounds);
        // The next row starts below the title plus a gap that grows with its font: at 1000 units
        // to the inch, a height of 21.6 adds 100.
        y += (title->m_bounds.bottom - title->m_bounds.top) +
             static_cast<LONG>(g_logPerInch * p.titleFont.height / 216.0);
      }
      titles.push_back(title);
      const RECT blockStart = r;
      const MapTypeEntries* entries = FindMapTypeEntries(blockLayer->GetMapType());
      // A map type that supplies no legend function contributes its title alone.
      if (entries && entries->legend) {
        LegendLayout layout;
        layout.options = legend->m_legendFlags;
        layout.columns = p.columnCount;
        layout.samples = p.sampleCount;
        CopyLabelFormat(&layout.numberFormat, &p.numberFormat);
        layout.hideCaption = (legend->m_legendFlags & LEG_COLOR_DESC_ONLY) != 0;
        layout.start = POINT{x, y + e};
        layout.gap = e;
        // Starts with no extent, at the point where the first item goes.
        layout.bounds = RECT{x, y + e, x, y + e};
        layout.measureText = MeasureLegendText;
        t_measureFont = &p.itemFont;
        const bool built = entries->legend(blockLayer, &layout, &p.itemFont);
        // Cleared straight after the call and before its result is tested, so that no exit leaves
        // a pointer into the caller's array behind.
        t_measureFont = nullptr;
        if (!built || !AddLayoutItems(items, layout, &p.itemFont, &r)) {
          delete legend;
          return nullptr;
        }
      }
      (void)blockStart;
      // Side by side, a right-aligned title ends at r.right as it stands now, so this must run
      // before the next block widens r.
      if (!(legend->m_legendFlags & LEG_VERT_LEGENDS) && title)
        AlignTitle(title, x - ((title->GetAlignment() & 3) == 1 ? e : 0), r.right + ((title->GetAlignment() & 3) == 1 ? e : 0));
      if (i + 1 < array.size()) {
        // Blocks are two gaps apart: with e at 125, a block ending at 1000 puts the next one at
        // 1250. Stacked blocks go back to the left margin, and blocks side by side go back to the
        // top.
        if (main.options & LEG_VERT_LEGENDS) {
          r.bottom += e;
          y = r.bottom + e;
          x = e;
        } else {
          r.right += e;
          x = r.right + e;
          y = e;
        }
      }
    }
    // Content began one gap in from 0, 0, so the same gap is added on the far sides.
    r.right += e;
    r.bottom += e;
    // Stacked titles are aligned only here, because a later block may have widened the legend.
    if (main.options & LEG_VERT_LEGENDS) {
      for (DL_Text* title : titles)
        if (title)
          AlignTitle(title, r.left + e, r.right - e);
      for (DL_Text* title : titles)
        if (title && (title->GetAlignment() & 3) == 1)
          PlaceTextAnchorX(title, (r.left + r.right) / 2.0);
    }
    // The loop left the last block's settings in the legend; the primary entry's are the ones it
    // keeps.
    SetLegendFromProps(legend, main);
    DL_Solid* frame = legend->GetFrame();
    // The frame takes the final extent, and its bounds then become those of the whole legend.
    frame->m_rect = ToG(r);
    frame->UpdateBounds(false, true, false, true, true, true);
    legend->m_bounds = frame->m_bounds;
  }

  const RECT natural = legend->m_bounds;
  // Must run before the old legend is refilled, since it reads that legend's bounds, map type and
  // frame transform.
  const RECT placed = PlaceLegend(layer, natural, defaultSize, atOrigin, legend);
  CDisplayList* layerList = layer->GetDisplayList();
  auto* old = dynamic_cast<DL_Legend*>(layer->m_pLegend);
  DL_Legend* result = legend;
  if (old) {
    RECT dirty;
    RectSetEmpty(&dirty);
    // The area of the old items is marked for redrawing while they still exist; the new area
    // follows at the end.
    old->m_pItems->GetBounds(&dirty, false, false, true, true);
    if (CPlotDoc* doc = layer->GetDocument())
      doc->InvalidateViews(&dirty);
    // From here the old legend's own fields are recorded, all of them before the block below
    // replaces its contents.
    old->RecordUndo();
    RecordUndoValue(&old->m_legendFlags);
    RecordUndoValue(&old->m_mapType);
    RecordUndoValue(&old->m_nSamples);
    RecordUndoValue(&old->m_nColumns);
    RecordUndoBytes(&old->m_format, static_cast<int>(sizeof old->m_format));
    RecordUndoObjectRect(old);
    if (old->m_pTransform)
      RecordUndoTransform(old);
    {
      CModelWriteScope write;
      // Items are removed singly from the head, each as an undoable step, until the list is empty.
      while (POSITION pos = old->m_pItems->GetHeadPosition()) {
        DisplayObject* item = old->m_pItems->GetObjectAt(pos);
        UndoableRemoveObject(item, pos);
      }
      old->m_pItems->TakeObjectsFrom(*legend->m_pItems, nullptr, nullptr, false);
      // The new items were made while undo was suspended, so their insertion is recorded now that
      // they are in a list that stays.
      for (POSITION pos = old->m_pItems->GetHeadPosition(); pos;)
        RecordUndoObjectInsertion(old->m_pItems->GetNextObject(pos));
      old->m_bounds = legend->m_bounds;
      old->m_legendFlags = legend->m_legendFlags;
      CopyLabelFormat(&old->m_format, &legend->m_format);
      old->m_mapType = legend->m_mapType;
      old->m_nSamples = legend->m_nSamples;
      old->m_nColumns = legend->m_nColumns;
      // The placed rectangle already includes any resizing by the user; keeping the old transform
      // as well would apply it twice.
      if (old->m_pTransform)
        old->m_pTransform->SetIdentity();
    }
    // Its items have moved to the old legend, so only the emptied object goes.
    delete legend;
    result = old;
  } else {
    {
      CModelWriteScope write;
      layerList->AddObject(legend);
    }
    RecordUndoObjectInsertion(legend);
  }
  // Carries the contents from where they were built to their place. With equal sizes this is a
  // plain shift; a legend the user resized is scaled as well.
  result->TransformRectToRect(&natural, &placed, false);
  result->m_bounds = result->GetFrame()->m_bounds;
  if (result->IsSelected())
    layerList->MarkSelectionStale();
  layerList->MarkExtentStale();
  // A refilled legend is already linked, so an undo record is made only for a new one.
  if (layer->m_pLegend != result) {
    RecordUndoValue(&layer->m_pLegend);
    layer->m_pLegend = result;
  }
  if (CPlotDoc* doc = layer->GetDocument())
    doc->InvalidateViews(&result->m_bounds);
  return result;
}

// Saving comes before building because it also yields the primary position. A result of -1 is
// turned into 0, so the first entry then leads.
bool ApplyLayerLegendSettings(PlotLayer* layer, LegendSettingsArray& array, bool defaultSize, bool atOrigin)
{
  CPlotDoc* doc = layer->GetDocument();
  if (!doc)
    return false;
  ActiveLayerScope active(&doc->m_layers, layer);
  HandlesHidden hidden(doc);
  const int primary = SaveLegendSettingsToLayers(layer, array);
  DL_Legend* legend = BuildLegend(layer, array, primary < 0 ? 0 : primary, defaultSize, atOrigin);
  if (!legend)
    return false;
  const LegendProps& main = array[static_cast<size_t>(primary < 0 ? 0 : primary)].settings;
  if (main.options & LEG_UNLINK) {
    // The items must move into the layer before the legend is removed, or they would go with it.
    // What remains are ordinary objects that later refreshes no longer touch.
    UnlinkLegendItems(layer->GetDisplayList(), legend->m_pItems);
    RemoveLayerLegend(layer);
  }
  doc->SetModifiedFlag(true);
  return true;
}

// Rebuilds from stored settings, keeping the legend's centre and any size the user gave it. A
// layer without a legend counts as success.
bool UpdateLayerLegend(PlotLayer* layer)
{
  if (!layer->m_pLegend)
    return true;
  CPlotDoc* doc = layer->GetDocument();
  LegendSettingsArray array;
  // A base map is sorted out here because CollectLegendLayers would report an error for it.
  int primary = layer->GetMapType() == MAP_BASE ? -1 : CollectLegendLayers(doc, layer, array);
  // With no usable covered layer, the legend is built for this layer alone.
  if (primary < 0) {
    array.clear();
    LegendSettingsEntry entry;
    entry.layer = layer;
    GetLayerLegendSettings(layer, entry.settings, false);
    array.push_back(std::move(entry));
    primary = 0;
  }
  return BuildLegend(layer, array, primary, false, false) != nullptr;
}

bool RefreshDocumentLegends(CPlotDoc* doc)
{
  if (!doc)
    return true;
  // The layers are copied out first, so that no list position has to stay valid while legends are
  // rebuilt.
  std::vector<PlotLayer*> layers;
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;)
    layers.push_back(doc->m_layers.GetNextLayer(pos));
  for (PlotLayer* layer : layers) {
    if (!layer->m_pLegend || layer->GetMapType() == MAP_BASE)
      continue;
    // Declared before the active layer scope and so destroyed after it: the handles come back only
    // once the former active layer is restored.
    std::optional<HandlesHidden> hidden;
    if (layer == doc->GetActiveLayer())
      hidden.emplace(doc);
    ActiveLayerScope active(&doc->m_layers, layer);
    // The first failure ends the refresh, and legends of later layers keep their old contents.
    if (!UpdateLayerLegend(layer))
      return false;
  }
  return true;
}

void RemoveLayerLegend(PlotLayer* layer)
{
  DisplayObject* legend = layer->m_pLegend;
  if (!legend)
    return;
  CPlotDoc* doc = layer->GetDocument();
  std::unique_ptr<ActiveLayerScope> active;
  if (doc)
    active = std::make_unique<ActiveLayerScope>(&doc->m_layers, layer);
  RecordUndoValue(&layer->m_pLegend);
  // Copied before the removal, so the redraw below does not depend on the removed object.
  const RECT dirty = legend->m_bounds;
  if (CDisplayList* list = legend->m_pList) {
    CModelWriteScope write;
    // A legend that is in no list skips this and is only unlinked from the layer.
    UndoableRemoveObject(legend, list->FindObject(legend));
  }
  layer->m_pLegend = nullptr;
  if (doc) {
    doc->InvalidateViews(&dirty);
    doc->SetModifiedFlag(true);
  }
}

void UnlinkLegendItems(CDisplayList* layerList, CDisplayList* items)
{
  if (!layerList || !items)
    return;
  // Both lists change, so the order of each is recorded before any object moves.
  RecordUndoListOrder(items, false);
  RecordUndoListOrder(layerList, false);
  CModelWriteScope write;
  // The items go in after the layer's last object.
  layerList->TakeObjectsFrom(*items, nullptr, layerList->GetTailPosition(), false);
}

void InstallLegendBuilding()
{
  // The present entries are read, two are changed and the set is written back, so entries
  // installed by others survive.
  MapTypeRefreshEntries entries = GetMapTypeRefreshEntries();
  entries.refreshLayerLegend = RefreshLegendHook;
  entries.refreshDocumentLegends = RefreshDocumentLegends;
  SetMapTypeRefreshEntries(entries);
  SetLegendRefreshHook(RefreshLegendHook);
  // the other hooks (the legend dialog's) stay as they were installed
  LegendObjectHooks hooks = SetLegendObjectHooks(LegendObjectHooks());
  // The setter returns the previous hooks, so they were fetched by installing an empty set for a
  // moment; the call below puts them back with these two replaced.
  hooks.attachToLayer = AttachClone;
  hooks.detachFromLayer = DetachLegend;
  SetLegendObjectHooks(hooks);
}
