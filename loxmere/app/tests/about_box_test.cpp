// The About box's System File Information and credits, off screen: the
// modules listed against the process's own memory map and the program
// folder's listing, the clipboard rows, and the credits window of the icon.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "afx/Wnd.h"
#include "app/AboutBox.h"
#include "testsupport/TempDir.h"
#include "win/memory.h"
#include "zadeva/General.h"
#include "zadeva/ModuleInfo.h"

namespace {

// Resolves symbolic links, so that one file reached by two paths compares equal. A path that
// cannot be resolved gives an empty string.
std::string Real(const std::string& path)
{
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool StartsElf(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  // A file shorter than four bytes fails the read and so counts as no ELF file. The literal is in
  // two pieces because the E would otherwise be read as a further hex digit of \x7f.
  return in.read(magic, 4) && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

// The ELF files mapped into this process, read from /proc/<pid>/maps.
std::set<std::string> MappedElfFiles()
{
  std::set<std::string> out;
  std::ifstream maps("/proc/" + std::to_string(::getpid()) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    // Anonymous mappings and entries such as [heap] and [stack] have no slash and are no files.
    const size_t slash = line.find('/');
    if (slash == std::string::npos)
      continue;
    std::string path = line.substr(slash);
    // The kernel adds this ten-character ending when the mapped file has been unlinked; the path
    // then no longer leads to the mapped file.
    if (path.size() > 10 && path.compare(path.size() - 10, 10, " (deleted)") == 0)
      continue;
    struct stat st;
    // A library is mapped in several pieces, one line for each; resolving the path and keeping a
    // set leaves one entry per file. Devices drop out through S_ISREG.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && StartsElf(path))
      out.insert(Real(path));
  }
  return out;
}

// Copies the paths out before MQFinish ends the list, since the entries are reached through the
// list handle.
std::set<std::string> PathsOf(int kind)
{
  std::set<std::string> out;
  HMQ list = MQStart(kind);
  EXPECT_NE(list, nullptr);
  for (int i = 0; i < MQCount(list); ++i)
    out.insert(MQGetInfo(list, i)->path);
  MQFinish(list);
  return out;
}

std::string ClipboardText(HWND owner)
{
  if (!OpenClipboard(owner))
    return "(not open)";
  // The texts in brackets keep a closed or empty clipboard apart from a copied empty text, which
  // gives "".
  std::string out = "(none)";
  if (HGLOBAL h = GetClipboardData(CF_TEXT)) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    // The block may be larger than the text, so the length stops at the first NUL or at the end of
    // the block.
    out.assign(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary) << bytes;
}

class SysInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { AfxEnsureWindowSystem(); }
  // The program folder and the queued modal actions belong to the whole process. An action left
  // over from one test would run on the first dialog of the next.
  void TearDown() override
  {
    VKSetProgramFolder(nullptr);
    AfxClearModalActions();
  }
  // Runs the System File Information dialog with the action.
  void Run(const std::function<void(CSysInfoDlg*)>& action)
  {
    // Expectations inside the action count only if the action runs, so Run checks that it did.
    bool ran = false;
    // The action has to be queued before DoModal, which does not return until the dialog ends;
    // EndDialog in the action is what ends it.
    AfxQueueModalAction([&](CWnd* w) {
      ran = true;
      action(static_cast<CSysInfoDlg*>(w));
      static_cast<CDialog*>(w)->EndDialog(IDOK);
    });
    CSysInfoDlg dialog;
    dialog.DoModal();
    EXPECT_TRUE(ran);
  }
  lxtest::TempDir folder{"lxsysinfo"};
};

}  // namespace

TEST_F(SysInfoTest, InMemoryListsTheElfFilesOfTheMemoryMap)
{
  const std::set<std::string> listed = PathsOf(MQ_MEMORY);
  EXPECT_EQ(listed, MappedElfFiles());
  EXPECT_TRUE(listed.count(Real("/proc/self/exe")));
  // Numbers outside the list kinds give no list.
  EXPECT_EQ(MQStart(0), nullptr);
  EXPECT_EQ(MQStart(4), nullptr);

  // The dialog shows the same count, names in lower case, sorted.
  Run([&](CSysInfoDlg* d) {
    // The notification alone does not move the radio mark, so the mark is set first, as a real
    // click would do.
    d->CheckRadioButton(101, 103, 103);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), 0);
    CListCtrl* list = d->List();
    EXPECT_EQ(list->GetItemCount(), static_cast<int>(listed.size()));
    std::vector<std::string> names;
    for (int i = 0; i < list->GetItemCount(); ++i)
      names.push_back(static_cast<const char*>(list->GetItemText(i, 0)));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const std::string& n : names)
      EXPECT_TRUE(std::none_of(n.begin(), n.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << n;
  });
}

