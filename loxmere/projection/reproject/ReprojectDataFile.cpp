// The data-file reprojection: dialog 616, the per-file step and the
// conversion of a loaded worksheet, and command 1241.
#include "reproject/ReprojectDataFile.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "projection/DataFileReprojection.h"
#include "shell/DefaultSettings.h"
#include "shell/EditListCtrl.h"
#include "vkwks/WksEngine.h"
#include "win/crtformat.h"
#include "win/messages.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"
#include "zoride/zoride.h"

namespace fs = std::filesystem;

namespace {

enum : int {
  kInputName = 121, kXColumn = 107, kYColumn = 108, kSamples = 120, kOutputFile = 125, kBrowse = 131,
  kBackup = 128, kSameForAll = 124, kPostfixLabel = 126, kPostfix = 123, kApplyDatum = 109
};

CComboBox* Combo(CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); }

int SelectedCode(CComboBox* combo, int fallback) { return SelectedComboItemData(combo, fallback); }

void Enable(CWnd* d, int id, bool enable)
{
  if (CWnd* w = d->GetDlgItem(id))
    w->EnableWindow(enable);
}

std::string ColumnName(int col)
{
  std::string name;
  // Letters count from 1 with no zero digit, hence the c - 1 in both places. Column 26 starts as c
  // = 27: 26 % 26 gives 'A', c becomes 1, which gives another 'A', so the name is "AA". Column 25
  // is "Z".
  for (int c = col + 1; c > 0; c = (c - 1) / 26)
    name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
  return name;
}

std::string CellText(HWND sheet, int row, int col)
{
  // The buffer starts empty, so an engine without this function yields empty text instead of
  // undefined bytes.
  char buf[512] = "";
  if (g_wks.engine.wksGetCellText)
    g_wks.engine.wksGetCellText(sheet, row, col, buf, sizeof buf);
  return buf;
}

bool ColumnExtent(HWND sheet, int col, int* first, int* last)
{
  // False covers both a missing engine function and a column for which the engine reports no
  // extent; the callers skip the column or leave the list empty.
  return g_wks.engine.wksGetColumnExtent && g_wks.engine.wksGetColumnExtent(sheet, col, first, last);
}

// The cell as the conversion reads it: numbers in their exact form.
std::string CellValue(HWND sheet, int row, int col)
{
  const int type = g_wks.engine.wksGetCellType(sheet, row, col);
  if (type == WKS_NUMBER) {
    double v = 0;
    g_wks.engine.wksGetCell(sheet, row, col, &v, sizeof v);
    // Seventeen significant digits are enough to restore any double exactly. The text can thus be
    // compared before and after the conversion and parsed back without loss.
    return lxwin::CrtFormat("%.17g", v);
  }
  return type == WKS_TEXT ? CellText(sheet, row, col) : std::string();
}

void FillColumnCombo(CComboBox* combo, HWND sheet)
{
  combo->ResetContent();
  int firstRow = 0, firstCol = 0, lastRow = -1, lastCol = -1;
  if (g_wks.engine.wksGetUsedRange)
    g_wks.engine.wksGetUsedRange(sheet, &firstRow, &firstCol, &lastRow, &lastCol);
  // Columns A and B are offered even for an empty sheet, where lastCol stays -1. Item index and
  // column number must remain equal, because SelectNumericComboColumn selects by column number.
  for (int c = 0; c <= std::max(lastCol, 1); ++c) {
    const int at = combo->AddString(ColumnName(c).c_str());
    combo->SetItemData(at, static_cast<DWORD_PTR>(c));
  }
}

