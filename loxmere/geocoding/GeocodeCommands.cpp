// The geocoding commands of the map window: Geocode (1243) over the
// worksheet linked to the active layer, and Convert Street Sources (1311,
// on the Tools menu). The linked worksheet reaches the engine through the
// worksheet engine's cells; messages use the program's message dialog.
#include "geocoding/GeocodeCommands.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "afx/CmdTarget.h"
#include "afx/CommonDialogs.h"
#include "afx/WinApp.h"
#include "automation/AutoBase.h"
#include "base/DataFiles.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "data/Import.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "geocoding/GeocodeAddressDlg.h"
#include "geocoding/GeocodeMatch.h"
#include "geocoding/GeocodeSources.h"
#include "geocoding/GeocodeUi.h"
#include "geocoding/ManualGeocodeDlg.h"
#include "geocoding/StreetConvert.h"
#include "geocoding/GeoCoding.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/StreetFile.h"
#include "geocoding/StreetMap.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "objects/DisplayList.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/LinkCommands.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "shell/DefaultSettings.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Worksheet cells

WorksheetCells::WorksheetCells(CWksDoc* worksheet) : m_worksheet(worksheet) {}

// The four outputs are meaningful when this returns true; a range whose last row or column lies
// before its first counts as empty.
bool WorksheetCells::UsedRange(int* firstRow, int* firstColumn, int* lastRow, int* lastColumn) {
  if (!m_worksheet || !g_wks.engine.wksGetUsedRange) return false;
  return g_wks.engine.wksGetUsedRange(m_worksheet->GetSheetWindow(), firstRow, firstColumn, lastRow, lastColumn) &&
         *lastRow >= *firstRow && *lastColumn >= *firstColumn;
}

// Reduces the engine's cell types to 1 for a number, 2 for text and 0 for anything else, including
// a missing worksheet or engine function. The cell's content is fetched into the buffer and
// dropped.
int WorksheetCells::CellType(int row, int column) {
  if (!m_worksheet || !g_wks.engine.wksGetCell) return 0;
  char buffer[256];
  int type = g_wks.engine.wksGetCell(m_worksheet->GetSheetWindow(), row, column, buffer, sizeof buffer);
  return type == WKS_NUMBER ? 1 : type == WKS_TEXT ? 2 : 0;
}

std::string WorksheetCells::CellText(int row, int column) {
  // Starts as an empty string, which is what the caller gets when there is no worksheet or no
  // engine function.
  char buffer[256] = "";
  if (m_worksheet && g_wks.engine.wksGetCellText)
    g_wks.engine.wksGetCellText(m_worksheet->GetSheetWindow(), row, column, buffer, sizeof buffer);
  return buffer;
}

bool WorksheetCells::CellNumber(int row, int column, double* value) {
  if (!m_worksheet || !g_wks.engine.wksGetCell) return false;
  // Read into a local first, so the caller's value stays untouched when the cell holds no number.
  double v = 0;
  if (g_wks.engine.wksGetCell(m_worksheet->GetSheetWindow(), row, column, &v, sizeof v) != WKS_NUMBER) return false;
  *value = v;
  return true;
}

// The engine takes a pointer and a type tag, so the tag must match what the pointer leads to: a
// double here, a C string in SetText. Without a worksheet or engine both do nothing.
void WorksheetCells::SetNumber(int row, int column, double value) {
  if (m_worksheet && g_wks.engine.wksSetCell)
    g_wks.engine.wksSetCell(m_worksheet->GetSheetWindow(), row, column, &value, WKS_NUMBER);
}

void WorksheetCells::SetText(int row, int column, const std::string& text) {
  if (m_worksheet && g_wks.engine.wksSetCell)
    g_wks.engine.wksSetCell(m_worksheet->GetSheetWindow(), row, column, text.c_str(), WKS_TEXT);
}

// ---------------------------------------------------------------------------
// Settings of the geocoding dialog (default settings 717 to 732)

