/*
 * Tests the global application object g_app: which map document and view are current, how help
 * requests are passed on, and how settings, recent files and the default folder are kept. The
 * document tests force pairs through CurrentDocScope and read them back through the getters. The
 * help tests catch the calls in a sink. The profile tests write values, check them in the registry
 * and in several cases call RegistryReset, so that the next read has to come from the store file.
 * As g_app outlives each test, whatever a test hangs on it has to be taken off again.
 */
#include "shell/MapApp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "afx/Exceptions.h"
#include "base/tests/data_env_support.h"

// Stand-ins for the map document and view: the application recognises them
// by their run-time class names.
class CPlotDoc : public CDocument {
  // Renaming this class would change its run-time name, and IsMapDocument would no longer accept
  // it.
  DECLARE_DYNCREATE(CPlotDoc)
};
IMPLEMENT_DYNCREATE(CPlotDoc, CDocument)

class CPlotView : public CView {
  DECLARE_DYNCREATE(CPlotView)
};
IMPLEMENT_DYNCREATE(CPlotView, CView)

namespace {

using lxtest::DataEnvFixture;
using lxtest::ThrowsInternalError;
namespace fs = std::filesystem;


// The path is relative to HKEY_CURRENT_USER. It is where the versioned section Settings ends up,
// that is, section "7\Settings" below the program's own key.
const char kSettingsKey[] = "Software\\Veltmark\\Loxmere\\7\\Settings";

// ---------------------------------------------------------------------------
// Current document and view

class CurrentDoc : public lxtest::MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    g_app.SetForcedPair(nullptr, nullptr);
    g_app.m_pActiveView = nullptr;
    // The order matters: view1 is the first view of doc and so the one expected when no active
    // view decides.
    doc.AddView(&view1);
    doc.AddView(&view2);
    other.AddView(&otherView);
  }
  void TearDown() override
  {
    // The forced pair and the active view point to members of this fixture. They are cleared here
    // because g_app would otherwise keep pointers to destroyed objects.
    g_app.SetForcedPair(nullptr, nullptr);
    g_app.m_pActiveView = nullptr;
    MessageFixture::TearDown();
  }
  CPlotDoc doc, other;
  CPlotView view1, view2, otherView;
};

TEST_F(CurrentDoc, NothingForced)
{
  EXPECT_EQ(g_app.GetCurrentDocument(), nullptr);
  // The argument tells whether having no view is acceptable: with true the result is null, with
  // false an internal error is reported and thrown.
  EXPECT_EQ(g_app.GetCurrentView(true), nullptr);
  EXPECT_TRUE(ThrowsInternalError([] { g_app.GetCurrentView(false); }));
  // The internal error is reported with its location.
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_EQ(ui.dialogs.back().text.rfind("Internal Error", 0), 0u);
}

TEST_F(CurrentDoc, AViewScopeGivesItsDocument)
{
  // Only the view is forced here; the document is found through the view it is attached to.
  CurrentDocScope scope(nullptr, &view2);
  EXPECT_EQ(g_app.GetCurrentDocument(), &doc);
  EXPECT_EQ(g_app.GetCurrentView(false), &view2);
}

TEST_F(CurrentDoc, ScopesNestAndRestore)
{
  {
    CurrentDocScope outer(&doc, nullptr);
    EXPECT_EQ(g_app.GetCurrentDocument(), &doc);
    {
      // A scope with two nulls still replaces the outer pair. It does not fall through to it, so
      // nothing is current until the scope ends.
      CurrentDocScope inner(nullptr, nullptr);
      EXPECT_EQ(g_app.GetCurrentDocument(), nullptr);
      EXPECT_EQ(g_app.GetCurrentView(true), nullptr);
      {
        CurrentDocScope view(nullptr, &otherView);  // hides the outer document too
        EXPECT_EQ(g_app.GetCurrentDocument(), &other);
      }
      EXPECT_EQ(g_app.GetCurrentDocument(), nullptr);
    }
    EXPECT_EQ(g_app.GetCurrentDocument(), &doc);
  }
  EXPECT_EQ(g_app.GetForcedDocument(), nullptr);
  EXPECT_EQ(g_app.GetForcedView(), nullptr);
}

