// lx_install: puts an installed program on the desktop and takes it off
// again. It reads the package database, resolves its folders under the
// prefix, writes the launchers (desktop entries), the file types (a
// shared-mime-info package and the default application of mimeapps.list)
// and the registry values, then runs the package's custom actions from
// libvkinstallapi.so by their C names. A failing action rolls the run back.
// Everything written is kept in the install record, which --uninstall
// follows (with the program's own files listed in install_manifest.txt).
//
//   lx_install [--prefix DIR] [--all-users] [--desktop] [--start] [--quiet]
//              [--log FILE] [--package FILE] [--actions LIB] [--uninstall]
#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installer/DesktopEntry.h"
#include "installer/Msi.h"
#include "win/shellfolders.h"
#include "win/registry.h"

// The command line becomes an Options value that an Installer works from: Run calls Prepare to fix
// the paths, load the package and open the action library, then branches into uninstall or
// install. During an install the write steps append what they made to one InstallRecord, folders
// before the files inside them, so Undo can walk the record backwards both for a rollback and for
// a later uninstall. Registry access depends on process-wide state: LX_REGISTRY_FILE has to be set
// and RegistryReset called before keys are touched. The custom actions receive only the session's
// handle and reach properties and the database through it.
extern char** environ;

namespace {

// An empty string means the option was not given; Prepare then picks the default for prefix,
// package and actions, and Run sets no log file.
struct Options {
  std::string prefix, log, package, actions;
  bool allUsers = false, desktop = false, start = false, quiet = false, uninstall = false;
};

void Usage()
{
  std::fprintf(stderr,
               "usage: lx_install [--prefix DIR] [--all-users] [--desktop] [--start] [--quiet]\n"
               "                  [--log FILE] [--package FILE] [--actions LIB] [--uninstall]\n");
}

// readlink writes no terminating NUL, so the string is built from the returned length.
// "/opt/x/lx_install" gives "/opt/x"; when the link cannot be read the current folder stands in.
std::string ProgramFolder()
{
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0)
    return ".";
  std::string s(exe, static_cast<size_t>(n));
  return s.substr(0, s.find_last_of('/'));
}