// From `start` on, the first column holding a number (the start column
// when none does); selected in the combo.
int SelectNumericComboColumn(CComboBox* combo, HWND sheet, int start)
{
  const int count = combo->GetCount();
  // A remembered column beyond this sheet's last one falls back to column A, and the loop below
  // then has nothing to search.
  int chosen = start < count ? start : 0;
  for (int c = std::max(start, 0); c < count; ++c) {
    int first = 0, last = -1;
    if (!ColumnExtent(sheet, c, &first, &last))
      continue;
    bool numeric = false;
    // One number anywhere in the column is enough, so a text heading above the data does not rule
    // it out.
    for (int r = first; r <= last && !numeric; ++r)
      numeric = g_wks.engine.wksGetCellType(sheet, r, c) == WKS_NUMBER;
    if (numeric) {
      chosen = c;
      break;
    }
  }
  combo->SetCurSel(chosen);
  return chosen;
}

ProjectionChoiceIds InputIds()
{
  ProjectionChoiceIds ids;
  // Both sides name the same datum check box, which is why the dialog handles that box itself and
  // passes the change to both.
  ids.projection = 101, ids.settings = 102, ids.zoneLabel = 129, ids.zone = 111, ids.datumLabel = 103,
  ids.datum = 104, ids.custom = 105, ids.datumCheck = kApplyDatum, ids.suitability = 0, ids.unitsLabel = 118,
  ids.units = 114;
  return ids;
}

ProjectionChoiceIds OutputIds()
{
  ProjectionChoiceIds ids;
  ids.projection = 112, ids.settings = 115, ids.zoneLabel = 130, ids.zone = 117, ids.datumLabel = 110,
  ids.datum = 113, ids.custom = 116, ids.datumCheck = kApplyDatum, ids.suitability = 0, ids.unitsLabel = 119,
  ids.units = 106;
  return ids;
}

void PrepareSide(ProjectionChoice& side, const ProjectionChoiceIds& ids, const CProjection& projection, int units,
                 bool applyDatum)
{
  // The side works on its own copy of the projection and units; the dialog's settings receive them
  // back in OnOK.
  side.ids = ids;
  side.projection = projection;
  side.applyDatum = applyDatum;
  side.units = units;
  side.unitsHidden = false;
  side.withUnknown = false;
  side.offerCompute = false;
}

std::string SheetPath(HWND sheet)
{
  char buf[1024] = "";
  if (g_wks.engine.wksGetPath)
    g_wks.engine.wksGetPath(sheet, buf, sizeof buf);
  return buf;
}

}  // namespace

DataFileReprojectionSettings& RememberedDataFileReprojection()
{
  // One record lives for the rest of the program. It is returned by reference, so what
  // ReprojectDataFile stores in it carries over to the next file and the next command.
  static DataFileReprojectionSettings settings;
  return settings;
}

std::string OutputProjectionName(const CProjection& projection)
{
  char name[80] = "";
  const int type = projection.params.type;
  if (type >= 0 && type < kProjectionTypeCount)
    ZORide::ProjGetProjectionInfo(type, name);
  std::string s = name;
  // The name becomes part of a file name, where a slash would be taken for a folder separator:
  // "A/B" turns into "A B". A type outside the valid range leaves the name empty.
  for (char& c : s)
    if (c == '/')
      c = ' ';
  return s;
}

std::string ProposedOutputPath(const std::string& inputPath, const std::string& name)
{
  const fs::path p(inputPath);
  fs::path stem = p;
  // Just the extension is removed, so the folder stays in the path. "data/wells.dat" with the name
  // "UTM" becomes "data/wells_UTM.dat".
  stem.replace_extension();
  return lxwin::CrtFormat("%s_%s%s", stem.string().c_str(), name.c_str(), p.extension().string().c_str());
}

// --- Dialog 616 ---------------------------------------------------------------

CReprojectDataFileDlg::CReprojectDataFileDlg(HWND sheet, CWnd* parent) : CLXDialog(616, parent), m_sheet(sheet) {}

