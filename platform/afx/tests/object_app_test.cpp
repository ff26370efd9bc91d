// Run-time classes, exceptions, documents and views, the application profile.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "afx/afx.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

// Checks the object model from the bottom up: class records and creation by name, exceptions
// thrown as pointers, the links between documents and views, and the application profile. The
// small class family declared first gives the record tests one creatable, one serializable and one
// merely dynamic class. The profile tests point the registry at a file in a temporary directory
// and reset its in-memory state around each test, so stored values do not pass from one to the
// next. Application objects are kept in local scopes because the current application is global
// state that follows their lifetime.
class CTestShape : public CObject {
  DECLARE_DYNCREATE(CTestShape)
 public:
  // A value other than zero, so the creation test can tell that the constructor really ran.
  int m_id = 7;
};
IMPLEMENT_DYNCREATE(CTestShape, CObject)

class CTestCircle : public CTestShape {
  DECLARE_SERIAL(CTestCircle)
};
// The flag and the version number are stored together: m_wSchema holds the combined value, not
// just 1.
IMPLEMENT_SERIAL(CTestCircle, CTestShape, VERSIONABLE_SCHEMA | 1)

class CTestAbstract : public CObject {
  // Has a name and a base for type checks but no factory, so creating it gives null both by name
  // and through its record.
  DECLARE_DYNAMIC(CTestAbstract)
};
IMPLEMENT_DYNAMIC(CTestAbstract, CObject)