// An unset variable and an empty one look the same to callers, which test only for empty.
std::string Env(const char* name)
{
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Prepends the current folder to a relative path without resolving "." or "..": "out" run in
// /home/u gives "/home/u/out". The prefix must be absolute because it is stored in the record and
// compared with manifest lines later, perhaps from another folder.
std::string Absolute(const std::string& path)
{
  if (!path.empty() && path[0] == '/')
    return path;
  char cwd[PATH_MAX];
  return std::string(::getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

// "/usr/local//" becomes "/usr/local", while a lone "/" stays. Callers append "/..." themselves,
// and the size checks on the prefix in Run count on there being no trailing slash.
std::string Strip(std::string path)
{
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// Makes the folder and the missing ones above it; made gets those it made,
// outermost first.
bool MakeFolders(const std::string& path, std::vector<std::string>* made = nullptr)
{
  std::string at;
  // Starting at 1 skips the leading slash, which would otherwise yield an empty folder name.
  // "/a/b" tries "/a" at i = 2 and "/a/b" at i = 4; an empty path makes nothing and succeeds.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      at = path.substr(0, i);
      // Creating first and accepting EEXIST tells apart the folders this run made from those
      // already there; only the former go into made, and so only they are removed by an undo.
      if (::mkdir(at.c_str(), 0755) == 0) {
        if (made)
          made->push_back(at);
      } else if (errno != EEXIST) {
        // Folders made before the failure are already in made, so the caller can still record them
        // for the rollback.
        return false;
      }
    }
  }
  return true;
}

// The files update-mime-database makes from the packages of a folder.
const char* const kMimeDatabaseFiles[] = {"aliases", "generic-icons", "globs", "globs2", "icons", "magic",
                                          "mime.cache", "subclasses", "treemagic", "types", "version",
                                          "XMLnamespaces"};

// Deletes the empty keys from the key up to the root.
void DeleteEmptyKeys(HKEY root, std::string key)
{
  // Climbs one level per pass: "A\B\C", then "A\B", then "A", then the empty string, which ends
  // the loop so the root itself is never deleted. The climb stops at the first key that still
  // holds something.
  while (!key.empty()) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
      return;
    char name[512];
    DWORD nameSize = sizeof name;
    // Asking for index 0 is enough to tell whether there is a subkey or value. Only
    // ERROR_NO_MORE_ITEMS counts as empty; another result, such as a name too long for the buffer,
    // keeps the key.
    const bool noKeys = RegEnumKeyA(h, 0, name, sizeof name) == ERROR_NO_MORE_ITEMS;
    const bool noValues =
        RegEnumValueA(h, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS;
    RegCloseKey(h);
    if (!noKeys || !noValues || RegDeleteKeyA(root, key.c_str()) != ERROR_SUCCESS)
      return;
    const size_t up = key.find_last_of('\\');
    key = up == std::string::npos ? std::string() : key.substr(0, up);
  }
}

// A missing file reads as an empty string, so callers treat it like an empty one and need no
// separate check.
std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Runs a tool of the desktop (found on PATH) and waits; false when it is
// missing or fails.
bool RunTool(const std::vector<std::string>& args)
{
  // posix_spawnp wants pointers to writable characters, so they point into a private copy of the
  // arguments. The copy is complete before the first pointer is taken and must live until the call
  // returns.
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (std::string& a : copy)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  int status = 0;
  // A signal can interrupt the wait; without the retry the status would be read before the child
  // had ended.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal counts as failure too. A missing tool may show up either as an error of
  // posix_spawnp or as exit status 127 of the child, and both give false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The record stores this same text, so WriteRegistry and Undo must agree on the mapping. For other
// text the result is null: WriteRegistry fails the run, Undo skips the item.
HKEY RootKey(const std::string& root)
{
  if (root == "0")
    return HKEY_CLASSES_ROOT;
  if (root == "1")
    return HKEY_CURRENT_USER;
  if (root == "2")
    return HKEY_LOCAL_MACHINE;
  return nullptr;
}

// What the run wrote, undone in reverse by the rollback and the uninstall.
class InstallRecord {
 public:
  // The kind decides the fields: "file", "dir" and "store" hold one path, "mimeapps" the list and
  // the type, "registry" the root number, the key and the value name. Undo checks the count before
  // it uses them.
  struct Item {
    std::string kind;
    std::vector<std::string> fields;
  };
  void Add(const std::string& kind, std::vector<std::string> fields) { m_items.push_back({kind, std::move(fields)}); }
  const std::vector<Item>& Items() const { return m_items; }
  // One item per line, kind and fields parted by tabs. Nothing is escaped, so a field must hold
  // neither a tab nor a line break.
  bool Save(const std::string& path) const
  {
    // Written under a temporary name and renamed at the end, so an earlier record keeps its
    // content until the new one takes its place.
    const std::string temp = path + ".part";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      for (const Item& item : m_items) {
        out << item.kind;
        for (const std::string& f : item.fields)
          out << '\t' << f;
        out << '\n';
      }
      if (!out)
        return false;
    }
    ::chmod(temp.c_str(), 0644);
    return std::rename(temp.c_str(), path.c_str()) == 0;
  }
  // Items are appended to those already held, so load into a fresh record. False means the file
  // could not be opened; Run takes that as no record rather than as an error.
  bool Load(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    if (!in)
      return false;
    for (std::string line; std::getline(in, line);) {
      if (line.empty())
        continue;
      // Splitting by hand keeps a trailing empty field. A default registry value has an empty
      // name, so its line ends in a tab; losing that field would leave two instead of three and
      // Undo would skip the item.
      std::vector<std::string> fields(1);  // empty fields kept, the last one too
      for (char c : line) {
        if (c == '\t')
          fields.emplace_back();
        else
          fields.back() += c;
      }
      const std::string kind = fields.front();
      fields.erase(fields.begin());
      Add(kind, fields);
    }
    return true;
  }

 private:
  std::vector<Item> m_items;
};

// Takes the type's default out of a mimeapps.list (other lines stay).
void RemoveMimeDefault(const std::string& list, const std::string& type)
{
  // The whole list has to be in memory before the stream at the end truncates the same file.
  std::istringstream in(ReadText(list));
  std::string out;
  bool inDefaults = false;
  for (std::string line; std::getline(in, line);) {
    // Each group header switches the flag, so a line for the same type in another group, such as
    // added associations, is kept.
    if (!line.empty() && line[0] == '[')
      inDefaults = line == "[Default Applications]";
    // Including the "=" in the comparison keeps "text/x" from matching a line for "text/x-map". A
    // line shorter than that simply compares unequal.
    if (inDefaults && line.compare(0, type.size() + 1, type + "=") == 0)
      continue;
    out += line + "\n";
  }
  std::ofstream(list, std::ios::binary | std::ios::trunc) << out;
}

// Three cases: the type already has a line in the defaults group and it is replaced; the group
// lacks the type and the entry goes right below the header; or there is no group and one is
// appended. Only the first defaults group is changed.
void SetMimeDefault(const std::string& list, const std::string& type, const std::string& desktopId)
{
  std::istringstream in(ReadText(list));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  const std::string entry = type + "=" + desktopId + ";";
  bool done = false;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    if (lines[i] != "[Default Applications]")
      continue;
    size_t j = i + 1;
    // The search ends at the next header, so j never leaves the defaults group.
    for (; j < lines.size() && (lines[j].empty() || lines[j][0] != '['); ++j)
      if (lines[j].compare(0, type.size() + 1, type + "=") == 0) {
        lines[j] = entry;
        done = true;
        break;
      }
    if (!done) {
      lines.insert(lines.begin() + static_cast<long>(i) + 1, entry);
      done = true;
    }
  }
  if (!done) {
    // A blank line sets the new group apart from earlier content, unless the list is empty or
    // already ends with one.
    if (!lines.empty() && !lines.back().empty())
      lines.push_back("");
    lines.push_back("[Default Applications]");
    lines.push_back(entry);
  }
  std::string out;
  for (const std::string& l : lines)
    out += l + "\n";
  std::ofstream(list, std::ios::binary | std::ios::trunc) << out;
  ::chmod(list.c_str(), 0644);
}

// Serves one run. Prepare must succeed before the other steps, since they rely on the paths, the
// loaded database and the library it sets up. The write steps report through Fail and return
// false; undoing is left to Run.
class Installer {
 public:
  explicit Installer(const Options& o) : m_options(o) {}
  int Run();
  lxinst::Session& Session() { return m_session; }

 private:
  bool Prepare();
  bool WriteFile(const std::string& path, const std::string& text, mode_t mode);
  bool WriteLaunchers();
  bool WriteMimeTypes();
  bool WriteRegistry();
  bool RunActions(const char* table);
  void Undo(const InstallRecord& record, bool keepRecordFile);
  void RefreshMimeDatabase();
  void Fail(const std::string& what);
  // Meaningful only once Prepare has set the prefix.
  std::string RecordPath() const { return m_prefix + "/share/loxmere/install.record"; }

  Options m_options;
  lxinst::Session m_session;
  // What this run has made so far, in the order it was made; Undo depends on that order.
  InstallRecord m_record;
  // The registry store path may be empty in a per-user run, when LX_REGISTRY_FILE is unset;
  // WriteRegistry then records no store.
  std::string m_prefix, m_dataHome, m_mimeFolder, m_mimeApps, m_store;
  void* m_library = nullptr;
};

// Only reports. The caller still has to return false or an exit code to stop the run.
void Installer::Fail(const std::string& what) { m_session.ShowMessage("Loxmere Setup", what); }

bool Installer::Prepare()
{
  // An explicit prefix wins; otherwise /usr/local for all users and .local in the home folder for
  // one user. It is made absolute first and then loses trailing slashes, so "out/" in /home/u
  // gives "/home/u/out".
  m_prefix = Strip(Absolute(m_options.prefix.empty() ? (m_options.allUsers ? std::string("/usr/local")
                                                                             : Env("HOME") + "/.local")
                                                     : m_options.prefix));
  if (m_options.allUsers) {
    // the machine's folders lie under the prefix: launchers and file types in
    // <prefix>/share, the machine's registry store and defaults in <prefix>/etc/xdg
    setenv("LX_COMMON_APPDATA_DIR", (m_prefix + "/share").c_str(), 1);
    m_store = m_prefix + "/etc/xdg/Veltmark/registry";
    MakeFolders(m_prefix + "/etc/xdg/Veltmark");
    // The variable must be in place before the RegistryReset below and before the actions run, so
    // that they work on the same store as this program.
    setenv("LX_REGISTRY_FILE", m_store.c_str(), 1);
    m_mimeFolder = m_prefix + "/share/mime";
    m_mimeApps = m_prefix + "/etc/xdg/mimeapps.list";
  } else {
    char data[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, data) != S_OK) {
      Fail("The user's data folder cannot be made.");
      return false;
    }
    m_mimeFolder = std::string(data) + "/mime";
    std::string config = Env("XDG_CONFIG_HOME");
    // The XDG base directory rules have relative paths ignored, so such a value falls back to
    // .config like an unset one.
    if (config.empty() || config[0] != '/')
      config = Env("HOME") + "/.config";
    MakeFolders(config);
    m_mimeApps = config + "/mimeapps.list";
    m_store = Env("LX_REGISTRY_FILE");
  }
  lxwin::RegistryReset();

  // A package named on the command line is used as it is, with no fallback. Otherwise the one
  // beside the program is tried, then the one installed under the prefix, which serves an
  // uninstall run from elsewhere.
  std::string package = m_options.package.empty() ? ProgramFolder() + "/loxmere.pkg" : m_options.package;
  if (m_options.package.empty() && ::access(package.c_str(), R_OK) != 0)
    package = m_prefix + "/lib/loxmere/loxmere.pkg";
  std::string error;
  if (!m_session.Database().Load(package, &error)) {
    Fail("The package cannot be read: " + error);
    return false;
  }
  // The package's own properties go in first so that the values set from the options below win
  // over rows of the same name.
  m_session.ApplyPropertyTable();
  m_session.SetProperty("TARGETDIR", m_prefix + "/");
  // Switches are "1" or empty, never "0": RunActions takes a condition as met when the named
  // property is not empty, so "0" would count as on.
  m_session.SetProperty("ALLUSERS", m_options.allUsers ? "1" : "");
  m_session.SetProperty("DESKTOP", m_options.desktop ? "1" : "");
  m_session.SetProperty("START", m_options.start ? "1" : "");
  m_session.SetProperty("UILevel", m_options.quiet ? "2" : "5");
  char path[MAX_PATH];
  // With the don't-verify flag the path comes back even if the folder does not exist yet.
  // WriteFile makes it when a launcher needs it, and thereby records it for the undo.
  SHGetFolderPathA(nullptr, (m_options.allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) | CSIDL_FLAG_DONT_VERIFY,
                   nullptr, 0, path);
  m_session.SetTargetPath("ProgramMenuFolder", path);
  SHGetFolderPathA(nullptr, (m_options.allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP) | CSIDL_FLAG_DONT_VERIFY,
                   nullptr, 0, path);
  m_session.SetTargetPath("DesktopFolder", path);
  // Runs after the two special folders are set, because package folders may lie below them.
  if (!m_session.ResolveDirectories(&error)) {
    Fail("The package's folders cannot be resolved: " + error);
    return false;
  }
  const std::string actions = m_options.actions.empty() ? ProgramFolder() + "/libvkinstallapi.so" : m_options.actions;
  // RTLD_NOW makes unresolved functions of the library fail here, before launchers or registry
  // values are written. Whether a particular action exists shows only at the dlsym in RunActions.
  m_library = ::dlopen(actions.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_library) {
    const char* why = ::dlerror();
    Fail("The installer actions cannot be loaded: " + std::string(why ? why : actions));
    return false;
  }
  m_session.Log("prefix " + m_prefix + (m_options.allUsers ? " (all users)" : ""));
  return true;
}

