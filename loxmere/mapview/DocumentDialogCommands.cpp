/*
 * Sends two menu commands to the document dialogs, for the document that is current when the
 * command arrives. Installing adds a single command target whose message map leads to the
 * handlers.
 */
#include "mapview/DocumentDialogCommands.h"

#include "afx/CmdTarget.h"
#include "document/PlotDoc.h"
#include "mapview/LayersDlg.h"
#include "mapview/MergeDocumentsDlg.h"
#include "mapview/PlotView.h"

namespace {

class CDocumentDialogCommands : public CCmdTarget {
 public:
  void OnLayerProperties() { EditAllLayers(GetCurrentPlotDoc()); }
  void OnPasteDocuments() { PasteDocuments(GetCurrentPlotDoc()); }
  // Shared by both commands, so neither is enabled while there is no current document.
  void OnUpdateDocumentCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(GetCurrentPlotDoc() != nullptr); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDocumentDialogCommands, CCmdTarget)
ON_COMMAND(1099, OnLayerProperties)
ON_UPDATE_COMMAND_UI(1099, OnUpdateDocumentCommand)
ON_COMMAND(1323, OnPasteDocuments)
ON_UPDATE_COMMAND_UI(1323, OnUpdateDocumentCommand)
END_MESSAGE_MAP()

CDocumentDialogCommands g_documentDialogCommands;

}  // namespace

void InstallDocumentDialogCommands() { AddMapCommandTarget(&g_documentDialogCommands); }
