/*
 * Edits marker symbols and fonts, in a dialog or on a property page, with the shared work in
 * CSymbolEditing and CFontEditing. The Init methods fill the controls from a working record, the
 * command and notify handlers record changed fields in a mask, and the Commit methods check the
 * typed values and finish the record. Records hold a font as an index into the document's font
 * table, while the lists hold positions among the installed fonts; the face name links the two on
 * the way in and the table's Add on the way out. The Edit functions run the dialogs and copy the
 * result back after OK.
 */
#include "attributes/MarkerFontEdits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/SpectrumCtrl.h"
#include "afx/Controls.h"
#include "attributes/AttributeEdits.h"
#include "attributes/Attributes.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/Swatches.h"
#include "vazudur2/Gdc.h"

namespace {

// Cells 0 to 223 stand for the character codes 32 to 255 of a symbol font, because DrawItem adds
// 32 to the cell number.
constexpr int kSymbolCells = 224;
constexpr int kDefaultSymbolsText = 7098;  // "Default Symbols"
constexpr int kSampleText = 7097;          // "Some sample text"

// The image library's installed fonts.
int InstalledFontCount() { return g_imaFnTab.GetFontCount ? g_imaFnTab.GetFontCount() : 0; }
bool InstalledFont(int index, vkc::FONTITEM& item)
{
  // Cleared first, so a caller finds an empty face when the font library offers no such function.
  item = vkc::FONTITEM();
  return g_imaFnTab.GetFontItem && g_imaFnTab.GetFontItem(index, &item);
}

CComboBox* Combo(CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); }

// Fills a face list: each installed face once, item data its position.
void FillFaces(CComboBox* combo)
{
  for (int i = 0; i < InstalledFontCount(); ++i) {
    vkc::FONTITEM item;
    if (!InstalledFont(i, item))
      break;
    // The item data keeps the installed position because rows and positions drift apart: when font
    // 3 repeats the face of font 1 it is skipped, and font 4 lands one row earlier. InstalledFont
    // needs the position, not the row.
    if (item.face[0] && combo->FindStringExact(-1, item.face) < 0)
      combo->SetItemData(combo->AddString(item.face), DWORD_PTR(i));
  }
}

std::string FaceOf(const vkc::CFontTable* table, int index)
{
  // An empty result covers a missing table, a negative index and a failed fetch alike; callers
  // take it as "no face".
  vkc::FONTITEM item;
  if (table && index >= 0 && table->Get(index, &item))
    return item.face;
  return {};
}

