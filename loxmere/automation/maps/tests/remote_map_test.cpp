// A second process drives the map objects of the program started for
// automation (off screen): a hatch map made by a script, its object reached
// again through the layer, puts that redraw, errors with their text, the
// old object cut off by the script's own roads, and many puts while the
// program draws.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "automation/AutoObjects.h"
#include "automation/tests/server_process_support.h"
#include "com/LocalServer.h"
#include "win/registry.h"


namespace {

// The environment of the started program: its own runtime, registry and
// settings folders, set for this suite and put back after it.
class RemoteMapTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    if (!std::filesystem::exists(LX_PROGRAM))
      return;
    char tmpl[] = "/tmp/lx_remote_map_XXXXXX";
    root = mkdtemp(tmpl);
    std::filesystem::create_directories(root + "/run");
    chmod((root + "/run").c_str(), 0700);
    std::filesystem::create_directories(root + "/home");
    for (const char* name : {"XDG_RUNTIME_DIR", "LX_REGISTRY_FILE", "XDG_CONFIG_HOME", "LX_APPDATA_DIR", "QT_QPA_PLATFORM"}) {
      const char* v = std::getenv(name);
      saved.push_back({name, v ? v : "", v != nullptr});
    }
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("LX_REGISTRY_FILE", (root + "/registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/home").c_str(), 1);
    setenv("LX_APPDATA_DIR", (root + "/home").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    lxtest::RegisterTheProgramsServer();
  }
  static void TearDownTestSuite()
  {
    com::StopLocalServer();
    for (const Saved& s : saved) {
      if (s.had)
        setenv(s.name.c_str(), s.value.c_str(), 1);
      else
        unsetenv(s.name.c_str());
    }
    saved.clear();
    lxwin::RegistryReset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // The program with one document of the states, their data and a hatch
  // map of the area column in 5 classes; the map's object.
  void SetUp() override
  {
    if (!std::filesystem::exists(LX_PROGRAM))
      GTEST_SKIP() << "the program is not built";
    for (const char* at : {LX_SOURCE_DIR "/../shared/samples", LX_SOURCE_DIR "/../../shared/samples", "/work/shared/samples"})
      if (folder.empty() && std::filesystem::exists(std::string(at) + "/us_states.shp"))
        folder = at;
    if (folder.empty())
      GTEST_SKIP() << "no sample data";
    IDispatch* d = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_LoxmereApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&d)),
              S_OK);
    app = ComPtr<IDispatch>::Attach(d);
    MakeHatchDocument();
  }
  // A document of the states, their data and a hatch map of the area
  // column in 5 classes: the document, its layer and the map's object.
  void MakeHatchDocument()
  {
    VARIANT r;
    EXCEPINFO ei;
    ASSERT_EQ(DispatchGet(app.get(), "Documents", &r), S_OK);
    ComPtr<IDispatch> docs(r.pdispVal);
    ASSERT_EQ(DispatchCall(docs.get(), "Add", DISPATCH_METHOD, {}, &r), S_OK);
    doc = ComPtr<IDispatch>(r.pdispVal);
    ASSERT_EQ(DispatchCall(doc.get(), "Import", DISPATCH_METHOD, {VariantBstr(folder + "/us_states.shp")}, &r, &ei),
              S_OK)
        << ei.bstrDescription;
    layer = ComPtr<IDispatch>(r.pdispVal);
    ASSERT_EQ(DispatchCall(layer.get(), "LoadDataFile", DISPATCH_METHOD, {VariantBstr(folder + "/us_states.csv")}, &r,
                           &ei),
              S_OK)
        << ei.bstrDescription;
    ASSERT_EQ(DispatchCall(doc.get(), "CreateHatchMap", DISPATCH_METHOD,
                           {VariantBstr(""), VariantBstr(""), VariantBstr(""), VariantBstr(""), VariantI4(1),
                            VariantI4(3), VariantI4(5)},
                           &r, &ei),
              S_OK)
        << ei.bstrDescription;
    ASSERT_EQ(r.vt, VT_DISPATCH);
    map = ComPtr<IDispatch>(r.pdispVal);
  }
  // The document closed without saving.
  void CloseDocument()
  {
    map.Reset();
    layer.Reset();
    if (doc) {
      VARIANT r;
      DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r);
    }
    doc.Reset();
  }
  void TearDown() override
  {
    CloseDocument();
    if (app) {
      VARIANT r;
      DispatchCall(app.get(), "Quit", DISPATCH_METHOD, {}, &r);
    }
    app.Reset();
  }
  static VARIANT Value(IDispatch* d, const char* name, const std::vector<VARIANT>& args = {})
  {
    VARIANT r;
    EXPECT_EQ(DispatchCall(d, name, DISPATCH_PROPERTYGET, args, &r), S_OK) << name;
    return r;
  }

  struct Saved {
    std::string name, value;
    bool had;
  };
  static inline std::string root;
  static inline std::vector<Saved> saved;
  std::string folder;
  ComPtr<IDispatch> app, doc, layer, map;
};

