// The "Paste Documents" dialog (573): the other open map documents in a
// list; OK pastes the chosen ones into the current document (every layer,
// its styles and graticule, projected into the document's coordinate
// system when "Append to existing image" is checked) in one undo step.
#pragma once

#include <vector>

#include "attributes/DialogBases.h"
#include "win/types.h"

class CPlotDoc;

class MergeDocumentsDlg : public CLXDialog {
 public:
  explicit MergeDocumentsDlg(CPlotDoc* target, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange*) override {}

  // Pastes the documents into the target in one undo transaction "Paste
  // Document"; true when one of them was pasted.
  bool MergeDocuments(const std::vector<CPlotDoc*>& sources);

  CPlotDoc* m_target;
  bool m_append = false;
  bool m_merged = false;
};

// The map documents the dialog offers: every open one of the target's
// document template (every open map document when it has none) but the
// target.
std::vector<CPlotDoc*> OtherMapDocuments(const CPlotDoc* target);
// The program-wide append choice of the dialog.
bool& PasteDocumentsAppend();
// Command 1323: the dialog over the current document.
bool PasteDocuments(CPlotDoc* target);
