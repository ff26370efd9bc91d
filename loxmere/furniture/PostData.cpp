/*
 * Draws worksheet values as text labels on a map layer and runs the dialog that sets them up. A
 * drawing pass walks the layer's post variables, finds a worksheet row for each label (through an
 * object's PID, or straight from coordinate columns), formats the cell, places the text beside its
 * anchor and draws it or adds it to a measured rectangle. The dialog edits a private working copy
 * beside a parallel list of columns; a commit puts a fresh copy into the layer's slot and leaves
 * the old settings to undo. An undo transaction must be open before the layer is prepared or
 * changed. The drawing code is reached through hooks that the install function registers once.
 */
#include "furniture/PostData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/AttributeEdits.h"
#include "attributes/Attributes.h"
#include "attributes/MarkerFontEdits.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerDraw.h"
#include "document/LayerRecords.h"
#include "document/LayerUndo.h"
#include "document/MapTypeDispatch.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MoveButtonImages.h"
#include "link/ColumnLists.h"
#include "link/MapVariables.h"
#include "link/WorksheetCells.h"
#include "maps/MapTypeProtocol.h"
#include "mapview/PlotView.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/MapApp.h"
#include "thematic/PostSettings.h"
#include "VoDivUze3/LabelFormat.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

constexpr int kPostUndo = 7327;
constexpr int kDeletionUndo = 7306;
// Default setting that remembers the PID column across dialogs: SaveDefaults writes it and
// EditPostedData reads it.
constexpr int kDatPID = 145;
constexpr int kPinMap = 1087;
constexpr const char* kSection = "Post Vars";

// Text colours by variable index, as COLORREF values with red in the low byte, so 0x0000FF is red
// and 0xFF0000 is blue.
const COLORREF kDefaultColours[kMaxPostVariables] = {
    0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0xCC99FF, 0xCC0099, 0x336699,
    0x0066FF, 0x4D4D4D, 0x808080, 0xB3B3B3, 0xE6E6E6, 0x660000, 0x993300, 0xFF6666, 0xFF9966, 0xFF9999};

// The position in this list is the stored offsetType: ShowVariable selects by it and OnCommand
// stores the selected index. Reordering the names would change the meaning of saved settings.
const char* const kOffsetNames[] = {"Center", "Left", "Right", "Above", "Below", "User Defined"};

// Stops at the first boundary object found; a null list counts as having none.
bool HasBoundaryObjects(CDisplayList* list)
{
  if (!list)
    return false;
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (DisplayObject* o = list->GetNextObject(pos); o && o->IsBoundaryObject())
      return true;
  return false;
}

// What one drawing of a layer's labels works with: the layer's own document
// and sheet, never the program's current document or active layer.
struct PostPass {
  PlotLayer* layer;
  CPlotDoc* doc;
  HWND sheet;
  CProgressGDC* dc;
  // When drawing, the area outside which labels are skipped; when measuring, the union that grows
  // with each label.
  RECT* rect;
  // False for a measuring pass, in which the device context is not touched and may be null.
  bool draw;
  // True when some variable of the layer is centred on the anchor; labels above and below then
  // move half a height further out to leave it room.
  bool centred;
  // The extents of the texts measured in this pass, by font height and
  // text: posted values repeat, and measuring a text is the costly part.
  std::unordered_map<std::string, std::pair<double, double>>* extents = nullptr;
};

// The text of a cell by the label format, else the worksheet's own display
// text of it.
bool CellLabelText(HWND sheet, int row, int column, const LABELFORMAT& format, char* out, int size)
{
  // A formatted text that comes out empty counts as a failure too, so that the cell still gets its
  // plain display text.
  if (GetCellText(sheet, row, column, &format, out, size) && out[0])
    return true;
  g_wks.engine.wksGetCellText(sheet, row, column, out, std::min(size, 257));
  return out[0] != 0;
}

// Points to logical page units: at 72 points per inch, a 12 point font is a sixth of g_logPerInch
// high.
double FontPageHeight(const FONTBUNDLE& font) { return font.height * g_logPerInch / 72.0; }

