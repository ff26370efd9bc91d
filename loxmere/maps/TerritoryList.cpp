// The territory list of the manager pane and of the "Territories" page.
#include "maps/TerritoryList.h"

#include <cstdio>
#include <cstring>

#include "afx/Frame.h"
#include "analysis/SetOpIdOptionsDlg.h"
#include "afx/Input.h"
#include "afx/ListCellPainter.h"
#include "attributes/AttributeEdits.h"
#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "maps/MapTypeProtocol.h"
#include "maps/TerritoryCombine.h"
#include "maps/TerritoryMap.h"
#include "link/MapVariables.h"
#include "link/WorksheetWindows.h"
#include "mapview/PlotView.h"
#include "maps/TerritoryAssignmentsDlg.h"
#include "maps/TerritoryOutputs.h"
#include "thematic/ColorMap.h"
#include "thematic/SpectrumDialogs.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "view/DrawingContexts.h"
#include "worksheet/LXWorksheet.h"

// Shows territories as list rows and turns clicks, menu choices and label edits into changes of
// the territory record. GetTerritoryData and GetLayer pick the source by m_inManager, so the
// editing methods are written once for the pane and for the page. In the pane, fill and name
// changes run between BeginManagerStep and EndManagerStep, with the old values recorded before
// they are overwritten; on a page both calls do nothing and the edit copy is written directly.
// Mouse actions pass BeginManagerAction first, which may refuse them.
const COLORREF kTerritoryDiscreteColors[25] = {
    0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x336699, 0xCC99FF, 0xCC0099,
    0x33CCCC, 0x0066FF, 0xCCFFCC, 0x4D4D4D, 0xCCFFFF, 0x808080, 0xE6E6E6, 0x00CCFF, 0x993300,
    0x6699FF, 0xFF6666, 0xB3B3B3, 0xFF9966, 0x99CC33, 0xFF9999, 0x9933CC,
};

// The end of a label edit and the header click are reflected notifications, so the control handles
// them itself whichever window hosts it.
BEGIN_MESSAGE_MAP(CTerritoryListCtrl, CEditListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_MESSAGE(WM_RBUTTONUP, OnRButtonUpMsg)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, OnEndLabelEdit)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
END_MESSAGE_MAP()

namespace {
const char kTerritoryMenu[] = R"(
MENU 125
  POPUP "Territory Manager"
    MENUITEM "&Add" 1277
    MENUITEM "&Delete" 1276
    MENUITEM "Add &Selected Objects to Territory" 1275
    MENUITEM "Add &Clicked Object to Territory" 1204
    MENUITEM "Select &Objects in Active Territory" 1279
    MENUITEM SEPARATOR
    MENUITEM "&Interpolate Fills" 1278
    MENUITEM "&Territories Records" 1203
    MENUITEM "Co&mbine Territory Areas" 1307
    MENUITEM "Sa&ve Territory Assignments" 1308
  END
END
)";
}  // namespace

void CTerritoryListCtrl::RegisterContextMenu()
{
  // The menu is registered under number 125 only if that number is not known yet, so opening the
  // menu repeatedly does not register it again.
  if (!AfxHasMenu(125))
    AfxRegisterMenus(kTerritoryMenu);
}

UINT CTerritoryListCtrl::ShowContextMenu(POINT screen)
{
  if (!m_inManager)
    return 0;
  RegisterContextMenu();
  CMenu menu;
  if (!menu.LoadMenu(125) || !menu.GetSubMenu(0))
    return 0;
  CWnd* owner = GetParentFrame();
  if (!owner)
    owner = GetParent();
  // With TPM_RETURNCMD the popup returns the chosen command and sends no WM_COMMAND, which is why
  // the command is sent by hand below. A dismissed menu returns 0 and nothing is sent.
  const UINT cmd = static_cast<UINT>(
      menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, owner));
  if (cmd && owner)
    owner->SendMessage(WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
  return cmd;
}