BOOL CReprojectDataFileDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  m_samples.SubclassDlgItem(kSamples, this);
  const std::string path = SheetPath(m_sheet);
  SetDlgItemText(kInputName, path.c_str());
  const std::string name = OutputProjectionName(settings.outputProjection);
  SetDlgItemText(kOutputFile, ProposedOutputPath(path, name).c_str());
  SetDlgItemText(kPostfix, name.c_str());
  // With a single file there is nothing to share the settings with, so a choice remembered from an
  // earlier batch is cleared and its controls are locked.
  if (!multipleFiles) {
    settings.sameForAllFiles = false;
    for (int id : {kSameForAll, kPostfixLabel, kPostfix})
      Enable(this, id, false);
  }
  CheckDlgButton(kSameForAll, settings.sameForAllFiles);
  CheckDlgButton(kBackup, settings.backupOutput);

  CComboBox* x = Combo(this, kXColumn);
  CComboBox* y = Combo(this, kYColumn);
  FillColumnCombo(x, m_sheet);
  FillColumnCombo(y, m_sheet);
  // If the X search had to move on, Y is looked for just after it. With 0 and 1 remembered and the
  // first numbers in column 2, X becomes 2 and the search for Y starts at 3. If X stays put, the
  // search starts at the remembered Y column.
  const int chosenX = SelectNumericComboColumn(x, m_sheet, settings.xColumn);
  if (chosenX != settings.xColumn)
    settings.yColumn = chosenX + 1;
  settings.xColumn = chosenX;
  settings.yColumn = SelectNumericComboColumn(y, m_sheet, settings.yColumn);

  PrepareSide(input, InputIds(), settings.inputProjection, settings.inputUnits, settings.applyDatum);
  PrepareSide(output, OutputIds(), settings.outputProjection, settings.outputUnits, settings.applyDatum);
  // The combos must be filled before SelectCurrentProjection looks for the current entries in
  // them.
  for (ProjectionChoice* side : {&input, &output}) {
    FillProjectionCombo(Combo(this, side->ids.projection), false);
    FillDatumCombo(Combo(this, side->ids.datum));
  }
  CheckDlgButton(kApplyDatum, settings.applyDatum);
  for (ProjectionChoice* side : {&input, &output})
    if (!side->SelectCurrentProjection(this)) {
      // If a projection cannot be selected the dialog closes as cancelled, which ReprojectDataFile
      // treats like the user's own Cancel.
      EndDialog(IDCANCEL);
      return TRUE;
    }
  input.OnProjectionTypeChanged(this, false);
  output.OnProjectionTypeChanged(this, false);

  static const char* const headers[] = {"Row", "X Coordinate", "Y Coordinate"};
  static const int widths[] = {4, 20, 20};
  if (m_samples.GetSafeHwnd())
    m_samples.InsertColumns(headers, widths, 3);
  // This needs the final column choices and the list's columns, so it follows both.
  FillSamples();
  OnSameForAll();
  return TRUE;
}

void CReprojectDataFileDlg::FillSamples()
{
  CEditListCtrl* list = m_samples.GetSafeHwnd() ? &m_samples : nullptr;
  if (!list)
    return;
  list->DeleteAllItems();
  int xFirst = 0, xLast = -1, yFirst = 0, yLast = -1;
  if (!ColumnExtent(m_sheet, settings.xColumn, &xFirst, &xLast) ||
      !ColumnExtent(m_sheet, settings.yColumn, &yFirst, &yLast))
    return;
  // Samples come from the rows both columns cover. With X in rows 1 to 10 and Y in rows 2 to 8,
  // counted from 0, the range is 2 to 8: the list shows rows 3 to 6, counted from 1, and then row
  // 7 with dots.
  const int first = std::max(xFirst, yFirst), last = std::min(xLast, yLast);
  int row = first, item = 0;
  LVITEM lv{};
  for (; row <= last && item < 4; ++row, ++item)
    list->AddRow3(lv, lxwin::CrtFormat("%d", row + 1).c_str(), CellText(m_sheet, row, settings.xColumn).c_str(),
                  CellText(m_sheet, row, settings.yColumn).c_str(), item);
  if (first <= last)
    list->AddRow3(lv, lxwin::CrtFormat("%d", row + 1).c_str(), "...", "...", item);
}

