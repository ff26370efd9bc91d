// The posted data's object over a layer linked to a real worksheet: the
// sample states imported and linked to the chart sample data through the
// worksheet engine, three variables posted through the "Post Data" dialog
// object. Its members' bounds, its life across commits and the user's OK,
// and puts against the same changes made in the dialog's window on a twin
// document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "automation/maps/tests/twin_dialog_support.h"
#include "base/Undo.h"
#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "automation/maps/MapObjects.h"
#include "core/Globals.h"
#include "data/tests/import_test_support.h"
#include "document/tests/doc_draw_test_support.h"
#include "furniture/PostData.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/MapTypeProtocol.h"
#include "mapsheets/MapSheets.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/PostSettings.h"
#include "view/DrawingContexts.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// Carries the exception text and help context beside the HRESULT, because the tests judge a
// refused call by its message as well as by its code.
struct Answer {
  HRESULT hr = S_OK;
  VARIANT value;
  std::string description;
  DWORD helpContext = 0;
};
Answer Call(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args = {})
{
  // The EXCEPINFO starts zeroed, so the description and the help context stay empty unless the
  // call fills them in.
  Answer a;
  EXCEPINFO info{};
  a.hr = DispatchCall(d, name, flags, args, &a.value, &info);
  a.description = info.bstrDescription;
  a.helpContext = info.dwHelpContext;
  return a;
}
Answer Get(IDispatch* d, const char* name, const std::vector<VARIANT>& args) { return Call(d, name, DISPATCH_PROPERTYGET, args); }
Answer Put(IDispatch* d, const char* name, const std::vector<VARIANT>& args) { return Call(d, name, DISPATCH_PROPERTYPUT, args); }

// Everything a posted variable keeps, as text.
std::string Describe(const PostSettings* s)
{
  // A layer without settings gives a text of its own, so comparing it with a posted layer fails as
  // a plain difference and no null pointer is read.
  if (!s)
    return "none";
  std::string out = std::to_string(s->GetCount());
  for (int i = 0; i < s->GetCount(); ++i) {
    const PostVariable& v = s->Variables()[i];
    // Ten integers of at most 11 characters, one %g number and the separators come to about 134
    // characters, well inside the buffer.
    char line[256];
    // The twin test compares only what is printed here. Of the label format that is the kind
    // alone, so two variables that differ in a prefix give the same text.
    std::snprintf(line, sizeof line, "|%d %d %d %d %d %d %d %d %g %d %d", v.column, v.postType, v.xColumn, v.yColumn,
                  v.offsetType, v.offsetX, v.offsetY, v.font.font, v.font.height, static_cast<int>(v.font.color),
                  v.labelFormat.kind);
    out += line;
  }
  return out;
}

class PostedObjectTest : public lxtest::ImportFixture {
protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallAutomationErrorHook();
    InstallLinkServices();
    InstallWorksheetValueSources();
    InstallPostedData();
    mapautomation::InstallMapAutomation();
    layer = doc->GetActiveLayer();
    // Runs after the services are installed and before the object is fetched, so the object finds
    // three posted variables.
    Prepare(doc.get(), layer);
    void* out = nullptr;
    ASSERT_EQ(mapautomation::GetLayerPostDataObject(layer, IID_IDispatch, &out), S_OK);
    // Attach takes over the reference that the getter hands out. A plain copy would add a second
    // one that nobody releases.
    post = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
  }
  void TearDown() override
  {
    // An action still queued after a failed test would otherwise run in the next test's first
    // modal window.
    AfxClearModalActions();
    post.Reset();
    if (twin) {
      // The twin is destroyed with undo suspended, and before the base fixture takes down the
      // first document.
      CUndoSuspendScope suspend;
      twin.reset();
    }
    SetLayerValueSourceFactory(nullptr);
    // Prepare sets this to 1, and a failed assertion there returns before it is cleared again.
    g_nonInteractive = 0;
    ImportFixture::TearDown();
  }
  // The states linked to the chart data, posting the farms, forest and water
  // columns through the dialog object.
  void Prepare(CPlotDoc* d, PlotLayer* l)
  {
    CurrentDocScope scope(d, nullptr);
    g_nonInteractive = 1;
    ASSERT_EQ(ImportFilesIntoLayer(l, lxtest::OneFile(lxtest::Sample("us_states.bna")).c_str(), "PrimaryIDField=2",
                                   false),
              1);
    char path[256];
    std::snprintf(path, sizeof path, "%s/loxmere/maps/tests/chart_states.csv", LX_SOURCE_DIR);
    ASSERT_TRUE(LinkDataFileToLayer(l, nullptr, path, "", nullptr, false));
    g_nonInteractive = 0;
    CPostDlg dlg(l, nullptr);
    dlg.pidColumn = 0;
    // Columns count from 0 here and from 1 in the automation members: the second entry, 7, is read
    // back as VarCol 8.
    const WORD columns[3] = {6, 7, 8};
    // No window is opened. LoadDefaults builds the settings, SetWorking makes them the dialog's
    // own, and SaveDefaults commits them to the layer.
    dlg.SetWorking(dlg.LoadDefaults(nullptr, columns, 3));
    ASSERT_NE(dlg.Working(), nullptr);
    ASSERT_TRUE(dlg.SaveDefaults());
  }
  // Read through the slot at every call, because a commit puts a new settings object there and an
  // older pointer no longer stands for the layer's state.
  PostSettings* Settings(PlotLayer* l) const { return *l->PostSettingsSlot(); }
  // The picture of the document over the layer's extent.
  static std::vector<COLORREF> Picture(CPlotDoc* d, PlotLayer* l)
  {
    return lxtest::ExtentPicture(d, l->m_extent, 200, 120);
  }

  PlotLayer* layer = nullptr;
  ComPtr<IDispatch> post;
  std::unique_ptr<CPlotDoc> twin;
};

