/*
 * Lets the user choose data files and turns the choice into a worksheet the caller owns one
 * reference to. The dialog class orders the formats, builds the filter and refuses an answer too
 * long for its buffer. OpenDataFileAsWorksheet then merges several files, reuses an open
 * worksheet, opens a database table or reads a plain file. OpenDataFileDialog wraps it, starting
 * in the remembered folder and swapping the result into the caller's pointer. Database types take
 * part while the data-access library is present.
 */
#include "linkcommands/DataFileDialog.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/Messages.h"
#include "document/PlotLayer.h"
#include "link/DataAccessBranches.h"
#include "link/DatabaseLayers.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/LinkCommands.h"
#include "shell/DefaultSettings.h"
#include "win/files.h"
#include "worksheet/WksLibrary.h"

namespace {

// Engine format codes: Excel, Slk, Dat, Bna, Bln, Csv, Text, Wk4, Wk3, Wk1,
// Wks, Wrk, Wk1, and the engine's own 17.
constexpr int kPreferredOrder[] = {5, 2, 1, 12, 14, 3, 4, 8, 7, 6, 9, 10, 6, 17};

struct DatabaseType {
  const char* name;
  const char* extension;
};
// The position in this table is the result of DatabaseTypeIndex and also the order of the filter
// entries, so InitialFilterIndex depends on it.
constexpr DatabaseType kDatabaseTypes[] = {{"Access", ".MDB"}, {"Paradox", ".DB"}};

// Looks for the dot after the last slash, so "/a.b/c" has no extension. The result includes the
// dot and points into the path, so it lives no longer than the path does.
const char* ExtensionOf(const char* path)
{
  if (!path)
    return nullptr;
  const char* slash = std::strrchr(path, '/');
  return std::strrchr(slash ? slash + 1 : path, '.');
}

// Keeps the trailing slash, so folder and name join without a separator: "/d/a.xls" gives "/d/"
// here and "a.xls" from NameOf. Without a slash the folder is empty.
std::string FolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Null when no ini file is set; the constructor and destructor then leave the flag out of any
// file.
const char* IniFile() { return g_wks.iniFile.empty() ? nullptr : g_wks.iniFile.c_str(); }

}  // namespace

CDataFileDialog::CDataFileDialog(CWnd* parent, const char* title) : CWksFileDialog(parent)
{
  SetTitle(title);
  m_ofn.Flags |= OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  // the preferred formats moved to the front, each to its position; codes
  // the engine lacks leave that position as it is
  std::vector<int> codes = ListedFormats();
  // Each step swaps the wanted code into position i. From {1, 2, 3, 5}, wanting 5 gives {5, 2, 3,
  // 1}, 2 stays, and wanting 1 gives {5, 2, 1, 3}. Searching from i onward keeps the positions
  // already settled.
  for (size_t i = 0; i < std::size(kPreferredOrder) && i < codes.size(); ++i) {
    auto found = std::find(codes.begin() + static_cast<long>(i), codes.end(), kPreferredOrder[i]);
    if (found != codes.end())
      std::iter_swap(codes.begin() + static_cast<long>(i), found);
  }
  m_list.Assign(codes.data(), static_cast<int>(codes.size()));
  if (const char* ini = IniFile())
    m_forceOptions = GetPrivateProfileIntA("Worksheet", "ForceOptions", 0, ini) != 0;
}

// The flag is written back whenever the dialog object goes, after a cancel as well.
CDataFileDialog::~CDataFileDialog()
{
  if (const char* ini = IniFile())
    WritePrivateProfileStringA("Worksheet", "ForceOptions", m_forceOptions ? "1" : "0", ini);
}

std::vector<int> CDataFileDialog::ListedFormats() const
{
  std::vector<int> codes;
  for (int i = 0; i < m_list.GetCount(); ++i)
    codes.push_back(m_list.GetCode(i));
  return codes;
}

bool CDataFileDialog::WithDatabases() const
{
  return m_bOpenFileDialog && GetDataAccessBranches().IsPresent();
}

