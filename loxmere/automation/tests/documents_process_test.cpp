// A second process works with the program's documents and windows as a
// script does: the Documents collection in the order the documents were
// made, a second window on a document, the asking forms of Close and
// SaveAll, a layer's records inside its regions and an area's bordering
// neighbours, and a curve's vertices set through the by-reference form. The
// program's environment (its socket folder and registry) is the one the
// other second-process tests of this program set up.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "com/LocalServer.h"
#include "server_process_support.h"
#include "win/registry.h"

extern char** environ;

namespace {

class DocumentsProcess : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    lxtest::RegisterTheProgramsServer();
  }
  void SetUp() override
  {
    char tmpl[] = "/tmp/lx_documents_test_XXXXXX";
    folder = mkdtemp(tmpl);
    IDispatch* created = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_LoxmereApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&created)),
              S_OK);
    app = ComPtr<IDispatch>::Attach(created);
    pid = com::LastServerProcess();
    docs = Object(app.get(), "Documents", DISPATCH_PROPERTYGET);
    ASSERT_TRUE(docs);
  }
  void TearDown() override
  {
    docs.Reset();
    app.Reset();
    if (pid > 0)
      WaitForExit(pid);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  static ComPtr<IDispatch> Object(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args = {})
  {
    return lxtest::CallForObject(d, name, flags, args);
  }
  static long Long(IDispatch* d, const char* name, const std::vector<VARIANT>& args = {})
  {
    VARIANT r;
    EXPECT_EQ(DispatchCall(d, name, DISPATCH_PROPERTYGET, args, &r), S_OK) << name;
    return r.vt == VT_I4 ? r.lVal : r.vt == VT_I2 ? r.iVal : r.vt == VT_BOOL ? r.boolVal : -9999;
  }
  static std::string Text(IDispatch* d, const char* name)
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(d, name, &r), S_OK) << name;
    return r.vt == VT_BSTR ? std::string(r.bstrVal) : std::string();
  }
  // The message of a failed call ("" when it did not fail with one).
  static std::string Failure(IDispatch* d, const char* name, const std::vector<VARIANT>& args)
  {
    VARIANT r;
    EXCEPINFO ei;
    HRESULT hr = DispatchCall(d, name, DISPATCH_METHOD, args, &r, &ei);
    return hr == DISP_E_EXCEPTION ? std::string(ei.bstrDescription) : std::string();
  }
  static VARIANT Doubles(std::vector<double> v)
  {
    VARIANT a;
    a.vt = VT_ARRAY | VT_R8;
    a.parray = ArrayToSafeArray(VT_R8, int(v.size()), v.data());
    return a;
  }
  static std::vector<double> DoublesOf(const VARIANT& v)
  {
    std::vector<double> out;
    if (v.vt != (VT_ARRAY | VT_R8) || !v.parray)
      return out;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    for (LONG i = lo; i <= hi; ++i) {
      int32_t at[1] = {i};
      double x = 0;
      SafeArrayGetElement(v.parray, at, &x);
      out.push_back(x);
    }
    return out;
  }
  static void WaitForExit(int pid)
  {
    for (int i = 0; i < 3000; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid || com::WaitServerProcess(pid, 10, &status))
        break;
    }
  }
  // A new map document with a shape on its layer, so that it is modified.
  ComPtr<IDispatch> ModifiedMap()
  {
    ComPtr<IDispatch> doc = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(1)});
    ComPtr<IDispatch> shapes = Object(Object(doc.get(), "ActiveLayer", DISPATCH_PROPERTYGET).get(), "Shapes",
                                      DISPATCH_PROPERTYGET);
    Object(shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(1), VariantR8(1)});
    EXPECT_EQ(Long(doc.get(), "Saved"), 0);
    return doc;
  }
  // Starts a call that should wait for the user's answer: true when it has
  // not returned after a few seconds. The program is then ended by its id
  // (nobody can answer off screen), which also ends the waiting call.
  bool CallWaitsForTheUser(IDispatch* object, const char* member, std::vector<VARIANT> args)
  {
    auto call = std::async(std::launch::async, [object, member, args] {
      VARIANT r;
      return DispatchCall(object, member, DISPATCH_METHOD, args, &r);
    });
    const bool waiting = call.wait_for(std::chrono::seconds(3)) == std::future_status::timeout;
    kill(pid, SIGKILL);
    call.wait();
    WaitForExit(pid);
    // what the ended program could not take away itself: its socket and its
    // running-object entry
    const std::string runtime = std::string(getenv("XDG_RUNTIME_DIR")) + "/loxmere";
    std::error_code ec;
    std::filesystem::remove(runtime + "/" + std::to_string(pid) + ".sock", ec);
    for (auto& entry : std::filesystem::directory_iterator(runtime + "/rot", ec)) {
      int held = 0;
      if (std::ifstream(entry.path()) >> held; held == pid)
        std::filesystem::remove(entry.path(), ec);
    }
    pid = 0;
    return waiting;
  }
  // Forgets the objects of an ended program without calling it.
  template <class... Held>
  void Abandon(Held&... objects)
  {
    (objects.Reset(), ...);
    docs.Reset();
    app.Reset();
  }

  std::string folder;
  ComPtr<IDispatch> app, docs;
  int pid = 0;
};