// Places (and draws or measures) one label; false when there is no text.
bool PostLabel(const PostPass& pass, GPOINT* anchor, const PostVariable& var, int row)
{
  char text[260];
  if (!CellLabelText(pass.sheet, row, var.column, var.labelFormat, text, sizeof text))
    return false;
  FONTBUNDLE font;
  // The low four flag bits are cleared in a copy, since the variable itself is const and its own
  // flags are still needed for the background below.
  font.CopyFields(var.font);
  font.flags = static_cast<WORD>(font.flags & ~0x0F);
  const double height = FontPageHeight(font);
  double w = 0, h = 0;
  std::string key;
  // The height goes into the key with 17 digits, which tell any two doubles apart. The text comes
  // last, so its own characters cannot be mistaken for a part of the numeric prefix.
  if (pass.extents) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%d|%d|%.17g|", font.font, font.flags, height);
    key = std::string(prefix) + text;
    auto it = pass.extents->find(key);
    if (it != pass.extents->end()) {
      w = it->second.first;
      h = it->second.second;
    }
  }
  // An empty key means that the pass has no cache; otherwise this is the first time the text is
  // met in this font and height.
  if (key.empty() || !pass.extents->count(key)) {
    GRECT box;
    MeasureTextBlock(font, height, text, &w, &box);
    h = box.bottom - box.top;
    if (pass.extents)
      (*pass.extents)[key] = {w, h};
  }
  // The anchor is overwritten with the label's top-left corner, so callers pass a copy of anything
  // they want to keep.
  const GPOINT corner = PostLabelCorner(*anchor, w, h, var.offsetType, var.offsetX, var.offsetY, pass.centred);
  *anchor = corner;
  RECT r{static_cast<LONG>(corner.x), static_cast<LONG>(corner.y), static_cast<LONG>(corner.x + w),
         static_cast<LONG>(corner.y + h)};
  if (!pass.draw) {
    // A rectangle without width means that nothing has been measured yet. The first label replaces
    // it, because a union with the initial zeros could drag the page origin into the result.
    if (pass.rect->left >= pass.rect->right)
      *pass.rect = r;
    else
      RectUnion(pass.rect, &r);
    return true;
  }
  // A label outside the area is not drawn but still counts as placed.
  if (pass.rect && !RectsIntersect(&r, pass.rect))
    return true;
  CProgressGDC* dc = pass.dc;
  const CObjectDocument* styles = pass.doc;
  const vkc::CFontTable* table = styles ? styles->GetFontTable() : nullptr;
  // The background is a filled rectangle with an invisible outline, painted before the text. The
  // text itself is then written transparently, so that it does not paint a background of its own.
  if (var.font.flags & vkc::FONT_BACKGROUND) {
    FILLBUNDLE fill;
    vkc::InitFillBundle(&fill, var.font.bkColor, var.font.bkColor, vkc::FILL_OPAQUE, vkc::FP_SOLID, 1.0, 0);
    LINEBUNDLE line;
    vkc::InitLineBundle(&line, 0, vkc::LS_INVISIBLE, 0);
    dc->SetFillBundle(&fill, styles ? styles->GetFillPatternTable() : nullptr);
    dc->SetLineBundle(&line, styles ? styles->GetLineStyleTable() : nullptr);
    dc->Rectangle(r.left, r.top, r.right, r.bottom);
  }
  int attrib = (font.flags & vkc::FONT_BOLD) ? 7 : 4;
  if (font.flags & vkc::FONT_ITALIC)
    attrib += IMA_TA_ITALIC;
  dc->SetFontAttributes(&font, table, height, attrib);
  // The corner computed above is the text's top-left, so the alignment has to match it.
  dc->SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
  dc->SetTextBkMode(IMA_TRANSPARENT);
  dc->MTXTextOutAt(corner, text);
  return true;
}

// The object's row through its PID (the row found is cached in the object).
int ObjectRow(const PostPass& pass, DisplayObject* object)
{
  // An object without a PID text has no row, which the callers treat as no label.
  DL_Text* pid = object->GetPIDLabel();
  if (!pid || pid->m_text.IsEmpty())
    return -1;
  char id[260];
  std::snprintf(id, sizeof id, "%s", pid->m_text.GetString());
  const int row = FindWorksheetRowByID(id, object->GetIDNumber(), pass.layer->m_idColumn,
                                       pass.layer->GetLinkedWorksheet(), -1, -1);
  // A failed search leaves the cached row as it was.
  if (row >= 0)
    if (int* cache = object->IDNumberRef())
      *cache = row;
  return row;
}

// Hidden objects are passed over as done unless the layer's 0x10 flag is set. On a pin map only
// point objects carry labels.
bool PostObjectLabel(const PostPass& pass, DisplayObject* object, const PostVariable& var)
{
  if (object->IsHidden() && !(pass.layer->GetFlags() & 0x10))
    return true;
  if (pass.layer->GetMapType() == kPinMap && object->m_kind != DOK_POINT)
    return false;
  GPOINT* centroid = object->CentroidRef();
  if (!centroid)
    return false;
  const int row = ObjectRow(pass, object);
  if (row < 0)
    return false;
  // PostLabel overwrites the anchor it is given; without this copy the object's own centroid would
  // move with every label drawn.
  GPOINT anchor = *centroid;
  return PostLabel(pass, &anchor, var, row);
}

// Turns worksheet coordinates into a page point. A pin map reads them as unit 3 whatever the
// document displays. Units up to 2, or a missing document, convert directly; higher units go to
// map coordinates first and then through the map-to-page mapping. On false the caller skips the
// row.
bool DataCoordinatesToPage(const PostPass& pass, double x, double y, GPOINT* out)
{
  const int unit = pass.layer->GetMapType() == kPinMap ? 3 : (pass.doc ? pass.doc->m_coordDisplayUnits : 3);
  if (unit <= 2 || !pass.doc)
    return CoordToPage(x, y, out, unit);
  GPOINT p{x, y};
  if (!CoordUnitsToMap(*pass.doc, unit, &p, 1, false))
    return false;
  return MapToPage(*pass.doc, &p, out, 1);
}

