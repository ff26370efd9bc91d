// Worksheet files: the engine's format records as lists by purpose, the
// look-up by extension and the dialog filter texts; the worksheet import
// system that tests files and queries workbooks through the filter
// libraries; detection of a file's format; option strings and their kept
// ini sections; reading a file into a sheet, saving a sheet, merging files
// and converting text and number cells.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vkwks/WksEngine.h"
#include "win/types.h"

class CWnd;

// --- format lists -------------------------------------------------------------
enum WksFormatPurpose { kWksReadable = 0, kWksWritable = 1, kWksPasteable = 3, kWksCopyable = 4 };

class CWksFormatList {
 public:
  CWksFormatList() = default;
  explicit CWksFormatList(int purpose) { Build(purpose); }
  bool Build(int purpose);
  void Assign(const int* codes, int count);
  int GetCount() const { return static_cast<int>(m_codes.size()); }
  int GetCode(int index) const;  // -1 outside the list
  int Find(int code) const;      // -1 when absent
  // -3 none, -1 a record could not be read.
  int FindByExtension(const char* extension) const;
  bool GetPatternList(std::string& out) const;
  bool GetFilterString(std::string& out, bool groupLotus) const;
  bool GetDescriptionList(std::string& out) const;

 private:
  std::vector<int> m_codes;
};

bool GetWksFormatInfo(int code, WksFormatInfo* info);
bool IsExportFormat(int code);
bool IsImportFormat(int code);
int GetExportFormatFromExtension(const char* path);
int FindFormatByExtension(const char* path);
// A format read by the same filter library as format 1.
bool IsTextLikeFormat(int code);
// The filter of the open dialogs: "All Recognized Types|patterns|" the
// formats (Lotus grouped) "|All Files (*.*)|*.*"; of the save dialog: the
// formats only. Separators are '|'.
std::string BuildWksOpenFilter(const CWksFormatList& list, const char* defaultExtension);
std::string BuildWksSaveFilter(const CWksFormatList& list);
// The filter index a format selects in those filters (1 based).
int WksOpenFilterIndex(const CWksFormatList& list, int format);
// The save name: no extension gets the chosen format's, another writable
// format's extension keeps it (and gives that format), an unknown one gets
// the chosen format's appended. format in and out.
std::string ComposeWksSavePath(const char* typed, int* format);
// The name with its extension replaced by the format's.
std::string ReplaceWksExtension(const char* typed, int format);

// --- the worksheet import system --------------------------------------------
struct WsiContext;
WsiContext* OpenWorksheetImportSystem(HINSTANCE instance, const char* applicationName, const char* iniPath,
                                      HWND owner);
void CloseWorksheetImportSystem(WsiContext* context);
// The filter handle, 0 on failure (12904..12907 reported, nothing left loaded).
void* LoadWorksheetImportFilter(WsiContext* context, const char* libraryPath);
void UnloadWorksheetImportFilter(WsiContext* context);
// A request of the loaded filter: kind 1 test, 3 query; the filter's answer,
// and in `message` (when given) what the filter said of a failure.
int RunWorksheetImportRequest(WsiContext* context, int kind, const char* path, const char* options, char* sheetName,
                              int nameSize, bool* several, std::string* message = nullptr);

// The folder filter libraries are looked for in (the engine's folder by
// default); tests set their own.
void SetWksFilterFolder(const char* folder);
std::string GetWksFilterFolder();

// 100 accepted, 50 accepted by a text-like format, 0 refused, -1 and -2 failures.
int TestImportFormat(int format, const char* path, WsiContext* context);
bool DetectWorksheetFileFormat(const char* path, int* format);
void ResetRememberedWksFormat();
int GetRememberedWksFormat();

// --- options ---------------------------------------------------------------
bool GetOptionValue(const char* options, const char* key, char* value, int size);
void AppendSheetOption(const char* sheet, char* options, int size);
bool ReadImportOptions(int format, char* options, int size);
bool WriteImportOptions(int format, const char* options);
bool ReadExportOptions(int format, char* options, int size);
bool WriteExportOptions(int format, const char* options);
bool CountWorksheetSheets(const char* path, int format);
bool PickWorksheetSheet(HWND owner, const char* path, int format, char* sheet, int size);

// "Worksheet Filters" of the ini file: each entry a format record and its
// default options.
struct WksFilterEntry {
  WksFormatInfo info{};
  std::string importOptions, exportOptions;
};
std::vector<WksFilterEntry> ParseWorksheetFilters(const char* iniPath, const char* section);
// Parses the entry "key=value" of the section; false when skipped.
bool ParseWorksheetFilterEntry(const std::string& entry, WksFilterEntry* out);