// Draws the swatch into an off-screen bitmap and copies it out pixel by pixel. An answer of false
// leaves the pixel buffer untouched and the cell to the list's own text.
bool CTerritoryListCtrl::PaintFillCell(int row, int width, int height, std::vector<uint32_t>& pixels) const
{
  const TerritoryMapData* d = GetTerritoryData();
  if (!d || row < 0 || row >= d->numTerritories || width <= 0 || height <= 0)
    return false;
  const FILLBUNDLE& fill = d->territories[row].fill;
  if (fill.pattern == -1)
    return false;  // "NONE" as text
  CDibGDC dc(width, height, 32);
  dc.FillDib(RGB(255, 255, 255));
  // The swatch: the cell less one pixel at the right and two at the bottom,
  // outlined with a black hairline, its pattern aligned to the cell.
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  // GetDocument answers null on a page, so there the line and pattern tables come from the
  // document of the page's layer.
  CPlotDoc* doc = m_inManager ? m_doc : (m_layer ? m_layer->GetDocument() : nullptr);
  dc.SetLineBundle(&line, doc ? &doc->GetLineStyleTable() : nullptr);
  dc.SetFillBundle(&fill, doc ? &doc->GetFillPatternTable() : nullptr);
  dc.SetFillPatternOrigin(0, 0);
  dc.Rectangle(0, 0, width - 1, height - 2);
  // Drawing has to be complete before the pixels are read back below.
  dc.Flush();
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = dc.GetDibPixel(x, y);
      // A COLORREF keeps red in its low byte, while this buffer wants it in bits 16 to 23:
      // 0x0000FF becomes 0xFF0000.
      pixels[static_cast<size_t>(y) * width + x] =
          (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    }
  return true;
}

bool CTerritoryListCtrl::BeginManagerAction()
{
  if (!m_inManager)
    return true;
  CommitPendingEdits();
  CPlotDoc* doc = GetDocument();
  CTool* tool = doc ? doc->GetCurrentTool() : nullptr;
  // CancelTool answers true when the tool refuses to end.
  return !(tool && tool->GetToolId() != TOOL_TERRITORY && doc->CancelTool());
}

void CTerritoryListCtrl::OnRButtonDown(UINT, POINT) { SetFocus(); }

LRESULT CTerritoryListCtrl::OnRButtonUpMsg(WPARAM, LPARAM lParam)
{
  if (!BeginManagerAction())
    return 0;
  // The casts to short keep the sign: a low word of 0xFFF6 is -10, not 65526, for a point left of
  // the client area.
  POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(&p);
  ShowContextMenu(p);
  return 0;
}

void CTerritoryListCtrl::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
  const auto* nm = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
  // Subitem 2 is the "Fill" header; clicks on the other headers do nothing.
  if (nm->iSubItem == 2 && BeginManagerAction())
    OnInterpolateFills();
  if (pResult)
    *pResult = 0;
}

PlotLayer* CTerritoryListCtrl::GetLayer() const
{
  if (!m_inManager)
    return m_layer;
  return m_doc ? m_doc->GetActiveLayer() : nullptr;
}

TerritoryMapData* CTerritoryListCtrl::GetTerritoryData() const
{
  if (!m_inManager)
    return m_edit;
  PlotLayer* layer = GetLayer();
  // The leading :: calls the free function, which this member would otherwise hide. An active
  // layer of another map type gives null, and the callers treat that as nothing to show or edit.
  return layer && layer->GetMapType() == MAP_TERRITORY ? ::GetTerritoryData(layer) : nullptr;
}

CPlotDoc* CTerritoryListCtrl::GetDocument() const { return m_inManager ? m_doc : nullptr; }

std::vector<std::string> CTerritoryListCtrl::StatisticCaptions(const TerritoryMapData& d, CWksDoc* linked)
{
  return TerritoryStatisticsHeaders(d, linked);
}

std::vector<std::string> CTerritoryListCtrl::RowTexts(int row) const
{
  std::vector<std::string> out;
  const TerritoryMapData* d = GetTerritoryData();
  if (!d || !d->territories || row < 0 || row >= d->numTerritories)
    return out;
  const TerritoryRecord& t = d->territories[row];
  out.push_back(std::to_string(row + 1));
  // strnlen stops at the end of the field, so a name that fills it without a terminator is still
  // read within bounds.
  out.emplace_back(t.name, strnlen(t.name, sizeof t.name));
  out.push_back(t.fill.pattern == -1 ? "NONE" : "");
  const int count = t.stats[0].objectCount;
  out.push_back(std::to_string(count));
  // A territory without objects yields only the four base texts, and its statistic cells stay
  // blank.
  if (count != 0) {
    const std::vector<std::string> rest = TerritoryStatisticsTexts(GetLayer(), *d, row);
    out.insert(out.end(), rest.begin(), rest.end());
  }
  return out;
}

