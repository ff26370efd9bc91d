// Posted data made by a script in the started program (the document's
// CreatePostMap and its IPostData object) after the user's Map > Post
// Data... had committed its own choices: the script's variables start from
// the fixed defaults, not from what the dialog remembered; they post the
// columns given at the states' centroids with the PID column given, and the
// map window draws them; what the script commits (its PID column, an offset
// type put) is what the dialog offers a new variable next.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "attributes/AttributeEdits.h"
#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "document/PlotLayer.h"
#include "furniture/PostData.h"
#include "thematic/PostSettings.h"
#include "states_fixture.h"
#include "system_tools.h"
#include "view_picture.h"

namespace {

void Command(CWnd* w, int id, int code = BN_CLICKED) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

using lxtest::RedPixels;

// With the program's own settings file, which marks the PID column to be
// kept.
class PostDataScriptRoad : public lxtest::StatesFixture {
 protected:
  void BeforeStart() override
  {
    StatesFixture::BeforeStart();
    lxtest::PutShippedSettings(programDir);
  }
  static HRESULT Call(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args, VARIANT* r)
  {
    EXCEPINFO ei{};
    return DispatchCall(d, name, flags, args, r, &ei);
  }
  // The value a property of the posted data's object gives for a variable.
  static long Get(IDispatch* post, const char* name, int variable)
  {
    VARIANT r;
    EXPECT_EQ(Call(post, name, DISPATCH_PROPERTYGET, {VariantI4(variable)}, &r), S_OK) << name;
    return r.lVal;
  }
  // Map > Post Data... then "C&lear All": the layer posts nothing.
  void ClearAll()
  {
    MapCommand(1195, [](CWnd* d) { Command(d, CPostDlg::IDC_CLEAR_ALL); });
    ASSERT_EQ(*layer->PostSettingsSlot(), nullptr);
  }
};

TEST_F(PostDataScriptRoad, AScriptsPostStartsFromTheFixedDefaultsAndWhatItCommitsIsOfferedNext)
{
  // the user posts Farms above the states, the PID column the states' names
  // and a prefix before the numbers
  int namesRow = -1, pidRow = -1;
  MapCommand(1195, [&](CWnd* d) {
    lxtest::ChoosePostedFarms(d);
    auto* pids = static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_PID));
    namesRow = lxtest::RowNamed(pids, "Name", true);
    pidRow = lxtest::RowNamed(pids, "PID", true);
    ASSERT_GE(namesRow, 0);
    ASSERT_GE(pidRow, 0);
    pids->SetCurSel(namesRow);
    Command(d, CPostDlg::IDC_PID, CBN_SELCHANGE);
    static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_OFFSET_TYPE))->SetCurSel(3);  // Above
    Command(d, CPostDlg::IDC_OFFSET_TYPE, CBN_SELCHANGE);
    AfxQueueModalAction([](CWnd* format) {
      format->SetDlgItemText(IDC_LF_PREFIX, "Farms ");
      Command(format, IDC_LF_PREFIX, EN_CHANGE);
      Command(format, IDOK);
    });
    Command(d, CPostDlg::IDC_FORMAT);
    Command(d, IDOK);
  });
  ASSERT_NE(*layer->PostSettingsSlot(), nullptr);
  ASSERT_STREQ((*layer->PostSettingsSlot())->Variables()[0].labelFormat.prefix, "Farms ");
  ClearAll();
  const size_t redBefore = RedPixels(lxtest::SettledViewPicture(doc, view));

  // the script posts Farms and Forest (columns 7 and 8) with the states'
  // codes (column 1) as PID
  ComPtr<IDispatch> document = ComPtr<IDispatch>::Attach(automation::DocumentObject(doc));
  const std::vector<int32_t> columns = {7, 8};
  const VARIANT none = VariantBstr("");
  VARIANT r;
  EXCEPINFO ei{};
  doc->SetModifiedFlag(false);
  ASSERT_EQ(DispatchCall(document.get(), "CreatePostMap", DISPATCH_METHOD,
                         {VariantArray(ArrayToSafeArray(VT_I4, 2, columns.data())), none, none, none, none,
                          VariantI4(1)},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  ASSERT_EQ(r.vt, VT_DISPATCH);
  ComPtr<IDispatch> post(r.pdispVal);
  VariantClear(&r);
  const PostSettings* made = *layer->PostSettingsSlot();
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const PostVariable& v = made->Variables()[i];
    EXPECT_EQ(v.column, 6 + i);
    EXPECT_EQ(v.postType, 0);
    EXPECT_EQ(v.offsetType, 0) << "the remembered offset type was taken";
    EXPECT_EQ(v.offsetX, 0);
    EXPECT_EQ(v.offsetY, 0);
    EXPECT_EQ(v.labelFormat.kind, vkc::LF_FIXED);
    EXPECT_EQ(v.labelFormat.digits, 2);
    EXPECT_STREQ(v.labelFormat.prefix, "") << "the remembered number format was taken";
  }
  EXPECT_EQ(layer->m_idColumn, 0) << "the PID column given";
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(Get(post.get(), "VarCol", 2), 8);
  EXPECT_EQ(Get(post.get(), "PostType", 1), 1);           // lxPostCentroid
  EXPECT_EQ(Get(post.get(), "PostPosOffsetType", 1), 1);  // lxPosOffsetCenter
  // the second variable's labels, in its default red, in the map window
  EXPECT_GT(RedPixels(lxtest::SettledViewPicture(doc, view)), redBefore + 100);
  // a second post on the layer is refused
  EXPECT_EQ(DispatchCall(document.get(), "CreatePostMap", DISPATCH_METHOD,
                         {VariantArray(ArrayToSafeArray(VT_I4, 1, columns.data())), none, none, none, none,
                          VariantI4(1)},
                         &r, &ei),
            DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Post Data already created");

  // the script puts the first variable below its state; the dialog's new
  // variable then posts below, with the script's PID column
  ASSERT_EQ(Call(post.get(), "PostPosOffsetType", DISPATCH_PROPERTYPUT, {VariantI4(1), VariantI4(5)}, &r), S_OK);
  EXPECT_EQ((*layer->PostSettingsSlot())->Variables()[0].offsetType, 4);
  post.Reset();
  ClearAll();
  int offsetType = -1, shownPid = -2;
  MapCommand(1195, [&](CWnd* d) {
    offsetType = static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_OFFSET_TYPE))->GetCurSel();
    shownPid = static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_PID))->GetCurSel();
    Command(d, IDCANCEL);
  });
  EXPECT_EQ(offsetType, 4) << "Below, as the script committed it";
  EXPECT_EQ(shownPid, pidRow) << "the script's PID column";
  EXPECT_NE(shownPid, namesRow);
}

}  // namespace