void Show(CWnd* d, int id, bool show)
{
  if (CWnd* w = d->GetDlgItem(id))
    w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace

// --- The symbol table ---

void CSymbolTabCtl::Setup(int columns, int rows, UINT labelId, int font, int selection, DWORD flags)
{
  // Font -1 stands for the built-in symbols, so it is the lowest value accepted. Anything outside
  // the ranges is an internal error and stops the set-up before the control is initialised.
  if (columns < 1 || rows < 1 || font < -1 || selection < 0 || selection > 255) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  m_labelId = labelId;
  Initialize(rows, columns, kSymbolCells, nullptr, nullptr, (flags & ~DWORD(0x2)) | vkc::TBLS_SCROLL);
  // Only the font number is stored here. Until SetFont supplies a face, DrawItem finds m_face
  // empty and draws the built-in symbols, so SetFont has to follow Setup for a symbol font.
  m_font = font;
  SetCurSel(selection);
  ShowNumber(GetCurSel());
}

void CSymbolTabCtl::SetColors(COLORREF fill, COLORREF line)
{
  m_fill = fill;
  m_line = line;
  RedrawRows();
}

void CSymbolTabCtl::SetFont(int font, const std::string& face)
{
  m_font = font;
  m_face = face;
  RedrawRows();
}

void CSymbolTabCtl::ShowNumber(int item)
{
  // A label id of 0 means the table has no number label; with no selection the label keeps its
  // last text.
  if (!m_labelId || item < 0)
    return;
  CWnd* parent = GetParent();
  if (CWnd* label = parent ? parent->GetDlgItem(int(m_labelId)) : nullptr) {
    char text[32];
    std::snprintf(text, sizeof text, "Number %d", item);
    label->SetWindowText(text);
  }
}

void CSymbolTabCtl::OnSelChange(int item)
{
  ShowNumber(item);
  vkc::CTableCtl::OnSelChange(item);
}

void CSymbolTabCtl::DrawItem(HDC hdc, int item, const RECT& rect, UINT state)
{
  vkc::FillRectColor(hdc, rect, RGB(255, 255, 255));
  // the frame of the territory swatches; the symbol goes inside it
  DRAWITEMSTRUCT frame{};
  frame.hDC = hdc;
  frame.rcItem = rect;
  frame.itemID = UINT(item);
  frame.itemState = (state & vkc::TBLIS_SELECTED) ? ODS_SELECTED : 0;
  DrawSwatchFrame(&frame);
  // Taken as a reference after the frame is drawn, so the symbol is fitted to the rectangle as
  // DrawSwatchFrame leaves it.
  const RECT& inner = frame.rcItem;
  CGDC dc;
  dc.SetHGDC(g_imaFnTab.CreateHdcDevice(hdc));
  if (!dc.GetHGDC())
    return;
  const bool builtIn = m_font < 0 || m_face.empty();
  if (!builtIn)
    dc.SetMarkerFace(m_face.c_str());
  // The same coding as MarkerCode: built-in cell 5 becomes -6, and cell 33 of a symbol font
  // becomes 65, the letter A. Built-in codes are all negative, so the two kinds cannot collide.
  dc.SetMarker(builtIn ? -1 - item : item + 32);
  // The shorter side sets the size, so the symbol fits a cell that is not square; the next line
  // keeps it at 2 or more in a tiny cell.
  const int size = std::min(inner.right - inner.left, inner.bottom - inner.top);
  dc.SetMarkerSize(std::max(size, 2));
  dc.SetMarkerColors(m_fill, m_line);
  dc.SetFillColor(m_fill);
  dc.SetLineColor(m_line);
  dc.SetTextColor(m_fill);
  IMAPOINT centre{(inner.left + inner.right) / 2.0, (inner.top + inner.bottom) / 2.0};
  dc.DrawMarker(&centre, 1);
}

// --- Symbol Properties ---

void FillSymbolSetCombo(CComboBox* combo, int symbolFont, const vkc::FONTITEM& item)
{
  if (!combo)
    return;
  FillFaces(combo);
  // The built-in set has no installed position, so its row carries the constant
  // kDefaultSymbolsSet, by which SelectedSet tells it from the faces.
  const int builtIn = combo->AddString(LoadResourceText(kDefaultSymbolsText));
  combo->SetItemData(builtIn, DWORD_PTR(kDefaultSymbolsSet));
  if (symbolFont < 0) {
    combo->SetCurSel(builtIn);
    return;
  }
  const int at = item.face[0] ? combo->FindStringExact(-1, item.face) : -1;
  combo->SetCurSel(at >= 0 ? at : 0);
}

// --- Symbol editing, shared by the dialog and the page ---

void CSymbolEditing::ExchangeSymbolData(CDataExchange* pDX)
{
  vkc::DDX_SpinPageUnits(pDX, IDC_SY_SIZE_SPIN, m_sizeSpin, 0.01, 4.0, 0.01, vkc::SPIN_WRAP);
}

int CSymbolEditing::SelectedSet(CWnd* host) const
{
  // The result is an installed position, not a font table index, and must not be stored in the
  // marker as it is. Without the list or a selected row the answer is the built-in set.
  auto* combo = static_cast<CComboBox*>(host->GetDlgItem(IDC_SY_SET));
  const int sel = combo ? combo->GetCurSel() : -1;
  return sel >= 0 ? int(combo->GetItemData(sel)) : kDefaultSymbolsSet;
}

void CSymbolEditing::InitSymbolControls(CWnd* host, int templateId)
{
  vkc::FONTITEM current;
  // The marker's font index means nothing to the list, so it is turned into a face name, by which
  // the row is then found.
  vkc::CopyField(current.face, sizeof current.face, FaceOf(m_fonts, m_marker.font).c_str());
  FillSymbolSetCombo(Combo(host, IDC_SY_SET), m_marker.font, current);
  m_fillButton.SubclassDlgItem(IDC_SY_FILL, host);
  m_fillButton.Initialize(m_marker.fillColor, templateId);
  m_lineButton.SubclassDlgItem(IDC_SY_LINE, host);
  m_lineButton.Initialize(m_marker.lineColor, templateId);
  // four symbols a row, five rows in sight
  vkc::ReplaceDlgItemWith(host, IDC_SY_TABLE, 4 * 36, 5 * 36, [this, host](const RECT& r) -> CWnd* {
    return m_symbols.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, host, IDC_SY_TABLE) ? &m_symbols : nullptr;
  });
  // Read back from the list rather than from the marker, so the table shows the set whose row is
  // really selected.
  const int set = SelectedSet(host);
  vkc::FONTITEM item;
  const std::string face = set >= 0 && InstalledFont(set, item) ? std::string(item.face) : std::string();
  m_symbols.Setup(4, 5, IDC_SY_NUMBER, set >= 0 ? set : -1, std::clamp<int>(m_marker.symbol, 0, 255), 0);
  m_symbols.SetFont(set, face);
  m_symbols.SetColors(m_marker.fillColor, m_marker.lineColor);
  SetDlgItemPageLengthInt(host, IDC_SY_SIZE, int(m_marker.size), m_sizeDecimals);
  for (int id : {IDC_SY_SIZE_LABEL, IDC_SY_SIZE, IDC_SY_SIZE_SPIN})
    Show(host, id, m_showSize);
  for (int id : {IDC_SY_FILL_LABEL, IDC_SY_FILL, IDC_SY_LINE_LABEL, IDC_SY_LINE})
    Show(host, id, m_showColors);
  // Writing the size into its edit sends EN_CHANGE, which OnSymbolCommand records as a size
  // change. The mask is therefore cleared last, when only the user's own changes can follow.
  m_mask = 0;
}

