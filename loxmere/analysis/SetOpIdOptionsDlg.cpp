/*
 * Runs the options dialog of the creating commands: identifier method, index, prefixes and
 * suffixes, target layer, keeping of sources and a sample of the attributes. AskSetOpOptions fills
 * the dialog from the command's stored values, shows it and writes the choices back only after OK.
 * DoDataExchange moves most fields between members and controls, while the method and the four
 * check boxes are followed live by OnCommand. UpdateControls then enables what the current method
 * needs. Options() packs the members for the code that assigns identifiers.
 */
#include "analysis/SetOpIdOptionsDlg.h"

#include <cmath>
#include <cstdio>

#include "afx/Controls.h"
#include "attributes/AttributeEdits.h"
#include "attributes/MarkerFontEdits.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/Swatches.h"

IMPLEMENT_DYNAMIC(CSetOpOfAreaDlg, CLXDialog)

namespace {
// The check boxes (105 to 108), prefixes (111 to 114) and suffixes (115 to 118) are reached as
// first id plus k, with k in the order PID, SID, Attribute 1, Attribute 2. Each group must stay
// consecutive in the dialog templates.
enum : int {
  IDD_SET_OP_OF_AREA = 623,
  IDC_METHOD = 102,
  IDC_INDEX_LABEL = 103,
  IDC_INDEX = 104,
  IDC_PID = 105,
  IDC_PREFIX_LABEL = 109,
  IDC_SUFFIX_LABEL = 110,
  IDC_PREFIX = 111,
  IDC_SUFFIX = 115,
};

// The position in the list is the method number itself, since the combo box selection is stored
// directly in m_idMethod.
const char* const kMethods[3] = {"No ID", "Prefix+index+suffix", "Source IDs"};

CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
}  // namespace

CSetOpOfAreaDlg::CSetOpOfAreaDlg(CWnd* parent) : CLXDialog(IDD_SET_OP_OF_AREA, parent) { EnsureProgramDialogs(); }

// For dialogs with another template, whose layer and keep controls may have other ids; the
// remaining ids are shared.
CSetOpOfAreaDlg::CSetOpOfAreaDlg(UINT templateId, int otherLayerId, int layersId, int keepId, CWnd* parent)
    : CLXDialog(templateId, parent), m_otherLayerId(otherLayerId), m_layersId(layersId), m_keepId(keepId)
{
  EnsureProgramDialogs();
}

void CSetOpOfAreaDlg::FillMethods()
{
  const int count = m_thirdMethod != nullptr ? 3 : 2;
  // A stored method 2 falls back to "No ID" in a dialog that offers only two methods.
  if (m_idMethod >= count) m_idMethod = 0;
  const char* names[3] = {kMethods[0], kMethods[1], m_thirdMethod};
  FillComboBox(Combo(this, IDC_METHOD), names, count, m_idMethod);
}

BOOL CSetOpOfAreaDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  if (m_sample.SubclassDlgItem(m_sampleId, this))
    m_sample.draw = [this](HDC hdc, const RECT& rect) {
      DRAWITEMSTRUCT item = SwatchItem(hdc, rect, m_sampleId);
      if (m_markerSample)
        DrawSymbolSwatch(&item, &m_marker, nullptr);
      else if (m_lineOnly)
        DrawLineSwatch(&item, &m_line, nullptr);
      else
        DrawLineFillSwatch(&item, &m_line, nullptr, &m_fill, nullptr);
    };
  if (!m_markerSample && m_sampleLabelId == 100) SetDlgItemText(m_sampleLabelId, m_lineOnly ? "&Line" : "&Line/fill");
  return TRUE;
}