void CTerritoryListCtrl::SetupBaseColumns()
{
  static const char* const kHeaders[] = {"Active", "Name", "Fill", "Counts"};
  static const int kWidths[] = {7, 12, 6, 8};
  // The base columns are inserted once and then stay, even through ClearList; only the statistic
  // columns come and go.
  if (GetColumnCount() == 0)
    InsertColumns(kHeaders, kWidths, 4);
  // The fills are drawn as swatches.
  SetListCellPainter(this, [this](int item, int subItem, int width, int height, std::vector<uint32_t>& pixels) {
    // The test of subItem comes first, so cells outside the fill column are never painted here.
    return subItem == 2 && PaintFillCell(item, width, height, pixels);
  });
}

bool CTerritoryListCtrl::SetupColumns(CWksDoc* linked, const TerritoryMapData* d, bool withData)
{
  SetupBaseColumns();
  std::vector<std::string> captions;
  int fr, fc, lr, lc;
  const bool readable = linked && GetUsedExtent(linked, &fr, &fc, &lr, &lc);
  // A linked worksheet without a used extent gives no statistic columns, whereas no linked
  // worksheet at all still does.
  if (withData && d && (readable || !linked))
    captions = StatisticCaptions(*d, linked);
  const int width = (15 + 2) * GetAverageCharWidth();
  for (size_t i = 0; i < captions.size(); ++i) {
    const int column = static_cast<int>(i) + 4;
    if (column < GetColumnCount())
      DeleteColumn(column);  // renamed: the caption changed
    InsertColumn(column, captions[i].c_str(), LVCFMT_LEFT, width, column);
  }
  // Removes what a longer earlier set left at the right. Going from six statistics to two, the
  // list shrinks from ten columns to six.
  while (GetColumnCount() > static_cast<int>(captions.size()) + 4)
    DeleteColumn(GetColumnCount() - 1);
  // An answer of true also tells FillList that the record is not null.
  return withData && d;
}

void CTerritoryListCtrl::FillList(CWksDoc* linked, const TerritoryMapData* d)
{
  // The scroll position is read before the rows are deleted, because an emptied list no longer has
  // it.
  const int top = GetTopIndex();
  const int perPage = GetCountPerPage();
  DeleteAllItems();
  if (SetupColumns(linked, d, true) && d->territories) {
    for (int i = 0; i < d->numTerritories; ++i) {
      const std::vector<std::string> texts = RowTexts(i);
      LVITEM item{};
      item.mask = LVIF_IMAGE;
      // Image 1 marks the active territory and image 0 the others; SetActiveTerritory uses the
      // same two.
      item.iImage = i == d->index ? 1 : 0;
      AddRow2(item, texts.empty() ? "" : texts[0].c_str(), texts.size() > 1 ? texts[1].c_str() : "", i);
      for (size_t c = 2; c < texts.size(); ++c)
        SetItemText(i, static_cast<int>(c), texts[c].c_str());
    }
  }
  // Scrolls back to about the old place by showing the row that was last in view. With top row 10
  // and 8 rows per page that is row 17, or row 11 if only 12 rows remain.
  if (GetItemCount() > 0)
    EnsureVisible(std::min(GetItemCount() - 1, std::max(0, top + perPage - 1)), FALSE);
}

void CTerritoryListCtrl::ClearList()
{
  // Without its document the pane finds neither layer nor record until AttachDocument is called
  // again. A page keeps its edit copy and loses only the rows.
  m_doc = m_inManager ? nullptr : m_doc;
  DeleteAllItems();
  SetupColumns(nullptr, nullptr, false);
}

bool CTerritoryListCtrl::BeginManagerStep()
{
  if (!m_inManager)
    return false;
  BeginUndo(7328);
  RecordUndoTerritoryPaneMarker();
  return true;
}

void CTerritoryListCtrl::EndManagerStep(bool keep)
{
  if (!m_inManager)
    return;
  PlotLayer* layer = GetLayer();
  // The legends are rebuilt before EndUndo, so changes made by that still belong to the step. A
  // step that is not kept neither refreshes nor marks the document modified.
  if (keep && layer) {
    RefreshLayerLegends(layer);
    if (CPlotDoc* doc = GetDocument()) {
      doc->SetModifiedFlag(true);
      doc->InvalidateViews(nullptr);
    }
  }
  EndUndo(keep);
}

void CTerritoryListCtrl::SetActiveTerritory(int row)
{
  TerritoryMapData* d = GetTerritoryData();
  if (!d)
    return;
  // Every row's image is set again, which removes the old mark without having to know where it
  // was. A row of -1, from a click beside the rows, clears all marks.
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = i;
    item.iImage = i == row ? 1 : 0;
    SetItem(&item);
  }
  OnItemChanged(0, row, nullptr);
}