bool CSymbolEditing::OnSymbolCommand(CWnd* host, int id, int code)
{
  // Only the mask is set here. The typed size may be half finished, so CommitSymbol reads and
  // checks it; the font is likewise looked up only then.
  if (id == IDC_SY_SIZE && code == EN_CHANGE) {
    m_mask |= MM_SIZE;
    return true;
  }
  if (id == IDC_SY_SET && code == CBN_SELCHANGE) {
    m_mask |= MM_FONT;
    const int set = SelectedSet(host);
    vkc::FONTITEM item;
    m_symbols.SetFont(set, set >= 0 && InstalledFont(set, item) ? std::string(item.face) : std::string());
    return true;
  }
  return false;
}

int CSymbolEditing::OnSymbolNotify(const NMHDR* nm)
{
  // Returns 0 for a notification that is not the symbol controls', 1 for a change already taken
  // into the marker, and 2 for a double-click, which the host treats as OK. Colours and symbol go
  // into the marker at once, unlike size and font.
  if (!nm)
    return 0;
  if (nm->idFrom == IDC_SY_FILL && nm->code == vkc::DBN_CHANGED) {
    m_marker.fillColor = m_fillButton.GetColor();
    m_mask |= MM_FILLCOLOR;
  } else if (nm->idFrom == IDC_SY_LINE && nm->code == vkc::DBN_CHANGED) {
    m_marker.lineColor = m_lineButton.GetColor();
    m_mask |= MM_LINECOLOR;
  } else if (nm->idFrom == IDC_SY_TABLE && nm->code == vkc::TBLN_SELCHANGE) {
    m_marker.symbol = SHORT(m_symbols.GetCurSel());
    m_mask |= MM_SYMBOL;
  } else if (nm->idFrom == IDC_SY_TABLE && nm->code == vkc::TBLN_DBLCLK) {
    return 2;
  } else {
    return 0;
  }
  m_symbols.SetColors(m_marker.fillColor, m_marker.lineColor);
  return 1;
}

