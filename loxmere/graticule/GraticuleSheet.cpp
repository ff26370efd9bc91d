// The "Graticule" property sheet and command 1198.
#include "graticule/GraticuleSheet.h"

#include "attributes/MarkerFontEdits.h"

#include <cstring>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/AttributeEdits.h"
#include "attributes/MarkerFontEdits.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "base/Units.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/DocumentUi.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "graticule/Graticule.h"
#include "objects/DisplayList.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "win/crtformat.h"
#include "win/messages.h"

namespace {

// The cast is unchecked, so id must name a combo box of d; callers use the result without a null
// test.
CComboBox* Combo(CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); }

// The operands are widened to int by | and &, hence the cast back to WORD. With *flags 0x5 and bit
// 0x4, on leaves 0x5 and off gives 0x1; other bits are kept.
void SetFlag(WORD* flags, WORD bit, bool on) { *flags = static_cast<WORD>(on ? (*flags | bit) : (*flags & ~bit)); }

// A control missing from the dialog is passed over silently.
void Enable(CWnd* d, int id, bool on)
{
  if (CWnd* w = d->GetDlgItem(id))
    w->EnableWindow(on);
}

// Up to 14 significant digits are shown, so a third appears as 0.33333333333333, and that rounded
// text is what OnKillActive later reads back into the record. Setting the text of an edit control
// also raises EN_CHANGE, which ShowRanges has to guard against.
void SetNumber(CWnd* d, int id, double v) { d->SetDlgItemText(id, lxwin::CrtFormat("%.14lG", v).c_str()); }

// The coordinate units (item data the code); only "Lat/Lon" for a
// longitude/latitude document.
void FillUnitCombo(CComboBox* combo, const CPlotDoc* doc, int selected)
{
  combo->ResetContent();
  // A null doc puts no limit on the list; the labels page relies on this to offer every unit.
  const bool latLonOnly = doc && doc->m_mapFrame.coordSystem.IsGeographic();
  for (const CoordUnit& u : kCoordUnits) {
    if (latLonOnly && u.code != 3)
      continue;
    // Item data and selection go by the position AddString returns, not by the index in
    // kCoordUnits, because skipped units make the two differ.
    const int at = combo->AddString(u.name);
    combo->SetItemData(at, static_cast<DWORD_PTR>(u.code));
    // If no listed unit has the selected code, nothing is selected here and SelectedUnit then
    // answers with its fallback.
    if (u.code == selected)
      combo->SetCurSel(at);
  }
}

int SelectedUnit(CComboBox* combo, int fallback)
{
  // GetCurSel gives -1 (CB_ERR) when nothing is selected; asking for item data at that position
  // would yield an error value instead of a unit code.
  const int sel = combo->GetCurSel();
  return sel < 0 ? fallback : static_cast<int>(combo->GetItemData(sel));
}

enum : int {
  IDG_SHOWLAT = 100, IDG_LATSTART = 101, IDG_LATEND = 102, IDG_LATINC = 103, IDG_LATLINE = 104, IDG_SHOWLON = 105,
  IDG_LONSTART = 106, IDG_LONEND = 107, IDG_LONINC = 108, IDG_LONLINE = 109, IDG_UNDER = 110, IDG_UNITS = 111,
  IDG_CLEAR = 112, IDG_AUTO = 113, IDG_DEFAULTS = 114, IDG_LIMITLON = 115, IDG_LIMITLAT = 116, IDG_OTHERLAYER = 121,
  IDG_LAYER = 123, IDG_SHOWFILL = 124, IDG_ONLABEL = 126, IDG_ON = 127, IDG_FILL = 128, IDG_NOTE = 129,
};

}  // namespace