// Returns false only when the progress call asks to stop; rows, objects or whole variables without
// a label are simply passed over.
bool DrawPostVariable(const PostPass& pass, const PostVariable& var, bool selectedOnly)
{
  // A zero font height switches the variable off.
  if (var.font.height == 0)
    return true;
  // Coordinate posting places one label for each worksheet row and does not look at the objects,
  // so selectedOnly has no effect here.
  if (var.postType == 1) {
    int firstRow = 0, firstCol = 0, lastRow = -1, lastCol = 0;
    if (!g_wks.engine.wksGetUsedRange(pass.sheet, &firstRow, &firstCol, &lastRow, &lastCol))
      return true;
    for (int row = firstRow; row <= lastRow; ++row) {
      double x = 0, y = 0;
      // Both cells must hold numbers; a heading or a row with a blank coordinate is skipped.
      if (g_wks.engine.wksGetCell(pass.sheet, row, var.xColumn, &x, sizeof x) != WKS_NUMBER ||
          g_wks.engine.wksGetCell(pass.sheet, row, var.yColumn, &y, sizeof y) != WKS_NUMBER)
        continue;
      GPOINT anchor;
      if (!DataCoordinatesToPage(pass, x, y, &anchor))
        continue;
      PostLabel(pass, &anchor, var, row);
      // Progress is polled after each label, and only when drawing, because a measuring pass may
      // have no device context.
      if (pass.draw && pass.dc->CallProgress())
        return false;
    }
    return true;
  }
  // The list is not null here: DrawPostedData has already found a boundary object in it.
  CDisplayList* list = pass.layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o || !o->IsBoundaryObject() || (selectedOnly && !o->IsSelected()))
      continue;
    PostObjectLabel(pass, o, var);
    if (pass.draw && pass.dc->CallProgress())
      return false;
  }
  return true;
}

// Adapts the document's drawing hook. DrawPostedData wants a rectangle it may change, so the
// caller's is copied; without one the whole logical space is used and nothing is clipped.
bool PostedDataHook(PlotLayer* layer, CProgressGDC* dc, const RECT* rect)
{
  RECT r = rect ? *rect : RECT{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  return DrawPostedData(dc, layer, &r, false, true);
}

// Batch mode of EditPostedData: links the layer's data from the folder without opening the dialog.
bool RelinkPostedData(PlotLayer* layer, const char* folder) { return EditPostedData(layer, true, folder); }

// Routes the menu command to the current document's active layer; the item is disabled when there
// is none.
class CPostCommands : public CCmdTarget {
 public:
  void OnPostData()
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    if (PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr)
      EditPostedData(layer, false, nullptr);
  }
  void OnUpdatePostData(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    ui->Enable(doc && doc->GetActiveLayer() != nullptr);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPostCommands, CCmdTarget)
ON_COMMAND(1195, OnPostData)
ON_UPDATE_COMMAND_UI(1195, OnUpdatePostData)
END_MESSAGE_MAP()

CPostCommands g_postCommands;

// A control missing from the dialog is ignored.
void Enable(CWnd* dlg, int id, bool on)
{
  if (CWnd* w = dlg->GetDlgItem(id))
    w->EnableWindow(on ? TRUE : FALSE);
}

}  // namespace

// ---------------------------------------------------------------------------
// Placement and drawing

GPOINT PostLabelCorner(const GPOINT& anchor, double w, double h, int offsetType, int offsetX, int offsetY,
                       bool centred)
{
  // Page y grows downwards. With the anchor at (1000, 1000) and a text 400 wide and 200 high, left
  // gives the corner (600, 900), right (1000, 900), above (800, 800), below (800, 1000) and centre
  // (800, 900). If another label is centred, above becomes 700 and below 1100, so the three stack
  // as 700 to 900, 900 to 1100 and 1100 to 1300.
  double x = anchor.x, y = anchor.y;
  switch (offsetType) {
    case POST_LEFT:
      return GPOINT{x - w, y - h / 2};
    case POST_RIGHT:
      return GPOINT{x, y - h / 2};
    case POST_ABOVE:
      return GPOINT{x - w / 2, y - h - (centred ? h / 2 : 0)};
    case POST_BELOW:
      return GPOINT{x - w / 2, y + (centred ? h / 2 : 0)};
    case POST_USER:
      // Offsets are thousandths of an inch, with positive y pointing up the page, hence the
      // subtraction: 500 and 250 move the point half an inch right and a quarter inch up.
      x += offsetX * static_cast<double>(g_logPerInch) / 1000.0;
      y -= offsetY * static_cast<double>(g_logPerInch) / 1000.0;
      // The label grows away from the anchor: a negative x offset puts its right edge on the
      // shifted point, a positive one its left edge, and zero centres it. The same holds
      // vertically, where an upward offset rests the bottom edge on the point.
      x = offsetX < 0 ? x - w : offsetX == 0 ? x - w / 2 : x;
      y = offsetY > 0 ? y - h : offsetY == 0 ? y - h / 2 : y;
      return GPOINT{x, y};
    default:
      return GPOINT{x - w / 2, y - h / 2};
  }
}

// True also when there is nothing to post; false only when the user's progress stops the drawing.
// With draw false the labels' bounds are gathered in rect instead.
bool DrawPostedData(CProgressGDC* dc, PlotLayer* layer, RECT* rect, bool selectedOnly, bool draw)
{
  PostSettings* settings = layer ? *layer->PostSettingsSlot() : nullptr;
  LXWksDoc* worksheet = layer ? layer->GetLinkedWorksheet() : nullptr;
  if (!settings || !worksheet || !SheetOf(worksheet))
    return true;
  // The layer being drawn decides, also inside an inset, where no layer is
  // made active for the drawing.
  if (!HasBoundaryObjects(layer->GetDisplayList()))
    return true;
  // One cache serves all variables of this pass and goes with it, so a later change of font or
  // data cannot meet stale sizes.
  std::unordered_map<std::string, std::pair<double, double>> extents;
  PostPass pass{layer, layer->GetDocument(), SheetOf(worksheet), dc, rect, draw, false, &extents};
  // A loop of its own, because the first label above or below already depends on whether a later
  // variable is centred.
  for (int i = 0; i < settings->GetCount(); ++i)
    pass.centred = pass.centred || settings->Variables()[i].offsetType == POST_CENTER;
  for (int i = 0; i < settings->GetCount(); ++i)
    if (!DrawPostVariable(pass, settings->Variables()[i], selectedOnly))
      return false;
  return true;
}