void CSetOpOfAreaDlg::DoDataExchange(CDataExchange* pDX)
{
  CLXDialog::DoDataExchange(pDX);
  auto* layers = Combo(this, m_layersId);
  // False means filling the controls from the members; the part after this block reads them back.
  if (!pDX->m_bSaveAndValidate) {
    if (!m_caption.empty()) SetWindowText(m_caption.c_str());
    CheckDlgButton(m_otherLayerId, m_placeOnAnotherLayer ? BST_CHECKED : BST_UNCHECKED);
    CPlotDoc* doc = GetCurrentPlotDoc();
    if (doc != nullptr) doc->m_layers.FillLayerCombo(layers, false, false, true);
    CheckDlgButton(m_keepId, m_keepSourceObjects ? BST_CHECKED : BST_UNCHECKED);
    if (m_hideKeepSources) {
      GetDlgItem(m_keepId)->EnableWindow(FALSE);
      GetDlgItem(m_keepId)->ShowWindow(SW_HIDE);
      // Without the keep option the layer list starts on its first entry.
      layers->SetCurSel(0);
    }
    layers->EnableWindow(m_placeOnAnotherLayer);
    FillMethods();
    // -1 stands for no index and is shown as an empty field; an empty field is read back as -1.
    if (m_indexStart == -1)
      SetDlgItemText(IDC_INDEX, "");
    else
      SetDlgItemIntSigned(this, IDC_INDEX, m_indexStart);
    for (int k = 0; k < 4; ++k) {
      SetDlgItemText(IDC_PREFIX + k, m_prefix[k].c_str());
      SetDlgItemText(IDC_SUFFIX + k, m_suffix[k].c_str());
      CheckDlgButton(IDC_PID + k, m_flags[k] ? BST_CHECKED : BST_UNCHECKED);
    }
    // Comes last because it may tick check boxes and sets which fields are enabled, from the flags
    // just shown.
    UpdateControls();
    return;
  }
  // The method and the flags are not read here, as OnCommand has kept them current.
  m_placeOnAnotherLayer = IsDlgButtonChecked(m_otherLayerId) == BST_CHECKED;
  if (m_placeOnAnotherLayer) {
    const int sel = layers->GetCurSel();
    // With no layer selected the choice of another layer is dropped, so AskSetOpOptions answers
    // with the active layer.
    if (sel < 0)
      m_placeOnAnotherLayer = false;
    else
      m_targetLayer = static_cast<PlotLayer*>(layers->GetItemDataPtr(sel));
  }
  m_keepSourceObjects = IsDlgButtonChecked(m_keepId) == BST_CHECKED;
  m_indexStart = -1;
  CString text;
  GetDlgItemText(IDC_INDEX, text);
  if (!text.IsEmpty()) {
    double v = 0;
    pDX->PrepareEditCtrl(IDC_INDEX);
    if (!GetDlgItemDouble(this, IDC_INDEX, v, 1, 0, 0)) pDX->Fail();
    // Rounds to the nearest whole number, halves upwards: 2.5 gives 3 and -2.5 gives -2. The range
    // is checked after rounding and before the cast, which is undefined for values an int cannot
    // hold.
    const double r = std::floor(v + 0.5);
    if (r < -2147483648.0 || r > 2147483647.0) {
      dlghelp::ReportCheckFailure(4, -2147483648.0, 2147483647.0, this, IDC_INDEX);
      // Fail leaves by an exception, as in MFC, so the cast below sees only values in range.
      pDX->Fail();
    }
    m_indexStart = static_cast<int>(r);
  }
  for (int k = 0; k < 4; ++k) {
    GetDlgItemText(IDC_PREFIX + k, text);
    m_prefix[k] = text.c_str();
    GetDlgItemText(IDC_SUFFIX + k, text);
    m_suffix[k] = text.c_str();
  }
}

void CSetOpOfAreaDlg::UpdateControls()
{
  const bool indexed = m_idMethod == 1;
  // Everything from the index label to the last suffix is disabled first; only method 1 enables
  // parts of it again.
  EnableDlgItemRange(this, IDC_INDEX_LABEL, 118, false);
  if (!indexed) return;
  // Method 1 needs at least one identifier, so with none chosen all four are ticked. Clearing the
  // last ticked box therefore turns all of them on.
  if (!m_flags[0] && !m_flags[1] && !m_flags[2] && !m_flags[3])
    for (int k = 0; k < 4; ++k) {
      m_flags[k] = true;
      CheckDlgButton(IDC_PID + k, BST_CHECKED);
    }
  for (int id : {int(IDC_INDEX_LABEL), int(IDC_INDEX), int(IDC_PREFIX_LABEL), int(IDC_SUFFIX_LABEL), 105, 106, 107, 108})
    GetDlgItem(id)->EnableWindow(TRUE);
  for (int k = 0; k < 4; ++k) {
    // A prefix and suffix can be edited only while their identifier is ticked.
    GetDlgItem(IDC_PREFIX + k)->EnableWindow(m_flags[k]);
    GetDlgItem(IDC_SUFFIX + k)->EnableWindow(m_flags[k]);
  }
}