// Saves the style of g as the settings for later graticules. The start, end and increment of the
// axes and the two show flags are not stored, as they belong to the one document.
void StoreGraticuleDefaults(const GraticuleRecord& g)
{
  const auto bit = [&](int index, WORD mask) { SetDefSetInt(index, (g.Flags & mask) ? 1 : 0); };
  bit(DS_gratUnderMap, GRAT_UNDER_MAP);
  bit(DS_gratAuto, GRAT_AUTO_RANGE);
  bit(DS_gratLimitLon, GRAT_LIMIT_LON);
  bit(DS_gratLimitLat, GRAT_LIMIT_LAT);
  bit(DS_gratOnCurLayer, GRAT_ON_ACTIVE_LAYER);
  bit(DS_gratShowBkFill, GRAT_SHOW_BKFILL);
  bit(DS_gratBkFillUnderAll, GRAT_BKFILL_UNDER_ALL);
  bit(DS_gratFlipText, GRAT_FLIP_TEXT);
  // Each axis takes six consecutive settings counted from first, so the DS_lonGrat and DS_latGrat
  // groups must both keep this order: flags, frequency, offset, line, font, format. Inserting a
  // setting in the middle of a group would shift the ones after it.
  const auto axis = [](const GraticuleAxis& a, int first) {
    SetDefSetInt(first, a.Flags);
    SetDefSetInt(first + 1, a.LabelFrequency);
    SetDefSetInt(first + 2, a.LabelOffset);
    SetDefSetLine(first + 3, &a.Line);
    SetDefSetFont(first + 4, &a.LabelFont);
    SetDefSetLabelFormat(first + 5, &a.LabelFormat);
  };
  axis(g.Lon, DS_lonGratFlags);
  axis(g.Lat, DS_latGratFlags);
  SetDefSetFill(DS_gratBkFill, &g.BkFill);
  SetDefSetInt(DS_gratLabUnits, g.GratLabUnitType);
  SetDefSetInt(DS_gratUnits, g.GratUnitType);
}

// --- "Graticules" -------------------------------------------------------------

CGraticulesPage::CGraticulesPage(CGraticuleSheet* sheet) : CPropertyPage(520), m_sheet(sheet) {}

// Writes the ranges of the working record into the six edit fields. m_guard is up meanwhile
// because each SetNumber sends EN_CHANGE at once, and OnCommand would otherwise take it for typing
// and untick the automatic range.
void CGraticulesPage::ShowRanges()
{
  m_guard = true;
  const GraticuleRecord& g = m_sheet->work;
  SetNumber(this, IDG_LONSTART, g.Lon.Start);
  SetNumber(this, IDG_LONEND, g.Lon.End);
  SetNumber(this, IDG_LONINC, g.Lon.Increment);
  SetNumber(this, IDG_LATSTART, g.Lat.Start);
  SetNumber(this, IDG_LATEND, g.Lat.End);
  SetNumber(this, IDG_LATINC, g.Lat.Increment);
  m_guard = false;
}

// Reads the check boxes rather than the record, so it must run after they are set, and again
// whenever either of the two is clicked.
void CGraticulesPage::EnableStates()
{
  Enable(this, IDG_LAYER, IsDlgButtonChecked(IDG_OTHERLAYER) != 0);
  const bool fill = IsDlgButtonChecked(IDG_SHOWFILL) != 0;
  for (int id : {IDG_ONLABEL, IDG_ON, IDG_FILL})
    Enable(this, id, fill);
}

