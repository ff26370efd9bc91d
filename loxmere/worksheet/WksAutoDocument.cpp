// The worksheet document object: file and window properties, the sheet's
// defaults, ranges, saving, printing, merging, transforms and database import.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "afx/CommonDialogs.h"
#include "afx/DeferredCall.h"
#include "vazudur2/Gdi.h"
#include "win/memory.h"
#include "worksheet/WksAutomation.h"
#include "worksheet/WksDatabase.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksPrintSettings.h"
#include "worksheet/WksPrinting.h"
#include "worksheet/WksServices.h"
#include "worksheet/WksTransformCommand.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

const DispatchTable* DocumentTable()
{
  // Built on the first call and then shared by all document objects. It is never deleted, so it
  // stays valid for objects that live until the program ends.
  static const DispatchTable* t = [] {
    auto* table = new DispatchTable(WksAutomationTypeLibrary().FindInterface("IInternalWksDocument"));
    using D = CWksAutoDocument;
    table->Bind<&D::get_Name>("Name", INVOKE_PROPERTYGET);
    table->Bind<&D::get_Application>("Application", INVOKE_PROPERTYGET);
    table->Bind<&D::get_Parent>("Parent", INVOKE_PROPERTYGET);
    table->Bind<&D::get_FullName>("FullName", INVOKE_PROPERTYGET);
    table->Bind<&D::get_Path>("Path", INVOKE_PROPERTYGET);
    table->Bind<&D::get_Saved>("Saved", INVOKE_PROPERTYGET);
    table->Bind<&D::get_Windows>("Windows", INVOKE_PROPERTYGET);
    table->Bind<&D::Activate>("Activate", INVOKE_FUNC);
    table->Bind<&D::get_UsedRange>("UsedRange", INVOKE_PROPERTYGET);
    table->Bind<&D::get_DefaultColumnWidth>("DefaultColumnWidth", INVOKE_PROPERTYGET);
    table->Bind<&D::put_DefaultColumnWidth>("DefaultColumnWidth", INVOKE_PROPERTYPUT);
    table->Bind<&D::get_DefaultRowHeight>("DefaultRowHeight", INVOKE_PROPERTYGET);
    table->Bind<&D::put_DefaultRowHeight>("DefaultRowHeight", INVOKE_PROPERTYPUT);
    table->Bind<&D::get_DefaultFormat>("DefaultFormat", INVOKE_PROPERTYGET);
    table->Bind<&D::get_PageSetup>("PageSetup", INVOKE_PROPERTYGET);
    table->Bind<&D::Close>("Close", INVOKE_FUNC);
    table->Bind<&D::Save>("Save", INVOKE_FUNC);
    table->Bind<&D::SaveAs>("SaveAs", INVOKE_FUNC);
    table->Bind<&D::PrintOut>("PrintOut", INVOKE_FUNC);
    table->Bind<&D::Merge>("Merge", INVOKE_FUNC);
    table->Bind<&D::Transform>("Transform", INVOKE_FUNC);
    table->Bind<&D::Cells>("Cells", INVOKE_FUNC);
    // Range is a second name for Cells: both names run the same method with the same arguments.
    table->Bind<&D::Cells>("Range", INVOKE_FUNC);
    table->Bind<&D::Rows>("Rows", INVOKE_FUNC);
    table->Bind<&D::Columns>("Columns", INVOKE_FUNC);
    table->Bind<&D::TransformEx>("TransformEx", INVOKE_FUNC);
    // Reserved0 to Reserved8 all lead to one method.
    for (int i = 0; i <= 8; ++i)
      table->Bind<&D::Reserved>(("Reserved" + std::to_string(i)).c_str(), INVOKE_FUNC);
    table->Bind<&D::ImportDatabase>("ImportDatabase", INVOKE_FUNC);
    table->Bind<&D::TransformEx2>("TransformEx2", INVOKE_FUNC);
    return table;
  }();
  return t;
}

// A text argument into the system code page within a buffer of size bytes.
bool FitsText(const std::string& text, size_t size) { return text.size() < size; }