bool CSymbolEditing::CommitSymbol(CWnd* host)
{
  // A hidden size is neither read nor checked, so the marker keeps the one it came with. A shown
  // size must lie from 0 to 4000 thousandths of an inch, that is up to 4 inches.
  if (m_showSize) {
    int size = 0;
    if (!GetDlgItemPageLength(host, IDC_SY_SIZE, size, DSCHECK_GE_LE, 0, 4000))
      return false;
    m_marker.size = size;
  }
  const int set = SelectedSet(host);
  if (set < 0) {
    m_marker.font = -1;
    return true;
  }
  vkc::FONTITEM item;
  if (!InstalledFont(set, item))
    return false;
  // Without a font table there is nothing to add the face to, and every installed set becomes font
  // 0.
  if (!m_fonts) {
    m_marker.font = 0;
    return true;
  }
  const int index = m_fonts->Add(item);
  if (index < 0)
    return false;  // the table refuses the face
  m_marker.font = SHORT(index);
  return true;
}

// --- Symbol Properties ---

CSymbolPropertiesDlg::CSymbolPropertiesDlg(CWnd* parent) : CLXDialog(IDD_SYMBOL_PROPERTIES, parent)
{
  EnsureProgramDialogs();
}

BOOL CSymbolPropertiesDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  InitSymbolControls(this, IDD_SYMBOL_PROPERTIES);
  return TRUE;
}

BOOL CSymbolPropertiesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  OnSymbolCommand(this, LOWORD(wParam), HIWORD(wParam));
  return CLXDialog::OnCommand(wParam, lParam);
}

BOOL CSymbolPropertiesDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  const int taken = OnSymbolNotify(reinterpret_cast<const NMHDR*>(lParam));
  if (!taken)
    return CLXDialog::OnNotify(wParam, lParam, result);
  // Posted rather than called, so the dialog closes after the table's double-click notification
  // has returned, not in the middle of it.
  if (taken == 2)
    PostMessage(WM_COMMAND, IDOK, 0);
  *result = 0;
  return TRUE;
}

void CSymbolPropertiesDlg::OnOK()
{
  if (CommitSymbol(this))  // else the dialog stays
    CLXDialog::OnOK();
}

// --- The symbol page ---

CLXMarkerPropPage::CLXMarkerPropPage(UINT templateId) : CPropertyPage(templateId), m_templateId(templateId)
{
  EnsureProgramDialogs();
  // the tab shows the template's caption, also when the templates came in
  // only now
  if (m_strCaption.IsEmpty())
    if (const CDialogTemplate* t = AfxFindDialogTemplate(templateId))
      m_strCaption = t->caption;
}

BOOL CLXMarkerPropPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  InitSymbolControls(this, int(m_templateId));
  SetModified(FALSE);  // filling the controls changed nothing
  return TRUE;
}

BOOL CLXMarkerPropPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // The base class still gets the command afterwards; the return value only decides whether the
  // page is marked as modified.
  if (OnSymbolCommand(this, LOWORD(wParam), HIWORD(wParam)))
    SetModified();
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CLXMarkerPropPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  const int taken = OnSymbolNotify(reinterpret_cast<const NMHDR*>(lParam));
  if (!taken)
    return CPropertyPage::OnNotify(wParam, lParam, result);
  if (taken == 1)
    SetModified();
  else if (CWnd* sheet = GetSheet())  // a double-click is the sheet's OK
    sheet->PostMessage(WM_COMMAND, IDOK, 0);
  *result = 0;
  return TRUE;
}