// The common way to put a file in place: make its folders, write, then record. The folders enter
// the record ahead of the file, so the reverse walk unlinks the file first and then removes
// folders from the innermost outwards.
bool Installer::WriteFile(const std::string& path, const std::string& text, mode_t mode)
{
  const std::string folder = path.substr(0, path.find_last_of('/'));
  std::vector<std::string> made;
  const bool folders = MakeFolders(folder, &made);
  // Recorded before the result is checked, so that a partly made path is rolled back as well.
  for (const std::string& d : made)
    m_record.Add("dir", {d});
  if (!folders) {
    Fail("The folder " + folder + " cannot be made: " + std::strerror(errno));
    return false;
  }
  // The text, then the mode, go onto a temporary file in the same folder, and the rename moves it
  // to its final name in one step. On failure the temporary file is removed here, as the record
  // does not know it.
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      Fail("The file " + path + " cannot be written.");
      std::remove(temp.c_str());
      return false;
    }
  }
  if (::chmod(temp.c_str(), mode) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
    Fail("The file " + path + " cannot be written: " + std::strerror(errno));
    std::remove(temp.c_str());
    return false;
  }
  // Added only after the rename, so a failed write leaves no "file" item.
  m_record.Add("file", {path});
  m_session.Log("wrote " + path);
  return true;
}