BOOL CGraticulesPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  GraticuleRecord& g = m_sheet->work;
  CPlotDoc* doc = m_sheet->doc;
  // FillUnitCombo offers only code 3 for a geographic document, so the working record is brought
  // to that unit first; any other code would leave the list without a selection.
  if (doc && doc->m_mapFrame.coordSystem.IsGeographic())
    g.GratUnitType = 3;
  FillUnitCombo(Combo(this, IDG_UNITS), doc, g.GratUnitType);
  CheckDlgButton(IDG_SHOWLON, (g.Flags & GRAT_SHOW_LON) ? 1 : 0);
  CheckDlgButton(IDG_SHOWLAT, (g.Flags & GRAT_SHOW_LAT) ? 1 : 0);
  CheckDlgButton(IDG_LIMITLON, (g.Flags & GRAT_LIMIT_LON) ? 1 : 0);
  CheckDlgButton(IDG_LIMITLAT, (g.Flags & GRAT_LIMIT_LAT) ? 1 : 0);
  CheckDlgButton(IDG_AUTO, (g.Flags & GRAT_AUTO_RANGE) ? 1 : 0);
  CheckDlgButton(IDG_UNDER, (g.Flags & GRAT_UNDER_MAP) ? 1 : 0);
  // The box means the opposite of the flag: it is ticked when the graticule does not go on the
  // active layer. OnKillActive inverts it again.
  CheckDlgButton(IDG_OTHERLAYER, (g.Flags & GRAT_ON_ACTIVE_LAYER) ? 0 : 1);
  CComboBox* layers = Combo(this, IDG_LAYER);
  layers->ResetContent();
  int select = 0;
  if (doc)
    for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;) {
      PlotLayer* layer = doc->m_layers.GetNextLayer(pos);
      // Prism layers cannot be picked as the graticule's layer, in keeping with
      // GraticuleCommandEnabled, which refuses the command while one is active.
      if (!layer || layer->GetMapType() == MAP_PRISM)
        continue;
      const int at = layers->AddString(layer->GetName().c_str());
      // The item keeps a bare layer pointer that OnKillActive copies to chosenLayer; Apply checks
      // that the document still contains it before using it.
      layers->SetItemDataPtr(at, layer);
      if (layer == doc->m_layers.GetGraticuleLayer())
        select = at;
    }
  // When the graticule's layer is not in the list, select is still 0 and the first layer shows; an
  // empty list gets -1, no selection.
  layers->SetCurSel(layers->GetCount() ? select : -1);
  CheckDlgButton(IDG_SHOWFILL, (g.Flags & GRAT_SHOW_BKFILL) ? 1 : 0);
  CComboBox* on = Combo(this, IDG_ON);
  on->ResetContent();
  // Position carries the meaning here: OnKillActive reads position 0 as GRAT_BKFILL_UNDER_ALL, so
  // these two strings must stay in this order.
  on->AddString("bottom of all layers");
  on->AddString("layer of graticule");
  on->SetCurSel((g.Flags & GRAT_BKFILL_UNDER_ALL) ? 0 : 1);
  ShowRanges();
  // The note appears only when coordinates are displayed in unit 3 and the projection is one of
  // the fill-limited ones; otherwise it is both disabled and hidden.
  const bool note = doc && doc->m_coordDisplayUnits == 3 &&
                    IsFillLimitedProjection(doc->m_mapFrame.coordSystem.params.type);
  if (CWnd* w = GetDlgItem(IDG_NOTE)) {
    w->EnableWindow(note);
    w->ShowWindow(note ? SW_SHOW : SW_HIDE);
  }
  EnableStates();
  return TRUE;
}