// Bounds of one object's labels, measured without a device context. False, with out untouched,
// when no variable posts at centroids, the object is not a point on a pin map, or it has no row or
// centroid.
bool GetPostedObjectExtent(PlotLayer* layer, DisplayObject* object, RECT* out)
{
  PostSettings* settings = layer ? *layer->PostSettingsSlot() : nullptr;
  LXWksDoc* worksheet = layer ? layer->GetLinkedWorksheet() : nullptr;
  if (!object || !object->IsBoundaryObject() || !settings || !worksheet)
    return false;
  bool anyCentroid = false;
  bool centred = false;
  for (int i = 0; i < settings->GetCount(); ++i) {
    anyCentroid = anyCentroid || settings->Variables()[i].postType == 0;
    centred = centred || settings->Variables()[i].offsetType == POST_CENTER;
  }
  if (!anyCentroid || (layer->GetMapType() == kPinMap && object->m_kind != DOK_POINT))
    return false;
  RECT r{0, 0, 0, 0};
  PostPass pass{layer, layer->GetDocument(), SheetOf(worksheet), nullptr, &r, false, centred};
  // One lookup serves all variables, since they share the object's PID.
  const int row = ObjectRow(pass, object);
  GPOINT* centroid = object->CentroidRef();
  if (row < 0 || !centroid)
    return false;
  for (int i = 0; i < settings->GetCount(); ++i) {
    const PostVariable& var = settings->Variables()[i];
    if (var.font.height == 0)
      break;
    // Each variable starts again from the centroid, because PostLabel moves the anchor.
    GPOINT anchor = *centroid;
    PostLabel(pass, &anchor, var, row);
  }
  *out = r;
  // Also reached when no cell gave a text; out is then the empty rectangle.
  return true;
}

// ---------------------------------------------------------------------------
// Defaults

void GetPostDefaultFont(int index, FONTBUNDLE* out)
{
  // The index is clamped, so one past the end takes the last colour and a negative one the first.
  // The size is 12 points on a white background.
  InitFontBundle(out, 0, 0, 12.0, kDefaultColours[std::clamp(index, 0, kMaxPostVariables - 1)], 0xFFFFFF);
}

// Fills everything but the column, which the caller sets.
void LoadPostVariableDefaults(int index, PostVariable* out)
{
  FONTBUNDLE font;
  GetPostDefaultFont(index, &font);
  out->flags = 0;
  // Without a user the profile is not read, so results do not depend on what was last saved in the
  // dialog.
  if (g_nonInteractive) {
    out->postType = 0;
    out->xColumn = 2;
    out->yColumn = 3;
    out->offsetType = 0;
    out->offsetX = out->offsetY = 0;
    out->font.CopyFields(font);
    InitFixedLabelFormat(&out->labelFormat);
    return;
  }
  GetProfileNumberedInt(kSection, "PostType", index, 0, out->postType);
  GetProfileNumberedInt(kSection, "XCol", index, 2, out->xColumn);
  GetProfileNumberedInt(kSection, "YCol", index, 3, out->yColumn);
  GetProfileNumberedInt(kSection, "OffsetType", index, 0, out->offsetType);
  GetProfileNumberedInt(kSection, "OffsetX", index, 0, out->offsetX);
  GetProfileNumberedInt(kSection, "OffsetY", index, 0, out->offsetY);
  // Profile values may be out of range and are later used as codes and list indexes: a stored
  // offsetType of 9 becomes 5, User Defined. Offsets are held within ten inches either way.
  out->postType = std::clamp(out->postType, 0, 1);
  out->offsetType = std::clamp(out->offsetType, 0, 5);
  out->offsetX = std::clamp(out->offsetX, -10000, 10000);
  out->offsetY = std::clamp(out->offsetY, -10000, 10000);
  if (!GetProfileFont(kSection, index, &out->font))
    out->font.CopyFields(font);
  if (!GetProfileLabelFormat(kSection, index, &out->labelFormat))
    InitDefaultLabelFormat(&out->labelFormat);
}

// ---------------------------------------------------------------------------
// The dialog

CPostDlg::CPostDlg(PlotLayer* layer, CWnd* parent) : CLXDialog(IDD, parent), m_layer(layer)
{
  EnsureProgramDialogs();
}

// Drops a transaction that is still open and frees the working copy. After a normal run
// EditPostedData has already closed the transaction and the first call does nothing.
CPostDlg::~CPostDlg()
{
  EndTransaction(false);
  SetWorking(nullptr);
}

// The dialog owns the working copy. Setting the same pointer again must not destroy it, hence the
// comparison.
void CPostDlg::SetWorking(PostSettings* settings)
{
  if (m_working && m_working != settings)
    DestroyPostSettings(m_working);
  m_working = settings;
}

