/*
 * Lists the files behind the loaded ELF objects and those in the program's folder, and shows them
 * in a four-column list control. MQStart gathers real paths from one or both sources, drops
 * repeats and has Describe turn each remaining file into a fixed-size record. MQCount and
 * MQGetInfo read that list until MQFinish deletes it. MQFillList runs the whole cycle itself and
 * sorts its own copies of the texts; it expects the columns of MQInsertColumns to be there.
 */
#include "zadeva/ModuleInfo.h"

#include <dirent.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include "afx/Controls.h"
#include "zadeva/General.h"

// Owns the records. Pointers from MQGetInfo lead into this vector and end with MQFinish.
struct MQList {
  std::vector<MQINFO> items;
};

namespace {

constexpr char kProgramVersion[] = "7.4.2986";

// An empty result means that the path could not be resolved, for instance because no such file
// exists.
std::string RealPath(const std::string& path)
{
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string BaseName(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsElfFile(const std::string& path)
{
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  unsigned char magic[4] = {};
  const size_t n = std::fread(magic, 1, 4, f);
  std::fclose(f);
  return n == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// Cuts a text that is too long for the field and still ends it with a zero.
void Copy(char* target, size_t size, const std::string& text) { std::snprintf(target, size, "%s", text.c_str()); }

// The record of a file (its real path); false when it cannot be read.
bool Describe(const std::string& shownName, const std::string& real, const std::string& programFolder, MQINFO& info)
{
  struct stat st;
  if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  std::memset(&info, 0, sizeof info);
  Copy(info.name, sizeof info.name, shownName);
  Copy(info.path, sizeof info.path, real);
  // The separator test keeps "/opt/app2/x" from counting as inside "/opt/app". Files in the folder
  // that are not ELF get no program version, only what their name carries.
  const bool own = real.size() > programFolder.size() && real.compare(0, programFolder.size(), programFolder) == 0 &&
                   real[programFolder.size()] == '/' && IsElfFile(real);
  Copy(info.version, sizeof info.version, own ? std::string(kProgramVersion) : MQVersionOf(real));
  std::tm local{};
  const time_t when = st.st_mtime;
  localtime_r(&when, &local);
  std::strftime(info.date, sizeof info.date, "%Y-%m-%d %H:%M", &local);
  info.size = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
  return true;
}

// Carries the results out of the dl_iterate_phdr callback, which can take just one untyped
// pointer.
struct LoadedObjects {
  std::vector<std::pair<std::string, std::string>> found;  // shown name, real path
};

// Returns 0 even for an object it skips, since any other value would end the iteration early.
int CollectObject(struct dl_phdr_info* object, size_t, void* data)
{
  auto* loaded = static_cast<LoadedObjects*>(data);
  std::string name = object->dlpi_name ? object->dlpi_name : "";
  if (name.empty()) {  // the program itself
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
      return 0;
    name.assign(exe, static_cast<size_t>(n));
  }
  const std::string real = RealPath(name);
  if (!real.empty())  // the kernel's own object has no file
    loaded->found.emplace_back(BaseName(name), real);
  return 0;
}

}  // namespace

std::string MQVersionOf(const std::string& path)
{
  std::string real = RealPath(path);
  // The name is taken after following links, because a link such as libx.so.1 may lead to
  // libx.so.1.2.3, whose name says more. An unresolvable path is judged by its own name.
  const std::string name = BaseName(real.empty() ? path : real);
  const size_t at = name.find(".so.");
  if (at == std::string::npos)
    return std::string();
  // Skips the four characters of ".so.", so that "libx.so.1.2" leaves "1.2".
  const std::string tail = name.substr(at + 4);
  // digits and dots only
  if (tail.empty() || tail.find_first_not_of("0123456789.") != std::string::npos)
    return std::string();
  return tail;
}

HMQ MQStart(int kind)
{
  if (kind < MQ_MEMORY || kind > MQ_ALL)
    return nullptr;
  auto* list = new MQList;
  // Describe compares this folder with real paths, so it must have its links resolved as well.
  std::string folder = RealPath(VKGetProgramFolder());
  if (folder.empty())
    folder = VKGetProgramFolder();
  // Shared by both passes and keyed by real path: a loaded library that also lies in the folder
  // appears once, under the name it was loaded by.
  std::set<std::string> seen;
  // The kinds are bits, so MQ_ALL, being 3, runs both passes.
  if (kind & MQ_MEMORY) {
    LoadedObjects loaded;
    dl_iterate_phdr(CollectObject, &loaded);
    for (const auto& [shown, real] : loaded.found) {
      if (!seen.insert(real).second)
        continue;
      MQINFO info;
      if (Describe(shown, real, folder, info))
        list->items.push_back(info);
    }
  }
  if (kind & MQ_DIRECTORY) {
    if (DIR* dir = ::opendir(folder.c_str())) {
      std::vector<std::string> names;
      while (dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
      ::closedir(dir);
      // readdir promises no order. Sorting settles which of several links to one file gives the
      // entry its name.
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) {
        if (name == "." || name == "..")
          continue;
        const std::string real = RealPath(folder + "/" + name);
        if (real.empty() || !seen.insert(real).second)
          continue;
        MQINFO info;
        // Subfolders drop out here, because Describe accepts regular files only.
        if (Describe(name, real, folder, info))
          list->items.push_back(info);
      }
    }
  }
  return list;
}

int MQCount(HMQ list) { return list ? static_cast<int>(list->items.size()) : 0; }

const MQINFO* MQGetInfo(HMQ list, int index)
{
  if (!list || index < 0 || index >= static_cast<int>(list->items.size()))
    return nullptr;
  return &list->items[static_cast<size_t>(index)];
}

void MQFinish(HMQ list) { delete list; }

std::string MQSizeToText(int32_t size, MQSizeText sizes)
{
  if (sizes == MQSizeText::kBytes) return std::to_string(size);
  char text[24];
  std::snprintf(text, sizeof text, "%ik", static_cast<int>(size / 1000));
  return text;
}

// The order of the columns must match the subitem numbers that MQFillList writes.
void MQInsertColumns(CListCtrl* list, int sizeFormat)
{
  if (!list) return;
  list->InsertColumn(0, "Name", LVCFMT_LEFT, 250);
  list->InsertColumn(1, "Version", LVCFMT_LEFT, 80);
  list->InsertColumn(2, "Date", LVCFMT_LEFT, 120);
  list->InsertColumn(3, "Size", sizeFormat, 60);
}

int MQFillList(CListCtrl* list, int kind, MQSizeText sizes, bool lowerNames)
{
  if (!list) return 0;
  // Emptied before the kind is checked, so an unknown kind leaves an empty list and returns 0.
  list->DeleteAllItems();
  HMQ handle = MQStart(kind);
  if (!handle) return 0;
  struct Row {
    std::string name, version, date, size;
  };
  std::vector<Row> rows;
  const int count = MQCount(handle);
  rows.reserve(static_cast<size_t>(std::max(0, count)));
  for (int i = 0; i < count; ++i) {
    const MQINFO* info = MQGetInfo(handle, i);
    if (!info) continue;
    Row row{info->name, info->version, info->date, MQSizeToText(info->size, sizes)};
    // Lowering the names before the sort makes the order independent of case; otherwise "Z" comes
    // before "a". The unsigned cast is needed because tolower is undefined for negative
    // characters.
    if (lowerNames)
      for (char& c : row.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    rows.push_back(std::move(row));
  }
  // The rows hold copies of the texts, so the records can go before the control is filled.
  MQFinish(handle);
  // the list is sorted by name, ascending
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
  for (size_t i = 0; i < rows.size(); ++i) {
    // The texts go to the row that InsertItem reports, which need not be the one asked for.
    const int at = list->InsertItem(static_cast<int>(i), rows[i].name.c_str());
    list->SetItemText(at, 1, rows[i].version.c_str());
    list->SetItemText(at, 2, rows[i].date.c_str());
    list->SetItemText(at, 3, rows[i].size.c_str());
  }
  return static_cast<int>(rows.size());
}