TEST_F(CurrentDoc, ForcedDocumentPrefersTheActiveViewOfThatDocument)
{
  CurrentDocScope scope(&doc, nullptr);
  // A forced document decides first, and the active view is taken only if it belongs to that
  // document. Otherwise the document's first view is used, which is view1 both without an active
  // view and with one of another document.
  EXPECT_EQ(g_app.GetCurrentView(false), &view1);  // no active view: the first
  g_app.m_pActiveView = &view2;
  EXPECT_EQ(g_app.GetCurrentView(false), &view2);
  g_app.m_pActiveView = &otherView;  // the active view shows another document
  EXPECT_EQ(g_app.GetCurrentView(false), &view1);
}

TEST_F(CurrentDoc, WrongKindsAreInternalErrors)
{
  CDocument plain;
  CView plainView;
  plain.AddView(&plainView);
  // The scope checks the run-time classes in its constructor and throws before it changes the
  // forced pair, so there is nothing to restore after a refusal.
  EXPECT_TRUE(ThrowsInternalError([&] { CurrentDocScope s(&plain, nullptr); }));
  EXPECT_TRUE(ThrowsInternalError([&] { CurrentDocScope s(nullptr, &plainView); }));
  EXPECT_EQ(g_app.GetForcedDocument(), nullptr);  // a refused scope forces nothing

  // A map view attached to a document that is not a map document.
  CDocument notMap;
  CPlotView stray;
  notMap.AddView(&stray);
  // The scope accepts this view because the view itself is a map view. The wrong document behind
  // it is noticed only when GetCurrentDocument looks it up.
  CurrentDocScope s(nullptr, &stray);
  EXPECT_TRUE(ThrowsInternalError([] { g_app.GetCurrentDocument(); }));
  // A forced view that is not a map view gives no document.
  g_app.SetForcedPair(nullptr, &plainView);
  EXPECT_EQ(g_app.GetCurrentDocument(), nullptr);
  // Puts back the pair that scope s had set, so that its destructor finds the state it left.
  g_app.SetForcedPair(nullptr, &stray);
}

TEST_F(CurrentDoc, RecognisesMapClassesByName)
{
  EXPECT_TRUE(CMapApp::IsMapDocument(&doc));
  EXPECT_TRUE(CMapApp::IsMapView(&view1));
  EXPECT_FALSE(CMapApp::IsMapDocument(&view1));
  // Null is answered with false and not treated as an error.
  EXPECT_FALSE(CMapApp::IsMapDocument(nullptr));
}

// ---------------------------------------------------------------------------
// Help

TEST(Help, ContextScopesNest)
{
  g_app.SetHelpPromptContext(7);
  g_app.SetHelpFilePath("/prog/map.chm");
  {
    // The context is the sum of the first two arguments, 5015 + 196608 = 201623. A null file name
    // keeps the help file in force, while the inner scope replaces it until it ends.
    CHelpContextScope outer(5015, 0x30000, nullptr);
    EXPECT_EQ(g_app.GetHelpPromptContext(), 5015u + 0x30000u);
    EXPECT_EQ(g_app.GetHelpFilePath(), CString("/prog/map.chm"));
    {
      CHelpContextScope inner(12, 0, "/lib/other.chm");
      EXPECT_EQ(g_app.GetHelpPromptContext(), 12u);
      EXPECT_EQ(g_app.GetHelpFilePath(), CString("/lib/other.chm"));
    }
    EXPECT_EQ(g_app.GetHelpPromptContext(), 5015u + 0x30000u);
    EXPECT_EQ(g_app.GetHelpFilePath(), CString("/prog/map.chm"));
  }
  EXPECT_EQ(g_app.GetHelpPromptContext(), 7u);
}