TEST(RuntimeClass, RecordsAndDerivation) {
  const CRuntimeClass* c = RUNTIME_CLASS(CTestCircle);
  EXPECT_STREQ(c->m_lpszClassName, "CTestCircle");
  EXPECT_EQ(c->m_nObjectSize, static_cast<int>(sizeof(CTestCircle)));
  EXPECT_EQ(c->m_wSchema, VERSIONABLE_SCHEMA | 1);
  EXPECT_EQ(c->m_pBaseClass, RUNTIME_CLASS(CTestShape));
  EXPECT_TRUE(c->IsDerivedFrom(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(RUNTIME_CLASS(CTestShape)->IsDerivedFrom(c));
  // Being creatable by name is not enough to be serializable; the derived circle is, through its
  // own macro.
  EXPECT_FALSE(RUNTIME_CLASS(CTestShape)->IsSerializable());

  CTestCircle circle;
  // Queried through the base type, so the answers must come from the object's real class.
  const CObject& o = circle;
  EXPECT_EQ(o.GetRuntimeClass(), c);
  EXPECT_TRUE(o.IsKindOf(RUNTIME_CLASS(CTestShape)));
  EXPECT_FALSE(o.IsKindOf(RUNTIME_CLASS(CTestAbstract)));
  EXPECT_TRUE(o.IsSerializable());
}

TEST(RuntimeClass, CreationByName) {
  EXPECT_EQ(CRuntimeClass::FromName("CTestCircle"), RUNTIME_CLASS(CTestCircle));
  EXPECT_EQ(CRuntimeClass::FromName("ctestcircle"), nullptr);  // names keep their case
  EXPECT_EQ(CRuntimeClass::FromName("CNothing"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CObList"), RUNTIME_CLASS(CObList));  // the library's own
  // The caller owns the new object and deletes it below.
  CObject* o = CRuntimeClass::CreateObject("CTestCircle");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetRuntimeClass(), RUNTIME_CLASS(CTestCircle));
  EXPECT_EQ(static_cast<CTestShape*>(o)->m_id, 7);
  delete o;
  EXPECT_EQ(CRuntimeClass::CreateObject("CTestAbstract"), nullptr);  // not creatable
  EXPECT_EQ(RUNTIME_CLASS(CTestAbstract)->CreateObject(), nullptr);
}

TEST(Exceptions, ThrownAsPointersWithTheirClasses) {
  // The lambdas in the table capture nothing, so they convert to plain function pointers.
  struct Case {
    void (*thrower)();
    const CRuntimeClass* cls;
  };
  const Case cases[] = {
      {[] { AfxThrowUserException(); }, RUNTIME_CLASS(CUserException)},
      {[] { AfxThrowMemoryException(); }, RUNTIME_CLASS(CMemoryException)},
      {[] { AfxThrowNotSupportedException(); }, RUNTIME_CLASS(CNotSupportedException)},
      {[] { AfxThrowInvalidArgException(); }, RUNTIME_CLASS(CInvalidArgException)},
      {[] { AfxThrowFileException(CFileException::fileNotFound, 2, "f"); }, RUNTIME_CLASS(CFileException)},
      {[] { AfxThrowArchiveException(CArchiveException::badClass, "a"); }, RUNTIME_CLASS(CArchiveException)},
  };
  for (const Case& c : cases) {
    // Without this flag a thrower that simply returned would pass unnoticed.
    bool caught = false;
    try {
      c.thrower();
    } catch (CException* e) {
      caught = true;
      EXPECT_EQ(e->GetRuntimeClass(), c.cls);
      EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
      EXPECT_FALSE(e->GetErrorText().IsEmpty()) << c.cls->m_lpszClassName;
      // Delete() instead of the delete operator, since the memory exception is a shared static
      // object that must not be freed.
      e->Delete();
    }
    EXPECT_TRUE(caught) << c.cls->m_lpszClassName;
  }
  // The memory exception is one static object.
  CException *first = nullptr, *second = nullptr;
  try { AfxThrowMemoryException(); } catch (CException* e) { first = e; e->Delete(); }
  try { AfxThrowMemoryException(); } catch (CException* e) { second = e; e->Delete(); }
  // Just the addresses are compared; neither pointer is followed after Delete().
  EXPECT_EQ(first, second);
}

// --- documents and views ----------------------------------------------------

class CTestView : public CView {
 public:
  // Counts the call and keeps the hint, so a test can see which views were told and with what.
  void OnUpdate(CView* pSender, LPARAM lHint, CObject*) override {
    ++m_updates;
    m_lastHint = lHint;
  }
  int m_updates = 0;
  LPARAM m_lastHint = 0;
};

TEST(DocView, ViewListAndUpdates) {
  CDocument doc;
  CTestView v1, v2;
  doc.AddView(&v1);
  doc.AddView(&v2);
  doc.AddView(&v1);  // already there: no second entry
  EXPECT_EQ(v1.GetDocument(), &doc);
  std::vector<CView*> views;
  // GetNextView moves p on and leaves it null after the last view, which ends the loop.
  for (POSITION p = doc.GetFirstViewPosition(); p;) views.push_back(doc.GetNextView(p));
  EXPECT_EQ(views, (std::vector<CView*>{&v1, &v2}));

  // The sender is skipped: v1 stays at 0, which also shows that AddView sent it no update, while
  // v2 gets the hint 42.
  doc.UpdateAllViews(&v1, 42);
  EXPECT_EQ(v1.m_updates, 0);
  EXPECT_EQ(v2.m_updates, 1);
  EXPECT_EQ(v2.m_lastHint, 42);

  doc.RemoveView(&v1);
  EXPECT_EQ(v1.GetDocument(), nullptr);
  {
    CTestView v3;
    doc.AddView(&v3);
    // v1 was removed above, so the two are v2 and v3.
    EXPECT_EQ(doc.m_viewList.GetCount(), 2);
  }  // a destroyed view leaves the list
  EXPECT_EQ(doc.m_viewList.GetCount(), 1);

  CDocument other;
  bool thrown = false;
  try {
    // A view belongs to one document at a time; adding it to a second throws instead of moving it.
    other.AddView(&v2);  // belongs to doc
  } catch (CInvalidArgException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

TEST(DocView, DocumentGoesBeforeItsViews) {
  // Declared outside the block so that it outlives the document, which has to clear the view's
  // pointer to it when destroyed.
  CTestView v;
  {
    CDocument doc;
    doc.AddView(&v);
  }
  EXPECT_EQ(v.GetDocument(), nullptr);
}

TEST(DocView, PathTitleAndModifiedFlag) {
  CDocument doc;
  EXPECT_FALSE(doc.IsModified());
  doc.SetModifiedFlag();
  EXPECT_TRUE(doc.IsModified());
  doc.SetModifiedFlag(false);
  EXPECT_FALSE(doc.IsModified());
  doc.SetPathName("/home/u/maps/World.vkm");
  EXPECT_EQ(doc.GetPathName(), "/home/u/maps/World.vkm");
  // The title is taken from the last part of the path until SetTitle replaces it.
  EXPECT_EQ(doc.GetTitle(), "World.vkm");
  doc.SetTitle("Map1");
  EXPECT_EQ(doc.GetTitle(), "Map1");
  EXPECT_TRUE(doc.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
}

// --- the application profile -------------------------------------------------

class ProfileTest : public TempDirTest {
 protected:
  // The base class goes first because it provides m_dir; the reset comes last so that the next
  // registry access uses the new file.
  void SetUp() override {
    TempDirTest::SetUp();
    m_store = (m_dir / "registry").string();
    setenv("LX_REGISTRY_FILE", m_store.c_str(), 1);
    lxwin::RegistryReset();
  }
  // Undone in reverse, with the registry state dropped while the variable still names this test's
  // file.
  void TearDown() override {
    lxwin::RegistryReset();
    unsetenv("LX_REGISTRY_FILE");
    TempDirTest::TearDown();
  }
  std::string m_store;
};

TEST_F(ProfileTest, RegistryRoundTripUnderTheCompanyAndProfileKey) {
  {
    CWinApp app("Loxmere");
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(AfxGetAppName(), "Loxmere");
    app.SetRegistryKey("Veltmark");
    EXPECT_STREQ(app.m_pszRegistryKey, "Veltmark");
    EXPECT_STREQ(app.m_pszProfileName, "Loxmere");

    EXPECT_TRUE(app.WriteProfileInt("7\\Settings", "MaxView", -5));
    EXPECT_TRUE(app.WriteProfileString("7\\Settings", "LastFile", "/maps/a b.vkm"));
    // GetProfileInt returns an unsigned value, so the stored -5 needs the cast to compare as
    // negative.
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("7\\Settings", "MaxView", 3)), -5);
    EXPECT_EQ(app.GetProfileString("7\\Settings", "LastFile"), "/maps/a b.vkm");

    // Defaults: missing entry, missing section, value of the other type
    EXPECT_EQ(app.GetProfileInt("7\\Settings", "Nothing", 12), 12u);
    EXPECT_EQ(app.GetProfileInt("NoSection", "MaxView", 13), 13u);
    // A string is not converted to a number, nor a number to a string: the default comes back.
    EXPECT_EQ(app.GetProfileInt("7\\Settings", "LastFile", 14), 14u);
    EXPECT_EQ(app.GetProfileString("7\\Settings", "MaxView", "def"), "def");
    EXPECT_EQ(app.GetProfileString("7\\Settings", "Nothing"), "");

    // The values sit under HKCU\Software\<key>\<profile>\<section>
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Veltmark\\Loxmere\\7\\Settings", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // size is read and written: the buffer's capacity going in, the bytes stored coming out.
    DWORD type = 0, value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(key, "MaxView", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(static_cast<int>(value), -5);
    RegCloseKey(key);

    // A null value deletes the entry, a null entry the section.
    EXPECT_TRUE(app.WriteProfileString("7\\Settings", "LastFile", nullptr));
    EXPECT_EQ(app.GetProfileString("7\\Settings", "LastFile", "gone"), "gone");
    EXPECT_TRUE(app.WriteProfileString("7\\Settings", nullptr, nullptr));
    // MaxView was still stored until its section was deleted, so getting the default 3 shows that
    // the whole section went.
    EXPECT_EQ(app.GetProfileInt("7\\Settings", "MaxView", 3), 3u);
  }
  // The destructor of the current application clears the global pointer.
  EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST_F(ProfileTest, ValuesSurviveAReloadOfTheStore) {
  {
    CWinApp app("Loxmere");
    app.SetRegistryKey("Veltmark");
    ASSERT_TRUE(app.WriteProfileString("Recent File List", "File1", "/x/y.vkm"));
  }
  lxwin::RegistryReset();  // forget what is in memory: read the file again
  // A new application after the reset can find the value just in the file, so the write must have
  // reached the disk.
  CWinApp app("Loxmere");
  app.SetRegistryKey("Veltmark");
  EXPECT_EQ(app.GetProfileString("Recent File List", "File1"), "/x/y.vkm");
}

TEST_F(ProfileTest, IniFileWithoutRegistryKey) {
  CWinApp app("Test");
  std::string ini = (m_dir / "test.ini").string();
  // SetRegistryKey is not called here, so the profile name serves as the path of an ini file.
  app.m_pszProfileName = ini.c_str();  // a string that outlives the application's use
  EXPECT_TRUE(app.WriteProfileInt("Options", "Count", 42));
  EXPECT_TRUE(app.WriteProfileString("Options", "Name", "abc"));
  EXPECT_EQ(app.GetProfileInt("Options", "Count", 0), 42u);
  EXPECT_EQ(app.GetProfileString("Options", "Name"), "abc");
  EXPECT_EQ(app.GetProfileString("Options", "None", "d"), "d");
  // Reads the file directly, to show that the values went there and not to the registry.
  std::ifstream in(ini);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("Count=42"), std::string::npos) << ss.str();
}

TEST_F(ProfileTest, FirstApplicationIsTheOne) {
  CWinApp first("First");
  {
    // A later application neither takes over the global pointer nor clears it when destroyed.
    CWinApp second("Second");
    EXPECT_EQ(AfxGetApp(), &first);
  }
  EXPECT_EQ(AfxGetApp(), &first);
}