namespace {

enum {
  // The folder settings are addressed as kSetFolder0 plus the source type, so 718, 719 and 720 are
  // taken and the address column starts at 721.
  kSetSourceType = 717, kSetFolder0 = 718, kSetAddress = 721, kSetAddress2 = 722, kSetCity = 723,
  kSetState = 724, kSetZip = 725, kSetSeparate = 726, kSetAddress2Exist = 727, kSetClosest = 728,
  kSetCentroid = 729, kSetResultText = 730, kSetLabelRow = 731, kSetInteractive = 732,
};

int IntSetting(int index, int def) {
  // Preset to the default, so that is the answer if the lookup leaves the variable alone.
  int32_t v = def;
  GetDefSetInt(index, def, v, DSCHECK_ANY, 0, 0);
  return v;
}

bool BoolSetting(int index, bool def) {
  bool v = def;
  GetDefSetBool(index, def, v);
  return v;
}

std::string TextSetting(int index, const std::string& def) {
  CString v;
  GetDefSetString(index, def.c_str(), v);
  return v.GetString();
}

// "Street Data" beside the program, when it exists.
std::string DefaultStreetFolder() {
  std::string folder = std::string(GetProgramFolder().GetString()) + "/Street Data/";
  // With an error code, is_directory reports a failure as false and does not throw.
  std::error_code ec;
  return fs::is_directory(folder, ec) ? folder : std::string();
}

// Callers here treat 1 as yes. With no message interface the answer is 2, so nothing that needs
// consent goes ahead.
int AskQuestion(const std::string& text, const char* caption) {
  MessageDialogParams p;
  p.text = text.c_str();
  p.caption = caption;
  p.buttonSet = 3;
  p.icon = 32516;  // information
  IMessageUi* ui = GetMessageUi();
  return ui ? ui->ShowMessageDialog(p) : 2;
}

// Yes to "load a data file now?": the data file dialog for the layer, in
// one undo step "Data File" kept only when a file was linked; the layer
// takes the ID column of the default settings.
bool LoadGeocodeDataFile(PlotLayer* layer) {
  // The undo step is opened before the file dialog and closed at the one exit below, so a
  // cancelled dialog and a failed link both end it with false.
  CUndoScope undo(7365);
  std::vector<std::string> paths = AskDataFiles("Open Data File", layer->m_dataPath);
  bool linked = false;
  if (!paths.empty()) {
    char path[kDataPathSize];
    std::snprintf(path, sizeof path, "%s", paths[0].c_str());
    // Success needs both a completed link and a worksheet on the layer, because the geocoding that
    // follows works on that worksheet.
    linked = LinkDataFileToLayer(layer, AfxGetMainWnd(), path, "", nullptr, false) && layer->GetLinkedWorksheet();
  }
  if (linked) {
    // The old ID column has to be recorded before the next line overwrites it.
    RecordUndoValue(&layer->m_idColumn);
    layer->m_idColumn = IntSetting(DS_datPID, 0);
    if (CPlotDoc* doc = layer->GetDocument()) {
      doc->SetModifiedFlag(true);
      doc->InvalidateViews(nullptr);
    }
  }
  undo.End(linked);
  return linked;
}

}  // namespace