TEST_F(PostedObjectTest, TheMembersBounds)
{
  // Variables are numbered from 1, so with three posted the number 4 is the first one out of
  // range.
  Answer fourth = Get(post.get(), "VarCol", {VariantI4(4)});
  EXPECT_EQ(fourth.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(fourth.description, "Parameter 1 must be >= 1 and <= 3");
  EXPECT_EQ(fourth.helpContext, 0x30000u + 5164);
  EXPECT_EQ(Get(post.get(), "VarCol", {VariantI4(2)}).value.lVal, 8);
  EXPECT_EQ(Put(post.get(), "PostType", {VariantI4(1), VariantI4(3)}).description,
            "Parameter 2 must be >= 1 and <= 2");
  EXPECT_EQ(Put(post.get(), "PostPosOffsetType", {VariantI4(1), VariantI4(7)}).description,
            "Parameter 2 must be >= 1 and <= 6");
  // nine used columns A..I
  EXPECT_EQ(Put(post.get(), "XCol", {VariantI4(1), VariantI4(10)}).description,
            "Parameter 2 must be >= 1 and <= 9");
  // Zero is accepted although the message above gives 1 as the lowest value. It stands for no
  // column, is stored as 0 - 1 = -1 and reads back as 0.
  ASSERT_EQ(Put(post.get(), "XCol", {VariantI4(1), VariantI4(0)}).hr, S_OK);
  EXPECT_EQ(Settings(layer)->Variables()[0].xColumn, -1);
  EXPECT_EQ(Get(post.get(), "XCol", {VariantI4(1)}).value.lVal, 0);
  // offsets: 10 inches, or 25.4 cm
  doc->SetPageUnits(1);
  EXPECT_EQ(Put(post.get(), "PostPosXOffset", {VariantI4(1), VariantR8(10.5)}).description,
            "Parameter 2 must be >= -10 and <= 10");
  // The same 10.5 that was refused in inches lies below the 25.4 allowed in centimetres.
  doc->SetPageUnits(2);
  ASSERT_EQ(Put(post.get(), "PostPosXOffset", {VariantI4(1), VariantR8(10.5)}).hr, S_OK);
  // Offsets are kept as whole thousandths of an inch: 10.5 / 2.54 = 4.13386, stored as 4134.
  // Reading converts back, 4.134 * 2.54 = 10.50036, so the value returned differs slightly from
  // the one put.
  EXPECT_EQ(Settings(layer)->Variables()[0].offsetX, 4134);
  EXPECT_NEAR(Get(post.get(), "PostPosXOffset", {VariantI4(1)}).value.dblVal, 10.50036, 1e-9);
}

TEST_F(PostedObjectTest, TheObjectLivesAcrossCommitsAndGoesWithTheUsersOK)
{
  // Kept for its address only. The put below replaces the settings, so this pointer must not be
  // read through afterwards.
  const PostSettings* before = Settings(layer);
  ASSERT_EQ(Put(post.get(), "VarCol", {VariantI4(3), VariantI4(3)}).hr, S_OK);
  EXPECT_NE(Settings(layer), before);
  EXPECT_EQ(Settings(layer)->Variables()[2].column, 2);
  void* again = nullptr;
  ASSERT_EQ(mapautomation::GetLayerPostDataObject(layer, IID_IDispatch, &again), S_OK);
  EXPECT_EQ(again, post.get());
  // Gives back the extra reference from the second fetch. The object itself stays alive through
  // post.
  static_cast<IDispatch*>(again)->Release();
  Answer font = Get(post.get(), "Font", {VariantI4(1)});
  ASSERT_EQ(font.hr, S_OK);
  ComPtr<IDispatch> format(font.value.pdispVal);
  // the user's OK in the dialog: new settings, the object cut off
  {
    CurrentDocScope scope(doc.get(), nullptr);
    CPostDlg dlg(layer, nullptr);
    dlg.pidColumn = 0;
    const WORD columns[1] = {7};
    // Built from the layer's present settings but for one column. This commit comes from the
    // dialog and not from the object's own put, and that is what cuts the object off.
    dlg.SetWorking(dlg.LoadDefaults(Settings(layer), columns, 1));
    ASSERT_TRUE(dlg.SaveDefaults());
  }
  // Index 1 is still a valid variable after the dialog's commit, so the error can only come from
  // the cut connection and not from the bounds. The font object fetched earlier is cut off with
  // its parent.
  EXPECT_EQ(Get(post.get(), "VarCol", {VariantI4(1)}).hr, RPC_E_DISCONNECTED);
  EXPECT_EQ(Put(format.get(), "Size", {VariantR8(12)}).hr, RPC_E_DISCONNECTED);
}

TEST_F(PostedObjectTest, ALabelFormatOfOneVariableChangesItsLabels)
{
  const std::vector<COLORREF> before = Picture(doc.get(), layer);
  Answer got = Get(post.get(), "LabelFormat", {VariantI4(2)});
  ASSERT_EQ(got.hr, S_OK) << got.description;
  ComPtr<IDispatch> format(got.value.pdispVal);
  // Asking twice for one variable's format gives the same object, while another variable has its
  // own. A change through one must therefore reach a single variable.
  EXPECT_EQ(Get(post.get(), "LabelFormat", {VariantI4(2)}).value.pdispVal, format.get());
  EXPECT_NE(Get(post.get(), "LabelFormat", {VariantI4(1)}).value.pdispVal, format.get());
  EXPECT_EQ(Get(post.get(), "LabelFormat", {VariantI4(4)}).description, "Parameter 1 must be >= 1 and <= 3");
  ASSERT_EQ(Put(format.get(), "Prefix", {VariantBstr("WWWW")}).hr, S_OK);
  EXPECT_STREQ(Settings(layer)->Variables()[1].labelFormat.prefix, "WWWW");
  EXPECT_STREQ(Settings(layer)->Variables()[0].labelFormat.prefix, "");
  EXPECT_STREQ(Settings(layer)->Variables()[2].labelFormat.prefix, "");
  // the labels of the second column are drawn with it
  EXPECT_NE(Picture(doc.get(), layer), before);
}

TEST_F(PostedObjectTest, EachPutEqualsTheSameChangeInTheDialogsWindowOnATwinDocument)
{
  twin = std::make_unique<CPlotDoc>();
  twin->m_layers.AddLayer(nullptr, true);
  PlotLayer* other = twin->GetActiveLayer();
  Prepare(twin.get(), other);
  // Both documents must start equal, or a difference found later could not be blamed on a put.
  ASSERT_EQ(Describe(Settings(other)), Describe(Settings(layer)));
  // the first variable at the coordinates of two columns (of the nine used
  // columns A..I, D and E), as the "P&ost Data..." dialog sets them
  const maptest::DialogCase cases[] = {
      {"PostType 2", [](IDispatch* p) { return Put(p, "PostType", {VariantI4(1), VariantI4(2)}).hr; },
       [](CWnd* d) { maptest::Check(d, CPostDlg::IDC_COORDINATES, true); }},
      {"XCol 4", [](IDispatch* p) { return Put(p, "XCol", {VariantI4(1), VariantI4(4)}).hr; },
       [](CWnd* d) { maptest::Choose(d, CPostDlg::IDC_XCOLUMN, 3); }},
      {"YCol 5", [](IDispatch* p) { return Put(p, "YCol", {VariantI4(1), VariantI4(5)}).hr; },
       [](CWnd* d) { maptest::Choose(d, CPostDlg::IDC_YCOLUMN, 4); }},
  };
  // In the cases above, an automation column is one more than the list's index: XCol 4 is entry 3,
  // column D. The window opened here is where the second function of a case makes its change.
  const auto open = [](PlotLayer* l) { return EditPostedData(l, false, nullptr); };
  const auto objectOf = [](PlotLayer* l) {
    void* out = nullptr;
    // A layer that yields no object gives an empty pointer, which the shared helper receives in
    // place of an error.
    if (mapautomation::GetLayerPostDataObject(l, IID_IDispatch, &out) != S_OK)
      return ComPtr<IDispatch>();
    return ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
  };
  const auto describe = [this](PlotLayer* l) { return Describe(Settings(l)); };
  // the pictures of both documents over the layer's extent
  const auto picture = [this, other](CPlotDoc* d) { return Picture(d, d == doc.get() ? layer : other); };
  // The cases build on one another: the switch to coordinates comes first, and the X and Y columns
  // are then set on the result, in both documents alike.
  for (const maptest::DialogCase& c : cases)
    maptest::ExpectPutEqualsWindow(dir, open, objectOf, c, {doc.get(), layer}, {twin.get(), other}, describe,
                                   picture);
  // Fetched after the last put, since each commit replaces the settings. The stored values are one
  // lower than those put: 2, 4 and 5 became 1, 3 and 4.
  const PostVariable& v = Settings(layer)->Variables()[0];
  EXPECT_EQ(v.postType, 1);
  EXPECT_EQ(v.xColumn, 3);
  EXPECT_EQ(v.yColumn, 4);
}

} // namespace