// Builds settings with one variable per entry of columns, or of given, which then replaces
// columns. The caller owns the result; null means out of memory, already reported.
PostSettings* CPostDlg::LoadDefaults(const PostSettings* old, const WORD* given, int count)
{
  if (given) {
    columns.assign(given, given + std::min(count, kMaxPostVariables));
  }
  PostSettings* made = nullptr;
  try {
    made = CreatePostSettings(static_cast<int>(columns.size()));
  } catch (CMemoryException* e) {
    e->Delete();
    ReportError(5001);
    return nullptr;
  }
  for (int i = 0; i < made->GetCount(); ++i) {
    PostVariable& v = made->Variables()[i];
    // Old variables are matched by position, not by column, so new columns must be appended for
    // the existing ones to keep their settings.
    if (old && i < old->GetCount()) {
      v.CopyFrom(old->Variables()[i]);
    } else {
      LoadPostVariableDefaults(i, &v);
      // Columns handed in by the caller are posted at centroids, whatever the profile says.
      if (given)
        v.postType = 0;
    }
    // The column list has the last word, also over a copied variable.
    v.column = columns[static_cast<size_t>(i)];
  }
  // Goes back to the first variable; AddColumns saves and restores the position around this call.
  shown = 0;
  return made;
}

// Writes the variables to the profile as the next defaults, then commits them to the layer. It
// relies on the transaction opened by BeginPostTransaction, which has recorded the ID column
// before it is changed here.
bool CPostDlg::SaveDefaults()
{
  CWaitCursor wait;
  m_layer->m_idColumn = pidColumn;
  SetDefSetInt(kDatPID, pidColumn);
  if (m_working) {
    for (int i = 0; i < m_working->GetCount(); ++i) {
      const PostVariable& v = m_working->Variables()[i];
      WriteProfileNumberedLong(kSection, "PostType", i, v.postType);
      WriteProfileNumberedLong(kSection, "XCol", i, v.xColumn);
      WriteProfileNumberedLong(kSection, "YCol", i, v.yColumn);
      WriteProfileNumberedLong(kSection, "OffsetType", i, v.offsetType);
      WriteProfileNumberedLong(kSection, "OffsetX", i, v.offsetX);
      WriteProfileNumberedLong(kSection, "OffsetY", i, v.offsetY);
      WriteProfileFont(kSection, i, &v.font);
      WriteProfileLabelFormat(kSection, i, &v.labelFormat);
    }
  }
  // The layer gets its own copy, so the dialog can go on editing the working one after an Apply
  // and free it when it closes.
  PostSettings* copy = nullptr;
  if (m_working) {
    copy = CreatePostSettings(m_working->GetCount());
    copy->CopyFrom(*m_working);
    for (int i = 0; i < copy->GetCount(); ++i)
      copy->Variables()[i].font.flags = static_cast<WORD>(copy->Variables()[i].font.flags & ~0x0F);
  }
  PostSettings** slot = m_layer->PostSettingsSlot();
  if (!keepAutomationObject && *slot && (*slot)->automationObject) {
    // the old settings stay for undo, their scripts' object goes now
    IPostDataAutomationObject* object = (*slot)->automationObject;
    (*slot)->automationObject = nullptr;
    // The settings' pointer is cleared and the object detached before the release, so that neither
    // side still refers to the other when the old settings live on in the undo record.
    object->DetachSettings();
    object->Release();
  }
  {
    PostDataAutomationScope keep(slot, m_layer);
    // Recorded also when there were none, so that undo takes the new away.
    UndoableDeleteOwnedRecord2(slot);
    *slot = copy;
  }
  if (CPlotDoc* doc = m_layer->GetDocument())
    doc->SetModifiedFlag(TRUE);
  // EditPostedData reads this to decide whether its transaction is kept.
  changed = true;
  return true;
}

// Must run before the layer is prepared or saved, because the recorded bytes are the values undo
// puts back. Nothing is recorded when no transaction could be started.
void CPostDlg::BeginPostTransaction()
{
  m_transaction = BeginUndo(kPostUndo);
  if (!m_transaction)
    return;
  if (CPlotDoc* doc = m_layer->GetDocument())
    RecordUndoBytes(&doc->m_mapFrame.bounds, static_cast<int>(sizeof doc->m_mapFrame.bounds));
  RecordUndoBytes(&m_layer->m_extent, static_cast<int>(sizeof m_layer->m_extent));
  RecordUndoBytes(&m_layer->m_idColumn, static_cast<int>(sizeof m_layer->m_idColumn));
}

// May be called repeatedly: the flag is cleared first, and a call without an open transaction does
// nothing.
void CPostDlg::EndTransaction(bool keep)
{
  if (m_transaction) {
    m_transaction = false;
    EndUndo(keep);
  }
}

// Moves an entry in the column list and in the working settings alike, which must stay in the same
// order. Positions out of range or equal are ignored.
void CPostDlg::MoveVariable(int from, int to)
{
  const int n = static_cast<int>(columns.size());
  if (from < 0 || from >= n || to < 0 || to >= n || from == to)
    return;
  const WORD c = columns[static_cast<size_t>(from)];
  columns.erase(columns.begin() + from);
  // After the erase, inserting at the target index gives the right final position in both
  // directions.
  columns.insert(columns.begin() + to, c);
  if (m_working && m_working->GetCount() == n) {
    PostVariable* v = m_working->Variables();
    PostVariable moved;
    moved.CopyFrom(v[from]);
    const int step = from < to ? 1 : -1;
    // Shifts the variables between the two places by one towards the gap: moving 0 to 2 in A, B, C
    // saves A, makes B, C, C and then writes A last, giving B, C, A.
    for (int i = from; i != to; i += step)
      v[i].CopyFrom(v[i + step]);
    v[to].CopyFrom(moved);
  }
  shown = to;
}

