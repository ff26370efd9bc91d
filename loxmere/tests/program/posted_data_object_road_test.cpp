// The posted data a script made on the states (the document's
// CreatePostMap) and the user's Map > Post Data... over it: the script's
// object stays the same through its own commits, and once the dialog's OK
// or its Apply button put new settings in the layer, the object and its
// variables' fonts are cut off from the script, while the dialog's changes
// stay in the layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "document/PlotLayer.h"
#include "furniture/PostData.h"
#include "thematic/PostSettings.h"
#include "states_fixture.h"

namespace {

void Command(CWnd* w, int id, int code = BN_CLICKED) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

class PostedDataObjectRoad : public lxtest::StatesFixture {
 protected:
  // The layer's Farms, Forest and Water columns (7, 8 and 9 of the chart
  // data) posted by the document's CreatePostMap: its IPostData object.
  ComPtr<IDispatch> PostByScript()
  {
    ComPtr<IDispatch> document = ComPtr<IDispatch>::Attach(automation::DocumentObject(doc));
    const std::vector<int32_t> columns = {7, 8, 9};
    const VARIANT none = VariantBstr("");
    VARIANT r;
    EXCEPINFO ei{};
    EXPECT_EQ(DispatchCall(document.get(), "CreatePostMap", DISPATCH_METHOD,
                           {VariantArray(ArrayToSafeArray(VT_I4, 3, columns.data())), none, none, none, none,
                            VariantI4(1)},
                           &r, &ei),
              S_OK)
        << ei.bstrDescription;
    return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
  }
  std::string Describe() const
  {
    std::string t;
    const PostSettings* s = *layer->PostSettingsSlot();
    for (int i = 0; s && i < s->GetCount(); ++i)
      t += std::to_string(s->Variables()[i].column) + " ";
    return t;
  }
  static HRESULT Call(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args, VARIANT* r)
  {
    EXCEPINFO ei{};
    return DispatchCall(d, name, flags, args, r, &ei);
  }
  // The first variable of the "Post Data" dialog shown at the user offsets
  // (offset type "User", 6th of the list), with the button given.
  static AfxModalAction UserOffsetsThen(int button)
  {
    return [button](CWnd* d) {
      ASSERT_NE(dynamic_cast<CPostDlg*>(d), nullptr);
      auto* variables = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_VARIABLES));
      ASSERT_EQ(variables->GetCount(), 3);
      variables->SetCurSel(0);
      Command(d, CPostDlg::IDC_VARIABLES, LBN_SELCHANGE);
      static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_OFFSET_TYPE))->SetCurSel(5);
      Command(d, CPostDlg::IDC_OFFSET_TYPE, CBN_SELCHANGE);
      Command(d, button);
      if (button != IDOK)
        Command(d, IDCANCEL);
    };
  }
};

TEST_F(PostedDataObjectRoad, TheScriptsObjectIsCutOffByTheDialogsOKOrApply)
{
  for (const int button : {IDOK, static_cast<int>(CPostDlg::IDC_APPLY)}) {
    SCOPED_TRACE(button);
    if (*layer->PostSettingsSlot()) {
      // the layer posts nothing again (the dialog's Clear All)
      MapCommand(1195, [](CWnd* d) { Command(d, CPostDlg::IDC_CLEAR_ALL); });
      ASSERT_EQ(*layer->PostSettingsSlot(), nullptr);
    }
    ComPtr<IDispatch> post = PostByScript();
    ASSERT_TRUE(post);
    VARIANT r;
    ASSERT_EQ(Call(post.get(), "Font", DISPATCH_PROPERTYGET, {VariantI4(2)}, &r), S_OK);
    ComPtr<IDispatch> font(r.pdispVal);
    VariantClear(&r);
    // the script's own commit keeps its object
    ASSERT_EQ(Call(post.get(), "PostPosOffsetType", DISPATCH_PROPERTYPUT, {VariantI4(1), VariantI4(4)}, &r), S_OK);
    const PostSettings* scripts = *layer->PostSettingsSlot();
    ASSERT_NE(scripts, nullptr);
    EXPECT_EQ(scripts->Variables()[0].offsetType, 3);
    ASSERT_EQ(Call(post.get(), "VarCol", DISPATCH_PROPERTYGET, {VariantI4(2)}, &r), S_OK);
    EXPECT_EQ(r.lVal, 8) << Describe();
    ASSERT_EQ(Call(font.get(), "Size", DISPATCH_PROPERTYPUT, {VariantR8(13)}, &r), S_OK);
    EXPECT_EQ((*layer->PostSettingsSlot())->Variables()[1].font.height, 13);
    // Map > Post Data...: the user's settings replace the script's
    MapCommand(1195, UserOffsetsThen(button));
    const PostSettings* users = *layer->PostSettingsSlot();
    ASSERT_NE(users, nullptr);
    EXPECT_NE(users, scripts);
    EXPECT_EQ(users->Variables()[0].offsetType, 5);
    EXPECT_EQ(users->Variables()[1].font.height, 13);
    EXPECT_EQ(Call(post.get(), "VarCol", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), RPC_E_DISCONNECTED);
    EXPECT_EQ(Call(post.get(), "PostType", DISPATCH_PROPERTYPUT, {VariantI4(1), VariantI4(2)}, &r),
              RPC_E_DISCONNECTED);
    EXPECT_EQ(Call(font.get(), "Size", DISPATCH_PROPERTYPUT, {VariantR8(20)}, &r), RPC_E_DISCONNECTED);
    EXPECT_EQ((*layer->PostSettingsSlot())->Variables()[0].postType, 0);
    EXPECT_EQ((*layer->PostSettingsSlot())->Variables()[1].font.height, 13);
  }
}

}  // namespace
