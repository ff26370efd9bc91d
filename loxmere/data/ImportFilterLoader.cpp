/*
 * Finds, loads and releases the filter library that reads a map file, and lets the user pick such
 * files. The search by extension and the file dialog both start from ReadImportFilterList, which
 * reads the list file anew on each call. The library name found by FindImportFilterForFile is
 * meant for LoadImportFilterDll, which fills the entry table and puts module and handle into the
 * context; UnloadImportFilter needs that context and table to undo it. The list file path, the
 * chooser and a replacement file dialog are module-wide settings that stay in force until set
 * again.
 */
#include "data/ImportFilterLoader.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "afx/CommonDialogs.h"
#include "app/LibraryBinding.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "data/Import.h"
#include "win/files.h"

namespace {

std::string g_listFile;
ImportFilterChooser g_chooser;
ImportFileDialog g_fileDialog;

// Reports a loader message: its text, or the text with the system's code
// and the library ("%s (Code %u): %s").
void ReportLoaderError(int id, const char* library = nullptr, unsigned code = 0, const char* tail = nullptr)
{
  const char* text = LoadStringText(id);
  std::string message = text ? text : "";
  if (library) {
    char buf[600];
    std::snprintf(buf, sizeof buf, "%s (Code %u): %s", message.c_str(), code, library);
    message = buf;
  } else if (tail) {
    message += tail;
  }
  ErrorRecord record = {};
  record.flags = static_cast<WORD>(static_cast<unsigned>(MSGLEVEL_ERROR) | static_cast<unsigned>(ERREC_COMPLETE));
  record.id = static_cast<short>(id);
  record.style = 1;
  record.module = "vkiload";
  record.file = "vkiload";
  record.line = 0;
  record.text = message.c_str();
  DispatchErrorRecord(&record);
}

void CopyField(char* dst, size_t size, const std::string& src)
{
  // At most size - 1 characters are copied, so the terminator fits even when the text is cut: the
  // 15 bytes of library hold 14 characters.
  size_t n = src.size() < size - 1 ? src.size() : size - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

std::string Trim(const std::string& s)
{
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos)
    return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The extension after the last '.' that follows every folder separator.
std::string ExtensionOf(const char* fileName)
{
  std::string name = fileName ? fileName : "";
  // A dot counts only behind the last separator: "/data.v2/roads" has its dot at 5 and its last
  // separator at 8 and so yields no extension, while "roads.old.vkm" yields "vkm".
  size_t sep = name.find_last_of("/\\:");
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
    return std::string();
  return name.substr(dot + 1);
}

}  // namespace

ImportFilterContext* CreateImportFilterContext(HINSTANCE instance, WORD version)
{
  auto* context = new (std::nothrow) ImportFilterContext;
  if (!context)
    return nullptr;
  context->instance = instance;
  context->version = version;
  return context;
}

void FreeImportFilterContext(ImportFilterContext* context) { delete context; }

void SetImportFilterListFile(const char* path) { g_listFile = path ? path : ""; }

std::string GetImportFilterListFile()
{
  if (!g_listFile.empty())
    return g_listFile;
  return GetProgramFolderForLoader() + "/vkimport.ini";
}

bool ReadImportFilterList(ImportFilterContext*, int sectionId, std::vector<ImportFilterRecord>& out)
{
  out.clear();
  const char* section = LoadStringText(sectionId);
  if (!section || !*section) {
    ReportLoaderError(14302);
    return false;
  }
  const std::string file = GetImportFilterListFile();
  std::vector<char> keys(1000);
  for (;;) {
    // With a null key the call lists the key names of the section, each ended by NUL and the whole
    // by one more. A list that does not fit is cut and answered as the size minus 2, so 998 for
    // 1000 bytes means cut: 998 + 2 is not below 1000, and the buffer grows to 2000 for another
    // try.
    DWORD n = GetPrivateProfileStringA(section, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()),
                                       file.c_str());
    if (n + 2 < keys.size())
      break;
    keys.resize(keys.size() + 1000);
  }
  // An empty name marks the end of the key list, so a section without keys leaves the list empty
  // while the answer is still true. Keys after the fiftieth are ignored.
  for (const char* key = keys.data(); *key && out.size() < kMaxImportFilters; key += std::strlen(key) + 1) {
    char value[80] = {};
    GetPrivateProfileStringA(section, key, "", value, sizeof value, file.c_str());
    std::string v = value;
    ImportFilterRecord r;
    CopyField(r.description, sizeof r.description, key);
    // The key is the description and the value is split at semicolons: "Sample=vkiabc.dll; ABC;
    // notes" gives the library "vkiabc.dll", the extension "abc" and the text "notes". Without a
    // semicolon the whole value is the library, because substr takes npos as up to the end.
    size_t a = v.find(';');
    CopyField(r.library, sizeof r.library, Trim(v.substr(0, a)));
    if (a != std::string::npos) {
      std::string rest = v.substr(a + 1);
      size_t b = rest.find(';');
      std::string ext = Trim(rest.substr(0, b));
      for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      CopyField(r.extension, sizeof r.extension, ext);
      if (b != std::string::npos)
        CopyField(r.text, sizeof r.text, Trim(rest.substr(b + 1)));
    } else {
      CopyField(r.extension, sizeof r.extension, "???");
    }
    out.push_back(r);
  }
  return true;
}