// Moves the page into the working record when the page is left or the sheet is accepted; FALSE
// keeps the user on the page. The flags are stored before the numbers are checked, so a refused
// number leaves work with new flags but its old ranges. The document itself is not touched until
// Apply.
BOOL CGraticulesPage::OnKillActive()
{
  GraticuleRecord& g = m_sheet->work;
  SetFlag(&g.Flags, GRAT_SHOW_LON, IsDlgButtonChecked(IDG_SHOWLON) != 0);
  SetFlag(&g.Flags, GRAT_SHOW_LAT, IsDlgButtonChecked(IDG_SHOWLAT) != 0);
  SetFlag(&g.Flags, GRAT_LIMIT_LON, IsDlgButtonChecked(IDG_LIMITLON) != 0);
  SetFlag(&g.Flags, GRAT_LIMIT_LAT, IsDlgButtonChecked(IDG_LIMITLAT) != 0);
  SetFlag(&g.Flags, GRAT_AUTO_RANGE, IsDlgButtonChecked(IDG_AUTO) != 0);
  const bool under = IsDlgButtonChecked(IDG_UNDER) != 0;
  SetFlag(&g.Flags, GRAT_UNDER_MAP, under);
  // Under and over are written as a pair from one box, so exactly one of them is set afterwards.
  SetFlag(&g.Flags, GRAT_OVER_MAP, !under);
  SetFlag(&g.Flags, GRAT_SHOW_BKFILL, IsDlgButtonChecked(IDG_SHOWFILL) != 0);
  const bool other = IsDlgButtonChecked(IDG_OTHERLAYER) != 0;
  SetFlag(&g.Flags, GRAT_ON_ACTIVE_LAYER, !other);
  // With the box clear, chosenLayer keeps its earlier value; that does no harm, since Apply looks
  // at it only when GRAT_ON_ACTIVE_LAYER is off.
  if (other) {
    CComboBox* layers = Combo(this, IDG_LAYER);
    const int sel = layers->GetCurSel();
    m_sheet->chosenLayer = sel >= 0 ? static_cast<PlotLayer*>(layers->GetItemDataPtr(sel)) : nullptr;
  }
  SetFlag(&g.Flags, GRAT_BKFILL_UNDER_ALL, Combo(this, IDG_ON)->GetCurSel() == 0);
  double v[6];
  // The order fixes the meaning of v: 0 to 2 are longitude start, end and increment, 3 to 5 the
  // same for latitude. The increment test, the range checks and the final assignments all depend
  // on it.
  const int ids[6] = {IDG_LONSTART, IDG_LONEND, IDG_LONINC, IDG_LATSTART, IDG_LATEND, IDG_LATINC};
  for (int i = 0; i < 6; ++i) {
    const bool increment = i == 2 || i == 5;
    if (!GetDlgItemDouble(this, ids[i], v[i], increment ? 2 : 1, 0.001, 0))
      return FALSE;
  }
  // Equal start and end pass. A range cannot wrap past the date line: start 170 with end -170 is
  // refused, because -170 < 170.
  if (v[1] < v[0]) {
    SET_ERRLOC();
    ReportControlError(GetSafeHwnd(), IDG_LONEND, 5091, "Longitude (X):");
    return FALSE;
  }
  if (v[4] < v[3]) {
    SET_ERRLOC();
    ReportControlError(GetSafeHwnd(), IDG_LATEND, 5091, "Latitude (Y):");
    return FALSE;
  }
  g.Lon.Start = v[0];
  g.Lon.End = v[1];
  g.Lon.Increment = v[2];
  g.Lat.Start = v[3];
  g.Lat.End = v[4];
  g.Lat.Increment = v[5];
  return TRUE;
}

// Applies the whole sheet, both pages' settings included; the labels page's OnApply only answers
// TRUE, so the document is changed and the undo step made once.
BOOL CGraticulesPage::OnApply() { return m_sheet->Apply() ? TRUE : FALSE; }