TEST_F(DocumentsProcess, DocumentsComeInTheOrderTheyWereMade)
{
  ComPtr<IDispatch> first = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(1)});
  ComPtr<IDispatch> sheet = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(2)});
  ComPtr<IDispatch> third = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(1)});
  ASSERT_TRUE(first && sheet && third);
  ASSERT_EQ(Long(docs.get(), "Count"), 3);
  const long types[] = {1, 2, 1};
  for (int i = 1; i <= 3; ++i) {
    ComPtr<IDispatch> item = Object(docs.get(), "Item", DISPATCH_METHOD, {VariantI4(i)});
    EXPECT_EQ(Long(item.get(), "Type"), types[i - 1]) << "document " << i;
    EXPECT_EQ(Long(item.get(), "Index"), i);
  }
  EXPECT_EQ(Text(Object(docs.get(), "Item", DISPATCH_METHOD, {VariantI4(2)}).get(), "FullName"),
            Text(sheet.get(), "FullName"));
  // the enumeration follows the same order
  VARIANT r;
  ASSERT_EQ(DispatchGet(docs.get(), "_NewEnum", &r), S_OK);
  auto e = ComPtr<IUnknown>(r.punkVal).As<IEnumVARIANT>(IID_IEnumVARIANT);
  ASSERT_TRUE(e);
  VARIANT items[3];
  ULONG got = 0;
  ASSERT_EQ(e->Next(3, items, &got), S_OK);
  ASSERT_EQ(got, 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Long(items[i].pdispVal, "Type"), types[i]) << "enumerated " << i;
    VariantClear(&items[i]);
  }
  e.Reset();
  // the index follows the closing of the first
  EXPECT_EQ(Long(third.get(), "Index"), 3);
  ASSERT_EQ(DispatchCall(first.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  EXPECT_EQ(Long(third.get(), "Index"), 2);
  EXPECT_EQ(Long(sheet.get(), "Index"), 1);
  Object(docs.get(), "CloseAll", DISPATCH_METHOD, {VariantI4(2)});
}

// Document.Open passes its options to the reading of a data file: a
// semicolon-separated text file read with that delimiter has its values in
// three columns.
TEST_F(DocumentsProcess, OpenPassesItsOptionsToTheReadingOfADataFile)
{
  const std::string path = folder + "/fields.csv";
  std::ofstream(path) << "one;two;three\n1;2;3\n";
  ComPtr<IDispatch> sheet =
      Object(docs.get(), "Open", DISPATCH_METHOD, {VariantBstr(path), VariantBstr("Delimiter=semicolon;TextQualifier=none")});
  ASSERT_TRUE(sheet);
  EXPECT_EQ(Long(sheet.get(), "Type"), 2);
  ComPtr<IDispatch> b1 = Object(sheet.get(), "Cells", DISPATCH_METHOD, {VariantBstr("B1")});
  ASSERT_TRUE(b1);
  EXPECT_EQ(Text(b1.get(), "Value"), "two");
  ComPtr<IDispatch> c2 = Object(sheet.get(), "Cells", DISPATCH_METHOD, {VariantBstr("C2")});
  VARIANT r;
  ASSERT_EQ(DispatchGet(c2.get(), "Value", &r), S_OK);
  EXPECT_EQ(r.vt, VT_R8);
  EXPECT_DOUBLE_EQ(r.dblVal, 3);
  b1.Reset();
  c2.Reset();
  Object(sheet.get(), "Close", DISPATCH_METHOD, {VariantI4(2)});
}

TEST_F(DocumentsProcess, NewWindowOpensASecondWindowOnTheDocument)
{
  ComPtr<IDispatch> doc = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(1)});
  ComPtr<IDispatch> other = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(1)});
  ASSERT_TRUE(doc && other);
  VARIANT r;
  ASSERT_EQ(DispatchCall(doc.get(), "NewWindow", DISPATCH_METHOD, {}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_DISPATCH);
  ComPtr<IDispatch> second(r.pdispVal);
  ASSERT_TRUE(second);
  ComPtr<IDispatch> windows = Object(doc.get(), "Windows", DISPATCH_PROPERTYGET);
  EXPECT_EQ(Long(windows.get(), "Count"), 2);
  EXPECT_EQ(Long(Object(other.get(), "Windows", DISPATCH_PROPERTYGET).get(), "Count"), 1);
  EXPECT_EQ(Long(Object(app.get(), "Windows", DISPATCH_PROPERTYGET).get(), "Count"), 3);
  // the new window shows the document, is the active one and the third of
  // the program's windows; the document's second even with the other
  // document's window between them
  EXPECT_EQ(Text(Object(second.get(), "Document", DISPATCH_PROPERTYGET).get(), "FullName"), Text(doc.get(), "FullName"));
  EXPECT_EQ(Long(second.get(), "Active"), VARIANT_TRUE);
  EXPECT_EQ(Long(second.get(), "Index"), 3);
  const std::string caption = Text(second.get(), "Caption");
  EXPECT_EQ(caption, Text(doc.get(), "Name").substr(0, Text(doc.get(), "Name").find('.')) + ":2");
  ComPtr<IDispatch> item2 = Object(windows.get(), "Item", DISPATCH_METHOD, {VariantI4(2)});
  EXPECT_EQ(Text(item2.get(), "Caption"), caption);
  EXPECT_EQ(Long(item2.get(), "Index"), 3);
  // closing one of two windows leaves the document open with the other
  ASSERT_EQ(DispatchCall(second.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Long(docs.get(), "Count"), 2);
  EXPECT_EQ(Long(windows.get(), "Count"), 1);
  EXPECT_EQ(Long(Object(app.get(), "Windows", DISPATCH_PROPERTYGET).get(), "Count"), 2);
  // the last window takes the document with it
  ComPtr<IDispatch> last = Object(windows.get(), "Item", DISPATCH_METHOD, {VariantI4(1)});
  ASSERT_EQ(DispatchCall(last.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  EXPECT_EQ(Long(docs.get(), "Count"), 1);
  EXPECT_EQ(DispatchGet(doc.get(), "Name", &r), RPC_E_DISCONNECTED);
  item2.Reset();
  last.Reset();
  second.Reset();
  windows.Reset();
  doc.Reset();
  Object(other.get(), "Close", DISPATCH_METHOD, {VariantI4(2)});
}

// A window is one object however it is asked for; when the window closes
// while its document stays open the object is cut off: its members fail
// with the disconnection error, the program goes on.
TEST_F(DocumentsProcess, AWindowIsOneObjectCutOffWhenTheWindowCloses)
{
  ComPtr<IDispatch> doc = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(1)});
  ASSERT_TRUE(doc);
  VARIANT r;
  ASSERT_EQ(DispatchCall(doc.get(), "NewWindow", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> second(r.pdispVal);
  ASSERT_TRUE(second);
  // the window asked again through the collection and as the active one:
  // the same object
  ComPtr<IDispatch> windows = Object(doc.get(), "Windows", DISPATCH_PROPERTYGET);
  ComPtr<IDispatch> again = Object(windows.get(), "Item", DISPATCH_METHOD, {VariantI4(2)});
  ASSERT_TRUE(again);
  EXPECT_EQ(again.get(), second.get());
  EXPECT_EQ(Object(app.get(), "ActiveWindow", DISPATCH_PROPERTYGET).get(), second.get());
  ASSERT_EQ(DispatchCall(second.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  for (IDispatch* gone : {second.get(), again.get()}) {
    EXPECT_EQ(DispatchGet(gone, "Caption", &r), RPC_E_DISCONNECTED);
    EXPECT_EQ(DispatchGet(gone, "Left", &r), RPC_E_DISCONNECTED);
    EXPECT_EQ(DispatchCall(gone, "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), RPC_E_DISCONNECTED);
  }
  // and after another window came (the closed one is deleted then)
  ASSERT_EQ(DispatchCall(doc.get(), "NewWindow", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> third(r.pdispVal);
  for (IDispatch* gone : {second.get(), again.get()})
    EXPECT_EQ(DispatchGet(gone, "Caption", &r), RPC_E_DISCONNECTED);
  ASSERT_EQ(DispatchCall(third.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  third.Reset();
  // the document and its first window answer as before
  EXPECT_EQ(Long(windows.get(), "Count"), 1);
  ComPtr<IDispatch> first = Object(windows.get(), "Item", DISPATCH_METHOD, {VariantI4(1)});
  // the only window's caption carries no number, and finds it by name
  const std::string title = Text(doc.get(), "Name").substr(0, Text(doc.get(), "Name").find('.'));
  EXPECT_EQ(Text(first.get(), "Caption"), title);
  ComPtr<IDispatch> named = Object(windows.get(), "Item", DISPATCH_METHOD, {VariantBstr(title.c_str())});
  ASSERT_TRUE(named);
  EXPECT_EQ(Text(named.get(), "Caption"), title);
  named.Reset();
  EXPECT_EQ(Long(docs.get(), "Count"), 1);
  first.Reset();
  again.Reset();
  second.Reset();
  windows.Reset();
  Object(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)});
}

// Close(3) of a modified document asks the user (under the name given)
// before anything is saved; nothing is written while the question waits.
TEST_F(DocumentsProcess, CloseWithTheAskingFormWaitsForTheUsersAnswer)
{
  ComPtr<IDispatch> doc = ModifiedMap();
  const std::string path = folder + "/asked.vkm";
  // an unmodified document closes at once: there is nothing to ask
  ComPtr<IDispatch> plain = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(1)});
  VARIANT r;
  ASSERT_EQ(DispatchCall(plain.get(), "Close", DISPATCH_METHOD, {VariantI4(3), VariantBstr(folder + "/plain.vkm")}, &r),
            S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXPECT_FALSE(std::filesystem::exists(folder + "/plain.vkm"));
  plain.Reset();
  // a save that fails ends the call with its error and leaves the document open
  EXPECT_NE(Failure(doc.get(), "Close", {VariantI4(1), VariantBstr(folder + "/no/such/folder/x.vkm")}), "");
  EXPECT_EQ(Long(docs.get(), "Count"), 1);
  EXPECT_EQ(Long(doc.get(), "Saved"), 0);
  EXPECT_TRUE(CallWaitsForTheUser(doc.get(), "Close", {VariantI4(3), VariantBstr(path)}));
  EXPECT_FALSE(std::filesystem::exists(path)) << "saved without asking";
  Abandon(doc);
}

// Window.Close(3): a window that is not the document's last closes without
// asking; the last one asks.
TEST_F(DocumentsProcess, WindowCloseAsksOnlyForTheDocumentsLastWindow)
{
  ComPtr<IDispatch> doc = ModifiedMap();
  const std::string path = folder + "/window.vkm";
  ComPtr<IDispatch> second = Object(doc.get(), "NewWindow", DISPATCH_METHOD);
  ASSERT_TRUE(second);
  VARIANT r;
  ASSERT_EQ(DispatchCall(second.get(), "Close", DISPATCH_METHOD, {VariantI4(3), VariantBstr(path)}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXPECT_FALSE(std::filesystem::exists(path));
  ComPtr<IDispatch> windows = Object(doc.get(), "Windows", DISPATCH_PROPERTYGET);
  ASSERT_EQ(Long(windows.get(), "Count"), 1);
  EXPECT_EQ(Long(doc.get(), "Saved"), 0);
  ComPtr<IDispatch> last = Object(windows.get(), "Item", DISPATCH_METHOD, {VariantI4(1)});
  EXPECT_TRUE(CallWaitsForTheUser(last.get(), "Close", {VariantI4(3), VariantBstr(path)}));
  EXPECT_FALSE(std::filesystem::exists(path)) << "saved without asking";
  Abandon(doc, second, windows, last);
}

// SaveAll(False) saves the modified documents; SaveAll(True) asks.
TEST_F(DocumentsProcess, SaveAllAsksWhenPromptIsTrue)
{
  ComPtr<IDispatch> doc = ModifiedMap();
  const std::string path = folder + "/saved.vkm";
  VARIANT r;
  ASSERT_EQ(DispatchCall(doc.get(), "SaveAs", DISPATCH_METHOD, {VariantBstr(path)}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  const auto before = std::filesystem::last_write_time(path);
  Object(Object(Object(doc.get(), "ActiveLayer", DISPATCH_PROPERTYGET).get(), "Shapes", DISPATCH_PROPERTYGET).get(),
         "AddPoint", DISPATCH_METHOD, {VariantR8(2), VariantR8(2)});
  ASSERT_EQ(Long(doc.get(), "Saved"), 0);
  std::filesystem::remove(path);
  ASSERT_EQ(DispatchCall(docs.get(), "SaveAll", DISPATCH_METHOD, {VariantBool(false)}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(Long(doc.get(), "Saved"), VARIANT_TRUE);
  (void)before;
  Object(Object(Object(doc.get(), "ActiveLayer", DISPATCH_PROPERTYGET).get(), "Shapes", DISPATCH_PROPERTYGET).get(),
         "AddPoint", DISPATCH_METHOD, {VariantR8(3), VariantR8(3)});
  std::filesystem::remove(path);
  EXPECT_TRUE(CallWaitsForTheUser(docs.get(), "SaveAll", {VariantBool(true)}));
  EXPECT_FALSE(std::filesystem::exists(path)) << "saved without asking";
  Abandon(doc);
}

TEST_F(DocumentsProcess, RecordsInRegionsSelectsAndCountsTheRecordsInsideARegion)
{
  ComPtr<IDispatch> doc = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(1)});
  ComPtr<IDispatch> layer = Object(doc.get(), "ActiveLayer", DISPATCH_PROPERTYGET);
  ComPtr<IDispatch> shapes = Object(layer.get(), "Shapes", DISPATCH_PROPERTYGET);
  // three points inside the square (1,1)-(3,3), two outside
  const struct {
    const char* pid;
    double x, y;
  } points[] = {{"P1", 1.5, 1.5}, {"P2", 2, 2}, {"P3", 2.5, 1.2}, {"Q1", 4, 4}, {"Q2", 5, 1}};
  for (const auto& p : points) {
    ComPtr<IDispatch> point = Object(shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(p.x), VariantR8(p.y)});
    ASSERT_TRUE(point);
    ASSERT_EQ(DispatchPut(point.get(), "PIDName", VariantBstr(p.pid)), S_OK);
  }
  ComPtr<IDispatch> selection = Object(layer.get(), "Selection", DISPATCH_PROPERTYGET);
  // no region yet: nothing is selected
  VARIANT r;
  const VARIANT no = VariantBool(false);
  ASSERT_EQ(DispatchCall(layer.get(), "RecordsInRegions", DISPATCH_METHOD, {no, no, VariantI4(0), no, VariantI4(2)}, &r),
            S_OK);
  EXPECT_EQ(Long(selection.get(), "Count"), 0);
  ASSERT_TRUE(Object(shapes.get(), "DefineRegionArea", DISPATCH_METHOD, {Doubles({1, 1, 3, 1, 3, 3, 1, 3})}));
  // every object inside is selected (the region itself is not one of them) ...
  ASSERT_EQ(DispatchCall(layer.get(), "RecordsInRegions", DISPATCH_METHOD, {no, no, VariantI4(0), no, VariantI4(2)}, &r),
            S_OK);
  EXPECT_EQ(Long(selection.get(), "Count"), 3);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(Text(Object(selection.get(), "Item", DISPATCH_METHOD, {VariantI4(i)}).get(), "PIDName").substr(0, 1), "P");
  // ... and deselected again
  ASSERT_EQ(DispatchCall(layer.get(), "RecordsInRegions", DISPATCH_METHOD, {no, no, VariantI4(0), no, VariantI4(4)}, &r),
            S_OK);
  EXPECT_EQ(Long(selection.get(), "Count"), 0);
  // the named one alone, when it lies inside; an outside one is not selected
  for (const auto& [pid, count] : {std::pair<const char*, long>{"P2", 1}, {"Q1", 0}}) {
    ASSERT_EQ(DispatchCall(layer.get(), "RecordsInRegions", DISPATCH_METHOD,
                           {no, no, VariantI4(0), no, VariantI4(1), VariantBstr(pid)}, &r),
              S_OK);
    EXPECT_EQ(Long(selection.get(), "Count"), count) << pid;
    DispatchCall(selection.get(), "DeselectAll", DISPATCH_METHOD, {}, &r);
  }
  // statistics need a linked worksheet of two or more columns
  EXPECT_EQ(Failure(layer.get(), "RecordsInRegions", {no, VariantBool(true), VariantI4(2)}), "Insufficient data in worksheet");
  const std::string csv = folder + "/values.csv";
  std::ofstream(csv) << "PID,Value\nP1,10\nP2,20\nP3,30\nQ1,40\nQ2,50\n";
  ASSERT_EQ(DispatchCall(layer.get(), "LoadDataFile", DISPATCH_METHOD, {VariantBstr(csv)}, &r), S_OK);
  ASSERT_EQ(DispatchCall(layer.get(), "RecordsInRegions", DISPATCH_METHOD,
                         {no, VariantBool(true), VariantI4(2), VariantBool(true), VariantI4(2), VariantBstr("P3")}, &r),
            S_OK);
  EXPECT_EQ(Long(selection.get(), "Count"), 3);
  EXPECT_EQ(Failure(layer.get(), "RecordsInRegions", {no, VariantBool(true), VariantI4(3)}),
            "Parameter 3 must be >= 1 and <= 2");
  EXPECT_EQ(Failure(layer.get(), "RecordsInRegions",
                    {no, no, VariantI4(2), VariantBool(true), VariantI4(0), VariantBstr("Nobody")}),
            "Unable to find Nobody");
  // a locked layer is refused
  ASSERT_EQ(DispatchPut(layer.get(), "Locked", VariantBool(true)), S_OK);
  EXPECT_EQ(Failure(layer.get(), "RecordsInRegions", {}), "The layer must be visible and unlocked for this operation");
  selection.Reset();
  shapes.Reset();
  layer.Reset();
  Object(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)});
}

TEST_F(DocumentsProcess, BorderingNeighborsSelectsTheAreaAndTheAreasTouchingIt)
{
  ComPtr<IDispatch> doc = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(1)});
  ComPtr<IDispatch> layer = Object(doc.get(), "ActiveLayer", DISPATCH_PROPERTYGET);
  ComPtr<IDispatch> shapes = Object(layer.get(), "Shapes", DISPATCH_PROPERTYGET);
  // A and B share an edge, C touches B only, D stands apart
  const struct {
    const char* pid;
    double x;
  } squares[] = {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 5}};
  for (const auto& s : squares) {
    ComPtr<IDispatch> area = Object(shapes.get(), "AddPolygon", DISPATCH_METHOD,
                                    {VariantBool(false), Doubles({s.x, 1, s.x + 1, 1, s.x + 1, 2, s.x, 2})});
    ASSERT_TRUE(area);
    ASSERT_EQ(DispatchPut(area.get(), "PIDName", VariantBstr(s.pid)), S_OK);
  }
  ComPtr<IDispatch> point = Object(shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(7), VariantR8(1)});
  ASSERT_EQ(DispatchPut(point.get(), "PIDName", VariantBstr("Pt")), S_OK);
  ComPtr<IDispatch> selection = Object(layer.get(), "Selection", DISPATCH_PROPERTYGET);
  VARIANT r;
  for (const auto& [pid, count] : {std::pair<const char*, long>{"A", 2}, {"B", 3}, {"D", 1}}) {
    ASSERT_EQ(DispatchCall(layer.get(), "BorderingNeighbors", DISPATCH_METHOD, {VariantBstr(pid)}, &r), S_OK) << pid;
    EXPECT_EQ(Long(selection.get(), "Count"), count) << pid;
  }
  EXPECT_EQ(Failure(layer.get(), "BorderingNeighbors", {VariantBstr("Pt")}), "Unable to find Pt");
  EXPECT_EQ(Failure(layer.get(), "BorderingNeighbors", {VariantBstr("A"), VariantBool(true), VariantI4(1)}),
            "Insufficient data in worksheet");
  point.Reset();
  selection.Reset();
  shapes.Reset();
  layer.Reset();
  Object(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)});
}

TEST_F(DocumentsProcess, CurveVerticesAreSetThroughTheByReferenceForm)
{
  ComPtr<IDispatch> doc = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(1)});
  ComPtr<IDispatch> shapes = Object(Object(doc.get(), "ActiveLayer", DISPATCH_PROPERTYGET).get(), "Shapes",
                                    DISPATCH_PROPERTYGET);
  ComPtr<IDispatch> curve = Object(shapes.get(), "AddLine", DISPATCH_METHOD,
                                   {VariantR8(1), VariantR8(1), VariantR8(2), VariantR8(2)});
  ASSERT_TRUE(curve);
  VARIANT given = Doubles({0.5, 0.5, 1.5, 2.5, 3, 1});
  VARIANT ref;
  ref.vt = VT_BYREF | VT_ARRAY | VT_R8;
  ref.pparray = &given.parray;
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(curve.get(), "Vertices2", DISPATCH_PROPERTYPUT, {VariantI4(1), ref}, nullptr, &ei), S_OK)
      << ei.bstrDescription;
  ASSERT_EQ(DispatchCall(curve.get(), "Vertices2", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  const std::vector<double> back = DoublesOf(r);
  const std::vector<double> want = {0.5, 0.5, 1.5, 2.5, 3, 1};
  ASSERT_EQ(back.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(back[i], want[i], 1e-3) << i;
  EXPECT_EQ(DoublesOf(given), want) << "the caller's array stays as it was";
  // fewer than two points are refused, and the curve keeps its vertices
  VARIANT one = Doubles({1, 1});
  ref.pparray = &one.parray;
  ASSERT_EQ(DispatchCall(curve.get(), "Vertices2", DISPATCH_PROPERTYPUT, {VariantI4(1), ref}, nullptr, &ei),
            DISP_E_EXCEPTION);
  EXPECT_STREQ(ei.bstrDescription.c_str(), "2 or more vertices required");
  ASSERT_EQ(DispatchCall(curve.get(), "Vertices", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  EXPECT_EQ(DoublesOf(r).size(), 6u);
  // the plain form without its unit, as "curve.Vertices = v" sends it: the
  // page units
  VARIANT plain = Doubles({1, 1, 2, 1, 2, 2, 3, 2});
  ASSERT_EQ(DispatchCall(curve.get(), "Vertices", DISPATCH_PROPERTYPUT, {plain}, nullptr, &ei), S_OK)
      << ei.bstrDescription;
  ASSERT_EQ(DispatchCall(curve.get(), "Vertices", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  const std::vector<double> page = DoublesOf(r);
  const std::vector<double> wantPage = {1, 1, 2, 1, 2, 2, 3, 2};
  ASSERT_EQ(page.size(), wantPage.size());
  for (size_t i = 0; i < wantPage.size(); ++i)
    EXPECT_NEAR(page[i], wantPage[i], 1e-3) << i;
  curve.Reset();
  shapes.Reset();
  Object(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)});
}

// Geocoding end to end with the tests' own small ZIP tables and street files
// (loxmere/geocoding/tests/data, made by make_fixtures.py), as the README
// tells a new user to try it: the ZIP tables in the per-user data folder,
// the street files' folder given to the run.
TEST_F(DocumentsProcess, AnAddressIsGeocodedWithTheFixturesZipTablesAndStreetFiles)
{
  const char* appData = getenv("LX_APPDATA_DIR");
  ASSERT_TRUE(appData) << "the second-process tests' environment sets the per-user folder";
  const std::string fixtures = std::string(LX_SOURCE_DIR) + "/loxmere/geocoding/tests/data";
  const std::string user = std::string(appData) + "/Veltmark/Loxmere/7";
  std::filesystem::create_directories(user);
  for (const char* table : {"ExtendedZIP5.CSV", "AlternateFIPS4ZIP.CSV"})
    std::filesystem::copy_file(fixtures + "/" + table, user + "/" + table,
                               std::filesystem::copy_options::overwrite_existing);
  const std::string csv = folder + "/addresses.csv";
  std::ofstream(csv) << "Address,City,State,ZIP\n151 MAIN ST,CHICAGO,IL,60601\n";
  ComPtr<IDispatch> doc = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(1)});
  ComPtr<IDispatch> layer = Object(doc.get(), "ActiveLayer", DISPATCH_PROPERTYGET);
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(layer.get(), "LoadDataFile", DISPATCH_METHOD, {VariantBstr(csv)}, &r, &ei), S_OK)
      << ei.bstrDescription;
  const VARIANT yes = VariantBool(true), no = VariantBool(false);
  ASSERT_EQ(DispatchCall(doc.get(), "GeocodeAddress", DISPATCH_METHOD,
                         {VariantI4(1), VariantBstr(fixtures + "/StreetData"), yes, no, yes, VariantI4(1), yes, no,
                          VariantI4(1), VariantI4(2), VariantI4(3), VariantI4(4)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  // longitude, latitude and the result text after the used columns: on the
  // street's first segment, (0,0)-(3,0)-(3,4) in the fixture's coordinates
  ComPtr<IDispatch> sheet = Object(layer.get(), "LinkedWorksheetDoc", DISPATCH_PROPERTYGET);
  ASSERT_TRUE(sheet);
  auto cell = [&](const char* at) {
    VARIANT v;
    ComPtr<IDispatch> c = Object(sheet.get(), "Cells", DISPATCH_METHOD, {VariantBstr(at)});
    EXPECT_EQ(DispatchGet(c.get(), "Value", &v), S_OK) << at;
    return v;
  };
  const VARIANT lon = cell("E2"), lat = cell("F2"), result = cell("G2");
  ASSERT_EQ(lon.vt, VT_R8);
  ASSERT_EQ(lat.vt, VT_R8);
  // 151 is the middle of 101..201: half way along the segment's length
  EXPECT_NEAR(lon.dblVal, 3, 1e-6);
  EXPECT_NEAR(lat.dblVal, 0.5, 1e-6);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(std::string(result.bstrVal), "Exact match");
  sheet.Reset();
  layer.Reset();
  Object(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)});
  for (const char* table : {"ExtendedZIP5.CSV", "AlternateFIPS4ZIP.CSV"})
    std::filesystem::remove(user + "/" + table);
}

// A worksheet's SaveAs writes the format asked for (a symbolic link file
// for 2, whatever the name's extension), through the worksheet library's
// own document.
TEST_F(DocumentsProcess, AWorksheetIsSavedInTheFormatAskedFor)
{
  ComPtr<IDispatch> sheet = Object(docs.get(), "Add", DISPATCH_METHOD, {VariantI4(2)});
  ASSERT_TRUE(sheet);
  for (const auto& [at, value] : {std::pair<const char*, const char*>{"A1", "north"}, {"B1", "south"}}) {
    ComPtr<IDispatch> cell = Object(sheet.get(), "Cells", DISPATCH_METHOD, {VariantBstr(at)});
    ASSERT_EQ(DispatchPut(cell.get(), "Value", VariantBstr(value)), S_OK);
  }
  const std::string path = folder + "/saved.dat";
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(sheet.get(), "SaveAs", DISPATCH_METHOD, {VariantBstr(path), VariantBstr(""), VariantI4(2)}, &r,
                         &ei),
            S_OK)
      << ei.bstrDescription;
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  std::ifstream in(path);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.substr(0, 3), "ID;") << first;
  Object(sheet.get(), "Close", DISPATCH_METHOD, {VariantI4(2)});
}

} // namespace
