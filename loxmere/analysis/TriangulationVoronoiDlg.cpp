/*
 * Runs the triangulation and Thiessen commands from the active layer's selection through one
 * shared dialog. RunTriangulationCommand checks the selection, loads the dialog from remembered
 * values and default attributes, and after OK stores both back before handing the work to
 * CreateTriangulation. Inside the dialog the output kind steers the rest: AdjustKinds must run
 * after each change of m_outputKind, since it sets which controls are enabled and which ID methods
 * are offered.
 */
#include "analysis/TriangulationVoronoiDlg.h"

#include "afx/Controls.h"
#include "analysis/TriangulationVoronoi.h"
#include "attributes/MarkerFontEdits.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/Swatches.h"

IMPLEMENT_DYNAMIC(CTriangulationVoronoiDlg, CSetOpOfAreaDlg)

namespace {
enum : int {
  IDD_TRIANGULATION = 619,
  IDC_LIMIT = 100,
  IDC_KIND = 101,
  IDC_SYMBOL_LABEL = 122,
  IDC_SYMBOL = 123,
};

// One copy serves both commands for as long as the program runs, so a choice made for Thiessen
// polygons also turns up in the triangulation dialog and may have to be corrected there.
struct TriangulationValues {
  int outputKind = 1;
  bool limit = false;
  SetOpCommandValues ids;
} g_values;
}  // namespace

CTriangulationVoronoiDlg::CTriangulationVoronoiDlg(bool thiessen, bool singleArea, bool points, CWnd* parent)
    : CSetOpOfAreaDlg(IDD_TRIANGULATION, 124, 126, 127, parent),
      m_thiessen(thiessen),
      m_singleArea(singleArea),
      m_points(points)
{
  // AdjustKinds and OnCommand use these two ids as plain 120 and 119, so change them together.
  m_sampleId = 120;
  m_sampleLabelId = 119;
}

BOOL CTriangulationVoronoiDlg::OnInitDialog()
{
  // The list opens with "Thiessen source site ID"; taken away by another
  // output kind, the item comes back as "Thiessen site ID".
  m_thirdMethod = m_thiessen && m_outputKind == 0 ? "Thiessen source site ID" : nullptr;
  m_lineOnly = m_outputKind == 1;
  CSetOpOfAreaDlg::OnInitDialog();
  if (m_symbol.SubclassDlgItem(IDC_SYMBOL, this))
    m_symbol.draw = [this](HDC hdc, const RECT& rect) {
      DRAWITEMSTRUCT item = SwatchItem(hdc, rect, IDC_SYMBOL);
      DrawSymbolSwatch(&item, &m_marker, nullptr);
    };
  if (m_thiessen) {
    SetWindowText("Thiessen Polygons");
    CheckDlgButton(IDC_LIMIT, m_limit ? BST_CHECKED : BST_UNCHECKED);
    // The box is free only when there is a real choice, with two or more points and exactly one
    // area selected. With points alone it is forced off, with the area alone forced on.
    if (m_points && !m_singleArea) {
      CheckDlgButton(IDC_LIMIT, BST_UNCHECKED);
      GetDlgItem(IDC_LIMIT)->EnableWindow(FALSE);
    } else if (m_singleArea && !m_points) {
      CheckDlgButton(IDC_LIMIT, BST_CHECKED);
      GetDlgItem(IDC_LIMIT)->EnableWindow(FALSE);
    }
  } else {
    for (int id : {int(IDC_LIMIT), int(IDC_SYMBOL_LABEL), int(IDC_SYMBOL)}) {
      GetDlgItem(id)->EnableWindow(FALSE);
      GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    CheckDlgButton(IDC_LIMIT, BST_UNCHECKED);
  }
  AdjustKinds();
  return TRUE;
}

void CTriangulationVoronoiDlg::AdjustKinds()
{
  // Kind 2 can arrive from an earlier Thiessen run through the shared values; triangulation has no
  // point output, so it falls back to areas.
  if (!m_thiessen && m_outputKind == 2) m_outputKind = 0;
  const char* kinds[3] = {"Area", "Curve", "Point"};
  // The position in the list is the output kind itself, so the order of the names must not change.
  FillComboBox(static_cast<CComboBox*>(GetDlgItem(IDC_KIND)), kinds, m_thiessen ? 3 : 2, m_outputKind);
  GetDlgItem(119)->EnableWindow(m_outputKind != 2);
  GetDlgItem(120)->EnableWindow(m_outputKind != 2);
  if (m_thiessen) {
    GetDlgItem(IDC_SYMBOL_LABEL)->EnableWindow(m_outputKind == 2);
    GetDlgItem(IDC_SYMBOL)->EnableWindow(m_outputKind == 2);
  }
  m_lineOnly = m_outputKind == 1;
  RedrawSample();
  // A text already set is kept, so the opening one survives the call from OnInitDialog. Going from
  // kind 0 to 1 clears it, and going back to 0 sets the second text.
  if (!(m_thiessen && m_outputKind == 0)) m_thirdMethod = nullptr;
  else if (!m_thirdMethod) m_thirdMethod = "Thiessen site ID";
  FillMethods();
  UpdateControls();
}

void CTriangulationVoronoiDlg::DoDataExchange(CDataExchange* pDX)
{
  CSetOpOfAreaDlg::DoDataExchange(pDX);
  if (!pDX->m_bSaveAndValidate) return;
  const int kind = static_cast<CComboBox*>(GetDlgItem(IDC_KIND))->GetCurSel();
  if (kind < 0) {
    pDX->PrepareCtrl(IDC_KIND);
    // Fail throws, so a missing selection (-1) never reaches m_outputKind.
    pDX->Fail();
  }
  m_outputKind = kind;
  // A disabled check box still reports its state, so the value forced in OnInitDialog is picked up
  // here too.
  if (m_thiessen) m_limit = IsDlgButtonChecked(IDC_LIMIT) == BST_CHECKED;
}

BOOL CTriangulationVoronoiDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_KIND && code == CBN_SELCHANGE) {
    m_outputKind = static_cast<CComboBox*>(GetDlgItem(IDC_KIND))->GetCurSel();
    AdjustKinds();
    return TRUE;
  }
  if (id == IDC_SYMBOL && code == BN_CLICKED) {
    EditMarkerAttributes(&m_marker, true, 0, this);
    m_symbol.Invalidate();
    return TRUE;
  }
  // Swallows the click before the base class sees it, as the sample has no use for point output.
  if (id == 120 && code == BN_CLICKED && m_outputKind == 2) return TRUE;
  return CSetOpOfAreaDlg::OnCommand(wParam, lParam);
}