// The last variable cannot be removed; ClearAll is the way to post nothing. The smaller settings
// are allocated before anything changes, so a failure leaves the dialog as it was.
bool CPostDlg::RemoveVariable(int index)
{
  const int n = static_cast<int>(columns.size());
  if (n < 2 || index < 0 || index >= n)
    return false;
  PostSettings* rebuilt = nullptr;
  try {
    rebuilt = CreatePostSettings(n - 1);
  } catch (CMemoryException* e) {
    e->Delete();
    ReportError(5001);
    return false;
  }
  for (int i = 0, j = 0; i < n; ++i)
    if (i != index && m_working && i < m_working->GetCount())
      rebuilt->Variables()[j++].CopyFrom(m_working->Variables()[i]);
  columns.erase(columns.begin() + index);
  SetWorking(rebuilt);
  // The following variable moves into view, or the new last one: removing index 2 of 3 shows index
  // 1.
  shown = std::min(index, n - 2);
  return true;
}

// Appends the columns not yet listed; true when the settings were rebuilt. On reaching the limit a
// message appears and the columns added so far stay.
bool CPostDlg::AddColumns(const std::vector<WORD>& added)
{
  bool any = false;
  for (WORD c : added) {
    if (std::find(columns.begin(), columns.end(), c) != columns.end())
      continue;
    if (static_cast<int>(columns.size()) >= kMaxPostVariables) {
      ReportError(5142, kMaxPostVariables);
      break;
    }
    columns.push_back(c);
    any = true;
  }
  if (!any)
    return false;
  const int keep = shown;
  // The working settings serve as the old ones, so edits made in the dialog survive and only the
  // appended columns start from defaults.
  PostSettings* rebuilt = LoadDefaults(m_working, nullptr, 0);
  if (!rebuilt)
    return false;
  SetWorking(rebuilt);
  shown = std::min(keep, static_cast<int>(columns.size()) - 1);
  return true;
}

void CPostDlg::ClearAll()
{
  PostSettings** slot = m_layer->PostSettingsSlot();
  if (!*slot)
    return;
  // The dialog's transaction is dropped first, so that the deletion becomes an undo step of its
  // own. EditPostedData's later EndTransaction then finds nothing open.
  EndTransaction(false);
  CUndoScope undo(kDeletionUndo);
  {
    PostDataAutomationScope keep(slot, m_layer);
    UndoableDeleteOwnedRecord2(slot);
    *slot = nullptr;
  }
  undo.End(true);
  if (CPlotDoc* doc = m_layer->GetDocument())
    doc->SetModifiedFlag(TRUE);
  changed = true;
}

BOOL CPostDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // While set, OnCommand leaves notifications to the base class, so filling the controls is not
  // taken for user edits.
  m_guard = true;
  SetMoveButtonImages(this, {IDC_TOP, IDC_UP, IDC_DOWN, IDC_BOTTOM});
  CWksDoc* sheet = m_layer->GetLinkedWorksheet();
  auto* pid = static_cast<CComboBox*>(GetDlgItem(IDC_PID));
  FillColumnCombo(pid, sheet);
  SelectComboColumn(pid, sheet, &pidColumn);
  // The count and array go to the list box filler by address, so columns is read back from them
  // before settings are built to match.
  WORD count = static_cast<WORD>(columns.size());
  WORD cols[kMaxPostVariables] = {};
  std::copy(columns.begin(), columns.end(), cols);
  FillColumnListBox(static_cast<CListBox*>(GetDlgItem(IDC_AVAILABLE)), sheet, &count, cols);
  columns.assign(cols, cols + count);
  RefillVariables();
  // A null second argument keeps the columns as they stand and takes their settings from the layer
  // where it has some.
  PostSettings* made = LoadDefaults(*m_layer->PostSettingsSlot(), nullptr, 0);
  if (!made) {
    m_guard = false;
    EndDialog(IDCANCEL);
    return TRUE;
  }
  SetWorking(made);
  if (auto* offsets = static_cast<CComboBox*>(GetDlgItem(IDC_OFFSET_TYPE))) {
    offsets->ResetContent();
    for (const char* name : kOffsetNames)
      offsets->AddString(name);
  }
  ShowVariable();
  m_guard = false;
  return TRUE;
}

void CPostDlg::DoDataExchange(CDataExchange* pDX)
{
  CLXDialog::DoDataExchange(pDX);
  // Hundredths of a page unit, stopping at 32 either way.
  vkc::DDX_Spin(pDX, IDC_XSPIN, m_xSpin, -32, 32, 0.01, vkc::SPIN_CLAMP);
  vkc::DDX_Spin(pDX, IDC_YSPIN, m_ySpin, -32, 32, 0.01, vkc::SPIN_CLAMP);
}

void CPostDlg::RefillVariables()
{
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_VARIABLES));
  if (!list)
    return;
  list->ResetContent();
  FillVariableListBox(list, m_layer->GetLinkedWorksheet(), static_cast<WORD>(columns.size()), columns.data());
  if (!columns.empty()) {
    // The list may have become shorter, so the position is brought back into it before it is
    // selected.
    shown = std::clamp(shown, 0, static_cast<int>(columns.size()) - 1);
    list->SetCurSel(shown);
  }
  Enable(this, IDOK, !columns.empty());
}

