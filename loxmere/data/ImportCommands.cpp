// The import road in the program: the start-up and shutdown steps of the
// filter host, the application's entry for boundary files opened from the
// shell, the command "&Import..." and the document file's transform hook.
#include <string>
#include <vector>

#include "afx/CmdTarget.h"
#include "app/AppCommands.h"
#include "mapview/PlotView.h"
#include "data/Import.h"
#include "data/ImportFilterChooser.h"
#include "data/ImportOptionsSheet.h"
#include "document/DocumentFile.h"
#include "document/PlotDoc.h"
#include "maps/OffscreenGL.h"
#include "shell/MapApp.h"

namespace {

class CImportCommands : public CCmdTarget {
 public:
  void OnImport() { RunImportCommand(); }
  void OnUpdateImport(CCmdUI* pCmdUI) { pCmdUI->Enable(GetCurrentPlotDoc() != nullptr); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CImportCommands, CCmdTarget)
ON_COMMAND(1000, OnImport)
ON_UPDATE_COMMAND_UI(1000, OnUpdateImport)
END_MESSAGE_MAP()

CImportCommands g_importCommands;

}  // namespace

void InstallBoundaryImport(CMapApp& app)
{
  app.m_startupSteps.startImportLibrary = [] { return InitImportLibrary(false); };
  app.m_startupSteps.releaseImportLibrary = [] { ReleaseImportFilterInstance(); };
  SetBoundaryImportEntry([](const std::vector<CString>& paths, int, bool direct) {
    CPlotDoc* doc = GetCurrentPlotDoc();
    if (!doc || !doc->GetActiveLayer() || paths.empty())
      return false;
    std::string list;
    for (const CString& p : paths) {
      list += static_cast<const char*>(p);
      list.push_back('\0');
    }
    if (paths.size() > 1)
      list.insert(0, std::string("/") + '\0');  // full paths after an empty folder
    return ImportBoundaryFile(doc->GetActiveLayer(), list.c_str(), nullptr, direct) == 1;
  });
  AddMapCommandTarget(&g_importCommands);
  GetDocumentFileHooks().computeMapToPage = ComputeMapToPageForDocument;
  SetImportOptionsSheet(RunImportOptionsSheet);
  SetBitmapFileLoader(LoadImageFileThroughFilter);
  InstallImportTypeChooser();
}