// Runs the command from question to report: it makes sure of a worksheet, fills the dialog from
// the worksheet and the default settings, stores the choices after OK, then hands them to
// GeocodeRecords. Returns false for a missing or locked layer, a missing worksheet, a cancelled
// dialog or a failed run.
bool RunGeocodeCommand(PlotLayer* layer) {
  if (!layer || layer->IsLocked()) return false;
  LXWksDoc* worksheet = layer->GetLinkedWorksheet();
  if (!worksheet) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Geocoding requires a data file containing addresses or intersecting streets be loaded into the "
                  "active layer.\nWould you like to load a data file now onto layer '%s'?",
                  layer->GetName().GetString());
    if (AskQuestion(text, g_productTitle) == 1) LoadGeocodeDataFile(layer);
    // Asked again instead of using the load's result: this covers a declined question, a cancelled
    // dialog and a failed link with one test.
    worksheet = layer->GetLinkedWorksheet();
    if (!worksheet) return false;
  }
  WorksheetCells cells(worksheet);
  int firstRow, firstCol, lastRow, lastCol;
  if (!cells.UsedRange(&firstRow, &firstCol, &lastRow, &lastCol)) {
    SET_ERRLOC();
    return ReportError(5233);
  }
  CGeocodeAddressDlg dlg(AfxGetMainWnd());
  // The type indexes the stored folders and is added to kSetFolder0, so a stray stored value must
  // not get past this line.
  dlg.m_sourceType = std::clamp(IntSetting(kSetSourceType, 0), 0, 2);
  std::string folder = DefaultStreetFolder();
  for (int t = 0; t < 3; ++t) dlg.m_storedFolders[t] = TextSetting(kSetFolder0 + t, "");
  // The folder stored for the chosen source wins; the program's own street data folder is the
  // fallback.
  dlg.m_rootFolder = dlg.m_storedFolders[dlg.m_sourceType].empty() ? folder : dlg.m_storedFolders[dlg.m_sourceType];
  // A stored column may come from a worksheet with another range. With used columns 2 to 6 a
  // stored 4 stays, while a stored 9 becomes 2, which keeps the dialog's list index within its
  // labels.
  auto column = [&](int index, int def) {
    int c = IntSetting(index, def);
    return c < firstCol || c > lastCol ? firstCol : c;
  };
  dlg.m_addressColumn = column(kSetAddress, 0);
  dlg.m_address2Column = column(kSetAddress2, 0);
  dlg.m_cityColumn = column(kSetCity, 1);
  dlg.m_stateColumn = column(kSetState, 2);
  dlg.m_zipColumn = column(kSetZip, 3);
  dlg.m_separateColumns = BoolSetting(kSetSeparate, false);
  dlg.m_address2 = BoolSetting(kSetAddress2Exist, false);
  dlg.m_closestMatch = BoolSetting(kSetClosest, true);
  dlg.m_zipCentroid = BoolSetting(kSetCentroid, true);
  dlg.m_resultString = BoolSetting(kSetResultText, false);
  dlg.m_labelFirstRow = BoolSetting(kSetLabelRow, true);
  dlg.m_interactive = BoolSetting(kSetInteractive, true);
  dlg.m_firstColumn = firstCol;
  // One label for each used column, gaps included, so that entry n in the lists is column firstCol
  // + n.
  for (int c = firstCol; c <= lastCol; ++c) {
    char label[256];
    ColumnLabel(worksheet, c, label);
    dlg.m_columnLabels.push_back(label);
  }
  // The outputs are proposed afresh each time, just past the used range, and are not read from the
  // settings.
  dlg.ProposeOutputColumns(lastCol);
  if (dlg.DoModal() != IDOK) return false;

  // The choices are stored before the run, so they are remembered even if geocoding fails; a
  // cancelled dialog has already returned and stores nothing.
  SetDefSetInt(kSetSourceType, dlg.m_sourceType);
  // The folder goes to the chosen source alone: type 2 writes setting 720 and leaves 718 and 719
  // as they were.
  SetDefSetText(kSetFolder0 + dlg.m_sourceType, dlg.m_rootFolder.c_str());
  SetDefSetInt(kSetSeparate, dlg.m_separateColumns);
  SetDefSetInt(kSetAddress2Exist, dlg.m_address2);
  SetDefSetInt(kSetAddress, dlg.m_addressColumn);
  // In single-column mode these members may hold the fallback from the range check above, and
  // storing them would overwrite the user's earlier choice.
  if (dlg.m_separateColumns) {
    SetDefSetInt(kSetCity, dlg.m_cityColumn);
    SetDefSetInt(kSetState, dlg.m_stateColumn);
    SetDefSetInt(kSetZip, dlg.m_zipColumn);
    if (dlg.m_address2) SetDefSetInt(kSetAddress2, dlg.m_address2Column);
  }
  SetDefSetInt(kSetClosest, dlg.m_closestMatch);
  SetDefSetInt(kSetCentroid, dlg.m_zipCentroid);
  SetDefSetInt(kSetResultText, dlg.m_resultString);
  SetDefSetInt(kSetLabelRow, dlg.m_labelFirstRow);
  SetDefSetInt(kSetInteractive, dlg.m_interactive);

  GeocodeSettings s;
  s.sourceType = dlg.m_sourceType;
  s.dataFolder = dlg.m_rootFolder;
  s.addressColumn = dlg.m_addressColumn;
  s.separateColumns = dlg.m_separateColumns;
  s.secondAddressUsed = dlg.m_address2;
  s.secondAddressColumn = dlg.m_address2Column;
  s.cityColumn = dlg.m_cityColumn;
  s.stateColumn = dlg.m_stateColumn;
  s.zipColumn = dlg.m_zipColumn;
  s.labelFirstRow = dlg.m_labelFirstRow;
  s.longitudeColumn = dlg.m_longitudeColumn;
  s.latitudeColumn = dlg.m_latitudeColumn;
  s.writeResultText = dlg.m_resultString;
  s.resultColumn = dlg.m_resultColumn;
  s.closestMatch = dlg.m_closestMatch;
  s.zipCentroidFallback = dlg.m_zipCentroid;
  s.interactive = dlg.m_interactive;
  std::string report;
  // A failed run returns here, before the document is marked as modified and before the report is
  // shown.
  if (!GeocodeRecords(s, &cells, &report)) return false;
  if (CPlotDoc* doc = layer->GetDocument()) doc->SetModifiedFlag(true);
  // The report doubles as a question. On yes, the coordinate columns just used are put in the
  // default settings before the map layer command is called.
  if (AskQuestion(report, "Geocoding Report") == 1) {
    SetDefSetInt(416, s.longitudeColumn);
    SetDefSetInt(417, s.latitudeColumn);
    SetDefSetInt(415, 14);
    CreateOrEditMapLayer(layer, 1087, false, nullptr);
  }
  return true;
}