// The default place of merged or imported data: below the used range, at
// its first column (0, 0 on an empty sheet).
void DefaultPlace(HWND sheet, int* row, int* col)
{
  // Finds the first free row: with rows 0 to 9 and columns 2 to 4 in use the place is row 10,
  // column 2.
  int fr, fc, lr, lc;
  // A last row below 0 means that nothing is used, even though the call itself succeeded.
  if (E().wksGetUsedRange(sheet, &fr, &fc, &lr, &lc) && lr >= 0) {
    *row = lr + 1;
    *col = std::max(fc, 0);
  } else {
    *row = 0;
    *col = 0;
  }
}

// Row and Col of Merge and ImportDatabase, checked: false with the failure.
bool PlaceArguments(HWND sheet, LONG rowArg, const VARIANT& colArg, int* row, int* col, HRESULT* hr)
{
  int defRow, defCol;
  DefaultPlace(sheet, &defRow, &defCol);
  int column;
  // Yields a column counted from 1, or -1 for the default. Both arguments become zero-based below:
  // row 5 becomes 4, while row 0 becomes -1 and is refused.
  if (!ReadColumnArgument(colArg, &column, hr))
    return false;
  *col = column == -1 ? defCol : column - 1;
  *row = rowArg == -1 ? defRow : rowArg - 1;
  // The defaults pass through this check too: when the last row of the sheet is in use, the
  // default row is maxRow + 1 and the call fails.
  if (*row < 0 || *row > g_wks.maxRow) {
    *hr = ReportAutomationError(19080, "row number");
    return false;
  }
  if (*col < 0 || *col > g_wks.maxCol) {
    *hr = ReportAutomationError(19080, "column number");
    return false;
  }
  return true;
}

}  // namespace

HRESULT SaveWksSheetAs(HWND sheet, const std::string& fileName, const std::string& options, long automationFormat,
                       bool* reported)
{
  // Cleared before the first return, so the argument errors below leave it false. It becomes true
  // only when the save left a report of its own.
  if (reported)
    *reported = false;
  // At most 255 characters, which leaves one byte for the terminating zero.
  if (!FitsText(fileName, 256))
    return ReportAutomationError(19080, "file name");
  if (!FitsText(options, 512))
    return ReportAutomationError(19080, "options string");
  int format;
  if (!MapAutomationFileFormat(static_cast<int>(automationFormat), &format))
    return ReportAutomationError(19080, "file format code");
  // A mapped format of -3 skips this test; any other must be one that can be written.
  if (format != -3 && !IsExportFormat(format))
    return ReportAutomationError(19093);
  // Forgets earlier reports, so that what is carried after a failure belongs to this save.
  ResetLastWksReport();
  // Empty strings go to the host as null: no name given, no options given.
  if (g_wks.host && g_wks.host->SaveSheetFile(sheet, fileName.empty() ? nullptr : fileName.c_str(), format,
                                              options.empty() ? nullptr : options.c_str()))
    return S_OK;
  // The message reported during the save takes precedence; the general error 19087 is used when
  // there was none.
  HRESULT carried = CarryLastWksReport();
  if (carried != S_OK) {
    if (reported)
      *reported = true;
    return carried;
  }
  return ReportAutomationError(19087);
}

// The object keeps just the sheet's window handle and leaves the sheet's lifetime to others.
CWksAutoDocument::CWksAutoDocument(HWND sheet)
    : CWksAutoObject(DocumentTable(), g_wks.progId.c_str()), m_sheet(sheet)
{
}

HRESULT CWksAutoDocument::Reserved()
{
  return Run([] { return static_cast<HRESULT>(120); });
}

