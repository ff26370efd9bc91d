// The program's file dialogs: type changes and the file-name extension,
// the selected type following a typed extension, backups before saving,
// the initial folder, the browse functions with queued answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "afx/CommonDialogs.h"
#include "shell/FileDialogs.h"
#include "core/Globals.h"
#include "testsupport/TempDir.h"

namespace {
// Pairs of label and pattern, closed by a double bar. Types are counted from 1: 1 is *.lvl, 2 is
// *.clr and 3 is *.*.
const char* kFilter = "Level Files (*.lvl)|*.lvl|Color Spectrum Files (*.clr)|*.clr|All Files (*.*)|*.*||";

bool Exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

// The initial path is split into folder and name. After that each type change rewrites the
// extension in the name field: type 2 turns levels.lvl into levels.clr, and type 3 has no
// extension of its own and leaves the name as it is.
TEST(FileDialogs, ATypeChangeReplacesTheExtensionAndAllFilesDoesNot) {
  CMySaveFileDialog dlg(nullptr, "/tmp/levels.lvl", "lvl", kFilter);
  EXPECT_EQ(dlg.GetFileNameText(), "levels.lvl");
  EXPECT_EQ(CString(dlg.m_ofn.lpstrInitialDir), "/tmp");
  dlg.SelectFilter(2);
  EXPECT_EQ(dlg.GetFileNameText(), "levels.clr");
  EXPECT_EQ(dlg.GetDefExt(), "clr");
  dlg.SelectFilter(3);  // "*.*"
  EXPECT_EQ(dlg.GetFileNameText(), "levels.clr");
  dlg.SetFileNameText("noext");
  dlg.SelectFilter(1);
  EXPECT_EQ(dlg.GetFileNameText(), "noext.lvl");  // appended
  dlg.SetFileNameText("\"a.lvl\" \"b.lvl\"");  // a quoted list is left alone
  dlg.SelectFilter(2);
  EXPECT_EQ(dlg.GetFileNameText(), "\"a.lvl\" \"b.lvl\"");
}

TEST(FileDialogs, ATypedExtensionSelectsItsType) {
  CMySaveFileDialog dlg(nullptr, "", "lvl", kFilter);
  // Starts on type 3 so that the move to type 2 can be seen. The match ignores case: "CLR" finds
  // *.clr.
  dlg.m_ofn.nFilterIndex = 3;  // All Files
  dlg.SetFileNameText("ramp.CLR");
  EXPECT_FALSE(dlg.OnFileNameOK());  // always accepted
  EXPECT_EQ(dlg.m_ofn.nFilterIndex, 2u);
  dlg.SetFileNameText("ramp.xyz");  // no such type: unchanged
  EXPECT_FALSE(dlg.OnFileNameOK());
  EXPECT_EQ(dlg.m_ofn.nFilterIndex, 2u);
}

TEST(FileDialogs, AnInitialNameWithoutFolderStartsInTheCurrentFolder) {
  char cwd[300];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  CMyFileDialog dlg(TRUE, "lvl", "x.lvl", LX_OPEN_FLAGS, kFilter, nullptr);
  EXPECT_EQ(CString(dlg.m_ofn.lpstrInitialDir), cwd);
  // A path ending in a slash is all folder, so the name field stays empty.
  CMyFileDialog folderOnly(TRUE, "lvl", "/tmp/", LX_OPEN_FLAGS, kFilter, nullptr);
  EXPECT_EQ(folderOnly.GetFileNameText(), "");
}

// The move to .bak happens inside the browse call, after the dialog is accepted. When it returns,
// the chosen path is free and the old content is in map.bak, so a caller that then fails to write
// has no file under the original name.
TEST(FileDialogs, SavingWithBackupsLeavesTheOldFileAsBak) {
  lxtest::TempDir tempDir("lxfiledlg");
  std::string dir = tempDir.str();
  std::string file = dir + "/map.lvl";
  std::ofstream(file) << "old";
  // The option is a global, so its value is kept here and put back at the end.
  bool saved = g_backupOnSave;
  g_backupOnSave = true;
  AfxQueueModalAction([](CWnd* d) { static_cast<CFileDialog*>(d)->Accept(); });
  CString path = file.c_str();
  EXPECT_TRUE(BrowseSaveFileString(nullptr, 7075, "set", path));
  EXPECT_EQ(path, file.c_str());
  EXPECT_FALSE(Exists(file));  // moved away: the caller writes the new one
  EXPECT_TRUE(Exists(dir + "/map.bak"));
  // without the option nothing is moved
  g_backupOnSave = false;
  // Written again because the first save moved the file away.
  std::ofstream(file) << "new";
  AfxQueueModalAction([](CWnd* d) { static_cast<CFileDialog*>(d)->Accept(); });
  EXPECT_TRUE(BrowseSaveFileString(nullptr, 7075, "set", path));
  EXPECT_TRUE(Exists(file));
  g_backupOnSave = saved;
  std::remove(file.c_str());
  std::remove((dir + "/map.bak").c_str());
}

// The two open functions treat a bar in the initial name differently: the buffer version shows
// "a|sheet" whole, while the string version cuts at the bar and shows only "a.set".
TEST(FileDialogs, BrowseOpenCopiesThePathAndCancelAndMissingFilterGiveFalse) {
  char path[16] = "/tmp/a|sheet";
  AfxQueueModalAction([](CWnd* d) {
    auto* f = static_cast<CFileDialog*>(d);
    EXPECT_EQ(f->GetFileNameText(), "a|sheet");
    f->SetFileNameText("/tmp/some-long-name.set");
    f->Accept();
  });
  EXPECT_TRUE(BrowseOpenFile(nullptr, 7075, "set", path, sizeof path, nullptr));
  // The 16-byte buffer holds 15 characters and the terminator. The call still returns true, so the
  // result does not tell the caller that the path was cut.
  EXPECT_STREQ(path, "/tmp/some-long-");  // cut to the buffer, terminated
  CString s = "/tmp/a.set|Sheet1";
  AfxQueueModalAction([](CWnd* d) {
    EXPECT_EQ(static_cast<CFileDialog*>(d)->GetFileNameText(), "a.set");
    static_cast<CFileDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_FALSE(BrowseOpenFileString(nullptr, 7075, "set", s, "Open"));
  // After a cancel the caller's string is unchanged, including the part behind the bar.
  EXPECT_EQ(s, "/tmp/a.set|Sheet1");
  EXPECT_FALSE(BrowseOpenFileString(nullptr, 1, "set", s, nullptr));  // no such filter string
  // Both queued actions were used by the two dialogs that opened; none was queued for the call
  // with the missing filter.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
}
}  // namespace