BOOL CLXMarkerPropPage::OnKillActive()
{
  // a size out of range keeps the page shown
  if (!CPropertyPage::OnKillActive())
    return FALSE;
  // A hidden size cannot be corrected by the user, so it must not hold the page.
  if (!m_showSize)
    return TRUE;
  int size = 0;
  return GetDlgItemPageLength(this, IDC_SY_SIZE, size, DSCHECK_GE_LE, 0, 4000) ? TRUE : FALSE;
}

void CLXMarkerPropPage::OnOK()
{
  // m_committed keeps the outcome for the page's owner. After a refusal the base class's OnOK is
  // not run.
  m_committed = CommitSymbol(this);
  if (m_committed)
    CPropertyPage::OnOK();
}

WORD EditMarkerAttributes(MARKERBUNDLE* marker, bool showSize, int sizeDecimals, CWnd* parent)
{
  if (!marker)
    return 0;
  CSymbolPropertiesDlg dlg(parent);
  dlg.m_marker = *marker;
  dlg.m_fonts = GetCurrentStyleTables().fonts;
  dlg.m_showSize = showSize;
  dlg.m_sizeDecimals = sizeDecimals;
  if (dlg.DoModal() != IDOK)
    return 0;
  // Committing can change the font index without a new choice in the list, since the index comes
  // from the table's Add. Comparing the indexes reports that change too.
  if (dlg.m_marker.font != marker->font)
    dlg.m_mask |= MM_FONT;
  // The whole working record is copied; the mask tells the caller which fields to carry on to
  // other objects. The result is 0 after Cancel and also after OK without a change.
  CopyMarkerBundle(marker, &dlg.m_marker);
  return dlg.m_mask;
}

// --- Text Properties ---

std::string CFontEditing::FaceShown(const CWnd* host)
{
  auto* faces = static_cast<CComboBox*>(host->GetDlgItem(IDC_TP_FACE));
  const int sel = faces ? faces->GetCurSel() : -1;
  CString face;
  if (sel >= 0)
    faces->GetLBText(sel, face);
  return static_cast<const char*>(face);
}