BOOL CGraticulesPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  GraticuleRecord& g = m_sheet->work;
  switch (id) {
    case IDG_LONSTART: case IDG_LONEND: case IDG_LONINC: case IDG_LATSTART: case IDG_LATEND: case IDG_LATINC:
      // Typing into a range field turns the automatic range off, while numbers written by
      // ShowRanges do not, thanks to m_guard.
      if (code == EN_CHANGE && !m_guard)
        CheckDlgButton(IDG_AUTO, 0);
      break;
    case IDG_DEFAULTS:
      if (code == BN_CLICKED && m_sheet->doc) {
        // ComputeGraticuleLimits is given only the record, so the sheet's document is made the
        // current one for the length of the call.
        CurrentDocScope scope(m_sheet->doc, nullptr);
        ComputeGraticuleLimits(&g);
        ShowRanges();
        return TRUE;
      }
      break;
    case IDG_UNITS:
      if (code == CBN_SELCHANGE) {
        const int unit = SelectedUnit(Combo(this, IDG_UNITS), g.GratUnitType);
        // Numbers in the old unit mean nothing in the new one, so a real change recomputes the
        // ranges and replaces whatever was typed. The new unit must be in the record before the
        // limits are computed. Picking the same unit again leaves the fields alone.
        if (unit != g.GratUnitType && m_sheet->doc) {
          g.GratUnitType = unit;
          CurrentDocScope scope(m_sheet->doc, nullptr);
          ComputeGraticuleLimits(&g);
          ShowRanges();
        }
        // Still needed when the sheet has no document, as the block above is then skipped.
        g.GratUnitType = unit;
        return TRUE;
      }
      break;
    case IDG_OTHERLAYER: case IDG_SHOWFILL:
      if (code == BN_CLICKED) {
        EnableStates();
        return TRUE;
      }
      break;
    case IDG_LONLINE: case IDG_LATLINE:
      if (code == BN_CLICKED) {
        // The line is edited in place in the working record, so the document sees the change only
        // through Apply.
        EditLineAttributes(id == IDG_LONLINE ? &g.Lon.Line : &g.Lat.Line, nullptr, this);
        return TRUE;
      }
      break;
    case IDG_FILL:
      if (code == BN_CLICKED) {
        EditFillAttributes(&g.BkFill, this);
        return TRUE;
      }
      break;
    case IDG_CLEAR:
      if (code == BN_CLICKED) {
        m_sheet->Clear();
        return TRUE;
      }
      break;
    default: break;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// --- "Labels and Ticks" ----------------------------------------------------------

namespace {
// These numbers overlap the IDG_ ones (100 is IDG_SHOWLAT on the other page), so an id is only
// meaningful together with the page window it is looked up in.
enum : int {
  IDL_LONSTARTLAB = 100, IDL_LONENDLAB = 101, IDL_LONFREQ = 102, IDL_LONOFFSET = 103, IDL_LONFONT = 104,
  IDL_LONFORMAT = 105, IDL_LATFREQ = 106, IDL_LATOFFSET = 107, IDL_LATSTARTLAB = 108, IDL_LATENDLAB = 109,
  IDL_LATFONT = 110, IDL_LATFORMAT = 111, IDL_FLIP = 116, IDL_LONSTARTTICK = 117, IDL_LONENDTICK = 118,
  IDL_LATSTARTTICK = 119, IDL_LATENDTICK = 120, IDL_LABUNITS = 121,
};
// Lets one loop serve both axes in OnInitDialog and OnKillActive.
struct AxisIds {
  int startTick, endTick, startLabel, endLabel, freq, offset;
};
// All members are int, so a swapped pair in these lists would compile and silently tie a control
// to the wrong setting.
const AxisIds kLonIds{IDL_LONSTARTTICK, IDL_LONENDTICK, IDL_LONSTARTLAB, IDL_LONENDLAB, IDL_LONFREQ, IDL_LONOFFSET};
const AxisIds kLatIds{IDL_LATSTARTTICK, IDL_LATENDTICK, IDL_LATSTARTLAB, IDL_LATENDLAB, IDL_LATFREQ, IDL_LATOFFSET};
}  // namespace

CLabelsTicksPage::CLabelsTicksPage(CGraticuleSheet* sheet) : CPropertyPage(521), m_sheet(sheet) {}

BOOL CLabelsTicksPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  GraticuleRecord& g = m_sheet->work;
  // No document is passed, so labels may use any unit even where the graticule itself is held to
  // longitude/latitude.
  FillUnitCombo(Combo(this, IDL_LABUNITS), nullptr, g.GratLabUnitType);
  for (int axis = 0; axis < 2; ++axis) {
    const GraticuleAxis& a = axis ? g.Lat : g.Lon;
    const AxisIds& ids = axis ? kLatIds : kLonIds;
    CheckDlgButton(ids.startTick, (a.Flags & GRAX_START_TICKS) ? 1 : 0);
    CheckDlgButton(ids.endTick, (a.Flags & GRAX_END_TICKS) ? 1 : 0);
    CheckDlgButton(ids.startLabel, (a.Flags & GRAX_START_LABELS) ? 1 : 0);
    CheckDlgButton(ids.endLabel, (a.Flags & GRAX_END_LABELS) ? 1 : 0);
    SetDlgItemInt(ids.freq, static_cast<UINT>(a.LabelFrequency));
    SetDlgItemPageLengthInt(this, ids.offset, a.LabelOffset, 2);
  }
  CheckDlgButton(IDL_FLIP, (g.Flags & GRAT_FLIP_TEXT) ? 1 : 0);
  return TRUE;
}