bool Installer::WriteLaunchers()
{
  const lxinst::Table* t = m_session.Database().Find("Shortcut");
  if (!t)
    return true;
  // A column the package lacks reads as empty, which makes the optional lines below drop out.
  // Other values have [NAME] references replaced first.
  const auto col = [&](const std::vector<std::string>& row, const char* name) {
    const int c = t->Column(name);
    return c < 0 ? std::string() : m_session.Format(row[static_cast<size_t>(c)]);
  };
  for (const auto& row : t->rows) {
    std::string folder;
    if (!m_session.GetTargetPath(col(row, "Directory_"), folder)) {
      Fail("The launcher " + col(row, "Shortcut") + " names no folder of the package.");
      return false;
    }
    // Two layers of escaping apply. The target is quoted here as a single argument, even with
    // spaces; the arguments are appended unquoted so they can be several. The finished command is
    // then escaped once more as a desktop entry value.
    std::string exec = lxinst::QuoteExecArgument(col(row, "Target"));
    const std::string arguments = col(row, "Arguments");
    if (!arguments.empty())
      exec += " " + arguments;
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + lxinst::EscapeDesktopValue(col(row, "Name")) + "\n";
    if (!col(row, "Comment").empty())
      text += "Comment=" + lxinst::EscapeDesktopValue(col(row, "Comment")) + "\n";
    text += "Exec=" + lxinst::EscapeDesktopValue(exec) + "\n";
    // TryExec takes a plain program path, so it gets the value escape but not the argument quoting
    // used for Exec.
    text += "TryExec=" + lxinst::EscapeDesktopValue(col(row, "Target")) + "\n";
    text += "Path=" + lxinst::EscapeDesktopValue(Strip(m_session.GetProperty("INSTALLDIR"))) + "\n";
    if (!col(row, "Icon").empty())
      text += "Icon=" + lxinst::EscapeDesktopValue(col(row, "Icon")) + "\n";
    text += "Terminal=false\n";
    // Categories and MimeType go in without the value escape, so the package must supply its own
    // separators and escapes.
    if (!col(row, "Categories").empty())
      text += "Categories=" + col(row, "Categories") + "\n";
    if (!col(row, "MimeType").empty())
      text += "MimeType=" + col(row, "MimeType") + "\n";
    if (!WriteFile(folder + col(row, "Shortcut") + ".desktop", text, 0644))
      return false;
  }
  return true;
}