TEST_F(SysInfoTest, InDirectoryListsTheProgramFolderWithVersionsDatesAndSizes)
{
  const std::string dir = folder.str();
  // The sizes expected further down come from these contents: 4 + 60 = 64 bytes here, 13 for the
  // page and 4 + 12 = 16 for the library.
  WriteFile(dir + "/Loxmere", std::string("\x7f" "ELF", 4) + std::string(60, '\0'));  // one of ours
  WriteFile(dir + "/license.htm", "<html></html>");
  WriteFile(dir + "/libextra.so.2.5.1", std::string("\x7f" "ELF", 4) + std::string(12, '\0'));
  ::mkdir((dir + "/sub").c_str(), 0755);  // folders are no modules
  VKSetProgramFolder(dir.c_str());

  // the folder's own listing
  std::set<std::string> listing;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      struct stat st;
      // S_ISREG leaves out "sub" as well as the "." and ".." entries that readdir returns.
      if (::stat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        listing.insert(Real(dir + "/" + e->d_name));
    }
    ::closedir(d);
  }
  EXPECT_EQ(PathsOf(MQ_DIRECTORY), listing);

  Run([&](CSysInfoDlg* d) {
    CListCtrl* list = d->List();
    const int all = list->GetItemCount();  // "All" on opening
    d->SendMessage(WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), 0);
    ASSERT_EQ(list->GetItemCount(), 3);
    // The opening list also holds modules from outside the folder, so it must be longer than the
    // three files.
    EXPECT_GT(all, 3);
    // The rows come sorted by their lower-case names. The library shows the program's version and
    // not the 2.5.1 of its file name, and the page has no version.
    const struct {
      const char* name;
      const char* version;
      const char* size;
    } rows[] = {
        {"libextra.so.2.5.1", "7.4.2986", "16"},  // an ELF file in the program's folder is ours
        {"license.htm", "", "13"},
        {"loxmere", "7.4.2986", "64"},
    };
    for (int i = 0; i < 3; ++i) {
      EXPECT_STREQ(list->GetItemText(i, 0), rows[i].name);
      EXPECT_STREQ(list->GetItemText(i, 1), rows[i].version);
      EXPECT_EQ(list->GetItemText(i, 2).GetLength(), 16) << list->GetItemText(i, 2);  // YYYY-MM-DD HH:MM
      EXPECT_STREQ(list->GetItemText(i, 3), rows[i].size);
    }
    d->SendMessage(WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);
    const std::string text = ClipboardText(d->GetSafeHwnd());
    const std::string date = static_cast<const char*>(list->GetItemText(1, 2));
    // A row is name, version, date and size with tabs between them; the empty version leaves two
    // tabs in a row. Each row ends in CR LF, the last one too, hence three line feeds.
    EXPECT_NE(text.find("license.htm\t\t" + date + "\t13\r\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // switching starts from an empty list
    d->SendMessage(WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);
    EXPECT_EQ(list->GetItemCount(), all);
  });
}

TEST_F(SysInfoTest, AnEmptyListCopiesAnEmptyText)
{
  VKSetProgramFolder(folder.c_str());  // nothing in it
  Run([&](CSysInfoDlg* d) {
    d->SendMessage(WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), 0);
    EXPECT_EQ(d->List()->GetItemCount(), 0);
    EXPECT_EQ(d->RowsText(), "");
    // Copying no rows still puts a text on the clipboard; ClipboardText would give "(none)" if it
    // did not.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);
    EXPECT_EQ(ClipboardText(d->GetSafeHwnd()), "");
  });
}

TEST_F(SysInfoTest, VersionsOfLibrariesComeFromTheFileBehindTheName)
{
  const std::string dir = folder.str();
  WriteFile(dir + "/libfoo.so.3.1.4", "x");
  // The link's own name says only 3, so the answer 3.1.4 has to come from its target. A name with
  // no number, or with a part such as "beta" that is no number, has no version.
  ASSERT_EQ(::symlink("libfoo.so.3.1.4", (dir + "/libfoo.so.3").c_str()), 0);
  WriteFile(dir + "/libbar.so", "x");
  WriteFile(dir + "/libbaz.so.1.beta", "x");
  const struct {
    const char* file;
    const char* version;
  } cases[] = {
      {"libfoo.so.3", "3.1.4"}, {"libfoo.so.3.1.4", "3.1.4"}, {"libbar.so", ""}, {"libbaz.so.1.beta", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MQVersionOf(dir + "/" + c.file), c.version) << c.file;
}

TEST_F(SysInfoTest, CreditsOnlyForARightClickOnTheIcon)
{
  AfxQueueModalAction([&](CWnd* w) {
    auto* about = static_cast<CAboutDlg*>(w);
    RECT icon;
    about->GetDlgItem(100)->GetWindowRect(&icon);
    // Mouse messages carry client coordinates while GetWindowRect gives screen ones. The check
    // below makes sure that the icon has a width, as the middle of an empty rectangle would test
    // nothing.
    about->ScreenToClient(&icon);
    ASSERT_GT(icon.right, icon.left);
    RECT client;
    about->GetClientRect(&client);
    // outside the icon: nothing
    about->SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(client.right - 2, client.bottom - 2));
    about->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(client.right - 2, client.bottom - 2));
    EXPECT_EQ(VKCreditsWindowText(), "");
    // on it: the credits
    const int x = (icon.left + icon.right) / 2, y = (icon.top + icon.bottom) / 2;
    about->SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(x, y));
    about->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(VKCreditsWindowText(), AboutCreditsText());
    about->EndDialog(IDOK);
  });
  CAboutDlg about;
  about.DoModal();
}