TEST_F(RemoteMapTest, PutsAndErrorsFromAnotherProcess)
{
  EXPECT_EQ(Value(map.get(), "Type").lVal, 2);
  EXPECT_EQ(Value(map.get(), "NumClasses").lVal, 5);
  EXPECT_EQ(Value(map.get(), "PIDCol").lVal, 1);
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(map.get(), "NumClasses", DISPATCH_PROPERTYPUT, {VariantI4(3)}, &r, &ei), S_OK);
  EXPECT_EQ(Value(map.get(), "NumClasses").lVal, 3);
  ASSERT_EQ(DispatchCall(map.get(), "DrawType", DISPATCH_PROPERTYPUT, {VariantI4(2)}, &r, &ei), S_OK);
  EXPECT_EQ(Value(map.get(), "DrawType").lVal, 2);
  // the error information crosses with the call
  EXPECT_EQ(DispatchCall(map.get(), "NumClasses", DISPATCH_PROPERTYPUT, {VariantI4(101)}, &r, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Parameter 1 must be >= 1 and <= 100");
  EXPECT_EQ(ei.bstrSource, "Loxmere.Application.1");
  EXPECT_EQ(ei.dwHelpContext, 0x30000u + 5164);
  EXPECT_EQ(Value(map.get(), "NumClasses").lVal, 3);
  // the layer hands out the same object: a put through one reads through the other
  ASSERT_EQ(DispatchCall(layer.get(), "GetMap", DISPATCH_METHOD, {}, &r), S_OK);
  ComPtr<IDispatch> again(r.pdispVal);
  ASSERT_TRUE(again);
  ASSERT_EQ(DispatchCall(again.get(), "ClassName", DISPATCH_PROPERTYPUT, {VariantI4(1), VariantBstr("Small")}, &r), S_OK);
  EXPECT_EQ(Value(map.get(), "ClassName", {VariantI4(1)}).bstrVal, "Small");
  // a class fill handed out to the other process
  ASSERT_EQ(DispatchCall(map.get(), "ClassFill", DISPATCH_PROPERTYGET, {VariantI4(2)}, &r), S_OK);
  ComPtr<IDispatch> fill(r.pdispVal);
  ASSERT_EQ(DispatchCall(fill.get(), "ForeColor", DISPATCH_PROPERTYPUT, {VariantI4(0x0000FF)}, &r), S_OK);
  EXPECT_EQ(Value(fill.get(), "ForeColor").lVal, 0x0000FF);
}

TEST_F(RemoteMapTest, TheScriptsOwnRoadsCutTheOldObjectOff)
{
  struct Case {
    const char* name;
    // the road; the map's new object, if the road makes one
    std::function<ComPtr<IDispatch>()> cut;
    int newType;
  } cases[] = {
      {"ILayer::Delete",
       [this] {
         VARIANT r;
         EXPECT_EQ(DispatchGet(doc.get(), "Layers", &r), S_OK);
         ComPtr<IDispatch> layers(r.pdispVal);
         // a document keeps one layer at least
         EXPECT_EQ(DispatchCall(layers.get(), "AddLayer", DISPATCH_METHOD, {VariantBstr("Other")}, &r), S_OK);
         VariantClear(&r);
         EXPECT_EQ(DispatchCall(layer.get(), "Delete", DISPATCH_METHOD, {}, &r), S_OK);
         return ComPtr<IDispatch>();
       },
       0},
      {"the document's Close",
       [this] {
         VARIANT r;
         EXPECT_EQ(DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
         doc.Reset();
         return ComPtr<IDispatch>();
       },
       0},
      {"CreateDensityMap over the hatch layer",
       [this] {
         VARIANT r;
         EXCEPINFO ei;
         const VARIANT none = VariantBstr("");
         EXPECT_EQ(DispatchCall(doc.get(), "CreateDensityMap", DISPATCH_METHOD,
                                {none, none, none, none, VariantI4(1), VariantI4(3)}, &r, &ei),
                   S_OK)
             << ei.bstrDescription;
         return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!map) {
      ASSERT_NO_FATAL_FAILURE(MakeHatchDocument());
    }
    ComPtr<IDispatch> old = map;
    ASSERT_EQ(Value(old.get(), "Type").lVal, 2);
    ComPtr<IDispatch> fresh = c.cut();
    VARIANT r;
    EXPECT_EQ(DispatchGet(old.get(), "NumClasses", &r), RPC_E_DISCONNECTED);
    EXPECT_EQ(DispatchCall(old.get(), "NumClasses", DISPATCH_PROPERTYPUT, {VariantI4(3)}, &r), RPC_E_DISCONNECTED);
    if (c.newType) {
      ASSERT_TRUE(fresh);
      EXPECT_EQ(Value(fresh.get(), "Type").lVal, c.newType);
      // the layer hands out the new object
      ASSERT_EQ(DispatchCall(layer.get(), "GetMap", DISPATCH_METHOD, {}, &r), S_OK);
      ComPtr<IDispatch> again(r.pdispVal);
      EXPECT_EQ(Value(again.get(), "Type").lVal, c.newType);
    }
    CloseDocument();
  }
}

TEST_F(RemoteMapTest, ManyPutsWhileTheProgramDraws)
{
  // every put redraws the map's views; the server keeps up and answers each
  VARIANT r;
  for (int i = 0; i < 500; ++i) {
    const int classes = 2 + i % 5;
    ASSERT_EQ(DispatchCall(map.get(), "NumClasses", DISPATCH_PROPERTYPUT, {VariantI4(classes)}, &r), S_OK) << i;
    if (i % 50 == 0) {
      ASSERT_EQ(DispatchCall(doc.get(), "Export", DISPATCH_METHOD, {VariantBstr(root + "/draw.png")}, &r), S_OK);
      VariantClear(&r);
    }
  }
  EXPECT_EQ(Value(map.get(), "NumClasses").lVal, 2 + 499 % 5);
}

} // namespace
