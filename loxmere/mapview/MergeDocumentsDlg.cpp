/*
 * Lets the user pick other open map documents from a list and merges them into a target document.
 * PasteDocuments opens the dialog with the append choice last used; OnOK collects the chosen
 * documents and hands them to MergeDocuments, which changes the target within one undo scope and
 * reports through m_merged whether something was merged. The list items carry plain document
 * pointers, so these documents have to stay open as long as the dialog does.
 */
#include "mapview/MergeDocumentsDlg.h"

#include "afx/Controls.h"
#include "afx/Frame.h"
#include "afx/Input.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/ProgramContext.h"
#include "document/DocumentUi.h"
#include "document/LayerList.h"
#include "document/MergeDocument.h"
#include "document/PlotDoc.h"
#include "shell/DialogHelpers.h"
#include "win/messages.h"

namespace {
enum : int { IDC_DOCUMENTS = 101, IDC_APPEND = 102 };
}  // namespace

std::vector<CPlotDoc*> OtherMapDocuments(const CPlotDoc* target)
{
  std::vector<CPlotDoc*> out;
  if (CDocTemplate* t = target ? target->GetDocTemplate() : nullptr) {
    for (POSITION pos = t->GetFirstDocPosition(); pos;) {
      CDocument* d = t->GetNextDoc(pos);
      auto* doc = dynamic_cast<CPlotDoc*>(d);
      // The template's documents are expected to be of this class; another one is an internal
      // error and not an entry to leave out.
      if (!doc)
        ThrowInternalErrorAt("MergeDocDlg", __LINE__);
      if (doc != target)
        out.push_back(doc);
    }
    return out;
  }
  for (CUndoDocument* d : CUndoDocument::OpenDocuments())
    if (auto* doc = dynamic_cast<CPlotDoc*>(d); doc && doc != target)
      out.push_back(doc);
  return out;
}

bool& PasteDocumentsAppend()
{
  static bool append = true;
  return append;
}

MergeDocumentsDlg::MergeDocumentsDlg(CPlotDoc* target, CWnd* parent)
    : CLXDialog(573, parent), m_target(target)
{
  EnsureProgramDialogs();
}

BOOL MergeDocumentsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_DOCUMENTS));
  for (CPlotDoc* doc : OtherMapDocuments(m_target)) {
    const int at = list->AddString(doc->GetTitle().IsEmpty() ? "Untitled" : doc->GetTitle().c_str());
    list->SetItemData(at, reinterpret_cast<DWORD_PTR>(doc));
  }
  CheckDlgButton(IDC_APPEND, m_append ? 1 : 0);
  return TRUE;
}

BOOL MergeDocumentsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == IDC_DOCUMENTS && HIWORD(wParam) == LBN_DBLCLK) {
    OnOK();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void MergeDocumentsDlg::OnOK()
{
  m_append = IsDlgButtonChecked(IDC_APPEND) != 0;
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_DOCUMENTS));
  // With nothing to choose from the dialog stays open, but the append choice has been taken over
  // already.
  if (list->GetCount() == 0)
    return;
  std::vector<CPlotDoc*> chosen;
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetSel(i) > 0)
      chosen.push_back(reinterpret_cast<CPlotDoc*>(list->GetItemData(i)));
  MergeDocuments(chosen);
  CLXDialog::OnOK();
  DocumentUi().ShowSelectionHandles(m_target, true);
}

bool MergeDocumentsDlg::MergeDocuments(const std::vector<CPlotDoc*>& sources)
{
  m_merged = false;
  if (!m_target)
    return false;
  CWaitCursor wait;
  CurrentDocScope current(m_target, nullptr);
  CDocumentUi& ui = DocumentUi();
  ui.ObjectManagerDetach(m_target);
  ui.ShowSelectionHandles(m_target, false);
  // A copy from before the merge, since FitAddedContent is given the frame's old bounds.
  const RECT bounds = m_target->m_mapFrame.bounds;
  CLayerList& layers = m_target->m_layers;
  PlotLayer* const previousActive = layers.GetActiveLayer();
  {
    CUndoScope undo(7359);
    RecordUndoMergeTarget(m_target);
    for (CPlotDoc* source : sources) {
      const int result = m_target->MergeDocument(source, m_append);
      // A result of 0 ends the loop, a negative one goes on to the next source. What was merged
      // earlier stays.
      if (result == 0)
        break;
      if (result > 0)
        m_merged = true;
    }
    if (m_merged) {
      m_target->FitAddedContent(bounds);
      if (layers.GetActiveLayer() != previousActive) {
        PlotLayer* now = layers.GetActiveLayer();
        *layers.ActiveLayerSlot() = previousActive;
        // The slot holds the previous layer for the moment, so that this is the value recorded for
        // undo; the new active layer is put back afterwards.
        RecordUndoPaneMarker();
        RecordUndoValue(layers.ActiveLayerSlot());
        *layers.ActiveLayerSlot() = now;
      }
      RecordUndoRedrawMarker();
    }
    undo.End(m_merged);
  }
  ui.ObjectManagerAttach(m_target);
  ui.ActiveLayerChanged(m_target);
  ui.StatusSelectionCount(m_target);
  if (m_merged) {
    m_target->SetModifiedFlag(true);
    m_target->InvalidateViews(nullptr);
  }
  return m_merged;
}

bool PasteDocuments(CPlotDoc* target)
{
  if (!target)
    return false;
  MergeDocumentsDlg dlg(target);
  dlg.m_append = PasteDocumentsAppend();
  dlg.DoModal();
  PasteDocumentsAppend() = dlg.m_append;
  return dlg.m_merged;
}