void CFontEditing::InitFontControls(CWnd* host, int templateId)
{
  CComboBox* faces = Combo(host, IDC_TP_FACE);
  FillFaces(faces);
  const std::string face = FaceOf(m_fonts, m_font.font);
  // FindStringExact gives -1 for a face that is not in the list, and the maximum turns that into
  // row 0, so a row is selected whenever the list has one.
  faces->SetCurSel(face.empty() ? 0 : std::max(0, faces->FindStringExact(-1, face.c_str())));
  char height[32];
  std::snprintf(height, sizeof height, "%g", m_font.height);
  host->SetDlgItemText(IDC_TP_HEIGHT, height);
  host->CheckDlgButton(IDC_TP_BOLD, (m_font.flags & vkc::FONT_BOLD) != 0);
  host->CheckDlgButton(IDC_TP_ITALIC, (m_font.flags & vkc::FONT_ITALIC) != 0);
  host->CheckDlgButton(IDC_TP_UNDERLINE, (m_font.flags & vkc::FONT_UNDERLINE) != 0);
  host->CheckDlgButton(IDC_TP_STRIKEOUT, (m_font.flags & vkc::FONT_STRIKEOUT) != 0);
  const char* const hnames[] = {"Left", "Center", "Right"};
  const char* const vnames[] = {"Top", "Baseline", "Bottom", "Center"};
  for (int i = 0; i < 3; ++i)
    Combo(host, IDC_TP_HALIGN)->AddString(hnames[i]);
  for (int i = 0; i < 4; ++i)
    Combo(host, IDC_TP_VALIGN)->AddString(vnames[i]);
  // Two bits can hold 3 but the list has three rows, so 3 is shown as row 2, "Right". The vertical
  // alignment uses all four values: flags 4 give row 1, "Baseline".
  Combo(host, IDC_TP_HALIGN)->SetCurSel(std::min(2, m_font.flags & 3));
  Combo(host, IDC_TP_VALIGN)->SetCurSel((m_font.flags >> 2) & 3);
  for (int id : {IDC_TP_HALIGN, IDC_TP_VALIGN})
    Show(host, id, (m_options & 1) != 0);
  m_colorButton.SubclassDlgItem(IDC_TP_COLOR, host);
  m_colorButton.Initialize(m_font.color, templateId);
  Show(host, IDC_TP_COLOR, (m_options & 2) != 0);
  for (int id : {IDC_TP_TEXT_LABEL, IDC_TP_TEXT})
    Show(host, id, m_text != nullptr);
  if (m_text)
    host->SetDlgItemText(IDC_TP_TEXT, m_text->c_str());
  m_bkButton.SubclassDlgItem(IDC_TP_BKCOLOR, host);
  m_bkButton.Initialize(m_font.bkColor, templateId);
  // The box counts as on when a flag bit from 0x1000 upwards is set, the same test as in
  // HasBackgroundBox.
  host->CheckDlgButton(IDC_TP_BKBOX, m_font.flags > 4095);
  auto* sample = new vkc::CDrawnWnd;
  // The drawing reads the live record and the selected face each time, so the handlers only need
  // to invalidate the sample. It keeps this and host, which must both outlive the sample window.
  sample->draw = [this, host](HDC hdc, const RECT& r) {
    if (m_font.flags > 4095)
      vkc::FillRectColor(hdc, r, m_font.bkColor);
    CGDC dc;
    dc.SetHGDC(g_imaFnTab.CreateHdcDevice(hdc));
    if (!dc.GetHGDC())
      return;
    dc.SetTextFace(FaceShown(host).c_str());
    // The sample is scaled to its window and does not show the typed height: a window 25 pixels
    // high gives text of 17, and very low ones stay at 4.
    dc.SetTextHeight(std::max(4, int((r.bottom - r.top) * 0.7)));
    // Bold selects 7 instead of 4, and the other styles are added as separate bits, so bold italic
    // comes to 0x17.
    int attrib = (m_font.flags & vkc::FONT_BOLD) ? 7 : 4;
    if (m_font.flags & vkc::FONT_ITALIC)
      attrib |= 0x10;
    if (m_font.flags & vkc::FONT_UNDERLINE)
      attrib |= 0x20;
    if (m_font.flags & vkc::FONT_STRIKEOUT)
      attrib |= 0x40;
    dc.SetTextAttrib(attrib);
    dc.SetTextColor(m_font.color);
    dc.SetTextBkMode(IMA_TRANSPARENT);
    dc.SetTextAlign(int(IMA_TA_LEFT) | int(IMA_TA_VCENTER));
    dc.TextOut(r.left + 2, (r.top + r.bottom) / 2.0, LoadResourceText(kSampleText));
  };
  // Ownership is settled here: a sample that gets its window is left to it and marked temporary,
  // and one that does not is deleted at once, as nothing else refers to it.
  if (sample->SubclassDlgItem(IDC_TP_SAMPLE, host))
    sample->m_bTemporary = true;
  else
    delete sample;
  // Setting the height text above sends EN_CHANGE and so marks the height; clearing the mask last
  // drops that.
  m_mask = 0;
}

void CFontEditing::SetFlag(WORD bit, bool on, WORD maskBit)
{
  m_font.flags = WORD(on ? (m_font.flags | bit) : (m_font.flags & ~bit));
  m_mask |= maskBit;
}