void CTerritoryListCtrl::OnItemChanged(int kind, int row, const char* text)
{
  TerritoryMapData* d = GetTerritoryData();
  if (!d)
    return;
  if (kind == 0) {
    // The active mark is written straight to the record, without opening an undo step; only the
    // name change below opens one.
    d->index = row >= 0 && row < d->numTerritories ? row : -1;
    if (onChanged)
      onChanged(changedContext);
    return;
  }
  if (kind != 1 || row < 0 || row >= d->numTerritories || !text)
    return;
  TerritoryRecord& t = d->territories[row];
  CUndoStepGuard guard;
  const bool manager = BeginManagerStep();
  if (manager)
    RecordUndoBytes(t.name, sizeof t.name);
  // Clearing the whole field first guarantees the final zero, since strncpy gets one byte less
  // than the field and adds no terminator when the text is too long.
  std::memset(t.name, 0, sizeof t.name);
  std::strncpy(t.name, text, sizeof t.name - 1);
  // The record can change while the control has no window or has fewer rows, so the cell is
  // updated only if it exists.
  if (GetSafeHwnd() && row < GetItemCount())
    SetItemText(row, 1, t.name);
  if (manager)
    EndManagerStep(true);
}

void CTerritoryListCtrl::RecolourSpectraAt(int row, COLORREF fg, COLORREF bg)
{
  TerritoryMapData* d = GetTerritoryData();
  if (!d || row < 0 || row >= d->numTerritories)
    return;
  // Places the row on the spectrum from 0 to 1: row 1 of five territories is at 0.25. A single
  // territory takes 0, which avoids dividing by zero.
  const double x = d->numTerritories > 1 ? static_cast<double>(row) / (d->numTerritories - 1) : 0.0;
  CUndoStepGuard guard;
  const bool manager = BeginManagerStep();
  if (manager) {
    // All fills are recorded, not just the clicked one, because the interpolation below rewrites
    // them all.
    for (int i = 0; i < d->numTerritories; ++i)
      RecordUndoBytes(&d->territories[i].fill, 24);
    // The new nodes are set on copies, so that AssignWithUndo still finds the old spectra in the
    // record when it replaces them.
    ColorMap fgCopy(d->fgSpectrum), bgCopy(d->bgSpectrum);
    fgCopy.SetNodeColor(x, fg);
    bgCopy.SetNodeColor(x, bg);
    d->fgSpectrum.AssignWithUndo(fgCopy);
    d->bgSpectrum.AssignWithUndo(bgCopy);
  } else {
    d->fgSpectrum.SetNodeColor(x, fg);
    d->bgSpectrum.SetNodeColor(x, bg);
  }
  InterpolateTerritoryFills(d);
  if (manager)
    EndManagerStep(true);
  if (GetSafeHwnd())
    Invalidate();
}

void CTerritoryListCtrl::SetTerritoryFill(int row, const FILLBUNDLE& fill)
{
  TerritoryMapData* d = GetTerritoryData();
  if (!d || row < 0 || row >= d->numTerritories)
    return;
  FILLBUNDLE& target = d->territories[row].fill;
  // Compared before the fill is overwritten. If all six fields match, the manager's step is ended
  // without being kept, and no empty undo entry or modified flag results.
  const bool changed = target.fgColor != fill.fgColor || target.bgColor != fill.bgColor ||
                       target.bkMode != fill.bkMode || target.pattern != fill.pattern ||
                       target.scale != fill.scale || target.cover != fill.cover;
  CUndoStepGuard guard;
  const bool manager = BeginManagerStep();
  if (manager)
    RecordUndoBytes(&target, 24);
  target.CopyFields(fill);
  if (manager)
    EndManagerStep(changed);
  if (GetSafeHwnd())
    Invalidate();
}

bool CTerritoryListCtrl::OnTerritoryRecords()
{
  TerritoryMapData* d = GetTerritoryData();
  PlotLayer* layer = GetLayer();
  if (!m_inManager || !d || !layer)
    return false;
  return ReportTerritoryStatistics(layer, *d, layer->GetLinkedWorksheet()) != nullptr;
}