// Null covers an empty dialog as well as a list box without a selection, whose -1 ends up in
// shown.
PostVariable* CPostDlg::ShownVariable() const
{
  return m_working && shown >= 0 && shown < m_working->GetCount() ? &m_working->Variables()[shown] : nullptr;
}

// Offset boxes need centroid posting with the user-defined type, coordinate columns need
// coordinate posting. Without a shown variable both groups are off.
void CPostDlg::EnableControls()
{
  const int n = static_cast<int>(columns.size());
  const PostVariable* v = ShownVariable();
  const bool centroid = !v || v->postType == 0;
  const bool user = v && v->offsetType == POST_USER;
  Enable(this, IDC_OFFSET_TYPE, centroid && v);
  for (int id : {IDC_XOFFSET_LABEL, IDC_XOFFSET, IDC_XSPIN, IDC_YOFFSET_LABEL, IDC_YOFFSET, IDC_YSPIN})
    Enable(this, id, centroid && user);
  for (int id : {IDC_XLABEL, IDC_XCOLUMN, IDC_YLABEL, IDC_YCOLUMN})
    Enable(this, id, v && !centroid);
  auto* available = static_cast<CListBox*>(GetDlgItem(IDC_AVAILABLE));
  Enable(this, IDC_ADD, available && available->GetSelCount() > 0);
  Enable(this, IDC_REMOVE, n >= 2);
  Enable(this, IDC_TOP, shown > 0 && n > 0);
  Enable(this, IDC_UP, shown > 0 && n > 0);
  Enable(this, IDC_DOWN, shown < n - 1);
  Enable(this, IDC_BOTTOM, shown < n - 1);
  Enable(this, IDOK, n > 0);
}

void CPostDlg::ShowVariable()
{
  // The earlier guard is restored at the end, because OnInitDialog calls this with the guard
  // already set and still needs it.
  const bool guard = m_guard;
  m_guard = true;
  if (PostVariable* shownVariable = ShownVariable()) {
    PostVariable& v = *shownVariable;
    static_cast<CComboBox*>(GetDlgItem(IDC_OFFSET_TYPE))->SetCurSel(v.offsetType);
    CheckDlgButton(IDC_CENTROID, v.postType == 0 ? 1 : 0);
    CheckDlgButton(IDC_COORDINATES, v.postType == 1 ? 1 : 0);
    CWksDoc* sheet = m_layer->GetLinkedWorksheet();
    for (int id : {IDC_XCOLUMN, IDC_YCOLUMN}) {
      auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
      FillColumnCombo(combo, sheet);
      SelectNumericComboColumn(combo, sheet, id == IDC_XCOLUMN ? &v.xColumn : &v.yColumn);
    }
    SetDlgItemPageLengthInt(this, IDC_XOFFSET, v.offsetX, 2);
    SetDlgItemPageLengthInt(this, IDC_YOFFSET, v.offsetY, 2);
  }
  EnableControls();
  m_guard = guard;
}

// Called when a box loses focus or another variable is chosen; an entry that cannot be read or
// lies outside ten inches keeps the stored value.
void CPostDlg::StoreOffsets()
{
  PostVariable* shownVariable = ShownVariable();
  if (!shownVariable)
    return;
  PostVariable& v = *shownVariable;
  int value = 0;
  if (GetDlgItemPageLength(this, IDC_XOFFSET, value, 0, -10.0, 10.0) && value >= -10000 && value <= 10000)
    v.offsetX = value;
  if (GetDlgItemPageLength(this, IDC_YOFFSET, value, 0, -10.0, 10.0) && value >= -10000 && value <= 10000)
    v.offsetY = value;
}

// Offsets are checked only when the shown variable uses them, so leftovers in disabled boxes
// cannot block the dialog. A PID column is required.
bool CPostDlg::Validate()
{
  if (PostVariable* shownVariable = ShownVariable()) {
    PostVariable& v = *shownVariable;
    if (v.postType == 0 && v.offsetType == POST_USER) {
      int x = 0, y = 0;
      if (!GetDlgItemPageLength(this, IDC_XOFFSET, x, 1, -10.0, 10.0) ||
          !GetDlgItemPageLength(this, IDC_YOFFSET, y, 1, -10.0, 10.0))
        return false;
      v.offsetX = x;
      v.offsetY = y;
    }
  }
  const int pid = GetComboColumn(m_layer->GetLinkedWorksheet(), static_cast<CComboBox*>(GetDlgItem(IDC_PID)));
  if (pid < 0)
    return false;
  pidColumn = pid;
  return true;
}

// A failed check leaves the dialog open with nothing saved.
void CPostDlg::OnOK()
{
  if (!Validate())
    return;
  SaveDefaults();
  CLXDialog::OnOK();
}