bool RunTriangulationCommand(bool thiessen)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (layer == nullptr) return false;
  CDisplayList* list = layer->GetDisplayList();
  const bool singleArea = list->GetSelectedCountOfKind(DOK_AREA) == 1;
  const bool points = list->GetSelectedCountOfKind(DOK_POINT) >= 2;
  // A remembered limit needs exactly one selected area to refer to.
  if (!singleArea) g_values.limit = false;
  if (!points && !singleArea) {
    ReportError(5250);
    return false;
  }
  CTriangulationVoronoiDlg dlg(thiessen, singleArea, points);
  dlg.m_caption = thiessen ? "Thiessen Polygons" : "";
  dlg.m_outputKind = g_values.outputKind;
  dlg.m_limit = g_values.limit;
  dlg.m_idMethod = g_values.ids.idMethod;
  dlg.m_indexStart = g_values.ids.indexStart;
  for (int k = 0; k < 4; ++k) dlg.m_flags[k] = g_values.ids.flags[k];
  dlg.m_keepSourceObjects = g_values.ids.keepSourceObjects;
  GetDefSetLine(DS_vrLine, &doc->m_defLine, &dlg.m_line);
  GetDefSetFill(DS_vrFill, &doc->m_defFill, &dlg.m_fill);
  GetDefSetMarker(DS_vrSymbol, &doc->m_defMarker, &dlg.m_marker);
  // Cancelling leaves the remembered values and the default attributes as they were.
  if (dlg.DoModal() != IDOK) return false;
  g_values.outputKind = dlg.m_outputKind;
  g_values.limit = dlg.m_limit;
  g_values.ids.idMethod = dlg.m_idMethod;
  g_values.ids.indexStart = dlg.m_indexStart;
  for (int k = 0; k < 4; ++k) g_values.ids.flags[k] = dlg.m_flags[k];
  g_values.ids.keepSourceObjects = dlg.m_keepSourceObjects;
  SetDefSetLine(DS_vrLine, &dlg.m_line);
  SetDefSetFill(DS_vrFill, &dlg.m_fill);
  SetDefSetMarker(DS_vrSymbol, &dlg.m_marker);
  PlotLayer* target = dlg.m_placeOnAnotherLayer ? dlg.m_targetLayer : layer;
  SetOpIdOptions ids = dlg.Options();
  // Method 2 is the third entry, offered only for Thiessen areas. It can linger from an earlier
  // choice, so it is reset to 0 for this run and in the remembered values.
  if (!(thiessen && dlg.m_outputKind == 0) && ids.idMethod == 2) {
    ids.idMethod = 0;
    g_values.ids.idMethod = 0;
  }
  return CreateTriangulation(thiessen, dlg.m_limit, dlg.m_outputKind, target, &dlg.m_line, &dlg.m_fill, &dlg.m_marker,
                             ids, dlg.m_keepSourceObjects);
}