void SetImportFilterChooser(ImportFilterChooser chooser) { g_chooser = std::move(chooser); }

int FindImportFilterForFile(ImportFilterContext* context, int sectionId, const char* fileName, char* libraryPath)
{
  std::vector<ImportFilterRecord> list;
  ReadImportFilterList(context, sectionId, list);
  if (list.empty()) {
    ReportLoaderError(14308);
    return 2;
  }
  const std::string ext = ExtensionOf(fileName);
  int match = -1;
  int matches = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (std::strcmp(list[i].extension, "???") == 0 || ext.empty())
      continue;
    if (strcasecmp(list[i].extension, ext.c_str()) == 0) {
      match = static_cast<int>(i);
      ++matches;
    }
  }
  if (matches != 1) {
    MessageBeep(MB_ICONEXCLAMATION);
    match = g_chooser ? g_chooser(list, fileName) : -1;
    if (match < 0 || match >= static_cast<int>(list.size()))
      return 2;
  }
  const char* library = list[match].library;
  if (!*library) {
    ReportLoaderError(14303, nullptr, 0, ": ");
    return 2;
  }
  std::snprintf(libraryPath, 256, "%s", library);
  return 1;
}

void* LoadImportFilterDll(ImportFilterContext* context, const char* libraryPath, VKI_ENTRIES* table)
{
  if (!context || !libraryPath || !table)
    return nullptr;
  HMODULE module = LoadLibrarySearched(libraryPath);
  if (!module) {
    ReportLoaderError(14304, libraryPath, 0);
    return nullptr;
  }
  auto info = reinterpret_cast<VKI_INFO_FN>(GetBoundProcAddress(module, "VKI_INFO"));
  if (!info) {
    ReportLoaderError(14305);
    FreeBoundLibrary(module);
    return nullptr;
  }
  *table = VKI_ENTRIES{};
  VKI_INFO_RECORD record{context->version, 0, 0};
  // The library enters its functions in the table, which was cleared just before so that an entry
  // it leaves out stays null. The tests of initialise below and of terminate at unloading rely on
  // that.
  if (!info(&record, table)) {
    ReportLoaderError(14306);
    FreeBoundLibrary(module);
    return nullptr;
  }
  VKI_OPEN_RECORD open{context->version};
  void* handle = table->initialise ? table->initialise(&open) : nullptr;
  if (!handle) {
    ReportLoaderError(14307);
    FreeBoundLibrary(module);
    return nullptr;
  }
  // The context is filled only after every step has succeeded, so a failed load leaves it as it
  // was.
  context->module = module;
  context->handle = handle;
  return handle;
}

void UnloadImportFilter(ImportFilterContext* context, VKI_ENTRIES* table)
{
  if (!context)
    return;
  // The filter's own clean-up has to run before its module is freed, because the code of terminate
  // lies in that module. Handle and module are cleared afterwards, which makes a second call do
  // nothing.
  if (context->handle && table && table->terminate)
    table->terminate(context->handle);
  context->handle = nullptr;
  if (context->module)
    FreeBoundLibrary(context->module);
  context->module = nullptr;
}

std::string BuildImportFileFilter(const std::vector<ImportFilterRecord>& list)
{
  std::string all;
  std::string each;
  for (const ImportFilterRecord& r : list) {
    if (!*r.extension || std::strcmp(r.extension, "???") == 0)
      continue;
    all += std::string("*.") + r.extension + ";";
    each += std::string(r.description) + " (*." + r.extension + ")|*." + r.extension + "|";
  }
  std::string filter;
  if (!all.empty()) {
    // For the extensions abc and xyz the text is "*.abc;*.xyz;" at this point; its last semicolon
    // becomes the bar that ends the pattern part of the entry.
    all.back() = '|';
    filter = "All Recognized Types|" + all;
  }
  return filter + each + "All Types (*.*)|*.*|";
}

void SetImportFileDialog(ImportFileDialog dialog) { g_fileDialog = std::move(dialog); }