TEST(Help, RequestsMapToTheHelpSystem)
{
  struct Call {
    std::string file;
    UINT command;
    DWORD_PTR data;
  };
  std::vector<Call> calls;
  g_app.SetHelpFilePath("/prog/map.chm");
  g_app.SetHelpSink([&](const char* f, UINT c, DWORD_PTR d) { calls.push_back({f, c, d}); });
  // HELP_CONTEXT is passed on as HH_HELP_CONTEXT with its number, and HELP_FINDER as
  // HH_DISPLAY_TOPIC. Three requests are made but only two reach the sink.
  g_app.WinHelp(0x30000 + 5015, HELP_CONTEXT);
  g_app.WinHelp(0, HELP_FINDER);
  g_app.WinHelp(0, HELP_INDEX);  // nothing
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].command, HH_HELP_CONTEXT);
  EXPECT_EQ(calls[0].data, 0x30000u + 5015u);
  EXPECT_EQ(calls[0].file, "/prog/map.chm");
  EXPECT_EQ(calls[1].command, HH_DISPLAY_TOPIC);

  calls.clear();
  // WinHelpInternal translates the first three commands and passes the others through unchanged.
  // HELP_INDEX arrives here, although WinHelp drops it, so all five calls are recorded.
  const struct {
    UINT command;
    UINT expected;
  } internal[] = {{HELP_CONTEXT, HH_HELP_CONTEXT},
                  {HELP_FINDER, HH_DISPLAY_TOPIC},
                  {HELP_TOC, HH_DISPLAY_TOC},
                  {HELP_INDEX, HELP_INDEX},
                  {0x42, 0x42}};
  for (const auto& c : internal)
    g_app.WinHelpInternal(99, c.command);
  ASSERT_EQ(calls.size(), 5u);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].command, internal[i].expected) << i;
    EXPECT_EQ(calls[i].data, 99u);
  }
  // The sink holds a reference to the local vector calls, so it has to be removed before the test
  // returns.
  g_app.SetHelpSink(nullptr);
}

// ---------------------------------------------------------------------------
// Profile

class Profile : public DataEnvFixture {};

TEST_F(Profile, VersionedValuesLiveUnderSeven)
{
  EXPECT_EQ(CMapApp::GetVersionedSection("Settings"), CString("7\\Settings"));
  // Nothing is stored yet, so the caller's default comes back. The later reads pass the same 63
  // and get 40, which shows that the stored value wins.
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "HandleSize", 63), 63u);
  EXPECT_TRUE(g_app.WriteVersionedProfileInt("Settings", "HandleSize", 40));
  EXPECT_TRUE(g_app.WriteVersionedProfileString("Settings", "DefaultPath", "/home/u/maps"));
  EXPECT_EQ(RegistryDword(kSettingsKey, "HandleSize"), DWORD(40));
  EXPECT_EQ(RegistryString(kSettingsKey, "DefaultPath"), std::string("/home/u/maps"));

  // Through the store file: a fresh read sees the same values.
  lxwin::RegistryReset();
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "HandleSize", 63), 40u);
  EXPECT_EQ(g_app.GetVersionedProfileString("Settings", "DefaultPath", ""),
            CString("/home/u/maps"));
  EXPECT_EQ(g_app.GetDefaultPath(), CString("/home/u/maps"));
  EXPECT_NE(lxtest::ReadFile(registryFile).find("[HKEY_CURRENT_USER\\Software\\Veltmark\\Loxmere\\7\\Settings]"),
            std::string::npos);
}

TEST_F(Profile, NumberedValues)
{
  const char* section = "HatchMap";
  // The number is appended to the name, so Limit and 3 give the value Limit3. Numbers are stored
  // as text here, unlike the DWORD of WriteVersionedProfileInt.
  EXPECT_TRUE(WriteProfileNumberedLong(section, "Limit", 3, -123456));
  EXPECT_TRUE(WriteProfileNumberedUShort(section, "Style", 2, 65535));
  EXPECT_TRUE(WriteProfileNumberedDouble(section, "Value", 1, 1.5e20));
  EXPECT_TRUE(WriteProfileNumberedDouble(section, "Value", 2, 0.1));
  EXPECT_EQ(RegistryString("Software\\Veltmark\\Loxmere\\7\\HatchMap", "Limit3"),
            std::string("-123456"));
  // The exponent has three digits, where standard printf would write 1.5E+20. Anything that
  // compares the stored text depends on this form.
  EXPECT_EQ(RegistryString("Software\\Veltmark\\Loxmere\\7\\HatchMap", "Value1"),
            std::string("1.5E+020"));
  EXPECT_EQ(RegistryString("Software\\Veltmark\\Loxmere\\7\\HatchMap", "Value2"),
            std::string("0.1"));

  lxwin::RegistryReset();
  LONG l = 0;
  int i = 0;
  USHORT u = 0;
  double d = 0;
  EXPECT_TRUE(GetProfileNumberedLong(section, "Limit", 3, 7, l));
  EXPECT_EQ(l, -123456);
  EXPECT_TRUE(GetProfileNumberedInt(section, "Limit", 3, 7, i));
  EXPECT_EQ(i, -123456);
  EXPECT_TRUE(GetProfileNumberedUShort(section, "Style", 2, 7, u));
  EXPECT_EQ(u, 65535);
  EXPECT_TRUE(GetProfileNumberedDouble(section, "Value", 1, 7, d));
  EXPECT_DOUBLE_EQ(d, 1.5e20);
  EXPECT_TRUE(GetProfileNumberedDouble(section, "Value", 2, 7, d));
  EXPECT_EQ(d, 0.1);

  // Missing, empty or unreadable values give the default.
  EXPECT_FALSE(GetProfileNumberedLong(section, "Limit", 4, 7, l));
  EXPECT_EQ(l, 7);
  g_app.WriteVersionedProfileString(section, "Limit5", "");
  g_app.WriteVersionedProfileString(section, "Limit6", "abc");
  // The defaults change from 7 to 8 between the calls, so the checks prove that a failed read
  // writes the default and does not just leave the old value in place.
  EXPECT_FALSE(GetProfileNumberedLong(section, "Limit", 5, 8, l));
  EXPECT_EQ(l, 8);
  EXPECT_FALSE(GetProfileNumberedDouble(section, "Limit", 6, 2.5, d));
  EXPECT_EQ(d, 2.5);
}