bool CTerritoryListCtrl::OnSaveTerritoryAssignments()
{
  TerritoryMapData* d = GetTerritoryData();
  PlotLayer* layer = GetLayer();
  if (!m_inManager || !d || !layer)
    return false;
  LXWksDoc* linked = layer->GetLinkedWorksheet();
  int fr, fc, lr, lc;
  // There must be a linked worksheet with a used extent, since the dialog is given its first and
  // last columns.
  if (!linked || !GetUsedExtent(linked, &fr, &fc, &lr, &lc)) {
    SET_ERRLOC();
    ReportError(5233);
    return false;
  }
  if (lc < fc) {
    SET_ERRLOC();
    ReportError(5233);
    return false;
  }
  CSaveAssignmentsDlg dialog(linked, fc, lc, layer->m_idColumn, this);
  if (dialog.DoModal() != IDOK)
    return false;
  CUndoStepGuard guard;
  BeginUndo(7365);
  // The result decides whether the step is kept, so a failed save leaves no undo entry.
  const bool ok = SaveTerritoryAssignments(layer, *d, linked, dialog.m_saveNumber, dialog.m_saveName,
                                           layer->m_idColumn, dialog.m_numberColumn, dialog.m_nameColumn);
  EndUndo(ok);
  // The worksheet is shown only after a successful save and once the undo step is closed.
  if (ok && CSaveAssignmentsDlg::s_viewAfter)
    GetWorksheetWindows().Show(linked, true);
  return ok;
}

bool CTerritoryListCtrl::OnCombineTerritoryAreas()
{
  if (!m_inManager) return false;
  TerritoryMapData* d = GetTerritoryData();
  PlotLayer* layer = GetLayer();
  CPlotDoc* doc = GetDocument();
  if (!d || !layer || !doc) return false;
  CurrentDocScope scope(doc, nullptr);
  // The identifier options, remembered while the program runs: "Source IDs"
  // (the territory's name as PID) at first.
  static SetOpCommandValues remembered{2, 0, {false, false, false, false}, false};
  CSetOpOfAreaDlg dlg;
  dlg.m_caption = "Combine Territory Areas";
  dlg.m_hideKeepSources = true;
  dlg.m_lineOnly = true;
  dlg.m_placeOnAnotherLayer = true;
  dlg.m_idMethod = remembered.idMethod;
  dlg.m_indexStart = remembered.indexStart;
  for (int k = 0; k < 4; ++k) dlg.m_flags[k] = remembered.flags[k];
  doc->GetDefaultLine(&dlg.m_line);
  if (dlg.DoModal() != IDOK) return false;
  // The choices are remembered only after OK, so a cancelled dialog leaves the previous ones for
  // next time.
  remembered.idMethod = dlg.m_idMethod;
  remembered.indexStart = dlg.m_indexStart;
  for (int k = 0; k < 4; ++k) remembered.flags[k] = dlg.m_flags[k];
  CombineTerritoryOptions options;
  // Without the other-layer option the new areas join their sources on the territory layer.
  options.target = dlg.m_placeOnAnotherLayer ? dlg.m_targetLayer : layer;
  options.hasLine = true;
  options.line = dlg.m_line;
  // Kept in a local variable because options.ids points to it, so it has to live until
  // CombineTerritoryAreas returns.
  const SetOpIdOptions ids = dlg.Options();
  // Method 2 labels the areas with the territory names and method 1 with built identifiers; with
  // another value both options are off and the areas get no label.
  options.nameAsPid = ids.idMethod == 2;
  options.ids = ids.idMethod == 1 ? &ids : nullptr;
  // Both 0, nothing made, and -1, a failed union, come back as false.
  return CombineTerritoryAreas(layer, *d, options) > 0;
}