// The filter is a run of description and pattern pairs split by bars: all recognized types, the
// engine's formats, the database types, then all files. InitialFilterIndex counts on this order.
bool CDataFileDialog::BuildFilter(std::string& out)
{
  std::string patterns, formats;
  if (!m_list.GetPatternList(patterns))
    return false;
  m_list.GetFilterString(formats, true);
  const bool databases = WithDatabases();
  if (databases)
    for (const DatabaseType& t : kDatabaseTypes)
      patterns += std::string(";*") + t.extension;
  out = "All Recognized Types|" + patterns + "|" + formats;
  if (databases)
    for (const DatabaseType& t : kDatabaseTypes)
      out += std::string("|") + t.name + " (*" + t.extension + ")|*" + t.extension;
  out += "|All Files (*.*)|*.*";
  return true;
}

// Entries count from 1. With three formats the string holds 5 bars, so (5 + 1) / 2 = 3 formats
// follow entry 1; Access is then entry 5 and Paradox, database 1, is 3 + 1 + 2 = 6.
int CDataFileDialog::InitialFilterIndex()
{
  const std::string name = m_initialName;
  const int database = DatabaseTypeIndex(name.c_str());
  if (database >= 0 && WithDatabases()) {
    std::string formats;
    m_list.GetFilterString(formats, true);
    const long bars = std::count(formats.begin(), formats.end(), '|');
    return static_cast<int>((bars + 1) / 2) + database + 2;
  }
  return CWksFileDialog::InitialFilterIndex();
}

// Turns a successful choice into a failure when its names would not fit kAnswerBuffer, and sets
// m_tooMany so that RunDataFileDialog can tell this from a cancel.
int CDataFileDialog::Finish(bool ok)
{
  m_tooMany = false;
  const int result = CWksFileDialog::Finish(ok);
  if (result != kWksDialogChosen) {
    m_tooMany = GetLastErrorCode() == kWksBufferTooSmall;
    return result;
  }
  // the answer as the system dialog writes it: one path, or the folder and
  // each name, each ended by a zero, and a last zero
  const std::vector<std::string> names = GetFileNames();
  // Starts at 1 for the last zero. Files "a.xls" and "b.xls" in "/d/" need 1 + 4 + 6 + 6 = 17
  // bytes; a single path may have 264 characters.
  size_t need = 1;
  if (names.size() == 1) {
    need += names[0].size() + 1;
  } else {
    std::string folder = FolderOf(names[0]);
    need += folder.size() + 1;
    // A file outside the first one's folder counts with its full path, because the shared folder
    // cannot stand for it.
    for (const std::string& n : names)
      need += (FolderOf(n) == folder ? NameOf(n) : n).size() + 1;
  }
  if (need > kAnswerBuffer) {
    m_error = kWksBufferTooSmall;
    m_tooMany = true;
    return kWksDialogFailed;
  }
  return result;
}

// Gives -1 for an .mdb path too when the library is absent, so such a file is then not treated as
// a database type here.
int DatabaseTypeIndex(const char* path)
{
  const char* dot = ExtensionOf(path);
  if (!dot || !GetDataAccessBranches().IsPresent())
    return -1;
  for (size_t i = 0; i < std::size(kDatabaseTypes); ++i)
    if (strcasecmp(dot, kDatabaseTypes[i].extension) == 0)
      return static_cast<int>(i);
  return -1;
}

bool IsXlsFileName(const char* path)
{
  const char* dot = ExtensionOf(path);
  return dot && strcasecmp(dot, ".xls") == 0;
}

bool RunDataFileDialog(CDataFileDialog& dialog, std::string& path, int* format)
{
  // Set before anything can return, so the caller finds a defined value after a cancel; path
  // itself changes on success alone.
  if (format)
    *format = -3;
  if (!path.empty()) {
    dialog.SetInitialFileName(path.c_str());
    dialog.SetInitialFolder(FolderOf(path).c_str());
  } else {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd))
      dialog.SetInitialFolder(cwd);
  }
  if (dialog.DoModal() != kWksDialogChosen) {
    if (dialog.TooManyFiles()) {
      SET_ERRLOC();
      ReportError(5096);
    }
    return false;
  }
  std::string first;
  dialog.GetFileName(first, 1);
  if (first.empty())
    return false;
  path = first;
  if (format)
    *format = dialog.GetFileFormat(1);
  return true;
}