BOOL CPostDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (m_guard)
    return CLXDialog::OnCommand(wParam, lParam);
  PostVariable* v = ShownVariable();
  switch (id) {
    case IDC_VARIABLES:
      if (code == LBN_SELCHANGE) {
        // The boxes still show the previous variable, so they are stored before shown changes;
        // afterwards they would be written into the newly selected one.
        StoreOffsets();
        shown = static_cast<CListBox*>(GetDlgItem(IDC_VARIABLES))->GetCurSel();
        ShowVariable();
      }
      return TRUE;
    case IDC_AVAILABLE:
      if (code == LBN_DBLCLK || code == LBN_SELCHANGE)
        EnableControls();
      // A double click goes on to add the column, while a mere selection only updates the buttons.
      if (code != LBN_DBLCLK)
        return TRUE;
      [[fallthrough]];
    case IDC_ADD: {
      WORD count = 0;
      WORD cols[kMaxPostVariables] = {};
      GetSelectedListColumns(m_layer->GetLinkedWorksheet(), static_cast<CListBox*>(GetDlgItem(IDC_AVAILABLE)),
                             &count, cols);
      if (AddColumns(std::vector<WORD>(cols, cols + count))) {
        RefillVariables();
        ShowVariable();
      }
      return TRUE;
    }
    case IDC_REMOVE:
      if (RemoveVariable(shown)) {
        RefillVariables();
        ShowVariable();
      }
      return TRUE;
    case IDC_TOP:
    case IDC_UP:
    case IDC_DOWN:
    case IDC_BOTTOM: {
      const int n = static_cast<int>(columns.size());
      // Up at the first place gives -1, which is clamped to 0, and MoveVariable ignores a move to
      // the same place.
      const int to = id == IDC_TOP ? 0 : id == IDC_UP ? shown - 1 : id == IDC_DOWN ? shown + 1 : n - 1;
      MoveVariable(shown, std::clamp(to, 0, std::max(0, n - 1)));
      RefillVariables();
      ShowVariable();
      return TRUE;
    }
    case IDC_CENTROID:
    case IDC_COORDINATES:
      if (v) {
        v->postType = id == IDC_COORDINATES ? 1 : 0;
        EnableControls();
      }
      return TRUE;
    case IDC_OFFSET_TYPE:
      if (v && code == CBN_SELCHANGE) {
        // A combo box without a selection returns -1, which becomes 0, Center.
        v->offsetType = std::clamp(static_cast<CComboBox*>(GetDlgItem(IDC_OFFSET_TYPE))->GetCurSel(), 0, 5);
        EnableControls();
      }
      return TRUE;
    case IDC_XCOLUMN:
    case IDC_YCOLUMN:
      if (v && code == CBN_SELCHANGE) {
        const int c = GetComboColumn(m_layer->GetLinkedWorksheet(), static_cast<CComboBox*>(GetDlgItem(id)));
        // A column that cannot be resolved leaves the old one in place.
        if (c >= 0)
          (id == IDC_XCOLUMN ? v->xColumn : v->yColumn) = c;
      }
      return TRUE;
    case IDC_XOFFSET:
    case IDC_YOFFSET:
      if (code == EN_KILLFOCUS)
        StoreOffsets();
      return TRUE;
    case IDC_FONT:
      if (v)
        EditFontAttributes(&v->font, nullptr, false, true, this);
      return TRUE;
    case IDC_FORMAT:
      if (v)
        EditLabelFormat(&v->labelFormat, false, this);
      return TRUE;
    case IDC_CLEAR_ALL:
      ClearAll();
      EndDialog(IDCANCEL);
      return TRUE;
    case IDC_APPLY:
      if (!Validate())
        return TRUE;
      SaveDefaults();
      if (CPlotDoc* doc = m_layer->GetDocument())
        doc->InvalidateViews(nullptr);
      // Each Apply closes its own undo step, and a new transaction records the state just applied
      // as the starting point for further edits.
      EndTransaction(true);
      BeginPostTransaction();
      return TRUE;
    default:
      return CLXDialog::OnCommand(wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// The command

bool EditPostedData(PlotLayer* layer, bool batch, const char* dataPath)
{
  // Batch calls return what the linking returns and show no dialog.
  if (!layer)
    return false;
  if (batch)
    return EnsureLayerDataLinked(layer, dataPath);
  CPostDlg dialog(layer);
  // Opened before the layer is prepared, so that changes the preparation makes to the extent or ID
  // column can be taken back when the dialog changes nothing.
  dialog.BeginPostTransaction();
  const int ready = PrepareLayerForMap(layer);
  if (ready < 1) {
    // Preparation failed or was given up; of these results only -1 is reported as true.
    dialog.EndTransaction(false);
    return ready == -1;
  }
  if (const PostSettings* settings = *layer->PostSettingsSlot())
    for (int i = 0; i < settings->GetCount(); ++i)
      dialog.columns.push_back(static_cast<WORD>(settings->Variables()[i].column));
  // The dialog starts with the last PID column; the layer keeps its own
  // until the settings are committed.
  int32_t pid = 0;
  if (!GetDefSetInt(kDatPID, 0, pid, 1, INT32_MIN, INT32_MAX))
    pid = 0;
  dialog.pidColumn = pid;
  dialog.DoModal();
  dialog.EndTransaction(dialog.changed);
  if (CPlotDoc* doc = GetCurrentPlotDoc())
    doc->InvalidateViews(nullptr);
  return true;
}

// May be called more than once; the later calls do nothing, so the command target is registered a
// single time.
void InstallPostedData()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  // The hooks are read, changed in two places and written back, which keeps those that other
  // modules have installed.
  DocDrawHooks hooks = GetDocDrawHooks();
  hooks.drawPostedData = PostedDataHook;
  hooks.postedObjectExtent = GetPostedObjectExtent;
  SetDocDrawHooks(hooks);
  GetLayerRecordHooks().relinkPostedData = RelinkPostedData;
  AddMapCommandTarget(&g_postCommands);
}