bool Installer::WriteMimeTypes()
{
  const lxinst::Table* t = m_session.Database().Find("MIME");
  if (!t || t->rows.empty())
    return true;
  // Works character by character in one pass, so the ampersand of an entity it has just inserted
  // is not escaped again.
  const auto esc = [](const std::string& s) {
    std::string o;
    for (char c : s)
      o += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : std::string(1, c);
    return o;
  };
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  std::vector<std::string> types;
  for (const auto& row : t->rows) {
    // Without a Type column the first column is taken. Unlike launcher values, these are not
    // passed through Format, so a [NAME] in the row stays literal.
    const std::string type = row[static_cast<size_t>(std::max(0, t->Column("Type")))];
    types.push_back(type);
    xml += "  <mime-type type=\"" + esc(type) + "\">\n";
    const int comment = t->Column("Comment"), glob = t->Column("Glob"), icon = t->Column("Icon");
    if (comment >= 0 && !row[static_cast<size_t>(comment)].empty())
      xml += "    <comment>" + esc(row[static_cast<size_t>(comment)]) + "</comment>\n";
    if (icon >= 0 && !row[static_cast<size_t>(icon)].empty())
      xml += "    <generic-icon name=\"" + esc(row[static_cast<size_t>(icon)]) + "\"/>\n";
    if (glob >= 0 && !row[static_cast<size_t>(glob)].empty())
      xml += "    <glob pattern=\"" + esc(row[static_cast<size_t>(glob)]) + "\"/>\n";
    xml += "  </mime-type>\n";
  }
  xml += "</mime-info>\n";
  // The "/mime/packages/" part of this path matters beyond this method: Undo searches for it to
  // find which database to rebuild.
  if (!WriteFile(m_mimeFolder + "/packages/loxmere.xml", xml, 0644))
    return false;
  RefreshMimeDatabase();
  // the program's launcher opens them
  const std::string launcher = m_session.GetProperty("VKProp_AppBaseFileName") + ".desktop";
  std::vector<std::string> made;
  MakeFolders(m_mimeApps.substr(0, m_mimeApps.find_last_of('/')), &made);
  for (const std::string& d : made)
    m_record.Add("dir", {d});
  // Must come before the loop, where SetMimeDefault creates the list. It also puts the "file" item
  // ahead of the "mimeapps" items, so the undo takes the lines out first and deletes the file
  // last; the other way round, RemoveMimeDefault would create it again.
  if (::access(m_mimeApps.c_str(), F_OK) != 0)
    m_record.Add("file", {m_mimeApps});  // made here: it goes when its defaults go
  for (const std::string& type : types) {
    SetMimeDefault(m_mimeApps, type, launcher);
    m_record.Add("mimeapps", {m_mimeApps, type});
  }
  return true;
}

// A missing or failing tool is only logged and does not fail the installation. The folder comes
// from the member, which Undo sets before calling.
void Installer::RefreshMimeDatabase()
{
  if (!RunTool({"update-mime-database", m_mimeFolder}))
    m_session.Log("update-mime-database " + m_mimeFolder + " did not run");
}