namespace {

// The import's open dialog (template 525): the append, specify-options and
// scale-map flags as check boxes. A map document is merged, never appended
// as an image: its name unchecks and disables "Append image".
class CImportFileDialog : public CFileDialog {
 public:
  using CFileDialog::CFileDialog;
  void OnFileNameChange() override
  {
    const std::string name = GetFileNameText().str();
    const bool map = name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".vkm") == 0;
    if (map)
      SetCheckBox(kAppendBox, false);
    EnableCheckBox(kAppendBox, !map);
  }
  // The files chosen: several names in quotes in the name box (those not
  // given whole are in the dialog's folder), else the one path.
  std::vector<std::string> ChosenPaths() const
  {
    const std::string box = GetFileNameText().str();
    std::vector<std::string> out;
    if (box.find('"') == std::string::npos) {
      out.push_back(GetPathName().str());
      return out;
    }
    const std::string folder = GetInitialFolder().str();
    // Each round takes the text between two quotes. With the folder /maps, the box text "a.vkm"
    // "/x/b.vkm" gives /maps/a.vkm and /x/b.vkm; an empty pair of quotes is skipped, and an
    // opening quote without a partner ends the search.
    for (size_t i = box.find('"'); i != std::string::npos; i = box.find('"', i)) {
      const size_t end = box.find('"', i + 1);
      if (end == std::string::npos)
        break;
      const std::string name = box.substr(i + 1, end - i - 1);
      if (!name.empty())
        out.push_back(name[0] == '/' || folder.empty() ? name : folder + "/" + name);
      i = end + 1;
    }
    return out;
  }
  static constexpr int kAppendBox = 102;
  static constexpr int kOptionsBox = 103;
  static constexpr int kScaleBox = 104;
};

}  // namespace

int ChooseImportFiles(ImportFilterContext* context, int sectionId, const char* title, int templateId, char* names,
                      int size,
                      bool resizable)
{
  if (!names || size < 2)
    return 2;
  std::vector<ImportFilterRecord> list;
  ReadImportFilterList(context, sectionId, list);
  if (list.empty()) {
    ReportLoaderError(14308);
    return 2;
  }
  const std::string filter = BuildImportFileFilter(list);
  std::string initial = names;
  std::vector<std::string> chosen;
  if (g_fileDialog) {
    chosen = g_fileDialog(title, filter, initial.c_str());
  } else {
    DWORD flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT;
    if (resizable)
      flags |= OFN_ENABLESIZING;
    // The added bar doubles the one at the end of the filter text, which is how CFileDialog
    // recognises the end of its filter list.
    CImportFileDialog dialog(TRUE, nullptr, initial.c_str(), flags, (filter + "|").c_str(), nullptr);
    if (title)
      dialog.m_ofn.lpstrTitle = title;
    const bool flagBoxes = templateId == 525;
    if (flagBoxes) {
      LoadImportFlags();
      const ImportFlags& flags = GetImportFlags();
      dialog.AddCheckBox(CImportFileDialog::kAppendBox, "&Append image", flags.append);
      dialog.AddCheckBox(CImportFileDialog::kOptionsBox, "&Specify import options", flags.specifyOptions);
      dialog.AddCheckBox(CImportFileDialog::kScaleBox, "Scal&e map if too big", flags.scaleMap);
      // The handler is called by hand once, before the dialog runs, so that the append box already
      // suits the initial name.
      dialog.OnFileNameChange();
    }
    if (dialog.DoModal() == IDOK) {
      chosen = dialog.ChosenPaths();
      if (flagBoxes) {
        ImportFlags& flags = GetImportFlags();
        flags.append = dialog.GetCheckBox(CImportFileDialog::kAppendBox);
        flags.specifyOptions = dialog.GetCheckBox(CImportFileDialog::kOptionsBox);
        flags.scaleMap = dialog.GetCheckBox(CImportFileDialog::kScaleBox);
        StoreImportFlags();
      }
    }
  }
  if (chosen.empty())
    return 2;
  // One path as it is; several as the folder and the names.
  std::string block;
  if (chosen.size() == 1) {
    block = chosen[0];
    block.push_back('\0');
  } else {
    // The folder is taken from the first path and only the bare names of the paths follow:
    // /maps/a.vkm and /maps/b.vkm become "/maps", NUL, "a.vkm", NUL, "b.vkm", NUL and the closing
    // NUL. A first path without a slash gives the folder ".".
    const std::string& f = chosen[0];
    size_t slash = f.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : f.substr(0, slash);
    block = folder;
    block.push_back('\0');
    for (const std::string& p : chosen) {
      size_t s = p.find_last_of('/');
      block += s == std::string::npos ? p : p.substr(s + 1);
      block.push_back('\0');
    }
  }
  block.push_back('\0');
  // The size counts the NULs too. When the choice does not fit, names is left untouched and still
  // holds the initial name, though the check box flags have been stored by then.
  if (static_cast<int>(block.size()) > size)
    return 3;
  std::memcpy(names, block.data(), block.size());
  return 1;
}
