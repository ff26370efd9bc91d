// Makes the bundled sample map: the program starts off screen with a new map
// document, imports the sample boundaries into its layer (the shapefile: one
// area per state, its first field the state's code as the primary ID),
// links the sample data file to that layer, makes a hatch map of one column
// through the "Hatch Map" command and its dialog (answered as a user would),
// adds the layer's legend, and saves the document.
//
//   lx_samplemap <boundaries.shp> <data.csv> <out.vkm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdlib>
#include <vector>
#include <string>
#include <unistd.h>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Exceptions.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "core/StringTable.h"
#include "data/Import.h"
#include "document/DocumentFile.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/LinkCommands.h"
#include "maps/HatchMap.h"
#include "furniture/Furniture.h"
#include "furniture/LegendBuild.h"
#include "core/Globals.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/DL_Text.h"
#include "maps/MapTypeProtocol.h"
#include "shell/MapApp.h"
#include "win/messages.h"

namespace {

// Messages go to the terminal; a question takes its first answer.
class TerminalMessages : public IMessageUi {
 public:
  int ShowMessageDialog(MessageDialogParams& params) override
  {
    std::fprintf(stderr, "%s: %s\n", params.caption ? params.caption : "Loxmere", params.text ? params.text : "");
    ++shown;
    return 1;
  }
  void AppendToReportWindow(const char* text, int) override { std::fputs(text ? text : "", stderr); }
  int shown = 0;
};

void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// The "Hatch Map" dialog: "Area (sq km)", 5 classes of equal number, a
// "No Data" class, OK.
bool g_columnFound = false;
void AnswerHatchDialog(CWnd* d)
{
  auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
  for (int i = 0; variable && i < variable->GetCount(); ++i) {
    CString text;
    variable->GetLBText(i, text);
    if (std::string(text).find("Area (sq km)") != std::string::npos) {
      variable->SetCurSel(i);
      g_columnFound = true;
    }
  }
  Command(d, 100, CBN_SELCHANGE);
  d->SetDlgItemText(103, "5");
  Command(d, 103, EN_KILLFOCUS);
  static_cast<CComboBox*>(d->GetDlgItem(115))->SetCurSel(0);
  Command(d, 115, CBN_SELCHANGE);
  d->CheckDlgButton(105, 1);
  Command(d, 105, BN_CLICKED);
  Command(d, IDOK, BN_CLICKED);
}

CPlotDoc* FirstMapDocument(ProgramWindows& windows)
{
  if (!windows.mapTemplate)
    return nullptr;
  POSITION pos = windows.mapTemplate->GetFirstDocPosition();
  return pos ? dynamic_cast<CPlotDoc*>(windows.mapTemplate->GetNextDoc(pos)) : nullptr;
}

// The hatch layer's legend with the default settings, moved under the lower
// left corner of the map's extent, a quarter inch below it.
bool AddLegend(PlotLayer* map)
{
  LegendSettingsArray array(1);
  array[0].layer = map;
  GetLayerLegendSettings(map, array[0].settings, true);
  if (!ApplyLayerLegendSettings(map, array, true, true) || !map->m_pLegend)
    return false;
  const RECT from = map->m_pLegend->m_bounds;
  const RECT extent = map->GetExtent();
  const LONG top = extent.bottom + g_logPerInch / 4;
  const RECT to{extent.left, top, extent.left + (from.right - from.left), top + (from.bottom - from.top)};
  map->m_pLegend->TransformRectToRect(&from, &to, false);
  return true;
}

int Fail(const char* what)
{
  std::fprintf(stderr, "lx_samplemap: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 4) {
    std::fputs("Usage: lx_samplemap <boundaries.shp> <data.csv> <out.vkm>\n", stderr);
    return 2;
  }
  char boundaries[PATH_MAX], csv[PATH_MAX];
  if (!realpath(argv[1], boundaries) || !realpath(argv[2], csv))
    return Fail("the boundary or data file is missing");
  // The program's start-up may change the working folder: the document's
  // path is made whole first.
  std::string out = argv[3];
  if (!out.empty() && out[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
      return Fail("the working folder is unknown");
    out = std::string(cwd) + "/" + out;
  }

  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char* programArgs[] = {argv[0]};
  g_app.m_cmdInfo.ParseCommandLine(1, programArgs);  // a new map document
  TerminalMessages messages;
  AfxEnsureWindowSystem();
  SetMessageUi(&messages);
  AfxSetStringLoader([](UINT id) { return LoadStringText(int(id)); });

  ProgramWindows windows;
  windows.interactive = false;
  InstallProgramStartup(g_app, windows, RUNTIME_CLASS(CPlotDoc));
  InstallBoundaryImport(g_app);
  InstallDataLinks(g_app, windows);
  InstallMapTypes();
  InstallFurniture();
  SetPrepareLayerHook(PrepareLayerForThematicMap);
  SetPrepareAreaLayerHook(PrepareLayerForAreaMap);

  int result = 0;
  try {
    if (!g_app.InitInstance())
      return Fail("the program did not start");
    AfxPumpMessages();
    CPlotDoc* doc = FirstMapDocument(windows);
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    if (!layer) {
      result = Fail("no map document was opened");
    } else {
      CurrentDocScope scope(doc, nullptr);
      // File > Import: the boundaries with their first field (the state's
      // code, as the data file's PID column has it) as the IDs.
      std::string list = std::string(boundaries) + '\0';
      g_nonInteractive = 1;
      const int imported = ImportFilesIntoLayer(layer, list.c_str(), "PrimaryIDField=1", false);
      g_nonInteractive = 0;
      ComputeMapToPageForDocument(doc);
      char path[256];
      const bool fits = std::strlen(csv) < sizeof path;
      if (fits)
        std::memcpy(path, csv, std::strlen(csv) + 1);
      if (!fits) {
        result = Fail("the data file's path is too long");
      } else if (imported != 1) {
        result = Fail("the boundaries were not imported");
      } else if (!LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false)) {
        result = Fail("the data file was not linked");
      } else {
        // Map > Hatch Map, through the main frame as a menu click sends it.
        AfxQueueModalAction(AnswerHatchDialog);
        GetMainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(1081, 0), 0);
        AfxClearModalActions();
        if (!g_columnFound || layer->GetMapType() != MAP_HATCH)
          result = Fail("the hatch map was not made");
        else if (!AddLegend(layer))
          result = Fail("the legend was not built");
        else if (!SaveDocumentFile(*doc, out.c_str()))
          result = Fail("the document was not saved");
      }
    }
    if (messages.shown)
      result = Fail("the program reported a message");
    g_app.ExitInstance();
  } catch (CException* e) {
    ReportException(e, true);
    result = 1;
  }
  SetMessageUi(nullptr);
  return result;
}