bool Installer::WriteRegistry()
{
  const lxinst::Table* t = m_session.Database().Find("Registry");
  if (!t)
    return true;
  if (!m_store.empty())
    m_record.Add("store", {m_store});
  for (const auto& row : t->rows) {
    // Gives the raw cell. Key, name and value go through Format afterwards; the root number and
    // the row's own name do not.
    const auto f = [&](const char* name) {
      const int c = t->Column(name);
      return c < 0 ? std::string() : row[static_cast<size_t>(c)];
    };
    HKEY root = RootKey(f("Root"));
    if (!root) {
      Fail("The registry row " + f("Registry") + " has no root.");
      return false;
    }
    const std::string key = m_session.Format(f("Key")), name = m_session.Format(f("Name"));
    const std::string value = m_session.Format(f("Value"));
    HKEY h = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &h, &disposition) !=
        ERROR_SUCCESS) {
      Fail("The registry key " + key + " cannot be written.");
      return false;
    }
    LONG r;
    // A leading "#" marks a number: "#42" is stored as the DWORD 42. A lone "#" is too short for
    // that and stays text.
    if (value.size() > 1 && value[0] == '#') {
      const DWORD number = static_cast<DWORD>(std::strtoul(value.c_str() + 1, nullptr, 10));
      r = RegSetValueExA(h, name.empty() ? nullptr : name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                         sizeof number);
    } else {
      // The size includes the terminating NUL, as REG_SZ data requires. An empty name is passed as
      // null and so sets the key's default value.
      r = RegSetValueExA(h, name.empty() ? nullptr : name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
    }
    RegCloseKey(h);
    if (r != ERROR_SUCCESS) {
      Fail("The registry value " + key + "\\" + name + " cannot be written.");
      return false;
    }
    // The formatted key and name are stored, so an undo needs neither the package nor its
    // properties.
    m_record.Add("registry", {f("Root"), key, name});
  }
  // the actions' library reads the store anew
  lxwin::RegistryReset();
  return true;
}

// A missing table means there is nothing to run and succeeds. The first action that is missing or
// returns nonzero ends the sequence; the caller decides what that means for the installation.
bool Installer::RunActions(const char* tableName)
{
  const lxinst::Table* t = m_session.Database().Find(tableName);
  if (!t)
    return true;
  const int action = t->Column("Action"), sequence = t->Column("Sequence"), condition = t->Column("Condition");
  if (action < 0 || sequence < 0) {
    Fail(std::string("The table ") + tableName + " lacks a column.");
    return false;
  }
  std::vector<std::pair<long, std::string>> order;
  std::map<std::string, std::string> conditions;
  for (const auto& row : t->rows) {
    // The sequence is read as a decimal number, so text that is not one sorts as 0.
    order.emplace_back(std::strtol(row[static_cast<size_t>(sequence)].c_str(), nullptr, 10),
                       row[static_cast<size_t>(action)]);
    // Conditions are kept by action name, so an action listed twice runs twice, both times under
    // the condition of the later row.
    conditions[row[static_cast<size_t>(action)]] = condition >= 0 ? row[static_cast<size_t>(condition)] : "";
  }
  // Stable, so that actions with equal numbers run in table order.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  using Action = UINT (*)(MSIHANDLE);
  for (const auto& [number, name] : order) {
    const std::string& when = conditions[name];
    // A condition is just the name of one property, not an expression; an unset or empty property
    // skips the action.
    if (!when.empty() && m_session.GetProperty(when).empty())
      continue;
    auto fn = reinterpret_cast<Action>(::dlsym(m_library, name.c_str()));
    if (!fn) {
      Fail("The installer action " + name + " is missing.");
      return false;
    }
    const UINT result = fn(m_session.Handle());
    lxwin::RegistryReset();  // the action may have written the store
    // The signed form makes a result such as 0xFFFFFFFF read as -1 in the log.
    m_session.Log("action " + name + " = " + std::to_string(static_cast<int>(result)));
    if (result != 0) {
      Fail("The installer action " + name + " failed (" + std::to_string(static_cast<int>(result)) + ").");
      return false;
    }
  }
  return true;
}