TEST_F(Profile, MinMaxAndFindText)
{
  // Both limits share one value, separated by a space, so they are read and rejected together.
  EXPECT_TRUE(WriteProfileMinMax("Gradient", 1, -2.5, 1e-7));
  EXPECT_EQ(RegistryString("Software\\Veltmark\\Loxmere\\7\\Gradient", "MinMax1"),
            std::string("-2.5 1E-007"));
  double lo = 0, hi = 0;
  EXPECT_TRUE(GetProfileMinMax("Gradient", 1, lo, hi));
  EXPECT_EQ(lo, -2.5);
  EXPECT_DOUBLE_EQ(hi, 1e-7);

  g_app.WriteVersionedProfileString("Gradient", "MinMax2", "1 word");
  // Unlike the numbered readers, this one leaves its outputs alone on failure. The text "1 word"
  // starts with a valid number, yet lo stays 99.
  lo = hi = 99;
  EXPECT_FALSE(GetProfileMinMax("Gradient", 2, lo, hi));
  EXPECT_EQ(lo, 99);
  EXPECT_FALSE(GetProfileMinMax("Gradient", 3, lo, hi));

  EXPECT_TRUE(WriteProfileFindText("Find", 1, "Spring*"));
  CString text;
  EXPECT_TRUE(GetProfileFindText("Find", 1, text));
  EXPECT_EQ(text, CString("Spring*"));
  EXPECT_FALSE(GetProfileFindText("Find", 2, text));
}

TEST_F(Profile, RecentFileList)
{
  EXPECT_EQ(g_app.GetMRUSize(), 4);
  // A size of 0 means no list at all, so callers have to expect null from GetRecentFileList.
  g_app.LoadRecentFileList(0);
  EXPECT_EQ(g_app.GetRecentFileList(), nullptr);

  g_app.LoadRecentFileList(4);
  CMapRecentFileList* list = g_app.GetRecentFileList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetSize(), 4);
  list->Add("/maps/a.vkm");
  list->Add("/maps/b.vkm");
  list->Add("/maps/a.vkm");  // moves up, not twice
  EXPECT_EQ((*list)[0], CString("/maps/a.vkm"));
  EXPECT_EQ((*list)[1], CString("/maps/b.vkm"));
  EXPECT_EQ((*list)[2], CString(""));
  const char* recent = "Software\\Veltmark\\Loxmere\\7\\Recent File List";
  // Stored names count from 1 while the list index counts from 0. Each Add writes the list at
  // once, and unused slots get no value.
  EXPECT_EQ(RegistryString(recent, "File1"), std::string("/maps/a.vkm"));
  EXPECT_EQ(RegistryString(recent, "File2"), std::string("/maps/b.vkm"));
  EXPECT_FALSE(RegistryString(recent, "File3").has_value());

  // Through the store file.
  lxwin::RegistryReset();
  g_app.LoadRecentFileList(g_app.GetMRUSize());
  // The pointer is fetched again after loading, because the earlier one belongs to the list that
  // was loaded before.
  list = g_app.GetRecentFileList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ((*list)[0], CString("/maps/a.vkm"));
  EXPECT_EQ((*list)[1], CString("/maps/b.vkm"));

  // Each new name goes to the front of the four slots. After n0 to n4 the list holds n4, n3, n2
  // and n1, so n0 has gone as well as the two older names.
  for (int i = 0; i < 5; ++i)
    list->Add(("/maps/n" + std::to_string(i) + ".vkm").c_str());
  EXPECT_EQ((*list)[0], CString("/maps/n4.vkm"));
  EXPECT_EQ((*list)[3], CString("/maps/n1.vkm"));  // the oldest fell off
  // The entries below the removed one move up and the last slot becomes empty.
  list->Remove(0);
  EXPECT_EQ((*list)[0], CString("/maps/n3.vkm"));
  EXPECT_EQ((*list)[3], CString(""));
}