void CReprojectDataFileDlg::OnSameForAll()
{
  settings.sameForAllFiles = IsDlgButtonChecked(kSameForAll) != 0;
  // The output path and the postfix exclude each other: a shared setting builds the names from the
  // postfix, otherwise the path box counts. For a single file the postfix stays locked by
  // OnInitDialog.
  Enable(this, kOutputFile, !settings.sameForAllFiles);
  Enable(this, kBrowse, !settings.sameForAllFiles);
  if (multipleFiles) {
    Enable(this, kPostfixLabel, settings.sameForAllFiles);
    Enable(this, kPostfix, settings.sameForAllFiles);
  }
}

BOOL CReprojectDataFileDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if ((id == kXColumn || id == kYColumn) && code == CBN_SELCHANGE) {
    (id == kXColumn ? settings.xColumn : settings.yColumn) = SelectedCode(Combo(this, id), 0);
    FillSamples();
    return TRUE;
  }
  if (id == kSameForAll && code == BN_CLICKED) {
    OnSameForAll();
    return TRUE;
  }
  // This is handled ahead of the two sides' own commands, because the call chain at the end stops
  // at the first side that accepts a command, while this box concerns both.
  if (id == kApplyDatum && code == BN_CLICKED) {
    settings.applyDatum = IsDlgButtonChecked(kApplyDatum) != 0;
    input.OnDatumCheck(this);
    output.OnDatumCheck(this);
    return TRUE;
  }
  if (id == kBrowse && code == BN_CLICKED) {
    CString current;
    GetDlgItemText(kOutputFile, current);
    const std::string filter =
        "All Recognized Types|*.*|" + WorksheetDataFileFilter() + "All Files (*.*)|*.*||";
    CFileDialog dialog(FALSE, nullptr, current, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), this);
    dialog.m_ofn.lpstrTitle = "Save As";
    if (dialog.DoModal() == IDOK)
      SetDlgItemText(kOutputFile, dialog.GetPathName());
    return TRUE;
  }
  // The ids of the two sides differ apart from the shared check box, so the order of the two calls
  // does not matter.
  if (input.HandleCommand(this, id, code) || output.HandleCommand(this, id, code))
    return TRUE;
  return CLXDialog::OnCommand(wParam, lParam);
}

void CReprojectDataFileDlg::OnOK()
{
  // The selections are first brought into the two sides' projections, since the comparison below
  // works on those.
  input.SaveProjectionSelection(this);
  output.SaveProjectionSelection(this);
  // Equal projections in different units still count as a conversion. When the units match too,
  // the dialog stays open and settings keeps its earlier projections.
  if (ProjectionParamsEqual(input.projection, output.projection) && input.units == output.units) {
    SET_ERRLOC();
    ReportError(5225);
    return;
  }
  settings.inputProjection = input.projection;
  settings.outputProjection = output.projection;
  settings.inputUnits = input.units;
  settings.outputUnits = output.units;
  settings.applyDatum = IsDlgButtonChecked(kApplyDatum) != 0;
  settings.backupOutput = IsDlgButtonChecked(kBackup) != 0;
  settings.sameForAllFiles = IsDlgButtonChecked(kSameForAll) != 0;
  CString text;
  GetDlgItemText(kPostfix, text);
  settings.postfix = std::string(text);
  GetDlgItemText(kOutputFile, text);
  // The path is kept apart from the settings because it belongs to this one file, whereas the
  // postfix is remembered.
  outputPath = std::string(text);
  CLXDialog::OnOK();
}

// --- The conversion -------------------------------------------------------------