void CTerritoryListCtrl::OnInterpolateFills()
{
  TerritoryMapData* d = GetTerritoryData();
  PlotLayer* layer = GetLayer();
  if (!d || (layer && layer->WarnIfLocked()))
    return;
  CPlotDoc* doc = layer ? layer->GetDocument() : nullptr;
  CFillSpectrumDlg dialog(GetSafeHwnd() ? this : nullptr);
  // The dialog works on copies of the spectra and pattern settings, so cancelling leaves the
  // record unchanged.
  dialog.m_fg = d->fgSpectrum;
  dialog.m_bg = d->bgSpectrum;
  dialog.m_fillTable = doc ? &doc->GetFillPatternTable() : nullptr;
  // The dialog uses 0 where the record has 2, and 1 otherwise. The assignment after the dialog
  // turns it back: 1 stays 1 and anything else becomes 2.
  dialog.m_bkMode = d->patternFill.bkMode != 2 ? 1 : 0;
  dialog.m_pattern = d->patternFill.pattern;
  dialog.m_scale = d->patternFill.scale;
  dialog.m_cover = d->patternFill.cover;
  dialog.m_offerPreset = true;
  if (dialog.DoModal() != IDOK)
    return;
  CUndoStepGuard guard;
  const bool manager = BeginManagerStep();
  if (manager) {
    // Both the preset and the interpolation rewrite all fills, so each one is recorded before the
    // choice is made.
    for (int i = 0; i < d->numTerritories; ++i)
      RecordUndoBytes(&d->territories[i].fill, 24);
    RecordUndoValue(&d->patternFill.bkMode);
    RecordUndoValue(&d->patternFill.pattern);
    RecordUndoValue(&d->patternFill.scale);
    RecordUndoValue(&d->patternFill.cover);
    d->fgSpectrum.AssignWithUndo(dialog.m_fg);
    d->bgSpectrum.AssignWithUndo(dialog.m_bg);
  } else {
    d->fgSpectrum = dialog.m_fg;
    d->bgSpectrum = dialog.m_bg;
  }
  d->patternFill.bkMode = static_cast<SHORT>(dialog.m_bkMode == 1 ? 1 : 2);
  d->patternFill.pattern = static_cast<SHORT>(dialog.m_pattern);
  d->patternFill.scale = static_cast<float>(dialog.m_scale);
  d->patternFill.cover = dialog.m_cover;
  // The preset takes the foregrounds from the fixed colour table, while the backgrounds still come
  // from the background spectrum.
  if (dialog.m_presetRequested) {
    const int n = d->numTerritories;
    for (int i = 0; i < n; ++i) {
      FILLBUNDLE& f = d->territories[i].fill;
      f.CopyFields(d->patternFill);
      // The table repeats after 25 entries: the territory at i = 25 gets the first colour again.
      f.fgColor = kTerritoryDiscreteColors[i % 25];
      f.bgColor = d->bgSpectrum.GetColor(n > 1 ? static_cast<double>(i) / (n - 1) : 0.0);
    }
  } else {
    InterpolateTerritoryFills(d);
  }
  if (manager)
    EndManagerStep(true);
  if (GetSafeHwnd())
    Invalidate();
}

void CTerritoryListCtrl::OnLButtonDown(UINT nFlags, POINT point)
{
  if (!BeginManagerAction())
    return;
  int column = -1;
  const int row = HitTestCell(point, column);
  // the active mark and the fill interpolation edit the layer
  const bool editing = column == 0 || (column == 2 && (nFlags & MK_CONTROL) && row >= 0);
  // Clicks that change nothing, such as one on a name, pass without the lock warning.
  if (m_inManager && GetLayer() && editing && GetLayer()->WarnIfLocked())
    return;
  if (column == 0) {
    SetActiveTerritory(row);
    return;
  }
  if (column == 2 && (nFlags & MK_CONTROL) && row >= 0) {
    TerritoryMapData* d = GetTerritoryData();
    // The dialog edits a local copy, and only its two colours are used afterwards, because this
    // click changes the spectra and not the single fill.
    FILLBUNDLE fill;
    fill.CopyFields(d->territories[row].fill);
    if (EditFillAttributes(&fill, this))
      RecolourSpectraAt(row, fill.fgColor, fill.bgColor);
    return;
  }
  // A single click on a name only takes the focus; editing starts with a double click.
  if (column == 1) {
    SetFocus();
    return;
  }
}

void CTerritoryListCtrl::OnLButtonDblClk(UINT nFlags, POINT point)
{
  if (!BeginManagerAction())
    return;
  int column = -1;
  const int row = HitTestCell(point, column);
  TerritoryMapData* d = GetTerritoryData();
  if (!d || row < 0 || row >= d->numTerritories)
    return;
  if (m_inManager && GetLayer() && GetLayer()->WarnIfLocked())
    return;
  if (column == 1) {
    EditCell(row, 1);
  } else if (column == 2) {
    // Here the whole edited fill goes to this one row and the spectra stay as they are, unlike
    // with Ctrl-click. A later interpolation will overwrite it.
    FILLBUNDLE fill;
    fill.CopyFields(d->territories[row].fill);
    if (EditFillAttributes(&fill, this))
      SetTerritoryFill(row, fill);
  }
}

void CTerritoryListCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
  auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  // The text is null when the user cancels the edit, and the name is then left alone.
  if (info->item.pszText && info->item.iSubItem == 1)
    OnItemChanged(1, info->item.iItem, info->item.pszText);
  if (pResult)
    *pResult = 0;
}