TEST_F(Profile, MRUSize)
{
  g_app.LoadRecentFileList(g_app.GetMRUSize());
  g_app.GetRecentFileList()->Add("/maps/kept.vkm");
  // Sizes from 0 to 16 are allowed. A size outside that range is refused before anything is
  // stored, which the missing MRUSize value shows.
  EXPECT_TRUE(ThrowsInternalError([] { g_app.SetMRUSize(17); }));
  EXPECT_TRUE(ThrowsInternalError([] { g_app.SetMRUSize(-1); }));
  EXPECT_FALSE(RegistryDword(kSettingsKey, "MRUSize").has_value());

  // The new size is stored and the list is rebuilt with it at once, keeping the names it had.
  g_app.SetMRUSize(6);
  EXPECT_EQ(RegistryDword(kSettingsKey, "MRUSize"), DWORD(6));
  EXPECT_EQ(g_app.GetMRUSize(), 6);
  ASSERT_NE(g_app.GetRecentFileList(), nullptr);
  EXPECT_EQ(g_app.GetRecentFileList()->GetSize(), 6);
  EXPECT_EQ((*g_app.GetRecentFileList())[0], CString("/maps/kept.vkm"));

  g_app.SetMRUSize(0);
  EXPECT_EQ(g_app.GetRecentFileList(), nullptr);
  EXPECT_EQ(g_app.GetMRUSize(), 0);
  g_app.SetMRUSize(16);
  EXPECT_EQ(g_app.GetRecentFileList()->GetSize(), 16);
}

TEST_F(Profile, DisplayNamesFitThirtyCharacters)
{
  g_app.LoadRecentFileList(4);
  CMapRecentFileList* list = g_app.GetRecentFileList();
  list->Add("/a/b.vkm");
  list->Add("/home/someone/projects/2026/counties.vkm");
  list->Add("/very-long-folder-name-here/with/a-really-long-file-name.vkm");
  // The last added name has index 0. The short path fits as it is, and the 40-character one
  // shrinks to 22 with its middle folders replaced by dots. For the third, the long first folder
  // leaves no room even then, so only the file name remains.
  EXPECT_EQ(list->GetDisplayName(2), CString("/a/b.vkm"));
  EXPECT_EQ(list->GetDisplayName(1), CString("/home/.../counties.vkm"));
  EXPECT_EQ(list->GetDisplayName(0), CString("a-really-long-file-name.vkm"));
}

TEST_F(Profile, SetDefaultPath)
{
  // Null is an internal error, while an empty string is a valid request for the fallback folder.
  EXPECT_TRUE(ThrowsInternalError([] { g_app.SetDefaultPath(nullptr, false); }));

  // Empty and no LocalDir: the program folder; with store an empty value.
  EXPECT_TRUE(g_app.SetDefaultPath("", true));
  EXPECT_EQ(fs::current_path(), programDir);
  EXPECT_EQ(RegistryString(kSettingsKey, "DefaultPath"), std::string(""));

  fs::path maps = root / "maps";
  fs::create_directories(maps);
  // The second argument decides whether the path is stored. The stored value is still the empty
  // one from the first call, while the current folder has changed.
  EXPECT_TRUE(g_app.SetDefaultPath(maps.c_str(), false));
  EXPECT_EQ(fs::current_path(), maps);
  EXPECT_EQ(RegistryString(kSettingsKey, "DefaultPath"), std::string(""));  // not stored

  fs::path local = root / "local";
  fs::create_directories(local);
  SetLocalDir(local.string());
  // With a LocalDir set, the empty path leads there and no longer to the program folder.
  EXPECT_TRUE(g_app.SetDefaultPath("", false));
  EXPECT_EQ(fs::current_path(), local);

  // A folder that cannot be entered is reported by the return value, without an exception.
  EXPECT_FALSE(g_app.SetDefaultPath((root / "missing").c_str(), false));
}

}  // namespace