// The axes are stored one after the other: if a latitude field is refused, the longitude settings
// are already in the working record while the latitude ones and the flip flag are still the old
// ones.
BOOL CLabelsTicksPage::OnKillActive()
{
  GraticuleRecord& g = m_sheet->work;
  for (int axis = 0; axis < 2; ++axis) {
    GraticuleAxis& a = axis ? g.Lat : g.Lon;
    const AxisIds& ids = axis ? kLatIds : kLonIds;
    double freq = 1;
    int offset = 0;
    if (!GetDlgItemDouble(this, ids.freq, freq, 4, 1, 20) ||
        !GetDlgItemPageLength(this, ids.offset, offset, 4, -10000, 10000))
      return FALSE;
    // Built up from 0, so the axis flags hold nothing but these four bits afterwards.
    WORD flags = 0;
    SetFlag(&flags, GRAX_START_TICKS, IsDlgButtonChecked(ids.startTick) != 0);
    SetFlag(&flags, GRAX_END_TICKS, IsDlgButtonChecked(ids.endTick) != 0);
    SetFlag(&flags, GRAX_START_LABELS, IsDlgButtonChecked(ids.startLabel) != 0);
    SetFlag(&flags, GRAX_END_LABELS, IsDlgButtonChecked(ids.endLabel) != 0);
    a.Flags = flags;
    // The cast drops the fraction: 2.7 becomes 2. The lower bound of 1 given above keeps the
    // result from being 0.
    a.LabelFrequency = static_cast<int32_t>(freq);
    a.LabelOffset = offset;
  }
  SetFlag(&g.Flags, GRAT_FLIP_TEXT, IsDlgButtonChecked(IDL_FLIP) != 0);
  return TRUE;
}

BOOL CLabelsTicksPage::OnApply() { return TRUE; }