// Unlinks, removes and deletes without checking results, so items already gone do not stop the
// rest. With keepRecordFile the record on disk survives until Save replaces it during a
// reinstallation.
void Installer::Undo(const InstallRecord& record, bool keepRecordFile)
{
  const auto& items = record.Items();
  std::set<std::string> mimeFolders;
  // Backwards, so that folders are reached after the files recorded inside them; rmdir would
  // refuse them otherwise.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const auto& f = it->fields;
    if (it->kind == "file" && !f.empty()) {
      if (keepRecordFile && f[0] == RecordPath())
        continue;
      // The 5 is the length of "/mime". For "/usr/local/share/mime/packages/x.xml" the match is at
      // 16, and the first 21 characters give "/usr/local/share/mime". The set rebuilds each
      // database once, after the loop has removed the package files.
      if (f[0].find("/mime/packages/") != std::string::npos)
        mimeFolders.insert(f[0].substr(0, f[0].find("/mime/packages/") + 5));
      ::unlink(f[0].c_str());
    } else if (it->kind == "dir" && !f.empty()) {
      ::rmdir(f[0].c_str());  // only when empty
    } else if (it->kind == "mimeapps" && f.size() >= 2) {
      RemoveMimeDefault(f[0], f[1]);
    } else if (it->kind == "registry" && f.size() >= 3) {
      if (HKEY root = RootKey(f[0])) {
        HKEY h = nullptr;
        if (RegOpenKeyExA(root, f[1].c_str(), 0, KEY_WRITE, &h) == ERROR_SUCCESS) {
          RegDeleteValueA(h, f[2].c_str());
          RegCloseKey(h);
        }
        // The value is gone by now, so its key may be empty; keys that still hold something of
        // another program stay.
        DeleteEmptyKeys(root, f[1]);
      }
    } else if (it->kind == "store" && !f.empty()) {
      setenv("LX_REGISTRY_FILE", f[0].c_str(), 1);
      lxwin::RegistryReset();
    }
  }
  for (const std::string& folder : mimeFolders) {
    // the database again without our package; none left: its files go too
    const std::string packages = folder + "/packages";
    // rmdir succeeds only on an empty folder; the second test covers one that the loop above has
    // already removed. In both cases no package is left to build a database from. If other
    // packages remain, the database is rebuilt instead.
    if (::rmdir(packages.c_str()) == 0 || ::access(packages.c_str(), F_OK) != 0) {
      for (const char* name : kMimeDatabaseFiles)
        ::unlink((folder + "/" + name).c_str());
      for (const char* sub : {"application", "audio", "image", "inode", "message", "model", "multipart", "text",
                              "video", "x-content", "x-epoc", "font"}) {
        const std::string d = folder + "/" + sub;
        // the per-type files of our own types only
        ::unlink((d + "/x-loxmere-map.xml").c_str());
        ::rmdir(d.c_str());
      }
      ::rmdir(folder.c_str());
    } else {
      m_mimeFolder = folder;
      RefreshMimeDatabase();
    }
  }
}

// Gives the exit code: 0 when done, 1 after a failure.
int Installer::Run()
{
  ::umask(022);
  // Log file and quiet mode are set before Prepare, so that its failures are already reported in
  // the chosen way.
  if (!m_options.log.empty())
    m_session.SetLogFile(m_options.log);
  m_session.SetQuiet(m_options.quiet);
  if (!Prepare())
    return 1;

  if (m_options.uninstall) {
    InstallRecord record;
    const bool haveRecord = record.Load(RecordPath());
    // Runs while files and registry values are still in place, since actions may need them. A
    // failure stops here, before the record is undone or a manifest file deleted.
    if (!RunActions("UninstallExecuteSequence"))
      return 1;
    if (haveRecord) {
      // the store of the installation first, then everything in reverse
      for (const auto& item : record.Items())
        if (item.kind == "store" && !item.fields.empty()) {
          // In the record the store comes before the registry items, so the backward walk would
          // reach it after them. It is set here first, so that those values are deleted from the
          // store they were written to.
          setenv("LX_REGISTRY_FILE", item.fields[0].c_str(), 1);
          lxwin::RegistryReset();
        }
      Undo(record, false);
    }
    // the program's own files, as the build installed them
    const std::string manifest = m_prefix + "/share/loxmere/install_manifest.txt";
    std::istringstream files(ReadText(manifest));
    std::set<std::string> folders;
    for (std::string line; std::getline(files, line);) {
      // The slash in the comparison matters: with the prefix /usr/local, a line under /usr/local2
      // is not accepted. A missing manifest gives no lines at all.
      if (line.empty() || line.compare(0, m_prefix.size() + 1, m_prefix + "/") != 0)
        continue;  // only files under the prefix
      ::unlink(line.c_str());
      // Collects each folder between the file and the prefix. For /usr/local/lib/app/a.so these
      // are /usr/local/lib/app and /usr/local/lib; at /usr/local the size is no longer greater and
      // the loop ends, so the prefix itself is kept.
      for (std::string d = line.substr(0, line.find_last_of('/')); d.size() > m_prefix.size();
           d = d.substr(0, d.find_last_of('/')))
        folders.insert(d);
    }
    ::unlink(manifest.c_str());
    ::unlink(RecordPath().c_str());
    // Added outright, because the record and the package may have lived here even if no manifest
    // line names these folders.
    folders.insert(m_prefix + "/share/loxmere");
    folders.insert(m_prefix + "/lib/loxmere");
    folders.insert(m_prefix + "/lib");
    folders.insert(m_prefix + "/share");
    // deepest first, only the empty ones
    std::vector<std::string> sorted(folders.begin(), folders.end());
    // A folder's path is always longer than its parent's, so ordering by length puts children
    // before parents. rmdir then leaves folders that still hold other files.
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& d : sorted)
      ::rmdir(d.c_str());
    m_session.Log("uninstalled from " + m_prefix);
    return 0;
  }

  // an earlier installation into the same prefix is replaced
  InstallRecord earlier;
  // Done before this run writes anything, since both installations may use the same paths and a
  // later undo would delete the new files.
  if (earlier.Load(RecordPath()))
    Undo(earlier, true);

  // the shared data folder, for the data the program's users share
  std::string shared;
  if (m_session.GetTargetPath("APPDATA", shared)) {
    std::vector<std::string> made;
    MakeFolders(Strip(shared), &made);
    for (const std::string& d : made)
      m_record.Add("dir", {d});
  }
  // The chain stops at the first failure. The actions come last, when the launchers, file types
  // and registry values they may rely on are in place.
  const bool ok = WriteLaunchers() && WriteMimeTypes() && WriteRegistry() && RunActions("InstallExecuteSequence");
  // the all-users record the actions wrote goes with the installation
  if (const lxinst::Table* t = m_session.Database().Find("Registry")) {
    // Recorded even when the chain failed, and before the rollback below, so that a value an
    // action managed to write is removed as well. If it was never written, the undo finds nothing
    // to delete.
    const int name = t->Column("Registry"), key = t->Column("Key");
    for (const auto& row : t->rows)
      if (name >= 0 && key >= 0 && row[static_cast<size_t>(name)] == "LocalMachineBaseKey")
        m_record.Add("registry", {"2", m_session.Format(row[static_cast<size_t>(key)]), "AllUsers"});
  }
  if (!ok) {
    Undo(m_record, false);
    m_session.Log("the installation was rolled back");
    return 1;
  }
  const std::string record = RecordPath();
  MakeFolders(record.substr(0, record.find_last_of('/')));
  // The record lists itself, and as the last item, so an uninstall deletes it first. This is also
  // the item that Undo skips when asked to keep the record file.
  m_record.Add("file", {record});
  if (!m_record.Save(record)) {
    Fail("The install record " + record + " cannot be written.");
    Undo(m_record, false);
    return 1;
  }
  m_session.Log("installed into " + m_prefix);
  return 0;
}

}  // namespace