bool ConvertDataFileXY(HWND sheet, int xColumn, int yColumn, const CProjection& input, const CProjection& output,
                       bool applyDatum, bool multipleFiles, const std::string& postfix, bool backupOutput,
                       const std::string& outputPath)
{
  int firstRow = 0, firstCol = 0, lastRow = -1, lastCol = -1;
  if (!g_wks.engine.wksGetUsedRange || !g_wks.engine.wksGetUsedRange(sheet, &firstRow, &firstCol, &lastRow, &lastCol))
    return false;
  XYTable table;
  // Reading starts at row 0 and not at the first used row, so that an index in the table is also
  // the row number in the sheet.
  for (int r = 0; r <= lastRow; ++r)
    table.push_back({CellValue(sheet, r, xColumn), CellValue(sheet, r, yColumn)});
  // The copy shows which cells the conversion changed. Untouched ones, such as headings, are not
  // written back and keep their type in the sheet.
  const XYTable before = table;
  XYConversionCounts counts;
  if (!ReprojectXYTable(&table, 0, 1, input, output, applyDatum, &counts))
    return false;
  for (int r = 0; r <= lastRow; ++r)
    for (int c = 0; c < 2; ++c) {
      if (table[r][c] == before[r][c])
        continue;
      const int col = c == 0 ? xColumn : yColumn;
      // An emptied text marks a point that could not be converted; its cell is cleared so that no
      // old coordinate remains among the new ones.
      if (table[r][c].empty()) {
        g_wks.engine.wksSetCell(sheet, r, col, nullptr, WKS_EMPTY);
      } else {
        const double v = std::strtod(table[r][c].c_str(), nullptr);
        g_wks.engine.wksSetCell(sheet, r, col, &v, WKS_NUMBER);
      }
    }
  std::string out = outputPath;
  // An empty path means the dialog was not shown for this file, so the name is built from the
  // input path and the remembered postfix.
  if (out.empty())
    out = ProposedOutputPath(SheetPath(sheet), postfix);
  std::error_code ec;
  // This has to come before the save, which would replace the file to be backed up. The copy adds
  // to the full name, as in "wells.dat.bak", and overwrites an older backup.
  if (backupOutput && fs::exists(out, ec))
    fs::copy_file(out, out + ".bak", fs::copy_options::overwrite_existing, ec);
  int format = GetExportFormatFromExtension(out.c_str());
  // The worksheet's own format table is asked when the export lookup finds nothing for the
  // extension.
  if (format <= 0)
    format = FindFormatByExtension(out.c_str());
  if (!SaveWorksheetFile(sheet, out.c_str(), format, nullptr))
    return false;
  // The projection is written beside the data after a successful save, so a failed one leaves no
  // sidecar describing a file that was not written.
  WriteProjectionSidecar(out, output);
  // Points that could not be converted do not fail the command: the file is saved first and the
  // user is told afterwards.
  if (counts.unconvertible > 0)
    ShowWarning(5143, "Some points are", "Their X and Y cells are left empty.");
  (void)multipleFiles;
  return true;
}

bool ReprojectDataFile(CWksDoc* worksheet, const std::string& path, bool multipleFiles, int index)
{
  CWaitCursor wait;
  if (!worksheet || !OpenDataFileIntoWorksheet(worksheet, path.c_str()))
    return false;
  DataFileReprojectionSettings& s = RememberedDataFileReprojection();
  // The first use in a session starts from the current map's coordinate system on both sides.
  // Later calls keep the remembered choice even if another map is open.
  if (!s.initialised) {
    CPlotDoc* doc = GetCurrentPlotDoc();
    if (doc)
      s.inputProjection = s.outputProjection = doc->m_mapFrame.coordSystem;
    s.initialised = true;
  }
  // The dialog's lists are set up without an unknown entry, so an unknown type is replaced before
  // it gets there.
  for (CProjection* p : {&s.inputProjection, &s.outputProjection})
    if (p->params.type == kProjUnknown)
      p->params.type = kProjLatLon;
  // Read for each file and ahead of the dialog, so a projection stored with the data takes the
  // place of the remembered input projection, also for later files that share the settings.
  ReadProjectionSidecar(path, &s.inputProjection);
  std::string outputPath;
  // The dialog opens for the first file, and for the later ones unless the settings are shared.
  // Index counts from 1.
  if (index == 1 || !s.sameForAllFiles) {
    CReprojectDataFileDlg dialog(worksheet->GetSheetWindow());
    dialog.settings = s;
    dialog.multipleFiles = multipleFiles;
    // Cancel returns false, which makes the caller's loop stop before the remaining files. The
    // settings edited in the dialog are dropped with it.
    if (dialog.DoModal() != IDOK)
      return false;
    s = dialog.settings;
    outputPath = dialog.outputPath;
  }
  // The units go into working copies; the kept projections stay as confirmed.
  CProjection in = s.inputProjection, out = s.outputProjection;
  ApplyDataUnits(s.inputUnits, &in);
  ApplyDataUnits(s.outputUnits, &out);
  // With the units applied both sides may turn out the same. This counts as success, although no
  // output file is written, so that a batch goes on.
  if (ProjectionParamsEqual(out, in))
    return true;
  return ConvertDataFileXY(worksheet->GetSheetWindow(), s.xColumn, s.yColumn, in, out, s.applyDatum, multipleFiles,
                           s.postfix, s.backupOutput, outputPath);
}