BOOL CSetOpOfAreaDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_METHOD && code == CBN_SELCHANGE) {
    m_idMethod = Combo(this, IDC_METHOD)->GetCurSel();
    UpdateControls();
    return TRUE;
  }
  if (code == BN_CLICKED && id >= IDC_PID && id < IDC_PID + 4) {
    // Stored before UpdateControls, which works from the flags and may set this one again.
    m_flags[id - IDC_PID] = IsDlgButtonChecked(id) == BST_CHECKED;
    UpdateControls();
    return TRUE;
  }
  if (code == BN_CLICKED && id == m_otherLayerId) {
    // Only the list is switched here; the check box itself is read when the dialog is saved.
    GetDlgItem(m_layersId)->EnableWindow(IsDlgButtonChecked(id) == BST_CHECKED);
    return TRUE;
  }
  if (code == BN_CLICKED && id == m_sampleId) {
    EditSample();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CSetOpOfAreaDlg::RedrawSample() { m_sample.Invalidate(); }

DRAWITEMSTRUCT CSetOpOfAreaDlg::SwatchItem(HDC hdc, const RECT& rect, int id)
{
  // The swatch functions expect an owner-draw item, so one is built for the sample's paint
  // callback. Fields not set here stay zero, and the frame is drawn before the caller adds the
  // swatch.
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(id);
  item.itemAction = ODA_DRAWENTIRE;
  item.hDC = hdc;
  item.rcItem = rect;
  DrawSwatchFrame(&item);
  return item;
}

void CSetOpOfAreaDlg::EditSample()
{
  // The editors change the members in place, and the same marker, then line, then fill order
  // decides which one opens.
  if (m_markerSample) {
    EditMarkerAttributes(&m_marker, true, 0, this);
  } else {
    if (m_lineOnly) EditLineAttributes(&m_line, nullptr, this);
    else EditLineAndFillAttributes(&m_line, nullptr, &m_fill, nullptr);
  }
  m_sample.Invalidate();
}

SetOpIdOptions CSetOpOfAreaDlg::Options() const
{
  // A copy by value, so the result stays usable after the dialog is gone.
  SetOpIdOptions o;
  o.idMethod = m_idMethod;
  o.indexStart = m_indexStart;
  o.setPID = m_flags[0];
  o.setSID = m_flags[1];
  o.setAttrib1 = m_flags[2];
  o.setAttrib2 = m_flags[3];
  for (int k = 0; k < 4; ++k) {
    o.prefix[k] = m_prefix[k];
    o.suffix[k] = m_suffix[k];
  }
  return o;
}

bool AskSetOpOptions(const char* caption, SetOpCommandValues& values, CSetOpOfAreaDlg& dlg, PlotLayer** target)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  // A null caption leaves the one already in the dialog.
  if (caption != nullptr) dlg.m_caption = caption;
  dlg.m_idMethod = values.idMethod;
  dlg.m_indexStart = values.indexStart;
  for (int k = 0; k < 4; ++k) dlg.m_flags[k] = values.flags[k];
  dlg.m_keepSourceObjects = values.keepSourceObjects;
  // Zeroed so that the defaults are defined even without a document.
  LINEBUNDLE line{};
  FILLBUNDLE fill{};
  if (doc != nullptr) {
    doc->GetDefaultLine(&line);
    doc->GetDefaultFill(&fill);
  }
  // A marker sample is neither loaded nor saved here; a caller that uses one must handle m_marker
  // itself.
  if (!dlg.m_markerSample) {
    GetDefSetLine(DS_chLine, &line, &dlg.m_line);
    if (!dlg.m_lineOnly) GetDefSetFill(DS_chFill, &fill, &dlg.m_fill);
  }
  // On cancel the stored values, the saved defaults and *target stay as they were.
  if (dlg.DoModal() != IDOK) return false;
  // Prefixes and suffixes are not part of the stored values; the caller gets them from the dialog
  // through Options().
  values.idMethod = dlg.m_idMethod;
  values.indexStart = dlg.m_indexStart;
  for (int k = 0; k < 4; ++k) values.flags[k] = dlg.m_flags[k];
  values.keepSourceObjects = dlg.m_keepSourceObjects;
  if (!dlg.m_markerSample) {
    SetDefSetLine(DS_chLine, &dlg.m_line);
    if (!dlg.m_lineOnly) SetDefSetFill(DS_chFill, &dlg.m_fill);
  }
  *target = dlg.m_placeOnAnotherLayer ? dlg.m_targetLayer
                                      : (doc != nullptr ? doc->GetActiveLayer() : nullptr);
  // *target may be null at this point, for instance when the active layer was wanted but there is
  // no document.
  return true;
}