// Exit code 2 stands for a wrong command line; otherwise the code is the one Run returns.
int main(int argc, char** argv)
{
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on to the value, so the loop does not read it as an option afterwards. False means
    // the option was the last argument. Whatever follows is taken: "--log --quiet" logs to a file
    // named "--quiet".
    const auto value = [&](std::string& out) {
      if (i + 1 >= argc)
        return false;
      out = argv[++i];
      return true;
    };
    // The chain both stores the value and tests for it: it is true only when an option that needs
    // a value has none. The next test skips the options handled here.
    if (a == "--prefix" ? !value(o.prefix)
        : a == "--log"  ? !value(o.log)
        : a == "--package" ? !value(o.package)
        : a == "--actions" ? !value(o.actions)
                           : false) {
      Usage();
      return 2;
    }
    if (a == "--prefix" || a == "--log" || a == "--package" || a == "--actions")
      continue;
    if (a == "--all-users")
      o.allUsers = true;
    else if (a == "--desktop")
      o.desktop = true;
    else if (a == "--start")
      o.start = true;
    else if (a == "--quiet")
      o.quiet = true;
    else if (a == "--uninstall")
      o.uninstall = true;
    else {
      Usage();
      return 2;
    }
  }
  // Declared before the installer, so it is destroyed after it and outlives the box handler that
  // needs it.
  std::unique_ptr<QApplication> app;
  Installer installer(o);
  // an interactive run shows its messages in boxes when there is a display
  const bool display = !Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty() ||
                       !Env("QT_QPA_PLATFORM").empty();
  // Without a display QApplication would end the process, so it is created only when one seems to
  // be there; otherwise messages go to the log and the error stream.
  if (!o.quiet && display) {
    // QApplication keeps references to the count and the array, which must stay valid as long as
    // it exists; static storage ensures that.
    static int qtArgc = 1;
    static char name[] = "lx_install";
    static char* qtArgv[] = {name, nullptr};
    app = std::make_unique<QApplication>(qtArgc, qtArgv);
    installer.Session().SetBoxHandler([](const std::string& caption, const std::string& text) {
      QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                      QMessageBox::Ok);
      // Waits until the person closes the box, so the run pauses at each message.
      box.exec();
    });
  }
  return installer.Run();
}