std::vector<std::string> SplitFileNames(const std::string& folder, const std::string& box)
{
  std::vector<std::string> out;
  // Without quotes the box holds one name, taken whole including any spaces. Several names come
  // quoted, as in "a.dat" "b.dat" with both marks around each.
  if (box.find('"') == std::string::npos) {
    if (!box.empty())
      out.push_back(fs::path(box).is_absolute() ? box : (fs::path(folder) / box).string());
    return out;
  }
  for (size_t at = box.find('"'); at != std::string::npos;) {
    const size_t end = box.find('"', at + 1);
    // An opening quote without its partner ends the search; the names found so far are kept.
    if (end == std::string::npos)
      break;
    const std::string name = box.substr(at + 1, end - at - 1);
    if (!name.empty())
      out.push_back(fs::path(name).is_absolute() ? name : (fs::path(folder) / name).string());
    // The search resumes behind the closing quote, so the blank between two names is skipped. For
    // two quoted names the loop runs twice and then finds no further quote.
    at = box.find('"', end + 1);
  }
  return out;
}

bool OnReprojectDataFileCommand()
{
  const std::string filter = "All Recognized Types|*.*|" + WorksheetDataFileFilter() + "All Files (*.*)|*.*||";
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                     filter.c_str());
  // the data files' folder of last time, and the one chosen now for next time
  char folder[512] = "";
  GetDefSetText(DS_datFile, "", folder, sizeof folder);
  dialog.m_ofn.lpstrTitle = "Open Data File";
  // The dialog structure keeps just the pointer, so the buffer has to outlive DoModal. An empty
  // setting leaves the starting folder to the system.
  if (folder[0])
    dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK)
    return false;
  std::vector<std::string> files = SplitFileNames(std::string(dialog.GetFolderPath()),
                                                  std::string(dialog.GetFileNameText()));
  // If the name box gives nothing, the dialog's full path stands in, so the loop below has at
  // least one entry.
  if (files.empty())
    files.push_back(std::string(dialog.GetPathName()));
  std::string chosen = std::string(dialog.GetFolderPath());
  if (!chosen.empty() && chosen.back() != '/')
    chosen += '/';
  // The folder is saved before the conversion starts, so it is remembered even when a file fails
  // or its dialog is cancelled.
  if (!chosen.empty())
    SetDefSetText(DS_datFile, chosen.c_str());
  // One worksheet document serves the whole batch; each file is loaded into it in turn, and the
  // user's open worksheets are not involved.
  CWksDoc scratch;
  bool any = false;
  for (size_t i = 0; i < files.size(); ++i) {
    // The first failure or Cancel ends the batch. The result is still true if an earlier file went
    // through: with three files and a Cancel at the second, the first one stays converted.
    if (!ReprojectDataFile(&scratch, files[i], files.size() > 1, static_cast<int>(i) + 1))
      break;
    any = true;
  }
  return any;
}
