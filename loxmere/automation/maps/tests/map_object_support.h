// Test support of the map objects: a document with four squares and their
// values, hatch maps made through the dialog without a window or through its
// window, calls by name through IDispatch, and the error information of the
// last call.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "automation/maps/MapObjects.h"
#include "com/com.h"
#include "core/Globals.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "maps/DotDensity.h"
#include "maps/DotDensityDlg.h"
#include "maps/BarMap.h"
#include "maps/BarMapSheet.h"
#include "maps/HatchMap.h"
#include "maps/PieMap.h"
#include "maps/PieMapSheet.h"
#include "maps/HatchMapDlg.h"
#include "maps/MapTypeProtocol.h"
#include "maps/tests/map_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "shell/DefaultSettings.h"
#include "thematic/ClassedAreaRecords.h"

namespace maptest {

inline std::vector<LayerColumn> ThreeColumns(PlotLayer*)
{
  return {{0, "Column A: PID", false}, {1, "Column B: Name", false}, {2, "Column C: Values", true}};
}

// One map document of four squares along the diagonal; the last has no value.
struct SquaresDoc {
  explicit SquaresDoc(CPlotDoc* d) : doc(d)
  {
    layer = doc->GetActiveLayer();
    for (int i = 0; i < 4; ++i)
      squares.push_back(lxtest::AddFilledSquare(layer, -45000 + i * 25000, -45000 + i * 25000, 20000, RGB(0, 160, 0)));
  }
  void Values(std::map<DisplayObject*, double>& values, const std::vector<double>& v)
  {
    for (size_t i = 0; i < v.size() && i < squares.size(); ++i)
      values[squares[i]] = v[i];
  }
  // A hatch map of the value column through the dialog without a window.
  bool MakeHatch(int classes, int noData = 1)
  {
    CurrentDocScope scope(doc, nullptr);
    CHatchMapDlg dlg(layer, &doc->GetFillPatternTable(), nullptr);
    if (dlg.InitFromLayer(false, 0, 2, classes, noData, -1) != 1)
      return false;
    return dlg.Apply();
  }
  // A dot density map of the value column through the dialog without a window.
  bool MakeDensity()
  {
    CurrentDocScope scope(doc, nullptr);
    CDensityMapDlg dlg(layer, &doc->GetFontTable(), nullptr);
    if (!dlg.InitFromLayer(false, 0, 2))
      return false;
    return dlg.Apply();
  }
  // A pie map of the value column through the sheet without a window.
  bool MakePie()
  {
    CurrentDocScope scope(doc, nullptr);
    CPieMapSheet sheet(layer, nullptr);
    if (!sheet.InitFromLayer(0, {2}))
      return false;
    return sheet.Apply();
  }
  // A bar map of the value column through the sheet without a window.
  bool MakeBar()
  {
    CurrentDocScope scope(doc, nullptr);
    CBarMapSheet sheet(layer, nullptr);
    if (!sheet.InitFromLayer(0, {2}))
      return false;
    return sheet.Apply();
  }
  std::unique_ptr<lxtest::DrawPicture> Draw()
  {
    auto p = std::make_unique<lxtest::DrawPicture>();
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    EXPECT_TRUE(doc->Draw(&p->dc, &all, false));
    return p;
  }
  CPlotDoc* doc;
  PlotLayer* layer = nullptr;
  std::vector<DL_Area*> squares;
};

// Every pixel of the two pictures the same.
inline bool SamePictures(lxtest::DrawPicture& a, lxtest::DrawPicture& b)
{
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (a.At(x, y) != b.At(x, y))
        return false;
  return true;
}

// A call and the error information it left.
struct Answer {
  HRESULT hr = S_OK;
  VARIANT value;
  std::string description;
  std::string source;
  DWORD helpContext = 0;
};

inline Answer Call(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args = {})
{
  Answer a;
  SetErrorInfo(0, nullptr);
  EXCEPINFO info{};
  a.hr = DispatchCall(d, name, flags, args, &a.value, &info);
  a.description = info.bstrDescription;
  a.source = info.bstrSource;
  a.helpContext = info.dwHelpContext;
  return a;
}
inline Answer Get(IDispatch* d, const char* name, const std::vector<VARIANT>& args = {})
{
  return Call(d, name, DISPATCH_PROPERTYGET, args);
}
inline Answer Put(IDispatch* d, const char* name, const std::vector<VARIANT>& args)
{
  return Call(d, name, DISPATCH_PROPERTYPUT, args);
}
inline Answer Method(IDispatch* d, const char* name, const std::vector<VARIANT>& args = {})
{
  return Call(d, name, DISPATCH_METHOD, args);
}

// One-dimensional arrays of doubles and of longs, as a script passes them.
inline VARIANT DoubleArray(std::vector<double> v)
{
  VARIANT a;
  a.vt = VT_ARRAY | VT_R8;
  a.parray = ArrayToSafeArray(VT_R8, int(v.size()), v.data());
  return a;
}
inline VARIANT LongArray(std::vector<int32_t> v)
{
  VARIANT a;
  a.vt = VT_ARRAY | VT_I4;
  a.parray = ArrayToSafeArray(VT_I4, int(v.size()), v.data());
  return a;
}

// The layer's map object for IDispatch (null when it has none).
inline ComPtr<IDispatch> MapOf(PlotLayer* layer)
{
  void* out = nullptr;
  if (mapautomation::GetLayerMapObject(layer, IID_IDispatch, &out) != S_OK)
    return ComPtr<IDispatch>();
  return ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
}

// A fresh copy of the shipped settings file in the folder, loaded.
inline void LoadShippedSettings(const std::filesystem::path& folder)
{
  const std::filesystem::path copy = folder / "shipped.set";
  std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", copy,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(LoadSettingsFile(copy.c_str()));
}

// The fixture: the document of the base fixture and a twin, both current in
// turn, with the values of both, the columns hook and the dialogs.
class MapObjectFixture : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    // every test from the shipped settings (commits store their defaults)
    LoadShippedSettings(dir);
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallAutomationErrorHook();
    mapautomation::InstallMapAutomation();
    valueScope = std::make_unique<ValuesScope>(&values, 2);
    oldColumns = SetLayerColumnsHook(ThreeColumns);
    RegisterHatchMap();
    RegisterDensityMap();
    RegisterPieMap();
    RegisterBarMap();
    g_nonInteractive = 0;
    one = std::make_unique<SquaresDoc>(doc.get());
    one->Values(values, {5, 10, 15});
  }
  void TearDown() override
  {
    AfxClearModalActions();
    mapautomation::SetFailingApplyForTest(false);
    SetLayerColumnsHook(oldColumns);
    valueScope.reset();
    twin.reset();
    if (twinDoc) {
      CUndoSuspendScope suspend;
      twinDoc.reset();
    }
    DocFixture::TearDown();
  }
  SquaresDoc& Twin()
  {
    if (!twin) {
      twinDoc = std::make_unique<CPlotDoc>();
      twin = std::make_unique<SquaresDoc>(twinDoc.get());
      twin->Values(values, {5, 10, 15});
    }
    return *twin;
  }

  std::map<DisplayObject*, double> values;
  std::unique_ptr<ValuesScope> valueScope;
  LayerColumnsHook oldColumns = nullptr;
  std::unique_ptr<SquaresDoc> one;
  std::unique_ptr<CPlotDoc> twinDoc;
  std::unique_ptr<SquaresDoc> twin;
};

} // namespace maptest
