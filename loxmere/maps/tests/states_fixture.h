// Test support of the map types over the sample states: the boundaries of
// samples/us_states.bna imported through the program's filters (IDs from
// the first field) into the document's active layer, the link services and
// worksheet value sources installed, and pictures of the layer's extent.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "data/tests/import_test_support.h"
#include "document/tests/doc_draw_test_support.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/MapTypeProtocol.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace maptest {

// The "Hatch Map" dialog (522) by id: "Area (sq km)", 5 classes of equal
// number and a "No Data" class, then OK.
inline void ChooseFiveAreaClasses(CWnd* d)
{
  auto command = [d](int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); };
  auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
  for (int i = 0; i < variable->GetCount(); ++i) {
    CString text;
    variable->GetLBText(i, text);
    if (std::string(text).find("Area (sq km)") != std::string::npos)
      variable->SetCurSel(i);
  }
  command(100, CBN_SELCHANGE);
  d->SetDlgItemText(103, "5");
  command(103, EN_KILLFOCUS);
  static_cast<CComboBox*>(d->GetDlgItem(115))->SetCurSel(0);
  command(115, CBN_SELCHANGE);
  d->CheckDlgButton(105, 1);
  command(105, BN_CLICKED);
  command(IDOK, BN_CLICKED);
}

class SampleStates : public lxtest::ImportFixture {
 public:
  // A drawing context of width x height pixels over the extent, white.
  static std::unique_ptr<CDibGDC> PictureContext(const RECT& e, int width, int height)
  {
    auto dc = std::make_unique<CDibGDC>(width, height, 32);
    lxtest::ShowExtent(*dc, e, width, height);
    return dc;
  }

 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallLinkServices();
    InstallWorksheetValueSources();
    SetPrepareLayerHook(PrepareLayerForThematicMap);
    layer = doc->GetActiveLayer();
    g_nonInteractive = 1;  // the import takes the option string as it is
    ASSERT_EQ(Import(lxtest::OneFile(lxtest::Sample("us_states.bna")), "PrimaryIDField=2"), 1);
    g_nonInteractive = 0;
  }
  void TearDown() override
  {
    g_nonInteractive = 0;
    AfxClearModalActions();
    SetPrepareLayerHook(nullptr);
    SetLayerValueSourceFactory(nullptr);
    SetLayerColumnsHook(nullptr);
    ImportFixture::TearDown();
  }
  // Links samples/us_states.csv to the layer.
  void LinkSampleData()
  {
    char path[256];
    std::snprintf(path, sizeof path, "%s", lxtest::Sample("us_states.csv").c_str());
    ASSERT_TRUE(LinkDataFileToLayer(layer, nullptr, path, "", nullptr, false));
    ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  }
  // The largest area of the state (islands are areas of their own).
  DisplayObject* State(const char* pid) const
  {
    DisplayObject* best = nullptr;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind == DOK_AREA && Pid(o) == pid && (!best || o->GetArea() > best->GetArea()))
        best = o;
    }
    return best;
  }
  // The pixel of the state's centre in a picture of width x height over e.
  POINT PixelOf(const char* pid, const RECT& e, int width, int height) const
  {
    const GPOINT* c = State(pid)->CentroidRef();
    return POINT{static_cast<LONG>((c->x - e.left) * width / (e.right - e.left)),
                 static_cast<LONG>((c->y - e.top) * height / (e.bottom - e.top))};
  }

  PlotLayer* layer = nullptr;
};

}  // namespace maptest
