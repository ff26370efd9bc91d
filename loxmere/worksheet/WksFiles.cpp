/*
 * Turns worksheet files into engine sheets and back, and decides which file format applies. Format
 * records come from the engine table, and CWksFormatList filters them into the lists that the
 * dialogs and the detection use. A read passes through ReadWorksheetFileReuse, which settles
 * format, options and sheet before the engine imports; detection and workbook queries load filter
 * libraries through a WsiContext. Saving exports the sheet to bytes in memory first and writes
 * them afterwards. The document functions near the end wrap these reads and then bring path, title
 * and views into line. The remembered format and the filter folder are shared state, and -3 stands
 * for no known format throughout.
 */
#include "worksheet/WksFiles.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "afx/Archive.h"
#include "afx/CommonDialogs.h"
#include "afx/Exceptions.h"
#include "afx/File.h"
#include "afx/Input.h"
#include "afx/Wnd.h"
#include "win/files.h"
#include "win/replace.h"
#include "worksheet/WksClipboard.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksFileDialogs.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksDialogs.h"
#include "worksheet/WksRegions.h"
#include "worksheet/WksServices.h"
#include "shell/DialogHelpers.h"
#include "worksheet/WksTextImport.h"
#include "wsi/WsiKit.h"

namespace {

// Returns the shared table by reference, so each call sees its current entries. Several entries
// are tested for null before use because the engine may not supply them.
const WksEngineTable& E() { return g_wks.engine; }
constexpr DWORD kSheetStyle = 0x30003F;

// Works byte by byte and keeps the length, so an offset found in the lowered copy is valid in the
// original text. The cast to unsigned char is needed because tolower is undefined for negative
// char values.
std::string Lower(std::string s)
{
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The extension of a path without the dot ("" when none).
std::string ExtensionOf(const char* path)
{
  if (!path)
    return "";
  std::string p = path;
  size_t slash = p.find_last_of('/');
  size_t dot = p.find_last_of('.');
  // A dot in front of the last slash belongs to a folder: "/data.old/report" has no extension,
  // while "/data.old/report.csv" gives "csv". A name that ends in a dot gives "" as well.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "";
  return p.substr(dot + 1);
}

// Follows symbolic links, since stat does, and accepts regular files alone; a folder, a null path
// or an empty path gives false.
bool FileExists(const char* path)
{
  struct stat st{};
  return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<int> EngineCodes()
{
  std::vector<int> codes;
  if (!E().wksGetFormatList)
    return codes;
  // The first call passes no buffer and yields the count, the second fills the codes. A negative
  // count is treated as an empty list.
  int n = E().wksGetFormatList(nullptr, 0);
  codes.resize(static_cast<size_t>(std::max(n, 0)));
  if (n > 0)
    E().wksGetFormatList(codes.data(), n);
  return codes;
}

// The format that the last full scan in DetectWorksheetFileFormat settled on. It is tried before
// the next scan, which saves loading the other filters when several files of one kind are read in
// a row.
int g_rememberedFormat = -3;
// Set by SetWksFilterFolder; while it is empty, GetWksFilterFolder looks beside the engine module.
std::string g_filterFolder;

}  // namespace

// --- format lists -------------------------------------------------------------

bool GetWksFormatInfo(int code, WksFormatInfo* info)
{
  // Clearing first leaves empty strings and zero flags when the engine offers no such entry, so a
  // caller that goes on regardless reads no stray memory.
  std::memset(info, 0, sizeof *info);
  return E().wksGetFormatInfo && E().wksGetFormatInfo(code, info);
}

// Rebuilds the list from the engine's codes in the engine's order. An unknown purpose gives an
// empty list, a code without a readable record is left out, and the result is true in both cases.
bool CWksFormatList::Build(int purpose)
{
  m_codes.clear();
  if (purpose != kWksReadable && purpose != kWksWritable && purpose != kWksPasteable && purpose != kWksCopyable)
    return true;
  for (int code : EngineCodes()) {
    WksFormatInfo info;
    if (!GetWksFormatInfo(code, &info))
      continue;
    bool fileFormat = !(info.flags & WKS_FORMAT_CLIPBOARD_ONLY);
    // Reading and writing need a real file format with the matching library. Pasting and copying
    // look at the clipboard names alone, so a file format that also has such names appears in
    // those lists too.
    bool keep = purpose == kWksReadable   ? fileFormat && info.importLibrary[0]
                : purpose == kWksWritable ? fileFormat && info.exportLibrary[0]
                : purpose == kWksPasteable ? info.pasteNames[0] != 0
                                           : info.copyName[0] != 0;
    if (keep)
      m_codes.push_back(code);
  }
  return true;
}

void CWksFormatList::Assign(const int* codes, int count)
{
  m_codes.assign(codes, codes + std::max(count, 0));
}

// Gives -1 for an index outside the list, which is distinct from the -3 that means no format.
int CWksFormatList::GetCode(int index) const
{
  return index >= 0 && index < GetCount() ? m_codes[static_cast<size_t>(index)] : -1;
}

int CWksFormatList::Find(int code) const
{
  auto it = std::find(m_codes.begin(), m_codes.end(), code);
  return it == m_codes.end() ? -1 : static_cast<int>(it - m_codes.begin());
}

// Compares without regard to case, and the first match in list order wins when formats share an
// extension. No match gives -3, but an unreadable record ends the search with -1, so callers that
// care only about success test for a negative result.
int CWksFormatList::FindByExtension(const char* extension) const
{
  if (!extension || !*extension)
    return -3;
  for (int code : m_codes) {
    WksFormatInfo info;
    if (!GetWksFormatInfo(code, &info))
      return -1;
    if (strcasecmp(info.extension, extension) == 0)
      return code;
  }
  return -3;
}

// Builds out from the record of every listed code (fn appends); false with
// out empty when a record cannot be read. dropLast drops the last character.
template <class Fn>
bool BuildFromRecords(const std::vector<int>& codes, std::string& out, bool dropLast, Fn fn)
{
  out.clear();
  for (int code : codes) {
    WksFormatInfo info;
    if (!GetWksFormatInfo(code, &info)) {
      // Drops the text built so far, so that a caller who ignores the result does not show half a
      // list.
      out.clear();
      return false;
    }
    fn(info, out);
  }
  if (dropLast && !out.empty())
    out.pop_back();
  return true;
}

// Joins the patterns with semicolons and no trailing one: formats csv and txt give "*.csv;*.txt".
bool CWksFormatList::GetPatternList(std::string& out) const
{
  return BuildFromRecords(m_codes, out, true, [](const WksFormatInfo& info, std::string& o) {
    o += std::string("*.") + info.extension + ";";
  });
}

// Writes a description and a pattern per entry, separated by bars, without a final bar. With
// groupLotus, formats that share the import library of WKS_FORMAT_WKS collapse into a single entry
// at the place of the first of them; WksOpenFilterIndex counts by the same rule, so the two must
// change together.
bool CWksFormatList::GetFilterString(std::string& out, bool groupLotus) const
{
  WksFormatInfo lotus{};
  // The library name must not be empty, or formats that have no import library would match it and
  // fall into the group.
  bool haveLotus = groupLotus && GetWksFormatInfo(WKS_FORMAT_WKS, &lotus) && lotus.importLibrary[0];
  bool lotusWritten = false;
  return BuildFromRecords(m_codes, out, true, [&](const WksFormatInfo& info, std::string& o) {
    if (haveLotus && strcasecmp(info.importLibrary, lotus.importLibrary) == 0) {
      if (!lotusWritten)
        o += "Lotus 1-2-3 and Symphony (*.w?" "?)|*.wk4;*.wk3;*.wk1;*.wks;*.wrk;*.wr1|";
      lotusWritten = true;
      return;
    }
    o += std::string(info.description) + " (*." + info.extension + ")|*." + info.extension + "|";
  });
}

// Unlike the other two lists this one keeps its final bar, so every description is closed by one.
bool CWksFormatList::GetDescriptionList(std::string& out) const
{
  return BuildFromRecords(m_codes, out, false, [](const WksFormatInfo& info, std::string& o) {
    o += std::string(info.description) + " (*." + info.extension + ")|";
  });
}

// Accepts formats with an export library and also clipboard-only formats with a copy name, which
// the writable list leaves out. A caller that needs a true file format must exclude the latter
// itself, as Serialize does for WKS_FORMAT_CLIPTEXT.
bool IsExportFormat(int code)
{
  if (CWksFormatList(kWksWritable).Find(code) >= 0)
    return true;
  WksFormatInfo info;
  return GetWksFormatInfo(code, &info) && (info.flags & WKS_FORMAT_CLIPBOARD_ONLY) && info.copyName[0];
}

bool IsImportFormat(int code)
{
  // -3 means that no format is known, so it is refused before the engine is asked.
  if (code == -3)
    return false;
  if (CWksFormatList(kWksReadable).Find(code) >= 0)
    return true;
  WksFormatInfo info;
  return GetWksFormatInfo(code, &info) && (info.flags & WKS_FORMAT_CLIPBOARD_ONLY) && info.pasteNames[0];
}

// Can return -1 as well as -3, since the result of FindByExtension is passed on unchanged;
// Serialize therefore tests for a value below 0.
int GetExportFormatFromExtension(const char* path)
{
  std::string ext = ExtensionOf(path);
  return ext.empty() ? -3 : CWksFormatList(kWksWritable).FindByExtension(ext.c_str());
}

int FindFormatByExtension(const char* path)
{
  std::string ext = ExtensionOf(path);
  if (ext.empty())
    return -3;
  int code = CWksFormatList(kWksReadable).FindByExtension(ext.c_str());
  // Folds the unreadable-record result into -3, so callers have one value to compare with.
  return code < 0 ? -3 : code;
}

bool IsTextLikeFormat(int code)
{
  WksFormatInfo a, b;
  // A format counts as text when it is read by the same library as WKS_FORMAT_DAT. The test for an
  // empty name keeps two formats without a library from being taken as equal.
  return GetWksFormatInfo(code, &a) && GetWksFormatInfo(WKS_FORMAT_DAT, &b) && a.importLibrary[0] &&
         strcasecmp(a.importLibrary, b.importLibrary) == 0;
}

// Puts the joint entry first, then the formats, then all files. The pattern of the default
// extension is moved to the front of the joint entry.
std::string BuildWksOpenFilter(const CWksFormatList& list, const char* defaultExtension)
{
  std::string patterns, formats;
  list.GetPatternList(patterns);
  list.GetFilterString(formats, true);
  if (defaultExtension && *defaultExtension) {
    std::string own = std::string("*.") + defaultExtension;
    // Semicolons at both ends make each pattern findable as a whole, so "*.xls" does not match
    // inside "*.xlsx". With "*.csv;*.txt;*.dat" and default txt, ";*.txt;" is found at 6, six
    // characters are erased, and stripping the outer semicolons leaves "*.csv;*.dat", which gives
    // "*.txt;*.csv;*.dat".
    std::string joined = ";" + patterns + ";";
    size_t at = Lower(joined).find(";" + Lower(own) + ";");
    if (at != std::string::npos) {
      joined.erase(at, own.size() + 1);
      // When the default was the sole pattern, a lone semicolon remains and the rest is empty.
      std::string rest = joined.size() > 2 ? joined.substr(1, joined.size() - 2) : "";
      patterns = own + (rest.empty() ? "" : ";" + rest);
    }
  }
  std::string out = "All Recognized Types|" + patterns + "|";
  if (!formats.empty())
    out += formats + "|";
  return out + "All Files (*.*)|*.*";
}

// The formats stay ungrouped here, so each one listed keeps an entry of its own to save as.
std::string BuildWksSaveFilter(const CWksFormatList& list)
{
  std::string out;
  list.GetFilterString(out, false);
  return out;
}

// Finds the 1-based entry of a format in the filter made by BuildWksOpenFilter, or 1, the joint
// entry, when the format is unknown or not listed.
int WksOpenFilterIndex(const CWksFormatList& list, int format)
{
  if (format == -3 || list.Find(format) < 0)
    return 1;
  WksFormatInfo lotus{};
  bool haveLotus = GetWksFormatInfo(WKS_FORMAT_WKS, &lotus) && lotus.importLibrary[0];
  int entry = 1;  // "All Recognized Types"
  bool lotusSeen = false;
  for (int i = 0; i < list.GetCount(); ++i) {
    WksFormatInfo info;
    GetWksFormatInfo(list.GetCode(i), &info);
    bool isLotus = haveLotus && strcasecmp(info.importLibrary, lotus.importLibrary) == 0;
    // Grouped formats advance the count once. For csv, two formats of the group and xls, the
    // entries are 2, 3, 3 and 4.
    if (!isLotus || !lotusSeen)
      ++entry;
    lotusSeen = lotusSeen || isLotus;
    if (list.GetCode(i) == format)
      return entry;
  }
  return 1;
}

// Completes a typed name, with *format both read and written. With csv selected, "data" and
// "data." both become "data.csv". "data.txt" stays and switches *format to the text format if that
// one is writable, and "report.v2" becomes "report.v2.csv" because v2 names no writable format.
std::string ComposeWksSavePath(const char* typed, int* format)
{
  std::string name = typed ? typed : "";
  WksFormatInfo info;
  if (!GetWksFormatInfo(*format, &info))
    return name;
  std::string ext = ExtensionOf(name.c_str());
  if (ext.empty()) {
    if (name.empty() || name.back() != '.')
      name += '.';
    return name + info.extension;
  }
  int known = CWksFormatList(kWksWritable).FindByExtension(ext.c_str());
  if (known >= 0) {
    *format = known;
    return name;
  }
  return name + "." + info.extension;
}

// Swaps whatever extension is there, known or not, so "report.v2" becomes "report.csv" when csv is
// chosen. A quoted name, a blank one, or a format without a readable record leaves the text as
// typed.
std::string ReplaceWksExtension(const char* typed, int format)
{
  std::string name = typed ? typed : "";
  if (name.find('"') != std::string::npos || name.find_first_not_of(' ') == std::string::npos)
    return name;
  WksFormatInfo info;
  if (!GetWksFormatInfo(format, &info))
    return name;
  std::string ext = ExtensionOf(name.c_str());
  if (!ext.empty())
    name.resize(name.size() - ext.size() - 1);
  return name + "." + info.extension;
}

// --- the worksheet import system --------------------------------------------

struct WsiContext {
  HINSTANCE instance = nullptr;
  uint16_t version = WSI_VERSION;
  // Held here because the open record passes pointers into these strings; they must outlive the
  // loaded filter's session.
  std::string applicationName, iniPath;
  HWND owner = nullptr;
  // Null while no filter is loaded. The handle and the entries below belong to this module and are
  // of no use once it is closed.
  void* module = nullptr;
  void* handle = nullptr;
  WSI_ENTRIES entries{};
};

// Null or an empty string goes back to the folder of the engine module.
void SetWksFilterFolder(const char* folder) { g_filterFolder = folder ? folder : ""; }

std::string GetWksFilterFolder()
{
  if (!g_filterFolder.empty())
    return g_filterFolder;
  // beside the engine module
  Dl_info info{};
  // dladdr names the shared object that contains a given function, so the engine's own entry leads
  // to its folder: "/opt/app/libengine.so" gives "/opt/app". Without an answer or a slash the
  // current folder is used.
  if (E().wksGetFormatInfo && dladdr(reinterpret_cast<void*>(E().wksGetFormatInfo), &info) && info.dli_fname) {
    std::string p = info.dli_fname;
    size_t slash = p.rfind('/');
    if (slash != std::string::npos)
      return p.substr(0, slash);
  }
  return ".";
}

// Records the settings without loading a filter; LoadWorksheetImportFilter does that later. The
// caller owns the result and gives it back through CloseWorksheetImportSystem. A null owner keeps
// the workbook filter from being offered the sheet question.
WsiContext* OpenWorksheetImportSystem(HINSTANCE instance, const char* applicationName, const char* iniPath, HWND owner)
{
  auto* c = new (std::nothrow) WsiContext;
  if (!c) {
    WKS_PLACE("wsiload");
    ReportWksError(WKS_REPORT_ERROR, 12901);
    return nullptr;
  }
  c->instance = instance;
  // The name is cut to 39 characters and the path below to 255, and null becomes an empty string.
  c->applicationName = std::string(applicationName ? applicationName : "").substr(0, 39);
  c->iniPath = std::string(iniPath ? iniPath : "").substr(0, 255);
  c->owner = owner;
  return c;
}

void CloseWorksheetImportSystem(WsiContext* c)
{
  if (!c)
    return;
  // Unloading comes first because it needs the module and handle stored in the context.
  UnloadWorksheetImportFilter(c);
  delete c;
}

// Opens one filter library in the context and starts a session with it. The returned handle stays
// owned by the context, so callers use it as a yes or no. Null arguments give null silently, while
// the later failures are reported and leave the context ready for another load.
void* LoadWorksheetImportFilter(WsiContext* c, const char* libraryPath)
{
  if (!c || !libraryPath)
    return nullptr;
  // A context holds one filter at a time; without this the earlier module and its session would
  // leak.
  UnloadWorksheetImportFilter(c);
  // RTLD_NOW brings unresolved symbols to light here instead of in the middle of a request, and
  // RTLD_LOCAL keeps one filter's symbols from satisfying those of another.
  c->module = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
  if (!c->module) {
    // dlerror must be read before another dl call replaces its text, and it may return null.
    const char* why = dlerror();
    WKS_PLACE("wsiload");
    ReportWksError(WKS_REPORT_ERROR, 12904, (std::string(libraryPath) + ": " + (why ? why : "")).c_str());
    return nullptr;
  }
  // Shared exit for failures after dlopen: it reports, closes the module and clears both pointers,
  // so that a later unload does nothing.
  auto fail = [&](int id) -> void* {
    WKS_PLACE("wsiload");
    ReportWksError(WKS_REPORT_ERROR, id, libraryPath);
    dlclose(c->module);
    c->module = nullptr;
    c->handle = nullptr;
    return nullptr;
  };
  auto info = reinterpret_cast<WSI_INFO_FN>(dlsym(c->module, WSI_INFO_NAME));
  if (!info)
    return fail(12905);
  WSI_INFO_RECORD rec{c->version, 0, 0};
  // Wipes the pointers of an earlier filter, so an entry that this library does not fill stays
  // null and the test below notices it.
  std::memset(&c->entries, 0, sizeof c->entries);
  // The open and request entries are required. close is optional, and the unload tests for it.
  if (!info(&rec, &c->entries) || !c->entries.open || !c->entries.request)
    return fail(12906);
  WSI_OPEN_RECORD open{};
  open.version = c->version;
  open.resourceInstance = c->instance;
  open.applicationName = c->applicationName.c_str();
  open.iniPath = c->iniPath.c_str();
  open.ownerWindow = c->owner;
  c->handle = c->entries.open(&open);
  if (!c->handle)
    return fail(12907);
  return c->handle;
}

// Does nothing when no filter is loaded, so repeated calls are harmless. The session must end
// before dlclose, because the close function lives inside the module.
void UnloadWorksheetImportFilter(WsiContext* c)
{
  if (!c || !c->module)
    return;
  if (c->handle && c->entries.close)
    c->entries.close(c->handle);
  dlclose(c->module);
  c->module = nullptr;
  c->handle = nullptr;
}

namespace {
// Carries the caller's buffers into the filter's callbacks and the answers back out. name and size
// must stay the first two members, since RunWorksheetImportRequest fills them by position.
struct SheetQuery {
  char* name;
  int size;
  bool several = false;
  bool seen = false;
  const char* path = nullptr;
  HWND owner = nullptr;
};

// A workbook filter asks which of several sheets to read: the user says,
// in the owner's sheet dialog.
int ChooseSheet(void* data, const char* const* names, int32_t count)
{
  auto* q = static_cast<SheetQuery*>(data);
  return AskWorkbookSheet(q->owner ? CWnd::FromHandle(q->owner) : nullptr, q->path, names, count);
}

int SheetRecord(const WSI_RECORD_HEAD* record, void* data)
{
  auto* q = static_cast<SheetQuery*>(data);
  // The record is treated as a sheet record only after its kind says so. If several sheet records
  // arrive, the last one sets the name and flag.
  if (record && record->kind == WSI_REC_SHEET) {
    auto* sheet = reinterpret_cast<const WSI_SHEET_RECORD*>(record);
    if (q->name && q->size > 0)
      std::snprintf(q->name, static_cast<size_t>(q->size), "%s", sheet->name);
    q->several = sheet->flags & WSI_SHEET_SEVERAL;
    q->seen = true;
  }
  // Answers 1 for every record, including kinds it does not use.
  return 1;
}
}  // namespace

// Fills a request, runs it on the loaded filter and returns the filter's own code, or WSI_FAILED
// when none is loaded. sheetName changes only if a sheet record arrives; several and message are
// set after the request whatever its result, but stay untouched when no filter is loaded.
int RunWorksheetImportRequest(WsiContext* c, int kind, const char* path, const char* options, char* sheetName,
                              int nameSize, bool* several, std::string* message)
{
  if (!c || !c->handle)
    return WSI_FAILED;
  SheetQuery query{sheetName, nameSize};
  query.path = path;
  query.owner = c->owner;
  WSI_FILTER_RECORD record{};
  record.size = sizeof record;
  record.record = SheetRecord;
  // a query with a user to ask lets the filter ask which sheet
  if (kind == WSI_REQ_QUERY && c->owner && (!g_wks.host || g_wks.host->IsInteractive()))
    record.chooseSheet = ChooseSheet;
  WSI_REQUEST rq{};
  rq.kind = static_cast<uint16_t>(kind);
  rq.owner = kind == WSI_REQ_TEST ? nullptr : c->owner;
  rq.path = path;
  rq.record = &record;
  rq.callerData = &query;
  rq.options = options ? options : "";
  // The filter writes into this local buffer, which starts empty; it is copied to the caller below
  // before it goes out of scope.
  char text[512] = "";
  rq.message = text;
  rq.messageSize = sizeof text;
  int result = c->entries.request(c->handle, &rq);
  if (several)
    *several = query.several;
  if (message)
    *message = text;
  return result;
}

// Scores how well a format's filter takes the file: 100 for recognised, 50 for a weak text match,
// 0 for not this format, -1 when the filter failed and -2 when it could not be loaded. The context
// must have been opened by the caller, and it is left without a filter.
int TestImportFormat(int format, const char* path, WsiContext* context)
{
  WksFormatInfo info;
  // The library is checked as well because a clipboard format can count as an import format
  // without having one.
  if (!IsImportFormat(format) || !GetWksFormatInfo(format, &info) || !info.importLibrary[0])
    return 0;
  std::string lib = GetWksFilterFolder() + "/" + wsi::LibraryFileName(info.importLibrary);
  if (access(lib.c_str(), R_OK) != 0)
    return 0;  // a filter that is not installed cannot claim the file
  if (!LoadWorksheetImportFilter(context, lib.c_str()))
    return -2;
  int result = RunWorksheetImportRequest(context, WSI_REQ_TEST, path, "", nullptr, 0, nullptr);
  UnloadWorksheetImportFilter(context);
  if (result == WSI_WRONG_FORMAT || result == WSI_UNSUPPORTED)
    return 0;
  if (result != WSI_OK)
    return -1;
  // A text filter's acceptance says little by itself, so it counts fully only when the extension
  // belongs to a readable format. With csv readable, "notes.csv" can reach 100 while "notes.xyz"
  // stops at 50.
  if (IsTextLikeFormat(format) && FindFormatByExtension(path) == -3)
    return 50;
  return 100;
}

// Tries the given or extension's format, then the remembered one, then the readable list. A 100
// ends the search, 0 and 50 let it go on, and a negative score gives up, since the filter itself
// failed. *format is written on success alone, and a hit on the first try does not change the
// remembered format.
bool DetectWorksheetFileFormat(const char* path, int* format)
{
  // The deleter closes the context on every return below. The null owner means that detection has
  // no window to ask questions in.
  std::unique_ptr<WsiContext, void (*)(WsiContext*)> context(
      OpenWorksheetImportSystem(g_wks.resourceInstance, g_wks.applicationName.c_str(), g_wks.iniFile.c_str(), nullptr),
      CloseWorksheetImportSystem);
  if (!context)
    return false;
  int given = IsImportFormat(*format) ? *format : FindFormatByExtension(path);
  if (given != -3) {
    int t = TestImportFormat(given, path, context.get());
    if (t == 100) {
      *format = given;
      return true;
    }
    if (t != 0 && t != 50)
      return false;
  }
  if (g_rememberedFormat != -3) {
    int t = TestImportFormat(g_rememberedFormat, path, context.get());
    if (t == 100) {
      *format = g_rememberedFormat;
      return true;
    }
    if (t != 0 && t != 50)
      return false;
  }
  int candidate = -3;
  CWksFormatList list(kWksReadable);
  for (int i = 0; i < list.GetCount(); ++i) {
    int code = list.GetCode(i);
    // This one was already tested above. When nothing is remembered the value is -3 and no listed
    // code is skipped on its account.
    if (code == g_rememberedFormat)
      continue;
    int t = TestImportFormat(code, path, context.get());
    if (t == 0)
      continue;
    if (t == 50) {
      // The first weak match in list order is kept in reserve, and a later full match still wins
      // over it.
      if (candidate == -3)
        candidate = code;
      continue;
    }
    if (t == 100) {
      g_rememberedFormat = *format = code;
      return true;
    }
    return false;
  }
  // The scan found no full match, so the weak one decides. Text forms are folded into
  // WKS_FORMAT_DAT, whichever of them came first.
  if (candidate == -3)
    return false;
  *format = IsTextLikeFormat(candidate) ? WKS_FORMAT_DAT : candidate;
  g_rememberedFormat = *format;
  return true;
}

void ResetRememberedWksFormat() { g_rememberedFormat = -3; }
int GetRememberedWksFormat() { return g_rememberedFormat; }

// --- options ---------------------------------------------------------------

bool GetOptionValue(const char* options, const char* key, char* value, int size)
{
  std::string v;
  bool found = key && wsi::OptionValue(options, key, &v);
  // The buffer becomes empty when the key is missing, so it holds no old value. A null buffer is
  // allowed and turns the call into a test for the key's presence.
  if (value && size > 0)
    std::snprintf(value, static_cast<size_t>(size), "%s", found ? v.c_str() : "");
  return found;
}

// Adds the sheet to an option text in place: "A=1" and sheet Data give "A=1;Sheet=Data". An empty
// sheet name leaves the text alone, and the result is cut at size.
void AppendSheetOption(const char* sheet, char* options, int size)
{
  if (!sheet || !*sheet || !options || size <= 0)
    return;
  // Copied first because snprintf must not read from the buffer it writes to.
  std::string s = options;
  if (!s.empty())
    s += ";";
  s += "Sheet=";
  s += sheet;
  std::snprintf(options, static_cast<size_t>(size), "%s", s.c_str());
}

namespace {

// Names the settings section by the loaded prefix followed by the format's description. An empty
// result signals failure, and both section functions refuse it.
std::string OptionSection(int id, int format)
{
  WksFormatInfo info;
  char prefix[64] = "";
  if (!GetWksFormatInfo(format, &info) || !LoadWksString(id, prefix, sizeof prefix))
    return "";
  return std::string(prefix) + info.description;
}

// Joins the section's settings as "key=value" pairs with semicolons between them. The buffer is
// emptied before the first lookup, so after a failure it holds an empty text. False also covers a
// section without settings.
bool ReadSection(const std::string& section, char* options, int size)
{
  if (!options || size <= 0)
    return false;
  options[0] = '\0';
  if (section.empty() || g_wks.iniFile.empty())
    return false;
  char keys[256] = "";
  // With a null key the call returns the names of all keys, each ended by a null and the list by
  // one more. A list that does not fit returns the buffer size less 2, here 254, which the next
  // test catches.
  DWORD n = GetPrivateProfileStringA(section.c_str(), nullptr, "", keys, sizeof keys, g_wks.iniFile.c_str());
  if (n >= sizeof keys - 2) {
    WKS_PLACE("WksFiles");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  std::string out;
  for (const char* k = keys; *k; k += std::strlen(k) + 1) {
    char value[512] = "";
    GetPrivateProfileStringA(section.c_str(), k, "", value, sizeof value, g_wks.iniFile.c_str());
    std::string part = std::string(k) + "=" + value + ";";
    // One character more than fits is allowed, since the last semicolon is removed below. With
    // size 10, "ab=12;" and "c=3;" make 10 characters, then 9 after the removal, plus the null. A
    // pair that does not fit ends the list, so no pair is cut in half.
    if (out.size() + part.size() > static_cast<size_t>(size - 1) + 1)
      break;
    out += part;
  }
  if (!out.empty())
    out.pop_back();
  std::snprintf(options, static_cast<size_t>(size), "%s", out.c_str());
  return !out.empty();
}

// Stores each pair under its own key. The text must have the form that ReadSection returns,
// without a final semicolon, because a part lacking '=' ends the work with false. Pairs before
// that point are already stored. An empty text stores nothing and succeeds.
bool WriteSection(const std::string& section, const char* options)
{
  if (section.empty() || g_wks.iniFile.empty() || !options)
    return false;
  std::string all = options;
  size_t pos = 0;
  while (pos <= all.size() && !all.empty()) {
    size_t end = all.find(';', pos);
    if (end == std::string::npos)
      end = all.size();
    std::string part = all.substr(pos, end - pos);
    pos = end + 1;
    size_t eq = part.find('=');
    if (eq == std::string::npos)
      return false;
    // A second '=' makes it unclear where the value ends, so the pair is reported and passed over
    // while the remaining ones are still written.
    if (part.find('=', eq + 1) != std::string::npos) {
      WKS_PLACE("WksFiles");
      ReportWksError(WKS_REPORT_ERROR, 19016, part.c_str());
      continue;
    }
    if (!WritePrivateProfileStringA(section.c_str(), part.substr(0, eq).c_str(), part.substr(eq + 1).c_str(),
                                    g_wks.iniFile.c_str()))
      return false;
  }
  return true;
}

}  // namespace

// Import options use string 19201 for the section prefix and export options 19200, so one format
// keeps two separate sets. A format that fails the first test returns false with the buffer
// untouched.
bool ReadImportOptions(int format, char* options, int size)
{
  return IsImportFormat(format) && ReadSection(OptionSection(19201, format), options, size);
}
bool WriteImportOptions(int format, const char* options)
{
  return IsImportFormat(format) && WriteSection(OptionSection(19201, format), options);
}
bool ReadExportOptions(int format, char* options, int size)
{
  return IsExportFormat(format) && ReadSection(OptionSection(19200, format), options, size);
}
bool WriteExportOptions(int format, const char* options)
{
  return IsExportFormat(format) && WriteSection(OptionSection(19200, format), options);
}

namespace {
// Runs the workbook filter's query with options; the sheet name and flag.
// With `report`, a query the filter could not answer is reported (the filter
// library's own failures are reported where it is loaded).
bool QueryWorkbook(const char* path, int format, const char* options, char* sheet, int size, bool* several,
                   bool report = false, HWND owner = nullptr)
{
  WksFormatInfo info;
  if (!GetWksFormatInfo(format, &info) || !info.importLibrary[0])
    return false;
  std::unique_ptr<WsiContext, void (*)(WsiContext*)> c(
      OpenWorksheetImportSystem(g_wks.resourceInstance, g_wks.applicationName.c_str(), g_wks.iniFile.c_str(), owner),
      CloseWorksheetImportSystem);
  std::string lib = GetWksFilterFolder() + "/" + wsi::LibraryFileName(info.importLibrary);
  if (!c || !LoadWorksheetImportFilter(c.get(), lib.c_str()))
    return false;
  std::string message;
  const int answer = RunWorksheetImportRequest(c.get(), WSI_REQ_QUERY, path, options, sheet, size, several, &message);
  if (answer == WSI_OK)
    return true;
  if (report && answer != WSI_CANCELLED) {  // the user's cancel says nothing
    WKS_PLACE("WksFiles");
    // The filter's own message is preferred; the path stands in when it gave none.
    ReportWksError(WKS_REPORT_ERROR, 12909, (message.empty() ? std::string(path) : message).c_str());
  }
  return false;
}
}  // namespace

// Tells whether the workbook has several sheets, not how many. A failed query also gives false,
// and no owner is passed, so no sheet is asked for.
bool CountWorksheetSheets(const char* path, int format)
{
  if ((format != WKS_FORMAT_EXCEL && format != WKS_FORMAT_XLSX) || !FileExists(path))
    return false;
  bool several = false;
  return QueryWorkbook(path, format, "CountSheetsAndStop=1", nullptr, 0, &several) && several;
}

// Puts the chosen sheet's name into the buffer. Formats other than the two workbook ones succeed
// with an empty name, which callers take as no choice needed. A null owner runs the same query
// without a question.
bool PickWorksheetSheet(HWND owner, const char* path, int format, char* sheet, int size)
{
  if (sheet && size > 0)
    sheet[0] = '\0';
  if (!FileExists(path)) {
    WKS_PLACE("WksFiles");
    ReportWksError(WKS_REPORT_ERROR, 19010, (std::string("data file ") + (path ? path : "")).c_str());
    return false;
  }
  if (format != WKS_FORMAT_EXCEL && format != WKS_FORMAT_XLSX)
    return true;
  bool several = false;
  return QueryWorkbook(path, format, "PickSheetAndStop=1", sheet, size, &several, true, owner);
}

// --- "Worksheet Filters" -------------------------------------------------------

namespace {
// The three blank-separated tokens of a value (double quotes group; of two
// adjacent quotes the first is a literal).
std::vector<std::string> FilterTokens(const std::string& v)
{
  std::vector<std::string> out;
  size_t i = 0;
  while (out.size() < 3) {
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
      ++i;
    if (i >= v.size())
      break;
    std::string raw;
    bool inside = false;
    while (i < v.size()) {
      char c = v[i];
      if (c == '"') {
        // Both quotes stay in the raw text so that the second pass can turn the pair into one
        // literal quote.
        if (i + 1 < v.size() && v[i + 1] == '"') {
          raw += "\"\"";
          i += 2;
          inside = !inside;  // the second quote of a pair switches
          continue;
        }
        inside = !inside;
        raw += c;
        ++i;
        continue;
      }
      if (!inside && (c == ' ' || c == '\t'))
        break;
      raw += c;
      ++i;
    }
    // The second pass removes grouping quotes and halves the pairs, so "x y" in quotes becomes the
    // single token x y.
    std::string t;
    for (size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] == '"') {
        if (k + 1 < raw.size() && raw[k + 1] == '"') {
          t += '"';
          ++k;
        }
        continue;
      }
      t += raw[k];
    }
    // A token written as two quotes comes out as one quote and is taken as empty. This lets an
    // entry give export options without import options.
    out.push_back(t == "\"" ? "" : t);
  }
  // The caller indexes the second and third tokens directly, so the result is padded to three.
  while (out.size() < 3)
    out.emplace_back();
  return out;
}

std::string LibraryName(std::string name)
{
  // A dot counts as an extension only after the last separator. WSIDAT32 becomes WSIDAT32.DLL, and
  // the result is cut to 19 characters after the ending is added.
  size_t sep = name.find_last_of("/:\\");
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
    name += ".DLL";
  return name.substr(0, 19);
}
}  // namespace

// Reads "description=extension;import:paste names;export:copy name" followed by blank-separated
// import and export options. Without '=' or an extension it returns false, and *out is left as it
// was.
bool ParseWorksheetFilterEntry(const std::string& entry, WksFilterEntry* out)
{
  size_t eq = entry.find('=');
  if (eq == std::string::npos)
    return false;
  WksFilterEntry e;
  std::snprintf(e.info.description, sizeof e.info.description, "%s", entry.substr(0, std::min<size_t>(eq, 39)).c_str());
  std::vector<std::string> tokens = FilterTokens(entry.substr(eq + 1));
  e.importOptions = tokens[1];
  e.exportOptions = tokens[2];
  std::vector<std::string> parts;
  size_t pos = 0;
  const std::string& first = tokens[0];
  while (pos <= first.size() && parts.size() < 3) {
    size_t end = first.find(';', pos);
    if (end == std::string::npos)
      end = first.size();
    // Empty pieces take no place in the list. An entry with no import library writes a lone colon
    // there, as in "csv;:;WSWX": the text before that colon is empty, so the import library stays
    // blank and WSWX becomes the export library.
    if (end > pos)
      parts.push_back(first.substr(pos, end - pos));
    pos = end + 1;
  }
  if (parts.empty())
    return false;
  std::snprintf(e.info.extension, sizeof e.info.extension, "%s", parts[0].substr(0, 9).c_str());
  // Splits a piece at its first colon into library and clipboard names. Either half may be absent,
  // and the matching field then stays as it was.
  auto fill = [](const std::string& part, char* lib, size_t libSize, char* names, size_t namesSize) {
    size_t colon = part.find(':');
    std::string l = part.substr(0, colon);
    if (!l.empty())
      std::snprintf(lib, libSize, "%s", LibraryName(l).c_str());
    if (colon != std::string::npos)
      std::snprintf(names, namesSize, "%s", part.substr(colon + 1).c_str());
  };
  if (parts.size() > 1)
    fill(parts[1], e.info.importLibrary, sizeof e.info.importLibrary, e.info.pasteNames, sizeof e.info.pasteNames);
  if (parts.size() > 2)
    fill(parts[2], e.info.exportLibrary, sizeof e.info.exportLibrary, e.info.copyName, sizeof e.info.copyName);
  // An entry that names no library on either side is handled by the plain data filters.
  if (!e.info.importLibrary[0] && !e.info.exportLibrary[0]) {
    std::snprintf(e.info.importLibrary, sizeof e.info.importLibrary, "WSIDAT32.DLL");
    std::snprintf(e.info.exportLibrary, sizeof e.info.exportLibrary, "WSWDAT.DLL");
  }
  *out = e;
  return true;
}

std::vector<WksFilterEntry> ParseWorksheetFilters(const char* iniPath, const char* section)
{
  std::vector<WksFilterEntry> out;
  if (!iniPath || !*iniPath || !section)
    return out;
  // The key list grows from 500 by 1000 until the call no longer reports a cut list, which it does
  // by returning the size less 2. A cut single value returns the size less 1, hence the different
  // test below.
  std::vector<char> keys(500);
  for (;;) {
    DWORD n = GetPrivateProfileStringA(section, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), iniPath);
    if (n < keys.size() - 2)
      break;
    keys.resize(keys.size() + 1000);
  }
  for (const char* k = keys.data(); *k; k += std::strlen(k) + 1) {
    std::vector<char> value(200);
    for (;;) {
      DWORD n = GetPrivateProfileStringA(section, k, "", value.data(), static_cast<DWORD>(value.size()), iniPath);
      if (n < value.size() - 1)
        break;
      value.resize(value.size() + 200);
    }
    WksFilterEntry e;
    // Lines that do not parse are left out and the rest of the section is still read.
    if (ParseWorksheetFilterEntry(std::string(k) + "=" + value.data(), &e))
      out.push_back(e);
  }
  return out;
}

