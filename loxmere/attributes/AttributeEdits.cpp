/*
 * Runs the modal editors for line, fill and number format records and returns a mask of what
 * changed. Line and fill go straight to the library dialogs with the current document's tables.
 * The number format is edited on a copy inside CLabelFormatDlg: its command handler updates the
 * copy, the sample and the mask as the user types, and EditLabelFormat copies the result back only
 * after OK.
 */
#include "attributes/AttributeEdits.h"

#include <cstdio>
#include <cstring>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/LabelFormat.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"

WORD EditLineAttributes(LINEBUNDLE* line, LINEENDSTYLE* ends, CWnd* parent)
{
  return vkc::GetLineAttributes(line, GetCurrentStyleTables().lineStyles, ends, parent);
}

WORD EditFillAttributes(FILLBUNDLE* fill, CWnd* parent)
{
  return vkc::GetFillAttributes(fill, GetCurrentStyleTables().fillPatterns, parent);
}

// --- Label Format ---

CLabelFormatDlg::CLabelFormatDlg(CWnd* parent) : CLXDialog(IDD_LABEL_FORMAT, parent) { EnsureProgramDialogs(); }

void CLabelFormatDlg::DoDataExchange(CDataExchange* pDX)
{
  vkc::DDX_Spin(pDX, IDC_LF_DIGITS_SPIN, m_digitsSpin, 0, 14, 1, vkc::SPIN_WRAP);
}

BOOL CLabelFormatDlg::OnInitDialog()
{
  // Filling the edit fields below sends EN_CHANGE. With m_echo off OnCommand passes these on
  // without touching m_format or m_mask, so half-filled controls cannot overwrite the record.
  m_echo = false;
  CLXDialog::OnInitDialog();
  for (int id : {IDC_LF_PREFIX, IDC_LF_SUFFIX})
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(id)))
      edit->SetLimitText(vkc::LF_TEXT_MAX);
  SetDlgItemText(IDC_LF_PREFIX, m_format.prefix);
  SetDlgItemText(IDC_LF_SUFFIX, m_format.suffix);
  if (!m_allowCharacter)
    if (CWnd* w = GetDlgItem(IDC_LF_CHARACTER))
      w->ShowWindow(SW_HIDE);
  CheckDlgButton(IDC_LF_THOUSANDS, (m_format.flags & vkc::LF_THOUSANDS) != 0);
  CheckDlgButton(IDC_LF_ABSOLUTE, (m_format.flags & vkc::LF_ABSOLUTE) != 0);
  SetDlgItemInt(IDC_LF_DIGITS, m_format.digits);
  ChooseKind(m_format.kind);
  ShowSample();
  m_mask = 0;
  m_echo = true;
  return TRUE;
}

void CLabelFormatDlg::ChooseKind(int kind)
{
  // A kind outside the known range, as a stored record may hold, is shown and kept as general.
  if (kind < vkc::LF_FIXED || kind > vkc::LF_CHARACTER)
    kind = vkc::LF_GENERAL;
  m_format.kind = BYTE(kind);
  // The radio button ids must stay consecutive and in the order of the kinds: button 104 is kind
  // 104 - 102 = 2.
  for (int id = IDC_LF_FIXED; id <= IDC_LF_CHARACTER; ++id)
    CheckDlgButton(id, id == IDC_LF_FIXED + kind);
  const bool digits = kind != vkc::LF_GENERAL, numbers = kind != vkc::LF_CHARACTER;
  for (int id : {IDC_LF_DIGITS_LABEL, IDC_LF_DIGITS, IDC_LF_DIGITS_SPIN})
    if (CWnd* w = GetDlgItem(id))
      w->EnableWindow(digits);
  for (int id : {IDC_LF_THOUSANDS, IDC_LF_ABSOLUTE})
    if (CWnd* w = GetDlgItem(id))
      w->EnableWindow(numbers);
}

void CLabelFormatDlg::ShowSample()
{
  char text[160];
  vkc::DescribeLabelFormat(&m_format, text, int(sizeof text));
  SetDlgItemText(IDC_LF_SAMPLE, text);
}

BOOL CLabelFormatDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (!m_echo)
    return CLXDialog::OnCommand(wParam, lParam);
  bool sample = false;
  if (code == BN_CLICKED && id >= IDC_LF_FIXED && id <= IDC_LF_CHARACTER) {
    ChooseKind(id - IDC_LF_FIXED);
    sample = true;
  } else if (code == BN_CLICKED && id == IDC_LF_THOUSANDS) {
    // Toggling works because OnInitDialog set the box from the same flag. Two clicks restore the
    // flag, but the mask bit stays set.
    m_format.flags ^= vkc::LF_THOUSANDS;
    m_mask |= LFM_THOUSANDS;
    sample = true;
  } else if (code == BN_CLICKED && id == IDC_LF_ABSOLUTE) {
    m_format.flags ^= vkc::LF_ABSOLUTE;
    m_mask |= LFM_ABSOLUTE;
  } else if (code == EN_CHANGE && id == IDC_LF_DIGITS) {
    CString text;
    GetDlgItemText(IDC_LF_DIGITS, text);
    char* end = nullptr;
    const long digits = std::strtol(text, &end, 10);
    // Text that is empty, has trailing characters or is out of range is ignored while typing. For
    // "2.5" the copy keeps the 2 taken from the first keystroke, and OnOK reads the field again.
    if (end != static_cast<const char*>(text) && *end == 0 && digits >= 0 && digits <= 14) {
      m_format.digits = BYTE(digits);
      m_mask |= LFM_DIGITS;
      sample = true;
    }
  } else if (code == EN_CHANGE && (id == IDC_LF_PREFIX || id == IDC_LF_SUFFIX)) {
    CString text;
    GetDlgItemText(id, text);
    char* field = id == IDC_LF_PREFIX ? m_format.prefix : m_format.suffix;
    vkc::CopyField(field, sizeof m_format.prefix, text);
    m_mask |= id == IDC_LF_PREFIX ? LFM_PREFIX : LFM_SUFFIX;
    sample = true;
  }
  if (sample) {
    ShowSample();
    m_mask |= LFM_SAMPLE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CLabelFormatDlg::OnOK()
{
  unsigned digits = 0;
  if (!GetDlgItemRounded(this, IDC_LF_DIGITS, digits, DSCHECK_GE_LE, 0, 14))
    return;  // the message names the control; the dialog stays
  // Catches a value that OnCommand did not take, so that the record and the mask agree with the
  // accepted field.
  if (BYTE(digits) != m_format.digits) {
    m_format.digits = BYTE(digits);
    m_mask |= LFM_DIGITS | LFM_SAMPLE;
  }
  CLXDialog::OnOK();
}

WORD EditLabelFormat(LABELFORMAT* format, bool allowCharacter, CWnd* parent)
{
  if (!format)
    return 0;
  CLabelFormatDlg dlg(parent);
  dlg.m_format = *format;
  dlg.m_allowCharacter = allowCharacter;
  if (dlg.DoModal() != IDOK)
    return 0;
  format->CopyFields(dlg.m_format);
  // This can be 0 after OK too, when nothing was touched. A new kind has no bit of its own and
  // shows only as LFM_SAMPLE.
  return dlg.m_mask;
}