bool RunStreetMapCommand(PlotLayer* layer, const std::string& path, bool showOptions) {
  if (!layer) return false;
  // Added to a map that has objects already, else the map is fitted to it.
  bool append = layer->GetDisplayList() && layer->GetDisplayList()->GetHeadPosition() != nullptr;
  CUndoStepGuard guard;
  // No return stands between BeginUndo and EndUndo, so the step is closed on success and on
  // failure alike, with the import's result deciding how.
  BeginUndo(7319);
  bool ok = ImportStreetFile(path, append, showOptions);
  EndUndo(ok);
  return ok;
}

// ---------------------------------------------------------------------------
// The conversion's file choice and messages

namespace {

// Gives the geocoding code its file choice, messages and progress display through the program's
// own dialogs and status bar. The gauge lives from BeginGauge to EndGauge, and the count given at
// the start is the base for each later step.
class ProgramGeocodeUi : public IGeocodeUi {
public:
  bool ChooseStreetSources(std::string* fileList) override {
    CFileDialog dlg(TRUE, "gbs", nullptr,
                    OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                    "My Files (*.gbs)|*.gbs|All Files (*.*)|*.*||", AfxGetMainWnd());
    if (dlg.DoModal() != IDOK) return false;
    // one file, or the quoted files of a multiple selection
    *fileList = StreetSourceListFromFileBox(dlg.GetFileNameText().GetString());
    // An empty list means the box text held no usable selection, so the dialog's path is used. The
    // two NULs give it the form of a file list: one ends the name and the other ends the list.
    if (fileList->empty()) {
      *fileList = dlg.GetPathName().GetString();
      *fileList += '\0';
      *fileList += '\0';
    }
    return true;
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    MessageDialogParams p;
    p.text = text.c_str();
    p.caption = caption.c_str();
    p.icon = 32516;
    if (IMessageUi* ui = GetMessageUi()) ui->ShowMessageDialog(p);
  }
  int AskYesNo(const std::string& text, const std::string& caption) override {
    return AskQuestion(text, caption.c_str());
  }
  // The status bar's gauge; Esc cancels.
  void BeginGauge(const std::string& text, long count) override {
    m_gauge = std::make_unique<CStatusGauge>(text.c_str(), GAUGE_ESC_CANCELS, 200);
    m_count = count;
  }
  // False tells the caller to stop. Done 50 of a count of 200 shows 0.25; a count of 0 shows 0 and
  // avoids the division.
  bool StepGauge(long done) override {
    // With no gauge there is nothing to cancel, so the work goes on.
    if (!m_gauge) return true;
    bool go = m_gauge->SetFraction(m_count > 0 ? static_cast<double>(done) / m_count : 0.0);
    return go && !m_gauge->IsCancelled();
  }
  void EndGauge() override { m_gauge.reset(); }

private:
  std::unique_ptr<CStatusGauge> m_gauge;
  long m_count = 0;
};

// Registered by address in InstallGeocodeCommands, so it must last as long as the program does.
ProgramGeocodeUi g_programUi;

class CGeocodeCommands : public CCmdTarget {
public:
  void OnGeocode() { RunGeocodeCommand(GetCurrentActiveLayer()); }
  // Also serves the street map command, 1312; the test is the same one that both commands make
  // again when they run.
  void OnUpdateGeocode(CCmdUI* ui) {
    PlotLayer* layer = GetCurrentActiveLayer();
    ui->Enable(layer && !layer->IsLocked());
  }
  void OnConvert() { OnConvertStreetSources(); }
  // The layer is checked before the file dialog, so the user is not asked for a file that could
  // not be used.
  void OnStreetMap() {
    PlotLayer* layer = GetCurrentActiveLayer();
    if (!layer || layer->IsLocked()) return;
    CFileDialog dlg(TRUE, "str", nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                    "Street Files (*.str)|*.str|All Files (*.*)|*.*||", AfxGetMainWnd());
    if (dlg.DoModal() != IDOK) return;
    RunStreetMapCommand(layer, dlg.GetPathName().GetString(), true);
  }
  DECLARE_MESSAGE_MAP()
};

// 1311 has no update handler, so the framework leaves it enabled even with no active layer.
BEGIN_MESSAGE_MAP(CGeocodeCommands, CCmdTarget)
ON_COMMAND(1243, OnGeocode)
ON_UPDATE_COMMAND_UI(1243, OnUpdateGeocode)
ON_COMMAND(1311, OnConvert)
ON_COMMAND(1312, OnStreetMap)
ON_UPDATE_COMMAND_UI(1312, OnUpdateGeocode)
END_MESSAGE_MAP()

CGeocodeCommands g_geocodeCommands;

}  // namespace