bool CFontEditing::OnFontCommand(CWnd* host, int id, int code)
{
  // Kept to see whether this command adds a mask bit. A second change to the same field adds none
  // and returns false, but the first one has already marked the page. The text has no bit, hence
  // the extra test in the result.
  const WORD before = m_mask;
  const bool checked = host->IsDlgButtonChecked(id) != 0;
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_TP_BOLD: SetFlag(vkc::FONT_BOLD, checked, FM_BOLD); break;
      case IDC_TP_ITALIC: SetFlag(vkc::FONT_ITALIC, checked, FM_ITALIC); break;
      case IDC_TP_UNDERLINE: SetFlag(vkc::FONT_UNDERLINE, checked, FM_UNDERLINE); break;
      case IDC_TP_STRIKEOUT: SetFlag(vkc::FONT_STRIKEOUT, checked, FM_STRIKEOUT); break;
      case IDC_TP_BKBOX: SetFlag(vkc::FONT_BACKGROUND, checked, FM_BACKGROUND); break;
      default: break;
    }
  } else if (code == CBN_SELCHANGE && id == IDC_TP_HALIGN) {
    // Only the two low bits are replaced: flags 0xD with row 2 become 0xE, and the vertical
    // alignment stays. No selection (-1) counts as row 0.
    m_font.flags = WORD((m_font.flags & ~3u) | unsigned(std::max(0, Combo(host, id)->GetCurSel())));
    m_mask |= FM_HALIGN;
  } else if (code == CBN_SELCHANGE && id == IDC_TP_VALIGN) {
    m_font.flags = WORD((m_font.flags & ~0xCu) | (unsigned(std::max(0, Combo(host, id)->GetCurSel())) << 2));
    m_mask |= FM_VALIGN;
  } else if (code == CBN_SELCHANGE && id == IDC_TP_FACE) {
    m_mask |= FM_FONT;
  } else if (code == EN_CHANGE && id == IDC_TP_HEIGHT) {
    m_mask |= FM_HEIGHT;
  }
  if (CWnd* w = host->GetDlgItem(IDC_TP_SAMPLE))
    w->Invalidate(FALSE);
  return m_mask != before || (code == EN_CHANGE && id == IDC_TP_TEXT);
}

bool CFontEditing::OnFontNotify(CWnd* host, const NMHDR* nm)
{
  if (!nm || nm->code != vkc::DBN_CHANGED || (nm->idFrom != IDC_TP_COLOR && nm->idFrom != IDC_TP_BKCOLOR))
    return false;
  if (nm->idFrom == IDC_TP_COLOR) {
    m_font.color = m_colorButton.GetColor();
    m_mask |= FM_COLOR;
  } else {
    m_font.bkColor = m_bkButton.GetColor();
    m_mask |= FM_BKCOLOR;
  }
  if (CWnd* w = host->GetDlgItem(IDC_TP_SAMPLE))
    w->Invalidate(FALSE);
  return true;
}

bool CFontEditing::CommitFont(CWnd* host)
{
  double height = 0;
  if (!GetDlgItemDouble(host, IDC_TP_HEIGHT, height, DSCHECK_GT_LE, 0, 1000))
    return false;
  m_font.height = height;
  const std::string face = FaceShown(host);
  // With no face selected or no font table, the record keeps the font index it came with.
  if (!face.empty() && m_fonts) {
    vkc::FONTITEM item;
    // Leaves the installed font's full entry in item, so the table receives more than the bare
    // face name.
    for (int i = 0; i < InstalledFontCount(); ++i)
      if (InstalledFont(i, item) && face == item.face)
        break;
    if (face != item.face)
      vkc::CopyField(item.face, sizeof item.face, face.c_str());
    const int index = m_fonts->Add(item);
    if (index < 0)
      return false;  // the table refuses the face
    m_font.font = SHORT(index);
  }
  if (m_text) {
    CString text;
    host->GetDlgItemText(IDC_TP_TEXT, text);
    *m_text = static_cast<const char*>(text);
  }
  return true;
}

// --- Text Properties ---

CTextPropertiesDlg::CTextPropertiesDlg(CWnd* parent) : CLXDialog(IDD_TEXT_PROPERTIES, parent)
{
  EnsureProgramDialogs();
}