// --- reading, saving, merging ------------------------------------------------
enum : int { kWksOpenReuse = 1, kWksOpenRecent = 2, kWksOpenInteractive = 4, kWksOpenNoProgress = 8 };
// Reads a file into the sheet; a failed or cancelled read leaves the sheet
// as it was.
bool ReadWorksheetIntoSheet(HWND sheet, const char* path, const char* options, int flags, int format);
// The same read; the sheet window that now holds the file: another sheet's
// when the reuse flag found the file read there already (the given window
// then shows that sheet), null on failure.
HWND ReadWorksheetFileReuse(HWND sheet, const char* path, const char* options, int flags, int format);
// The library's "Open" dialog at the proposed name (its folder, else the
// current one), then the chosen file read into the sheet, the user asked
// for what the file does not tell. False when cancelled or failed.
bool OpenWorksheetWithDialog(HWND sheet, HWND owner, int flags, const char* proposedName);
HWND FindSheetByPath(const char* path, const char* sheetName);
// Formats 1 and 4 of a file whose extension names neither: the text import
// options dialog; false when cancelled. Other formats need no options.
bool GetImportOptions(const char* path, int format, char* options, int size);
// The sheet's used cells from A1 on in the format, as a malloc'd block
// (null and 0 for an empty sheet); reported on failure.
bool ExportWorksheetBytes(HWND sheet, int format, const char* options, void** data, size_t* size);
// Writes the sheet's used cells (from A1 on) to path in the format, in one
// step: a failed save leaves the old file whole. Reported on failure.
bool SaveWorksheetFile(HWND sheet, const char* path, int format, const char* options);
// Merges one file at (row, col): the file's used block, empty cells
// included, overwrites the cells under it. rows out: the rows of the block
// (or, with countColumns, its columns).
bool MergeWorksheetFile(HWND sheet, int row, int col, const char* path, const char* options, int format, int* rows,
                        bool countColumns);
// Merges the files one below the other at the active cell, as one action.
bool MergeWorksheetFileList(HWND sheet, HWND window, const std::vector<std::string>& paths);

// --- text and numbers ----------------------------------------------------------
struct WksNumberToTextOptions {
  bool fixedWidth = true;
  int digits = 5;
  bool leadingZeros = true;
};
WksNumberToTextOptions& RememberedNumberToTextOptions();
bool TextToNumberRange(HWND sheet, int firstRow, int firstCol, int lastRow, int lastCol);
bool NumberToTextRange(HWND sheet, int firstRow, int firstCol, int lastRow, int lastCol, bool fixedWidth, int digits,
                       bool leadingZeros);
bool TextToNumberRanges(HWND sheet, const std::vector<WksRange>& ranges);
bool NumberToTextRanges(HWND sheet, const std::vector<WksRange>& ranges, bool fixedWidth, int digits,
                        bool leadingZeros);

// --- worksheet documents ---------------------------------------------------------
class CDocument;
class CWksDoc;
// What the library asks of the template that makes the host's worksheet
// documents.
struct WksDocumentMaker {
  std::function<CDocument*()> createDocument;      // a new document; null when none
  std::function<void(CDocument*)> closeDocument;   // closed without a question
  std::function<bool(CDocument*)> openFrame;       // a window for the document
  std::function<void(CDocument*)> activateFrame;   // its window restored and activated
  std::function<void(const char*)> addRecentFile;  // the recent-file list
};
// Reads a file, its format detected, into the document's sheet: its views
// follow when the sheet window then shows another sheet (the file was open
// already); the document takes the path (on the recent-file list with the
// recent flag) and its workbook title.
bool ReadWorksheetFile(CWksDoc* doc, const char* path, const char* options, int flags,
                       const WksDocumentMaker* docTemplate = nullptr);
// The library's Open dialog, then the chosen file read into the document.
bool ImportIntoWorksheetDoc(CWksDoc* doc, HWND owner, int flags, const char* proposedName,
                            const WksDocumentMaker* docTemplate = nullptr);
// A document holding the file, with its window: a new one from the
// template, or the one whose sheet already held the file (the new one is
// then closed and the holder's window activated). Null on failure.
CWksDoc* OpenWorksheetInNewDocument(const WksDocumentMaker& docTemplate, const char* path, const char* options,
                                    int flags);
// A window for the document from the template, its title updated.
bool OpenWksDocumentFrame(CWksDoc* doc, const WksDocumentMaker& docTemplate);

// --- the program's data files ----------------------------------------------------
// Reads a data file into a worksheet document: the format of its extension
// when its filter takes the file, else the one its content shows; the document takes the path and the
// file's name as its title. False (reported) on failure, the document as it
// was.
bool OpenDataFileIntoWorksheet(CWksDoc* doc, const char* path, int flags = kWksOpenNoProgress);
// The reader of database files that the program installs with its
// data-access library: -1 when the path is no database file, else whether
// a table of it was read into the document; a read table's path is the
// database's folder with the table's name and ".dat" (stored with the Dat
// format).
using DatabaseFileReader = int (*)(CWksDoc* doc, const char* path, std::string* tablePath);
void SetDatabaseFileReader(DatabaseFileReader reader);
// The worksheet formats of the program's file dialogs: "description
// (*.ext)|*.ext|" for every readable format (the Lotus family grouped).
std::string WorksheetDataFileFilter();

// The view commands over the window's selection (with the active cell),
// each one undoable action: "Text to Number" and "Number to Text" (the
// latter asks for its options in dialog 19177 and remembers them).
bool WksTextToNumberCommand(HWND window);
bool WksNumberToTextCommand(HWND window, CWnd* parent);
// The view's Merge command: a readable file chosen in the "Merge" dialog
// merged at the active cell, one undoable action.
bool WksMergeCommand(HWND window, CWnd* parent);
enum : UINT { ID_WKS_MERGE = 19100, ID_WKS_TEXT_TO_NUMBER = 19112, ID_WKS_NUMBER_TO_TEXT = 19113 };