void RememberDataFolder(const std::string& path)
{
  SetDefSetText(DS_datFile, FolderOf(path).c_str());
}

// With "/data" remembered, "/x/a.csv" becomes "/data/a.csv", and an empty or null path becomes
// "/data/".
std::string DataFolderStart(const char* path)
{
  char folder[kDataPathSize] = "";
  GetDefSetText(DS_datFile, "", folder, sizeof folder);
  const std::string given = path ? path : "";
  if (!folder[0])
    return given;
  std::string start = folder;
  if (start.back() != '/')
    start += '/';
  return start + NameOf(given);
}

LXWksDoc* OpenDataFileAsWorksheet(CWnd* parent, std::string& path, int32_t* connection, std::string* table)
{
  const std::vector<std::string> paths = AskDataFiles("Open Data File", path.c_str());
  if (paths.empty())
    return nullptr;
  // The pair the caller holds is closed unless the choice is a single database file. If closing
  // fails, the open is abandoned before any worksheet is made.
  if (connection && !(paths.size() == 1 && IsDatabaseFileName(paths[0].c_str())) &&
      !CloseDatabaseSource(&connection[0], &connection[1]))
    return nullptr;
  if (paths.size() > 1) {
    LXWksDoc* merged = CreateLinkedWorksheet(false);
    if (!merged)
      return nullptr;
    // A failed merge gives up the new worksheet here, as the caller receives null and could not
    // release it.
    if (!MergeDataFiles(merged, paths, 0, 0, true)) {
      ReleaseWorksheet(merged);
      return nullptr;
    }
    path = paths.back();
    return merged;
  }
  path = paths[0];
  int format = -3;
  char sheet[kSheetNameSize] = "", options[512] = "";
  if (!SettleDataFileImport(parent, path.c_str(), &format, sheet, sizeof sheet, options, sizeof options))
    return nullptr;
  // An .mdb file can hold several tables, so its path does not settle which worksheet is meant; it
  // skips the search among open worksheets.
  const char* dot = ExtensionOf(path.c_str());
  const bool mdb = dot && strcasecmp(dot, ".mdb") == 0;
  if (!mdb)
    if (LXWksDoc* open = FindOpenWorksheetByPath(path.c_str(), sheet)) {
      // The worksheet already has other holders, so the caller's reference is added to theirs.
      AddWorksheetRef(open);
      return open;
    }
  if (IsDatabaseFileName(path.c_str()) && connection) {
    std::string name;
    LXWksDoc* read = OpenDatabaseAsWorksheet(parent, &connection[0], &connection[1], path.c_str(), name, 0);
    if (!read)
      return nullptr;
    AddWorksheetRef(read);
    if (table)
      *table = name;
    return read;
  }
  if (IsDatabaseFileName(path.c_str())) {
    // a database table reaches a layer through the layer's own road
    SET_ERRLOC();
    ReportError(0, "%s: %s", path.c_str(), "a database table is linked with Load Data");
    return nullptr;
  }
  LXWksDoc* read = CreateLinkedWorksheet(false);
  if (read && !ReadDataFileWithOptions(read, path.c_str(), options, format)) {
    ReleaseWorksheet(read);
    return nullptr;
  }
  return read;
}

bool OpenDataFileDialog(CWnd* parent, std::string& path, LXWksDoc** worksheet)
{
  return OpenDataFileDialog(parent, path, worksheet, nullptr, nullptr);
}

bool OpenDataFileDialog(CWnd* parent, std::string& path, LXWksDoc** worksheet, int32_t* connection,
                        std::string* table)
{
  // The path is moved to the remembered folder before the dialog runs, so it may differ from the
  // caller's even after a cancel.
  path = DataFolderStart(path.c_str());
  LXWksDoc* chosen = OpenDataFileAsWorksheet(parent, path, connection, table);
  if (!chosen)
    return false;
  RememberDataFolder(path);
  // The pointer must hold null or a worksheet the caller has a reference to. If the chosen
  // worksheet is the one already held, it came with an added reference, so dropping the old one
  // leaves the new.
  if (worksheet) {
    ReleaseWorksheet(*worksheet);
    *worksheet = chosen;
  } else {
    ReleaseWorksheet(chosen);
  }
  return true;
}