BOOL CLabelsTicksPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  GraticuleRecord& g = m_sheet->work;
  if (id == IDL_LABUNITS && code == CBN_SELCHANGE) {
    g.GratLabUnitType = SelectedUnit(Combo(this, IDL_LABUNITS), g.GratLabUnitType);
    return TRUE;
  }
  if ((id == IDL_LONFORMAT || id == IDL_LATFORMAT) && code == BN_CLICKED) {
    // The comparison yields 0 for longitude and 1 for latitude, the index formatChanged uses.
    const int axis = id == IDL_LATFORMAT;
    if (EditLabelFormat(axis ? &g.Lat.LabelFormat : &g.Lon.LabelFormat, false, this))
      m_sheet->formatChanged[axis] = true;
    return TRUE;
  }
  if ((id == IDL_LONFONT || id == IDL_LATFONT) && code == BN_CLICKED) {
    FONTBUNDLE& font = id == IDL_LATFONT ? g.Lat.LabelFont : g.Lon.LabelFont;
    if (EditFontAttributes(&font, nullptr, false, true, this) != 0) {
      m_sheet->fontChanged = true;
      if (CWnd* button = GetDlgItem(id))
        button->Invalidate(FALSE);
    }
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// --- The sheet ----------------------------------------------------------------

CGraticuleSheet::CGraticuleSheet(CPlotDoc* d, CWnd* parent)
    : CLXPropertySheet("Graticule", parent), doc(d), graticules(this), labels(this)
{
  // Takes the Help button off the sheet.
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  // The record is initialised first so that it is complete even without a document; the document's
  // graticule then overwrites it. The defaults step comes last because it works on the record as
  // copied, and it runs with doc as the current document. All this must be done before the pages
  // are shown, since their OnInitDialog reads work.
  InitGraticuleRecord(&work);
  if (doc)
    work.CopyFrom(doc->m_mapFrame.graticule);
  {
    CurrentDocScope scope(doc, nullptr);
    ApplyGraticuleDefaults(&work);
  }
  AddPage(&graticules);
  AddPage(&labels);
}

BOOL CGraticuleSheet::OnInitDialog()
{
  const BOOL r = CLXPropertySheet::OnInitDialog();
  // Marking both pages as modified makes the Apply button available from the start, before any
  // edit.
  graticules.SetModified(TRUE);
  labels.SetModified(TRUE);
  return r;
}

// Carries the working record into the document as one undo step. Each old value is recorded before
// it is overwritten, otherwise undo would bring back the new one. False only without a document.
bool CGraticuleSheet::Apply()
{
  if (!doc)
    return false;
  CWaitCursor wait;
  CurrentDocScope scope(doc, nullptr);
  CUndoScope undo(7338);
  GraticuleRecord& target = doc->m_mapFrame.graticule;
  {
    // Drawing threads read the record: it changes only while they wait.
    CModelWriteScope write;
    RecordUndoGraticuleMarker();
    // Undo keeps the record as raw bytes, so a member that owns memory, such as a std::string,
    // could not be added to GraticuleRecord without changing this.
    RecordUndoBytes(&target, static_cast<int>(sizeof target));
    doc->SetModifiedFlag(true);
    target.CopyFrom(work);
    RecordUndoValue(doc->m_layers.GraticuleLayerSlot());
    // The active layer is the fallback; the chosen layer replaces it only if the active-layer flag
    // is off, a layer was picked and the document still contains it.
    doc->m_layers.SetGraticuleLayerRef(doc->GetActiveLayer());
    if (!(work.Flags & GRAT_ON_ACTIVE_LAYER) && chosenLayer && doc->m_layers.Contains(chosenLayer))
      doc->m_layers.SetGraticuleLayerRef(chosenLayer);
  }
  StoreGraticuleDefaults(work);
  undo.End(true);
  if (DocumentUi().LayerPaneShows(doc))
    DocumentUi().LayerTreeChanged(doc);
  applied = true;
  return true;
}

// Hides the graticule in the document at once, with its own undo step and without going through
// the working record, so unsaved edits in the sheet are dropped. If no graticule is shown, it only
// closes the sheet.
void CGraticuleSheet::Clear()
{
  if (doc && doc->m_mapFrame.GraticuleShown()) {
    CurrentDocScope scope(doc, nullptr);
    CUndoScope undo(7306);
    GraticuleRecord& g = doc->m_mapFrame.graticule;
    {
      CModelWriteScope write;
      RecordUndoValue(doc->m_layers.GraticuleLayerSlot());
      RecordUndoValue(&g.Flags);
      doc->m_layers.SetGraticuleLayerRef(nullptr);
      // Only the two show bits go; ranges, lines, fonts and fill stay in the record.
      g.Flags &= static_cast<WORD>(~(GRAT_SHOW_LON | GRAT_SHOW_LAT));
    }
    // Stores flags from the document's record, not from work; axis styles, fill and units keep
    // their stored defaults.
    const auto bit = [&](int index, WORD mask) { SetDefSetInt(index, (g.Flags & mask) ? 1 : 0); };
    bit(DS_gratUnderMap, GRAT_UNDER_MAP);
    bit(DS_gratAuto, GRAT_AUTO_RANGE);
    bit(DS_gratLimitLon, GRAT_LIMIT_LON);
    bit(DS_gratLimitLat, GRAT_LIMIT_LAT);
    bit(DS_gratOnCurLayer, GRAT_ON_ACTIVE_LAYER);
    bit(DS_gratShowBkFill, GRAT_SHOW_BKFILL);
    bit(DS_gratBkFillUnderAll, GRAT_BKFILL_UNDER_ALL);
    bit(DS_gratFlipText, GRAT_FLIP_TEXT);
    graticules.CheckDlgButton(IDG_SHOWLON, 0);
    graticules.CheckDlgButton(IDG_SHOWLAT, 0);
    undo.End(true);
    if (DocumentUi().LayerPaneShows(doc))
      DocumentUi().LayerTreeChanged(doc);
    doc->InvalidateViews(nullptr);
  }
  // Ending with IDCANCEL closes the sheet without Apply, which would write the working record back
  // over the cleared one.
  EndDialog(IDCANCEL);
}

// A document without an active layer still allows the command; only an active prism map rules it
// out.
bool GraticuleCommandEnabled(const CPlotDoc* doc)
{
  if (!doc)
    return false;
  const PlotLayer* active = doc->GetActiveLayer();
  return !active || active->GetMapType() != MAP_PRISM;
}

bool OnGraticuleCommand()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  CGraticuleSheet sheet(doc);
  // Clear also ends up here as IDCANCEL, having already redrawn the views itself if it hid
  // anything.
  if (sheet.DoModal() != IDOK)
    return false;
  doc->InvalidateViews(nullptr);
  return true;
}