namespace {
// A script's run over the layer's linked worksheet: no dialog, no question.
bool RunGeocodeForAutomation(PlotLayer* layer, const automation::GeocodeRun& run) {
  LXWksDoc* worksheet = layer ? layer->GetLinkedWorksheet() : nullptr;
  if (!worksheet) return false;
  WorksheetCells cells(worksheet);
  GeocodeSettings s;
  s.sourceType = run.sourceType;
  s.dataFolder = run.dataFolder;
  s.addressColumn = run.addressColumn;
  s.separateColumns = run.separateColumns;
  s.secondAddressUsed = run.secondAddressUsed;
  s.secondAddressColumn = run.secondAddressColumn;
  s.cityColumn = run.cityColumn;
  s.stateColumn = run.stateColumn;
  s.zipColumn = run.zipColumn;
  s.labelFirstRow = run.labelFirstRow;
  s.longitudeColumn = run.longitudeColumn;
  s.latitudeColumn = run.latitudeColumn;
  s.writeResultText = run.writeResultText;
  s.resultColumn = run.resultColumn;
  s.closestMatch = run.closestMatch;
  s.zipCentroidFallback = run.zipCentroidFallback;
  // A script has nobody to answer, so the manual dialog is switched off whatever the run asks.
  s.interactive = false;
  std::string report;  // not shown to a script
  return GeocodeRecords(s, &cells, &report);
}

// A script's street map: the subset taken from the county of the file's
// header, the road classes sorted before they are searched, one undo step
// as the command makes.
bool BuildStreetMapForAutomation(const automation::StreetMapRun& run) {
  // The file may be named in another letter case or with backslashes; the resolved path is used
  // from here on.
  const std::string path = FindPathCaseBlind(run.file);
  if (path.empty()) {
    SET_ERRLOC();
    return ReportError(5015, run.file.c_str());
  }
  std::vector<StringPair> subset;
  if (run.subset) {
    StreetFileHandle handle;
    StreetFileHeader header;
    // Opened for the header alone, which names the county, and closed before the map is built from
    // the same path.
    if (!OpenStreetFile(path, handle, &header)) return false;
    handle.Close();
    std::vector<StringPair> county;
    // The county code field may fill its array without a terminating NUL, so strnlen bounds the
    // copy. An empty result counts as a failure as well.
    if (!FindZipLookupRows(&county, std::string(header.countyCode, strnlen(header.countyCode, sizeof header.countyCode)),
                           nullptr) ||
        county.empty())
      return false;
    // The county rows are pairs of ZIP and town; byTown selects the half that the script's name is
    // compared with.
    for (const std::string& name : run.names) FilterStringPairs(county, run.byTown, name, subset);
    // Names that match nothing end the call here, since a subset was asked for and there is none
    // to build.
    if (subset.empty()) return false;
  }
  std::vector<RoadClassStyle> styles;
  LoadStreetMapStyles(GetCurrentPlotDoc(), &styles);
  SortStreetMapStyles(&styles);
  // Opened after the checks, so the failures above leave no undo step behind.
  CUndoScope undo(7319);
  const bool built = BuildStreetMapLayer(path, run.append, run.choices, styles, run.subset, subset);
  undo.End(built);
  return built;
}

// A script's edit of the abbreviation lists: read for editing, changed,
// written back whole.
bool EditAbbreviationsForAutomation(bool add, const automation::AbbreviationEdit& e) {
  CGeocoder lists;
  // A failed load must not reach the save, which would replace the file with incomplete lists. The
  // argument true loads the substitutions without the padding that whole-word matching uses.
  if (!lists.LoadStreetAbbreviations(true)) return false;
  if (add)
    lists.AddAbbreviationItems(e.pair, e.original, e.substitution, e.removal, e.removalText, e.truncation,
                               e.truncationText);
  else
    lists.DeleteAbbreviationItems(e.pair, e.original, e.substitution, e.removal, e.removalText, e.truncation,
                                  e.truncationText);
  return lists.SaveAbbreviations();
}
}  // namespace

// Connects the functions and objects above to the automation, import and menu code. They are
// reached through these hooks, so none of the commands works before this has run.
void InstallGeocodeCommands() {
  static bool done = false;
  // A second call does nothing; otherwise the command target would be added twice.
  if (done) return;
  done = true;
  automation::SetGeocodeRunner(&RunGeocodeForAutomation);
  automation::GetGeocodingHooks().buildStreetMap = &BuildStreetMapForAutomation;
  automation::GetGeocodingHooks().editAbbreviations = &EditAbbreviationsForAutomation;
  SetGeocodeUi(&g_programUi);
  SetInteractiveGeocodeRunner(&RunManualGeocodeDialog);
  AddMapCommandTarget(&g_geocodeCommands);
  // Goes straight to ImportStreetFile and not through RunStreetMapCommand, so this path opens no
  // undo step of its own and takes the append choice from its caller.
  GetImportFileKindHooks().importStreetFile = [](const char* path, bool append, bool specifyOptions) {
    return ImportStreetFile(path, append, specifyOptions);
  };
}