HRESULT CWksAutoDocument::get_Name(BSTR* out)
{
  return Run([&] {
    char title[256] = "";
    // A sheet whose title can't be had gives an empty name and not an error.
    if (!g_wks.host || !g_wks.host->GetSheetTitle(m_sheet, title, sizeof title))
      title[0] = 0;
    *out = title;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::get_Application(IDispatch** out)
{
  return Run([&] {
    // The pointer goes to the script as the host returned it, with no further AddRef, because the
    // host gives a reference for the caller.
    void* d = nullptr;
    if (!g_wks.host || !g_wks.host->GetApplicationDispatch(&d) || !d)
      return ReportAutomationError(19089);
    *out = static_cast<IDispatch*>(d);
    return S_OK;
  });
}

HRESULT CWksAutoDocument::get_Parent(IDispatch** out)
{
  return Run([&] {
    // The parent of a document is the application itself, so this asks the host the same question
    // as get_Application but fails with a different error number.
    void* d = nullptr;
    if (!g_wks.host || !g_wks.host->GetApplicationDispatch(&d) || !d)
      return ReportAutomationError(19087);
    *out = static_cast<IDispatch*>(d);
    return S_OK;
  });
}

HRESULT CWksAutoDocument::get_FullName(BSTR* out)
{
  return Run([&] {
    char path[256] = "";
    if (!g_wks.host || !g_wks.host->GetSheetPath(m_sheet, path, sizeof path))
      path[0] = 0;
    *out = path;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::get_Path(BSTR* out)
{
  return Run([&] {
    char path[256] = "";
    // Without a path the result is empty. With one, just the folder is returned, with no separator
    // at its end: "/a/b.dat" gives "/a".
    if (!g_wks.host || !g_wks.host->GetSheetPath(m_sheet, path, sizeof path))
      path[0] = 0;
    *out = std::filesystem::path(path).parent_path().string();
    return S_OK;
  });
}

HRESULT CWksAutoDocument::get_Saved(VARIANT_BOOL* out)
{
  return Run([&] {
    *out = g_wks.host && g_wks.host->IsSheetSaved(m_sheet) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::get_Windows(IDispatch** out)
{
  return Run([&] {
    IDispatch* w = MakeWksWindows(this);
    if (!w)
      return ReportAutomationError(19001);
    *out = w;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::Activate()
{
  return Run([&] {
    if (!g_wks.host || !g_wks.host->ActivateSheetDocument(m_sheet))
      return ReportAutomationError(19087);
    return S_OK;
  });
}

HRESULT CWksAutoDocument::get_UsedRange(IDispatch** out)
{
  return Run([&] {
    int fr = 0, fc = 0, lr = 0, lc = 0;
    // When the engine reports no used range, the script still gets a range object, for the single
    // cell at row 0, column 0.
    if (!E().wksGetUsedRange(m_sheet, &fr, &fc, &lr, &lc))
      fr = fc = lr = lc = 0;
    IDispatch* r = MakeWksRange(this, fr, fc, lr, lc);
    if (!r)
      return DISP_E_EXCEPTION;
    *out = r;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::get_DefaultColumnWidth(double* out)
{
  // The engine keeps widths in twips, while scripts read and write them in characters; the setter
  // converts the other way.
  return Run([&] {
    *out = TwipsToCharacters(E().wksGetDefaultColumnWidth(m_sheet));
    return S_OK;
  });
}

HRESULT CWksAutoDocument::put_DefaultColumnWidth(double value)
{
  return Run([&] {
    if (!E().wksSetDefaultColumnWidth(m_sheet, CharactersToTwips(value)))
      return ReportAutomationError(19086, "column width");
    return S_OK;
  });
}

HRESULT CWksAutoDocument::get_DefaultRowHeight(double* out)
{
  // A point has 20 twips, so 255 twips read as 12.75 points.
  return Run([&] {
    *out = E().wksGetDefaultRowHeight(m_sheet) / 20.0;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::put_DefaultRowHeight(double value)
{
  return Run([&] {
    // Rounds to the nearest twip: 12.78 points are 255.6 twips and become 256.
    int twips = static_cast<int>(value * 20 + 0.5);
    if (!E().wksSetDefaultRowHeight(m_sheet, twips))
      return ReportAutomationError(19086, "row height");
    return S_OK;
  });
}

HRESULT CWksAutoDocument::get_DefaultFormat(IDispatch** out)
{
  return Run([&] {
    // Four times -1 stands for no cell range, so the object describes the sheet's default format.
    IDispatch* f = CreateWksCellFormatObject(this, -1, -1, -1, -1);
    if (!f)
      return ReportAutomationError(19001);
    *out = f;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::get_PageSetup(IDispatch** out)
{
  return Run([&] {
    IDispatch* p = CreateWksPageSetupObject(this);
    if (!p)
      return ReportAutomationError(19001);
    *out = p;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::Close(VARIANT_BOOL saveChanges)
{
  return Run([&] {
    if (saveChanges) {
      // The same empty name, empty options and code -3 that Save passes.
      HRESULT saved = SaveWksSheetAs(m_sheet, std::string(), std::string(), -3);
      if (saved != S_OK)
        return saved;  // the document stays open
    }
    // Cut off before the close is requested, and just after a successful save: a failed save has
    // to leave the object working.
    CutOff();
    PostCloseSheetDocument(m_sheet);
    return S_OK;
  });
}

// A failed save answers False with the reason in the error information;
// when the save itself reported a message to the user (a file it may not
// write) the call fails with that message, so that a script is told why.
HRESULT CWksAutoDocument::Save(VARIANT_BOOL* out) { return SaveAs(std::string(), std::string(), -3, out); }

HRESULT CWksAutoDocument::SaveAs(const BSTR& fileName, const BSTR& options, LONG fileFormat, VARIANT_BOOL* out)
{
  return Run([&] {
    bool reported = false;
    HRESULT saved = SaveWksSheetAs(m_sheet, fileName, options, fileFormat, &reported);
    *out = saved == S_OK ? VARIANT_TRUE : VARIANT_FALSE;
    // Failures before the save runs are not reported ones: a file name of 256 characters gives
    // False with S_OK.
    return reported ? saved : S_OK;
  });
}

namespace {

// A printer's device blocks by its name (at most 31 characters); without a
// name the default printer's.
bool FindPrinterDevice(const char* name, HGLOBAL* mode, HGLOBAL* names)
{
  *mode = *names = nullptr;
  // The default printer's blocks come from the print dialog object, which GetDefaults fills
  // without showing it.
  if (!name) {
    CPrintDialog dlg(TRUE);
    if (!dlg.GetDefaults() || !dlg.m_pd.hDevMode || !dlg.m_pd.hDevNames)
      return false;
    *mode = dlg.m_pd.hDevMode;
    *names = dlg.m_pd.hDevNames;
    // Both blocks now belong to the caller, so the dialog object gives up its handles.
    dlg.m_pd.hDevMode = dlg.m_pd.hDevNames = nullptr;
    return true;
  }
  // A device name field holds 32 bytes with its terminating zero, so a longer name can't match.
  if (std::strlen(name) > 31)
    return false;
  // The name must equal an installed printer's exactly; an unknown one gives false with both
  // handles null.
  for (const CString& printer : AfxGetPrinterNames())
    if (printer == name) {
      *names = AfxMakeDevNames(name, false);
      *mode = AfxMakeDevMode(name, DMPAPER_LETTER, DMORIENT_PORTRAIT);
      // The caller gets both blocks or neither: when one can't be made, the other is freed below.
      if (*names && *mode)
        return true;
      if (*names)
        GlobalFree(*names);
      if (*mode)
        GlobalFree(*mode);
      *mode = *names = nullptr;
      return false;
    }
  return false;
}

// Orientation, paper and scale of the old device carried to the new one.
void CarryDeviceSettings(HGLOBAL oldMode, HGLOBAL newMode)
{
  // Either block may be null, for instance when the settings held no device; then nothing is
  // carried over.
  auto* from = oldMode ? static_cast<DEVMODEA*>(GlobalLock(oldMode)) : nullptr;
  auto* to = newMode ? static_cast<DEVMODEA*>(GlobalLock(newMode)) : nullptr;
  if (from && to) {
    // A value counts only when its bit in dmFields is set and it is not -1. The target needs the
    // bit as well, because a driver ignores fields that are not flagged.
    if ((from->dmFields & DM_ORIENTATION) && from->dmOrientation != -1) {
      to->dmOrientation = from->dmOrientation;
      to->dmFields |= DM_ORIENTATION;
    }
    if ((from->dmFields & DM_PAPERSIZE) && from->dmPaperSize != -1) {
      to->dmPaperSize = from->dmPaperSize;
      to->dmFields |= DM_PAPERSIZE;
    }
    if ((from->dmFields & WKS_DM_SCALE) && from->dmScale != -1) {
      to->dmScale = from->dmScale;
      to->dmFields |= WKS_DM_SCALE;
    }
  }
  // Each block is unlocked if it was locked, even when the other could not be.
  if (from)
    GlobalUnlock(oldMode);
  if (to)
    GlobalUnlock(newMode);
}

// Frees the print settings on each way out of PrintOut, including the early error returns.
struct PrintSettingsScope {
  WksPrintSettings s;
  ~PrintSettingsScope() { FreeWksPrintSettings(&s); }
};

}  // namespace

HRESULT CWksAutoDocument::PrintOut(LONG fromPage, LONG toPage, LONG copies, VARIANT_BOOL collate, const BSTR& selection,
                                   const BSTR& printerName, const BSTR& printToFileName)
{
  // Checks the arguments first, then settles on a printer, fills in the job, opens the printer and
  // runs the job on the sheet or on a temporary window holding the selection.
  return Run([&]() -> HRESULT {
    if (fromPage < 1)
      return ReportAutomationError(19083, "FromPage", 1);
    if (toPage < 1)
      return ReportAutomationError(19083, "ToPage", 1);
    if (copies < 1)
      return ReportAutomationError(19083, "Copies", 1);
    // Pages given in reverse are put in order: 5 to 2 prints pages 2 to 5.
    if (fromPage > toPage)
      std::swap(fromPage, toPage);
    int sfr = 0, sfc = 0, slr = 0, slc = 0;
    const bool useSelection = !selection.empty();
    // A bad address is refused here, before any settings or devices are obtained.
    if (useSelection && !ParseRangeAddress(selection.c_str(), &sfr, &sfc, &slr, &slc))
      return ReportAutomationError(19080, "Selection range argument");
    // The same limit of 31 characters as in FindPrinterDevice, but with an error that names the
    // argument.
    if (!FitsText(printerName, 32))
      return ReportAutomationError(19080, "PrinterName argument");
    if (!FitsText(printToFileName, 256))
      return ReportAutomationError(19080, "PrintToFileName argument");
    PrintSettingsScope settings;
    if (!g_wks.host || !g_wks.host->GetPrintSettings(m_sheet, &settings.s))
      return ReportAutomationInternalError(__FILE__, __LINE__);
    // A new device is looked up when the script names a printer or the sheet's settings lack one;
    // otherwise the settings' own device is used.
    if (!printerName.empty() || !settings.s.hDevMode || !settings.s.hDevNames) {
      HGLOBAL mode, names;
      if (!FindPrinterDevice(printerName.empty() ? nullptr : printerName.c_str(), &mode, &names))
        return ReportAutomationError(0, "Can't find printer");
      // Has to come before the old blocks are freed, since it reads orientation, paper and scale
      // from them.
      CarryDeviceSettings(settings.s.hDevMode, mode);
      if (settings.s.hDevMode)
        GlobalFree(settings.s.hDevMode);
      if (settings.s.hDevNames)
        GlobalFree(settings.s.hDevNames);
      // Replaces the freed handles, so that the settings don't hold dead ones when the scope frees
      // them.
      settings.s.hDevMode = mode;
      settings.s.hDevNames = names;
    }
    if (!settings.s.hDevMode || !settings.s.hDevNames)
      return ReportAutomationError(0, "Can't get printer information");
    WksPrintJob job;
    // Fills the job from the sheet's settings first; the assignments below then override them with
    // the script's arguments.
    FillWksPrintJobSettings(settings.s, &job);
    // our print job makes every copy and collates them itself
    job.copies = copies;
    if (collate)
      job.jobFlags |= WKS_JOB_COLLATE;
    if (!printToFileName.empty()) {
      // The job keeps a pointer into the argument's text, which has to live until the job has run.
      job.outputFile = printToFileName.c_str();
      job.jobFlags |= WKS_JOB_TO_FILE;
    }
    job.hDevMode = settings.s.hDevMode;
    job.hDevNames = settings.s.hDevNames;
    char name[256] = "";
    // Falls back to the library's own name for the document when the host has no title or an empty
    // one.
    if (!g_wks.host->GetSheetTitle(m_sheet, name, sizeof name) || !name[0])
      GetWksDocumentName(m_sheet, name, sizeof name);
    job.documentName = name;
    // Scripts count pages from 1 and the job from 0: pages 1 to 3 become 0 to 2.
    job.firstPage = fromPage - 1;
    job.lastPage = toPage - 1;
    job.jobFlags |= WKS_JOB_TEXT_AS_GRAPHICS;
    // the printer's context, unless the job itself must first ask where a
    // printer that writes files is to write
    HDC dc = nullptr;
    // True when the script named no file but the printer's port is one; the job is then started
    // without a device context.
    const bool asksForFile = printToFileName.empty() && WksPrintPortIsFile(settings.s.hDevNames);
    if (!asksForFile) {
      dc = CreateWksPrintJobDC(job);
      if (!dc)
        return ReportAutomationError(0, "Can't open printer");
      // One context serves for both output and spooling. It is made here, so it is also deleted
      // here after the job.
      job.outputDC = job.spoolDC = dc;
    }
    bool ok;
    if (useSelection) {
      job.jobFlags |= WKS_JOB_SELECTION;
      // A selection belongs to a window, so a temporary one is attached to the sheet and given the
      // range. The selections in the user's own windows stay as they are.
      CWnd temp;
      if (!temp.CreateEx(0, "VKWorksheet", "", 0x30003F, CRect(0, 0, 10, 10), nullptr, 0))
        return ReportAutomationError(19001);
      WksRange r{sfr, sfc, slr, slc};
      // The steps build on each other, and the first failure skips the rest, so nothing is printed
      // without its selection.
      ok = E().wksAttachWindow(m_sheet, temp.GetSafeHwnd()) && E().wksAddSelection(temp.GetSafeHwnd(), &r) &&
           RunWksPrintJob(temp.GetSafeHwnd(), CWnd::FromHandle(g_wks.mainWindow), &job);
      // The engine lets go of the window before it is destroyed, and does so after a failed step
      // too.
      E().wksReleaseWindow(temp.GetSafeHwnd());
      temp.DestroyWindow();
    } else {
      ok = RunWksPrintJob(m_sheet, CWnd::FromHandle(g_wks.mainWindow), &job);
    }
    if (dc) {
      // Aborting needs a live context, so it comes before DeleteDC.
      if (!ok)
        AbortDoc(dc);  // nothing of a failed job stays behind
      DeleteDC(dc);
    }
    if (!ok)
      return ReportAutomationError(19087);
    return S_OK;
  });
}

HRESULT CWksAutoDocument::Merge(const BSTR& fileName, LONG row, const VARIANT& col, const BSTR& options, LONG fileFormat,
                                VARIANT_BOOL* out)
{
  return Run([&]() -> HRESULT {
    if (fileName.empty() || !FitsText(fileName, 256))
      return ReportAutomationError(19080, "file name");
    int r, c;
    HRESULT hr = S_OK;
    // Row and column may each be -1 or left to the default; then the data goes below the used
    // range.
    if (!PlaceArguments(m_sheet, row, col, &r, &c, &hr))
      return hr;
    if (!FitsText(options, 1024))
      return ReportAutomationError(19080, "options string");
    int format;
    if (!MapAutomationFileFormat(fileFormat, &format))
      return ReportAutomationError(19080, "file format code");
    *out = VARIANT_FALSE;
    std::error_code ec;
    // The overload with an error code doesn't throw. A missing file, or one that can't be looked
    // up, answers False and not an error.
    if (!std::filesystem::exists(fileName, ec))
      return S_OK;
    std::string opts = options;
    int detected = format;
    // The format found in the file overrides the script's, and the options are adapted to it. When
    // none is recognised, the script's format and options are used as given.
    if (DetectWorksheetFileFormat(fileName.c_str(), &detected)) {
      format = detected;
      opts = AutomationFileOptions(opts, format);
    }
    if (MergeWorksheetFile(m_sheet, r, c, fileName.c_str(), opts.c_str(), format, nullptr, false))
      *out = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::Transform(LONG firstRow, LONG lastRow, const BSTR& equation, VARIANT_BOOL* out)
{
  // The short form: empty cells are not treated as zero.
  return TransformEx(firstRow, lastRow, equation, VARIANT_FALSE, out);
}

HRESULT CWksAutoDocument::TransformEx(LONG firstRow, LONG lastRow, const BSTR& equation, VARIANT_BOOL emptyAsZero,
                                      VARIANT_BOOL* out)
{
  return Run([&]() -> HRESULT {
    // Rows are counted from 1: row 0 becomes -1 and is refused as a bad argument, while a row past
    // the end of the sheet gets its own error, 19088.
    if (firstRow - 1 < 0 || lastRow - 1 < 0)
      return ReportAutomationError(19080, "row number");
    if (firstRow - 1 > g_wks.maxRow || lastRow - 1 > g_wks.maxRow)
      return ReportAutomationError(19088);
    *out = TransformWksRange(m_sheet, equation.c_str(), 0, firstRow - 1, lastRow - 1, emptyAsZero != 0) ? VARIANT_TRUE
                                                                                                         : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::TransformEx2(LONG method, const VARIANT& rangeMin, const VARIANT& rangeMax,
                                       const BSTR& equation, VARIANT_BOOL emptyAsZero, VARIANT_BOOL* out)
{
  return Run([&]() -> HRESULT {
    // Method 2 becomes mode 1 and method 3 becomes mode 2; any other number, even an unknown one,
    // becomes mode 0.
    const int mode = method == 2 ? 1 : method == 3 ? 2 : 0;
    int first = 0, last = 0;
    // Mode 2 takes no range: both arguments stay unread, and the bounds go on as 0.
    if (mode != 2) {
      HRESULT hr = S_OK;
      if (!ReadColumnArgument(rangeMin, &first, &hr) || !ReadColumnArgument(rangeMax, &last, &hr))
        return hr;
      first -= 1;
      last -= 1;
      // There is no default here: a bound read as -1 becomes -2 and is refused, as is 0, which
      // becomes -1.
      if (first < 0 || last < 0)
        return ReportAutomationError(19080, "row number");
      if (first > g_wks.maxRow || last > g_wks.maxRow)
        return ReportAutomationError(19088);
    }
    *out = TransformWksRange(m_sheet, equation.c_str(), mode, first, last, emptyAsZero != 0) ? VARIANT_TRUE
                                                                                             : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::Cells(const VARIANT& row, const VARIANT& col, const VARIANT& lastRow, const VARIANT& lastCol,
                                IDispatch** out)
{
  return Run([&]() -> HRESULT {
    int fr, fc, lr, lc;
    // A code other than zero names the coordinate at fault, and the four positions are used only
    // when it is zero.
    if (int code = ReadCellsArguments(row, col, lastRow, lastCol, &fr, &fc, &lr, &lc))
      return CoordinateError(code);
    IDispatch* r = MakeWksRange(this, fr, fc, lr, lc);
    if (!r)
      return DISP_E_EXCEPTION;
    *out = r;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::Rows(const VARIANT& row1, const VARIANT& row2, IDispatch** out)
{
  return Run([&]() -> HRESULT {
    int first, last;
    if (int code = ReadRowsPair(row1, row2, &first, &last))
      return CoordinateError(code);
    // -1 for both columns makes the range cover whole rows.
    IDispatch* r = MakeWksRange(this, first, -1, last, -1);
    if (!r)
      return DISP_E_EXCEPTION;
    *out = r;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::Columns(const VARIANT& col1, const VARIANT& col2, IDispatch** out)
{
  return Run([&]() -> HRESULT {
    int first, last;
    if (int code = ReadColumnsPair(col1, col2, &first, &last))
      return CoordinateError(code);
    // Here -1 stands in the place of the rows, for whole columns.
    IDispatch* r = MakeWksRange(this, -1, first, -1, last);
    if (!r)
      return DISP_E_EXCEPTION;
    *out = r;
    return S_OK;
  });
}

HRESULT CWksAutoDocument::ImportDatabase(const BSTR& connection, const BSTR& sql, LONG row, const VARIANT& col,
                                         VARIANT_BOOL* out)
{
  return Run([&]() -> HRESULT {
    // Neither string may be empty, and each may have at most 1023 characters.
    if (connection.empty() || !FitsText(connection, 1024))
      return ReportAutomationError(19080, "connection string");
    if (sql.empty() || !FitsText(sql, 1024))
      return ReportAutomationError(19080, "SQL string");
    int r, c;
    HRESULT hr = S_OK;
    // Takes the place by the same rules as Merge, so without a row the records land below the used
    // range. A failed query answers False with S_OK; only bad arguments fail the call.
    if (!PlaceArguments(m_sheet, row, col, &r, &c, &hr))
      return hr;
    *out = ImportDatabaseQuery(m_sheet, r, c, true, connection.c_str(), sql.c_str()) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}