// --- reading ---------------------------------------------------------------------

namespace {
struct ReadProgress {
  WksProgress progress;
  // Stays false when the progress display could not be set up; ProgressStep then answers 1 without
  // touching it, and the import runs on.
  bool started = false;
};
int ProgressStep(void* data, double fraction)
{
  auto* p = static_cast<ReadProgress*>(data);
  if (!p->started)
    return 1;
  // The fraction is scaled to the total of 1000 given to StartWksProgress, so 0.25 becomes step
  // 250. A refused step is passed on as 0.
  return StepWksProgress(p->progress, static_cast<int>(fraction * 1000)) ? 1 : 0;
}

// A read or write of the engine failed: its message, else its code.
void ReportEngineFailure(HWND sheet, const char* message)
{
  int code = E().wksGetLastError ? E().wksGetLastError(sheet) : 0;
  // A cancelled operation is the user's own doing, so it ends without a message.
  if (code == WKSERR_CANCELLED)
    return;
  WKS_PLACE("WksFiles");
  if (message && *message)
    ReportWksError(WKS_REPORT_ERROR, 12909, message);
  else
    ReportWksEngineError(sheet);
}
}  // namespace

// Shows the text options dialog when a text format is used for a file whose extension belongs to
// another format or to none. In other cases the options stay as given and the result is true.
bool GetImportOptions(const char* path, int format, char* options, int size)
{
  if (!options || size <= 0) {
    WKS_PLACE("WksFiles");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  if (format != WKS_FORMAT_DAT && format != WKS_FORMAT_TEXT)
    return true;
  int own = FindFormatByExtension(path);
  if (own == WKS_FORMAT_DAT || own == WKS_FORMAT_TEXT)
    return true;
  options[0] = '\0';
  return ShowTextImportOptions(path, format, options, size);
}

// Returns the first open sheet with this path, compared without regard to case. A null or empty
// sheet name matches whichever sheet of a workbook is open.
HWND FindSheetByPath(const char* path, const char* sheetName)
{
  if (!path)
    return nullptr;
  for (HWND s : EnumWksSheets()) {
    char p[512] = "", n[256] = "";
    if (!E().wksGetPath(s, p, sizeof p) || strcasecmp(p, path) != 0)
      continue;
    if (sheetName && *sheetName && (!E().wksGetSheetName(s, n, sizeof n) || strcasecmp(n, sheetName) != 0))
      continue;
    return s;
  }
  return nullptr;
}

bool ReadWorksheetIntoSheet(HWND sheet, const char* path, const char* options, int flags, int format)
{
  return ReadWorksheetFileReuse(sheet, path, options, flags, format) != nullptr;
}

// Reads a file into the sheet after settling format, options and sheet name in that order, since
// each step depends on the one before. Returns the given sheet after a read, another window when
// kWksOpenReuse finds the file already open, and null on failure or cancel.
HWND ReadWorksheetFileReuse(HWND sheet, const char* path, const char* options, int flags, int format)
{
  if (!FileExists(path)) {
    WKS_PLACE("WksFiles");
    ReportWksError(WKS_REPORT_ERROR, 19010, (std::string("data file ") + (path ? path : "")).c_str());
    return nullptr;
  }
  // Detection runs for -3 alone; a format given by the caller is used as it is.
  if (format == -3 && !DetectWorksheetFileFormat(path, &format)) {
    // asked: the user names the type ("Import File Types"); only a text
    // form can read a file its own filter did not recognise
    bool chosen = (flags & kWksOpenInteractive) != 0;
    if (chosen && !ShowImportFileDialog(CWnd::FromHandle(g_wks.mainWindow), path, &format))
      return nullptr;
    if (!chosen || !IsTextLikeFormat(format)) {
      WKS_PLACE("WksFiles");
      ReportWksError(WKS_REPORT_ERROR, 19018);
      return nullptr;
    }
  }
  // A local copy, because the dialog, the stored options and the sheet name may still change the
  // text.
  char opts[512];
  std::snprintf(opts, sizeof opts, "%s", options ? options : "");
  if ((flags & kWksOpenInteractive) && !GetImportOptions(path, format, opts, sizeof opts))
    return nullptr;
  char sheetName[256] = "";
  // A sheet named in the options settles the choice, so a workbook is queried only without one.
  if (!GetOptionValue(opts, "Sheet", sheetName, sizeof sheetName) &&
      (format == WKS_FORMAT_EXCEL || format == WKS_FORMAT_XLSX)) {
    // a user's reading (asked, or a document the user opens) may be asked
    // which sheet of several
    const bool user = (flags & (kWksOpenInteractive | kWksOpenRecent)) != 0;
    if (!PickWorksheetSheet(user ? g_wks.mainWindow : nullptr, path, format, sheetName, sizeof sheetName))
      return nullptr;
  }
  // This has to wait for the sheet name, because the same workbook may be open at a different
  // sheet. Finding the given sheet itself means a fresh read, so that case goes on.
  if (flags & kWksOpenReuse) {
    if (HWND held = FindSheetByPath(path, sheetName); held && held != sheet)
      return E().wksAttachWindow(held, sheet) ? held : nullptr;
  }
  // Stored options are a fallback for codes from 1000 up when none were given. They replace the
  // whole buffer, so the sheet name must be added after this step.
  if (format >= 1000 && !opts[0])
    ReadImportOptions(format, opts, sizeof opts);
  // The stored options may already name a sheet, and the text must not carry the key twice.
  if (sheetName[0] && !GetOptionValue(opts, "Sheet", nullptr, 0))
    AppendSheetOption(sheetName, opts, sizeof opts);
  ReadProgress progress;
  if (InitWksProgress(progress.progress, sheet, 19241, !(flags & kWksOpenNoProgress))) {
    const char* slash = std::strrchr(path, '/');
    progress.progress.description = std::string("Reading: ") + (slash ? slash + 1 : path);
    StartWksProgress(progress.progress, 1000, 1);
    progress.started = true;
  }
  char message[512] = "";
  WksImportRequest rq{};
  rq.path = path;
  rq.format = format;
  rq.options = opts;
  rq.replaceSheet = 1;
  rq.progress = ProgressStep;
  rq.progressData = &progress;
  rq.message = message;
  rq.messageSize = sizeof message;
  bool ok = E().wksImportFile && E().wksImportFile(sheet, &rq);
  if (progress.started)
    EndWksProgress(progress.progress);
  if (!ok) {
    ReportEngineFailure(sheet, message);
    return nullptr;
  }
  // Done after a successful import, so a failed read leaves the sheet's path and format settings
  // alone.
  E().wksSetPath(sheet, path);
  E().wksSetFileFormat(sheet, rq.format);
  E().wksSetModified(sheet, FALSE);
  return sheet;
}

// --- saving ------------------------------------------------------------------------

bool ExportWorksheetBytes(HWND sheet, int format, const char* options, void** data, size_t* size)
{
  *data = nullptr;
  *size = 0;
  // The outputs are cleared before the first test, so callers may rely on them after a failure. On
  // success the caller owns the bytes and releases them with std::free; an empty sheet succeeds
  // with null data and size 0.
  if (!IsExportFormat(format)) {
    WKS_PLACE("WksFiles");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  // the used cells from A1 on
  int r0, c0, r1, c1;
  if (!E().wksGetUsedRange(sheet, &r0, &c0, &r1, &c1) || r1 < r0)
    return true;  // an empty sheet is an empty file
  char message[512] = "";
  WksExportRequest rq{};
  // Starts at the first cell even if the data begins later, which keeps its position in the file.
  // Data in C3:D5 exports rows 0 to 4 and columns 0 to 3.
  rq.range = WksRange{0, 0, r1, c1};
  rq.path = nullptr;
  rq.format = format;
  rq.options = options ? options : "";
  rq.message = message;
  rq.messageSize = sizeof message;
  rq.toFile = 1;
  if (!E().wksExportData(sheet, &rq)) {
    ReportEngineFailure(sheet, message);  // silent when the user kept the formats
    return false;
  }
  *data = rq.data;
  *size = rq.size;
  return true;
}

// Exports to memory before the file is touched, so a failed export leaves the old file as it was.
// The sheet takes the new path and format only after the write succeeded.
bool SaveWorksheetFile(HWND sheet, const char* path, int format, const char* options)
{
  if (!path || !*path) {
    WKS_PLACE("WksFiles");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  // No sheet name is given, so a workbook open at another of its sheets also blocks the save.
  if (HWND holder = FindSheetByPath(path, nullptr); holder && holder != sheet) {
    WKS_PLACE("WksFiles");
    ReportWksError(WKS_REPORT_ERROR, 19047);  // another document holds the file
    return false;
  }
  void* data = nullptr;
  size_t size = 0;
  if (!ExportWorksheetBytes(sheet, format, options, &data, &size))
    return false;
  std::unique_ptr<void, void (*)(void*)> bytes(data, std::free);
  std::string why;
  lxwin::AtomicWriteFailure failure;
  // An empty sheet has null data, so an empty text supplies a valid pointer for the zero bytes.
  if (!lxwin::WriteBytesAtomic(path, data ? data : "", size, &why, &failure)) {
    WKS_PLACE("WksFiles");
    // The system's own error text is tried first, and the writer's explanation is used when that
    // reports nothing.
    if (!ReportWksSystemError(WKS_REPORT_ERROR, failure.error))
      ReportWksError(WKS_REPORT_ERROR, 12909, why.c_str());
    return false;
  }
  E().wksSetPath(sheet, path);
  E().wksSetFileFormat(sheet, format);
  E().wksSetModified(sheet, FALSE);
  return true;
}

// Loading uses the archive for its path alone and lets the engine read the file; storing sends the
// exported bytes through the archive. Failures and refusals leave by exception, so the framework
// does not take the operation as done.
void CWksDoc::Serialize(CArchive& ar)
{
  CString path = ar.GetFile() ? ar.GetFile()->GetFilePath() : CString();
  HWND sheet = GetSheetWindow();
  if (!ar.IsStoring()) {
    if (!ReadWorksheetIntoSheet(sheet, path, GetOpenOptions()->c_str(), kWksOpenNoProgress, -3))
      AfxThrowUserException();
    return;
  }
  // The extension decides first, then the sheet's present format, and CSV when neither can be
  // exported.
  int format = GetExportFormatFromExtension(path);
  if (format < 0)
    format = E().wksGetFileFormat ? E().wksGetFileFormat(sheet) : -3;
  if (!IsExportFormat(format) || format == WKS_FORMAT_CLIPTEXT)
    format = WKS_FORMAT_CSV;
  // a workbook of several sheets is overwritten only when the user says so
  // (Save As asked already; a call from outside is not asked)
  if (!TakeConfirmedOverwrite(static_cast<const char*>(path)) && CountWorksheetSheets(path, format) &&
      !(g_wks.host && !g_wks.host->IsInteractive()) && !AskMultiSheetOverwrite(static_cast<const char*>(path)))
    AfxThrowUserException();
  // Save and Save As alike: not over a file another document holds, nor
  // over one that cannot be written (the file is replaced whole, which
  // would otherwise pass over its read-only mode)
  if (!CheckSaveTarget(sheet, path))
    AfxThrowUserException();
  char options[512] = "";
  // Options set on the document win over those stored for the format.
  if (m_saveOptions)
    std::snprintf(options, sizeof options, "%s", m_saveOptions);
  else
    ReadExportOptions(format, options, sizeof options);
  void* data = nullptr;
  size_t size = 0;
  if (!ExportWorksheetBytes(sheet, format, options, &data, &size))
    AfxThrowUserException();
  std::unique_ptr<void, void (*)(void*)> bytes(data, std::free);
  if (size)
    ar.Write(data, static_cast<UINT>(size));
  E().wksSetPath(sheet, path);
  E().wksSetFileFormat(sheet, format);
}

// --- merging -------------------------------------------------------------------

bool MergeWorksheetFile(HWND sheet, int row, int col, const char* path, const char* options, int format, int* rows,
                        bool countColumns)
{
  // An import replaces a whole sheet, so the file is read into a temporary one and its used block
  // is then copied to the target.
  CWnd temp;
  if (!temp.CreateEx(0, "VKWorksheet", "", kSheetStyle, CRect(0, 0, 10, 10), nullptr, 0)) {
    WKS_PLACE("WksFiles");
    ReportWksError(WKS_REPORT_ERROR, 19014, "window");
    return false;
  }
  HWND t = temp.GetSafeHwnd();
  // Destroys the temporary window; the returns below this point go through it.
  auto done = [&](bool ok) {
    temp.DestroyWindow();
    return ok;
  };
  if (!FileExists(path)) {
    WKS_PLACE("WksFiles");
    ReportWksError(WKS_REPORT_ERROR, 19010, (std::string("data file ") + (path ? path : "")).c_str());
    return done(false);
  }
  // A format that cannot be imported is treated as unknown and left to detection.
  if (!IsImportFormat(format))
    format = -3;
  if (format == -3 && !DetectWorksheetFileFormat(path, &format)) {
    WKS_PLACE("WksFiles");
    ReportWksError(WKS_REPORT_ERROR, 19018);
    return done(false);
  }
  // "Merging Files": reading the file, then copying its block
  ReadProgress progress;
  if (!InitWksProgress(progress.progress, sheet, 19243, !g_wks.host || g_wks.host->IsInteractive()))
    return done(false);
  const char* slash = std::strrchr(path, '/');
  progress.progress.description = std::string("Reading: ") + (slash ? slash + 1 : path);
  StartWksProgress(progress.progress, 1000, 1);
  progress.started = true;
  // Ends the progress display on each later return, including the early ones after a failed
  // import.
  struct EndProgress {
    WksProgress& p;
    ~EndProgress() { EndWksProgress(p); }
  } endProgress{progress.progress};
  char message[512] = "";
  WksImportRequest rq{};
  rq.path = path;
  rq.format = format;
  rq.options = options ? options : "";
  rq.replaceSheet = 1;
  rq.progress = ProgressStep;
  rq.progressData = &progress;
  rq.message = message;
  rq.messageSize = sizeof message;
  if (!E().wksImportFile(t, &rq)) {
    ReportEngineFailure(t, message);
    return done(false);
  }
  int fr = 0, fc = 0, nr = 0, nc = 0, r1, c1;
  // The block starts at the first used cell, not at A1. Data in C3:D5 gives 3 rows and 2 columns,
  // placed with C3 at the target cell.
  if (E().wksGetUsedRange(t, &fr, &fc, &r1, &c1) && r1 >= fr) {
    nr = r1 - fr + 1;
    nc = c1 - fc + 1;
  }
  // Receives the columns instead when countColumns is set. It is written once the file has been
  // read, even for an empty one, and an earlier failure leaves it unchanged.
  if (rows)
    *rows = countColumns ? nc : nr;
  if (nr == 0)
    return done(true);
  bool ok;
  {
    // Redrawing stays suspended until the closing brace, so the change notice below is sent after
    // it resumes.
    WksRedrawSuspendScope suspend(sheet);
    progress.progress.description = "Merging Data";
    StartWksProgress(progress.progress, nr * nc, 512);
    ok = CopyCellRange(sheet, row, col, t, fr, fc, nr, nc, &progress.progress);
  }
  // The corners are inclusive: 3 rows from row 10 end at row 12. The notice goes out even if the
  // copy failed, since part of the block may have arrived.
  int32_t changed[4] = {row, col, row + nr - 1, col + nc - 1};
  SendWksNotification(sheet, WKSN_CELLS_CHANGED, changed);
  return done(ok);
}

// Stacks the files below one another from the active cell inside a single action. From row 4, a
// first file of 3 rows puts the next at row 7. The first failure stops the loop.
bool MergeWorksheetFileList(HWND sheet, HWND window, const std::vector<std::string>& paths)
{
  BeginWksAction(sheet, 19216);
  int row = 0, col = 0;
  bool ok = E().wksGetActiveCell(window ? window : sheet, &row, &col);
  for (size_t i = 0; ok && i < paths.size(); ++i) {
    int rows = 0;
    ok = MergeWorksheetFile(sheet, row, col, paths[i].c_str(), nullptr, FindFormatByExtension(paths[i].c_str()), &rows,
                            false);
    row += rows;
  }
  // Reached on success and failure alike, so the action begun above is closed and told the
  // outcome.
  E().wksEndAction(sheet, ok);
  return ok;
}

// --- text and numbers ------------------------------------------------------------

WksNumberToTextOptions& RememberedNumberToTextOptions()
{
  // Lives as long as the program. The reference lets WksNumberToTextCommand store the user's last
  // choice by assignment.
  static WksNumberToTextOptions options;
  return options;
}

namespace {
// Applies the conversion range by range, stops at the first failure and sends one change notice
// for the whole.
template <class Convert>
bool WalkRanges(HWND sheet, const std::vector<WksRange>& ranges, Convert convert)
{
  if (ranges.empty())
    return true;
  // Starts inside out so that the first range sets all four sides. A1:B2 and D5:D6 give rows 0 to
  // 5 and columns 0 to 3, gaps included.
  int32_t box[4] = {INT32_MAX, INT32_MAX, -1, -1};
  bool ok = true;
  for (const WksRange& r : ranges) {
    // whole columns reach to the last row, whole rows to the last column
    WksRange c{std::max(r.firstRow, 0), std::max(r.firstCol, 0), r.firstRow < 0 ? g_wks.maxRow : r.lastRow,
               r.firstCol < 0 ? g_wks.maxCol : r.lastCol};
    // The box grows before the conversion, so a range that fails halfway is still part of the
    // notice.
    box[0] = std::min(box[0], c.firstRow);
    box[1] = std::min(box[1], c.firstCol);
    box[2] = std::max(box[2], c.lastRow);
    box[3] = std::max(box[3], c.lastCol);
    if (!convert(c)) {
      ok = false;
      break;
    }
  }
  SendWksNotification(sheet, WKSN_CELLS_CHANGED, box);
  return ok;
}
}  // namespace

bool TextToNumberRanges(HWND sheet, const std::vector<WksRange>& ranges)
{
  return WalkRanges(sheet, ranges, [&](const WksRange& r) { return E().wksTextToNumber(sheet, &r) != FALSE; });
}

bool NumberToTextRanges(HWND sheet, const std::vector<WksRange>& ranges, bool fixedWidth, int digits,
                        bool leadingZeros)
{
  return WalkRanges(sheet, ranges, [&](const WksRange& r) {
    return E().wksNumberToText(sheet, &r, fixedWidth, digits, leadingZeros) != FALSE;
  });
}

// A first row or column below 0 means whole columns or rows, as WalkRanges resolves it. The same
// holds for NumberToTextRange.
bool TextToNumberRange(HWND sheet, int firstRow, int firstCol, int lastRow, int lastCol)
{
  return TextToNumberRanges(sheet, {WksRange{firstRow, firstCol, lastRow, lastCol}});
}

bool NumberToTextRange(HWND sheet, int firstRow, int firstCol, int lastRow, int lastCol, bool fixedWidth, int digits,
                       bool leadingZeros)
{
  return NumberToTextRanges(sheet, {WksRange{firstRow, firstCol, lastRow, lastCol}}, fixedWidth, digits,
                            leadingZeros);
}

// --- worksheet documents ---------------------------------------------------------

bool OpenWorksheetWithDialog(HWND sheet, HWND owner, int flags, const char* proposedName)
{
  CWksOpenDialog dlg(owner ? CWnd::FromHandle(owner) : nullptr, kWksReadable, "Open");
  std::string proposed = proposedName ? proposedName : "";
  // A proposal with a folder, such as "/data/a.csv", is split into "/data" and "a.csv"; otherwise
  // the dialog starts in the working folder.
  const size_t slash = proposed.find_last_of('/');
  if (slash != std::string::npos) {
    dlg.SetInitialFolder(proposed.substr(0, slash).c_str());
    dlg.SetInitialFileName(proposed.substr(slash + 1).c_str());
  } else {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd))
      dlg.SetInitialFolder(cwd);
    dlg.SetInitialFileName(proposed.c_str());
  }
  INT_PTR answer = dlg.DoModal();
  if (answer != kWksDialogChosen)
    return false;
  char path[4096] = "";
  if (dlg.GetPathName(path, sizeof path) <= 0)
    return false;
  // The interactive flag is added because a user is present, which lets the read ask for file
  // type, text options and sheet. -3 leaves the format to detection.
  return ReadWorksheetIntoSheet(sheet, path, "", flags | kWksOpenInteractive, -3);
}

namespace {
// After a read: the views follow the sheet window, the document takes the
// sheet's path and title.
void TakeReadSheet(CWksDoc* doc, UINT sheetBefore, int flags, const WksDocumentMaker* docTemplate)
{
  HWND sheet = doc->GetSheetWindow();
  // A changed identifier means that the window now shows a different sheet, as can happen when an
  // open one is reused, so views tied to the old sheet must follow.
  if (E().wksGetSheetId && E().wksGetSheetId(sheet) != sheetBefore)
    doc->ReattachViews();
  char path[512] = "";
  if (!E().wksGetPath(sheet, path, sizeof path) || !path[0])
    return;
  doc->SetPathName(path, (flags & kWksOpenRecent) != 0);
  if ((flags & kWksOpenRecent) && docTemplate && docTemplate->addRecentFile)
    docTemplate->addRecentFile(path);
  doc->UpdateSheetTitle();
  doc->SetModifiedFlag(false);  // the sheet is the file
}

UINT SheetIdOf(HWND sheet) { return E().wksGetSheetId ? E().wksGetSheetId(sheet) : 0; }
}  // namespace

namespace {
// A read into the document's own sheet, then the document takes it.
bool ReadIntoDocument(CWksDoc* doc, int flags, const WksDocumentMaker* docTemplate,
                      const std::function<bool(HWND sheet)>& read)
{
  if (!doc) {
    WKS_PLACE("wksafx");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  // Noted before the read, since TakeReadSheet compares it with the identifier afterwards.
  const UINT before = SheetIdOf(doc->GetSheetWindow());
  if (!read(doc->GetSheetWindow()))
    return false;
  TakeReadSheet(doc, before, flags, docTemplate);
  return true;
}
}  // namespace

bool ReadWorksheetFile(CWksDoc* doc, const char* path, const char* options, int flags,
                       const WksDocumentMaker* docTemplate)
{
  // A non-null window counts as success, whether the file was read or found already open.
  return ReadIntoDocument(doc, flags, docTemplate, [&](HWND sheet) {
    return ReadWorksheetFileReuse(sheet, path, options, flags, -3) != nullptr;
  });
}

bool ImportIntoWorksheetDoc(CWksDoc* doc, HWND owner, int flags, const char* proposedName,
                            const WksDocumentMaker* docTemplate)
{
  return ReadIntoDocument(doc, flags, docTemplate, [&](HWND sheet) {
    return OpenWorksheetWithDialog(sheet, owner, flags, proposedName);
  });
}

// Fails when the maker has no frame function or that function refuses. The title is set once the
// frame exists.
bool OpenWksDocumentFrame(CWksDoc* doc, const WksDocumentMaker& docTemplate)
{
  if (!doc || !docTemplate.openFrame || !docTemplate.openFrame(doc))
    return false;
  doc->UpdateSheetTitle();
  return true;
}

// Creates a document, reads the file into it and opens its frame. If another document already
// shows the sheet, the new one is closed and that holder is activated and returned instead, so the
// result need not be a new document.
CWksDoc* OpenWorksheetInNewDocument(const WksDocumentMaker& docTemplate, const char* path, const char* options,
                                    int flags)
{
  CDocument* made = docTemplate.createDocument ? docTemplate.createDocument() : nullptr;
  if (!made)
    return nullptr;
  auto close = [&docTemplate](CDocument* d) {
    if (docTemplate.closeDocument)
      docTemplate.closeDocument(d);
  };
  // The maker returns a general document, so its type is checked before the sheet is used. A wrong
  // type is reported and the document closed again.
  auto* doc = dynamic_cast<CWksDoc*>(made);
  if (!doc) {
    WKS_PLACE("wksafx");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    close(made);
    return nullptr;
  }
  // Compared after the read to tell whether the new document's window was attached to a different
  // sheet.
  const UINT noted = SheetIdOf(doc->GetSheetWindow());
  HWND held = ReadWorksheetFileReuse(doc->GetSheetWindow(), path, options, flags, -3);
  if (!held) {
    close(doc);
    return nullptr;
  }
  CWksDoc* holder = held == doc->GetSheetWindow() ? doc : FindWksDocForWindow(held, true);
  if (!holder || SheetIdOf(held) == noted || holder == doc) {
    // the file is in the new document's own sheet (or in a sheet no
    // document shows, which the new document now shows)
    TakeReadSheet(doc, noted, flags, &docTemplate);
    if (!OpenWksDocumentFrame(doc, docTemplate)) {
      close(doc);
      return nullptr;
    }
    return doc;
  }
  close(doc);
  if (docTemplate.activateFrame)
    docTemplate.activateFrame(holder);
  return holder;
}

// --- the program's data files ----------------------------------------------------

namespace {
// Optional reader that is asked first. A negative answer passes the file on to the worksheet
// filters, 0 means that it failed, and a positive one that the sheet is filled.
DatabaseFileReader g_databaseReader = nullptr;
}  // namespace

void SetDatabaseFileReader(DatabaseFileReader reader) { g_databaseReader = reader; }

bool OpenDataFileIntoWorksheet(CWksDoc* doc, const char* path, int flags)
{
  if (!doc)
    return false;
  std::string tablePath;
  if (const int read = g_databaseReader ? g_databaseReader(doc, path, &tablePath) : -1; read >= 0) {
    if (!read)
      return false;
    // The document takes the path that the reader supplied, which may differ from the one asked
    // for.
    E().wksSetPath(doc->GetSheetWindow(), tablePath.c_str());
    E().wksSetFileFormat(doc->GetSheetWindow(), WKS_FORMAT_DAT);
    doc->SetPathName(tablePath.c_str(), false);
    const size_t slash = tablePath.rfind('/');
    doc->SetTitle(slash == std::string::npos ? tablePath.c_str() : tablePath.c_str() + slash + 1);
    doc->SetModifiedFlag(false);
    return true;
  }
  // detection starts with the extension's format and refuses what no filter takes
  if (!ReadWorksheetIntoSheet(doc->GetSheetWindow(), path, "", flags, -3))
    return false;
  // The path comes before the title and the modified flag last, so the document ends up unmodified
  // under the file's name.
  doc->SetPathName(path, false);
  const char* slash = std::strrchr(path, '/');
  doc->SetTitle(slash ? slash + 1 : path);
  doc->SetModifiedFlag(false);
  return true;
}

std::string WorksheetDataFileFilter()
{
  std::string out;
  CWksFormatList(kWksReadable).GetFilterString(out, true);
  // GetFilterString leaves off the final bar, so it is put back here; an empty filter stays empty.
  return out.empty() ? out : out + "|";
}

namespace {

std::vector<WksRange> SelectionRanges(HWND window)
{
  std::vector<WksRange> out;
  WksRegionScope region(SelectionOrActiveCellRegion(window, 1));
  // The right and bottom edges of a RECT lie just outside it, while a WksRange includes its last
  // cell: top 2 and bottom 5 become rows 2 to 4.
  for (const RECT& r : RegionRects(region.Get()))
    out.push_back(WksRange{static_cast<int>(r.top), static_cast<int>(r.left), static_cast<int>(r.bottom) - 1,
                           static_cast<int>(r.right) - 1});
  return out;
}

// Dialog 19177: the three options, the digits enabled with the fixed width.
class CNumberToTextDlg : public CWLDialog {
 public:
  // The dialog edits its own copy of the options. The caller takes them over after IDOK, so a
  // cancel leaves the remembered ones as they were.
  CNumberToTextDlg(const WksNumberToTextOptions& o, CWnd* parent) : CWLDialog(19177, parent), m_options(o) {}
  BOOL OnInitDialog() override
  {
    CWLDialog::OnInitDialog();
    CheckDlgButton(100, m_options.fixedWidth);
    SetDlgItemText(102, std::to_string(m_options.digits).c_str());
    CheckDlgButton(103, m_options.leadingZeros);
    // Comes after the check boxes are set, because it reads the state of box 100.
    Enable();
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    BOOL done = CWLDialog::OnCommand(wParam, lParam);
    if (LOWORD(wParam) == 100)
      Enable();
    return done;
  }
  void OnOK() override
  {
    // The controls are read before the base class ends the dialog, while they still exist.
    m_options.fixedWidth = IsDlgButtonChecked(100) != 0;
    // An empty or non-numeric field yields 0, since no flag is requested to tell the two apart.
    m_options.digits = static_cast<int>(GetDlgItemInt(102, nullptr, FALSE));
    m_options.leadingZeros = IsDlgButtonChecked(103) != 0;
    CWLDialog::OnOK();
  }
  WksNumberToTextOptions m_options;

 private:
  void Enable()
  {
    bool on = IsDlgButtonChecked(100) != 0;
    // Leading zeros depend on the fixed width just as the digits do, so these controls are
    // switched together.
    for (int id : {101, 102, 103})
      if (CWnd* c = GetDlgItem(id))
        c->EnableWindow(on);
  }
};

}  // namespace

// Brackets the conversion as one action and passes its outcome to the engine when closing it.
bool WksTextToNumberCommand(HWND window)
{
  BeginWksAction(window, 19223);
  bool ok = TextToNumberRanges(window, SelectionRanges(window));
  E().wksEndAction(window, ok);
  return ok;
}

bool WksNumberToTextCommand(HWND window, CWnd* parent)
{
  BeginWksAction(window, 19224);
  std::vector<WksRange> ranges = SelectionRanges(window);
  bool ok = false;
  // Without a selected range no dialog appears. That case and a cancel both close the action with
  // false.
  if (!ranges.empty()) {
    EnsureProgramDialogs();
    CNumberToTextDlg dlg(RememberedNumberToTextOptions(), parent);
    if (dlg.DoModal() == IDOK) {
      // Remembered before the conversion runs, so the choice is kept even if the conversion fails.
      RememberedNumberToTextOptions() = dlg.m_options;
      const WksNumberToTextOptions& o = dlg.m_options;
      ok = NumberToTextRanges(window, ranges, o.fixedWidth, o.digits, o.leadingZeros);
    }
  }
  E().wksEndAction(window, ok);
  return ok;
}

bool WksMergeCommand(HWND window, CWnd* parent)
{
  CWaitCursor wait;
  CWksFileDialog dlg(parent);
  dlg.SetTitle("Merge");
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd))
    dlg.SetInitialFolder(cwd);
  INT_PTR answer = dlg.DoModal();
  if (answer != kWksDialogChosen) {
    // A cancel passes silently; the one dialog failure reported here is a selection too long for
    // the name buffer.
    if (answer == kWksDialogFailed && dlg.GetLastErrorCode() == kWksBufferTooSmall) {
      WKS_PLACE("WksFiles");
      ReportWksError(WKS_REPORT_ERROR, 19033);
    }
    return false;
  }
  // The window serves as both target sheet and source of the active cell, where the first file is
  // placed.
  return MergeWorksheetFileList(window, window, dlg.GetFileNames());
}