BOOL CTextPropertiesDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  InitFontControls(this, IDD_TEXT_PROPERTIES);
  return TRUE;
}

BOOL CTextPropertiesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  OnFontCommand(this, LOWORD(wParam), HIWORD(wParam));
  return CLXDialog::OnCommand(wParam, lParam);
}

BOOL CTextPropertiesDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  if (!OnFontNotify(this, reinterpret_cast<const NMHDR*>(lParam)))
    return CLXDialog::OnNotify(wParam, lParam, result);
  *result = 0;
  return TRUE;
}

void CTextPropertiesDlg::OnOK()
{
  if (CommitFont(this))  // else the dialog stays
    CLXDialog::OnOK();
}

// --- The font page ---

CLXFontPropPage::CLXFontPropPage(UINT templateId) : CPropertyPage(templateId), m_templateId(templateId)
{
  EnsureProgramDialogs();
  // the tab shows the template's caption, also when the templates came in
  // only now
  if (m_strCaption.IsEmpty())
    if (const CDialogTemplate* t = AfxFindDialogTemplate(templateId))
      m_strCaption = t->caption;
}

BOOL CLXFontPropPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  InitFontControls(this, int(m_templateId));
  for (int id : {IDOK, IDCANCEL})  // the sheet has its own
    if (CWnd* w = GetDlgItem(id)) {
      w->EnableWindow(FALSE);
      w->ShowWindow(SW_HIDE);
    }
  SetModified(FALSE);  // filling the controls changed nothing
  return TRUE;
}

BOOL CLXFontPropPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (id == IDOK || id == IDCANCEL)
    return TRUE;  // the template's own buttons are not the page's
  if (OnFontCommand(this, id, HIWORD(wParam)))
    SetModified();
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CLXFontPropPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  if (!OnFontNotify(this, reinterpret_cast<const NMHDR*>(lParam)))
    return CPropertyPage::OnNotify(wParam, lParam, result);
  SetModified();
  *result = 0;
  return TRUE;
}

BOOL CLXFontPropPage::OnKillActive()
{
  // a height out of range keeps the page shown
  if (!CPropertyPage::OnKillActive())
    return FALSE;
  double height = 0;
  // The number read here is dropped; CommitFont reads it again under the same limits, above 0 and
  // up to 1000.
  return GetDlgItemDouble(this, IDC_TP_HEIGHT, height, DSCHECK_GT_LE, 0, 1000) ? TRUE : FALSE;
}

void CLXFontPropPage::OnOK()
{
  m_committed = CommitFont(this);
  if (m_committed)
    CPropertyPage::OnOK();
}

WORD EditFontAttributes(FONTBUNDLE* font, std::string* text, bool option1, bool option2, CWnd* parent)
{
  if (!font)
    return 0;
  CTextPropertiesDlg dlg(parent);
  dlg.m_font = *font;
  dlg.m_fonts = GetCurrentStyleTables().fonts;
  // The dialog writes to this copy, so the caller's string changes only after OK. Passing a null
  // text also hides the text controls.
  std::string edited = text ? *text : std::string();
  dlg.m_text = text ? &edited : nullptr;
  dlg.m_options = (option1 ? 1 : 0) | (option2 ? 2 : 0);
  if (dlg.DoModal() != IDOK)
    return 0;
  // The index decides, not the clicks: choosing another face and then the first one again ends
  // with the same index and clears the bit.
  if (dlg.m_font.font != font->font)
    dlg.m_mask |= FM_FONT;
  else
    dlg.m_mask &= WORD(~FM_FONT);
  if (dlg.m_font.height != font->height)
    dlg.m_mask |= FM_HEIGHT;
  CopyFontBundle(font, &dlg.m_font);
  if (text)
    *text = edited;
  // A changed text has no bit, so 0 can also mean that only the text was edited.
  return dlg.m_mask;
}
