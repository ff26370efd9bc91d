// The furniture end to end on the sample states: a hatch map of "Area (sq
// km)", the "Top-Level Legend" (527), "Scale Bar" (560) and "Post Data"
// (543, command 1195) dialogs driven by control id, an inset of the
// north-east at twice the size; the picture of the document shows the
// legend, the bar, the posted names at the centroids and the inset's copy
// of a state; save, reopen, save gives the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "data/Import.h"
#include "document/DocumentFile.h"
#include "document/InsetList.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "furniture/LegendDlg.h"
#include "furniture/MapScale.h"
#include "furniture/PostData.h"
#include "furniture/ScaleBarDlg.h"
#include "furniture/tests/text_recorder.h"
#include "maps/HatchMap.h"
#include "maps/tests/states_fixture.h"
#include "objects/DL_Legend.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DL_Text.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/PostSettings.h"
#include "win/messages.h"

namespace {

void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }


// Post Data: the PID column A, the "Name" column (B) as the only variable.
void PostNames(CWnd* d)
{
  static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_PID))->SetCurSel(0);
  auto* available = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_AVAILABLE));
  available->SetSel(-1, FALSE);
  available->SetSel(1, TRUE);
  Command(d, CPostDlg::IDC_AVAILABLE, LBN_SELCHANGE);
  Command(d, CPostDlg::IDC_ADD, BN_CLICKED);
  auto* variables = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_VARIABLES));
  if (variables->GetCount() == 2) {  // the default first one goes
    variables->SetCurSel(0);
    Command(d, CPostDlg::IDC_VARIABLES, LBN_SELCHANGE);
    Command(d, CPostDlg::IDC_REMOVE, BN_CLICKED);
  }
  Command(d, IDOK, BN_CLICKED);
}

std::vector<char> FileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Hex(const std::vector<char>& v, size_t at)
{
  std::string out;
  char t[8];
  for (size_t i = at >= 24 ? at - 24 : 0; i < at + 24 && i < v.size(); ++i) {
    std::snprintf(t, sizeof t, "%02x ", static_cast<unsigned char>(v[i]));
    out += t;
  }
  return out;
}

class FurnitureRoad : public maptest::SampleStates {
 protected:
  void SetUp() override
  {
    SampleStates::SetUp();
    RegisterHatchMap();
    InstallMapScale();
    InstallPostedData();
    LinkSampleData();
    ComputeMapToPageForDocument(doc.get());
  }
};

TEST_F(FurnitureRoad, LegendScaleBarPostedNamesAndAnInsetOfTheNorthEastOnTheMapAndInTheFile)
{
  AfxQueueModalAction(maptest::ChooseFiveAreaClasses);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_HATCH, false, ""));
  auto* hatch = dynamic_cast<HatchMapData*>(layer->GetMapTypeData());
  ASSERT_NE(hatch, nullptr);
  // 527 by id: OK.
  AfxQueueModalAction([](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  ASSERT_TRUE(EditLayerLegend(layer, true));
  auto* legend = dynamic_cast<DL_Legend*>(layer->m_pLegend);
  ASSERT_NE(legend, nullptr);
  // 560 by id: OK.
  AfxQueueModalAction([](CWnd* d) { Command(d, IDOK, BN_CLICKED); });
  ASSERT_TRUE(RunScaleBarCommand(doc.get()));
  DL_Scale* bar = nullptr;
  for (POSITION pos = layer->GetDisplayList()->GetHeadPosition(); pos;)
    if (auto* s = dynamic_cast<DL_Scale*>(layer->GetDisplayList()->GetNextObject(pos)))
      bar = s;
  ASSERT_NE(bar, nullptr);
  // 1195 through the map window's command road, dialog 543 by id.
  AfxQueueModalAction(PostNames);
  ASSERT_TRUE(EditPostedData(layer, false, nullptr));
  const PostSettings* post = *layer->PostSettingsSlot();
  ASSERT_NE(post, nullptr);
  ASSERT_EQ(post->GetCount(), 1);
  EXPECT_EQ(post->Variables()[0].column, 1);

  // The inset: the north-east quarter of the states at twice its size,
  // in the lower left of the page.
  ASSERT_EQ(CreateInset(doc.get(), "North-east", 1.0, POINT{0, 0}, 0), 0);
  InsetRecord& inset = doc->m_insets.insets[0];
  const RECT e = layer->GetExtent();
  const GRECT ne{e.left + (e.right - e.left) * 0.7, static_cast<double>(e.top), static_cast<double>(e.right),
                 e.top + (e.bottom - e.top) * 0.4};
  const double w = ne.right - ne.left, h = ne.bottom - ne.top;
  const GRECT box{static_cast<double>(e.left), e.bottom - 2 * h, e.left + 2 * w, static_cast<double>(e.bottom)};
  inset.frame.m_rect = ne;
  CAffine2D m;
  RectToRectTransform(ne, box, &m);
  *inset.frame.EnsureTransform() = m;
  inset.frame.m_bounds = RECT{LONG(box.left), LONG(box.top), LONG(box.right), LONG(box.bottom)};
  inset.contentTransform = m;
  doc->m_insets.SetActive(0);

  // The picture of the whole drawing.
  doc->ComputeBounds(true, true, true, true, true, true, true, true);
  const RECT all = doc->m_mapFrame.bounds;
  const int W = 1000, H = static_cast<int>(1000.0 * (all.bottom - all.top) / (all.right - all.left));
  furnituretest::TextRecorder pic(W, H);
  lxtest::ShowExtent(pic, all, W, H);
  RECT everything{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  ASSERT_TRUE(doc->Draw(&pic, &everything, false));
  auto pixel = [&](double x, double y) {
    return pic.GetDibPixel(static_cast<int>((x - all.left) * W / (all.right - all.left)),
                           static_cast<int>((y - all.top) * H / (all.bottom - all.top)));
  };
  // The legend's title, the posted names at the centroids (twice for the
  // states the inset shows).
  const std::vector<std::string> texts = pic.Strings();
  auto count = [&](const std::string& t) { return std::count(texts.begin(), texts.end(), t); };
  EXPECT_GE(count("Legend of " + std::string(layer->GetName().GetString())), 1);
  // Every area of a state is labelled (islands too).
  auto areasOf = [&](const char* pid) {
    int n = 0;
    for (POSITION pos = layer->GetDisplayList()->GetHeadPosition(); pos;) {
      DisplayObject* o = layer->GetDisplayList()->GetNextObject(pos);
      n += o->m_kind == DOK_AREA && Pid(o) == pid;
    }
    return n;
  };
  EXPECT_EQ(count("Texas"), areasOf("TX"));
  EXPECT_EQ(count("Maine"), 2 * areasOf("ME")) << "on the map and in the inset";
  // Centred on the centroid: a corner up and left of it, within an inch.
  const GPOINT texas = *State("TX")->CentroidRef();
  bool atCentroid = false;
  for (const auto& t : pic.texts)
    atCentroid = atCentroid || (t.text == "Texas" && t.at.x < texas.x && t.at.y < texas.y &&
                                texas.x - t.at.x < g_logPerInch && texas.y - t.at.y < g_logPerInch);
  EXPECT_TRUE(atCentroid);
  // The legend frame and the scale bar are drawn where they lie.
  int dark = 0;
  const double stepX = double(all.right - all.left) / W, stepY = double(all.bottom - all.top) / H;
  for (double y = bar->m_bounds.top; y < bar->m_bounds.bottom; y += stepY)
    for (double x = bar->m_bounds.left; x < bar->m_bounds.right; x += stepX)
      dark += pixel(x, y) != RGB(255, 255, 255);
  EXPECT_GT(dark, 10) << "the scale bar's cells";
  EXPECT_NE(legend->m_bounds.left, legend->m_bounds.right);
  // Maine's colour at its centroid taken through the inset's transform.
  DisplayObject* maine = State("ME");
  ASSERT_NE(maine, nullptr);
  GPOINT c = *maine->CentroidRef();
  const COLORREF onMap = pixel(c.x, c.y);
  EXPECT_NE(onMap, RGB(255, 255, 255));
  const GPOINT inInset = inset.contentTransform.Apply(c);
  // The posted label covers the centroid itself: look a little below it.
  const COLORREF shown = pixel(inInset.x, inInset.y + g_logPerInch / 4.0);
  bool classColour = false;
  for (int i = 0; i < hatch->GetClassCount(); ++i)
    classColour = classColour || hatch->Classes()[i].fill.fgColor == shown;
  EXPECT_TRUE(classColour) << std::hex << shown;

  // Save, reopen, save: the same bytes; the inset and the posting stay. (The
  // drawn document's lists keep their caches fresh, so the bytes are taken
  // from documents as read.)
  const std::string first = (dir / "furniture.vkm").string(), second = (dir / "again.vkm").string(),
                    third = (dir / "third.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, first.c_str()));
  auto reopenAndSave = [&](const std::string& from, const std::string& to) {
    CPlotDoc reopened;
    CurrentDocScope scope(&reopened, nullptr);
    ASSERT_TRUE(OpenDocumentFile(reopened, from.c_str()));
    ASSERT_EQ(reopened.m_insets.GetCount(), 1);
    EXPECT_STREQ(reopened.m_insets.insets[0].name.GetString(), "North-east");
    EXPECT_EQ(reopened.m_insets.insets[0].layers.size(), 1u);
    EXPECT_EQ(reopened.m_insets.activeIndex, -1);
    PlotLayer* again = reopened.m_layers.GetFirstLayer();
    ASSERT_NE(*again->PostSettingsSlot(), nullptr);
    EXPECT_EQ((*again->PostSettingsSlot())->Variables()[0].column, 1);
    ASSERT_TRUE(SaveDocumentFile(reopened, to.c_str()));
  };
  reopenAndSave(first, second);
  reopenAndSave(second, third);
  const std::vector<char> a = FileBytes(second), b = FileBytes(third);
  EXPECT_GT(a.size(), 1000u);
  EXPECT_EQ(FileBytes(first).size(), a.size());
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at])
    ++at;
  EXPECT_TRUE(a == b) << a.size() << " and " << b.size() << " bytes, the first difference at " << at << ": "
                      << Hex(a, at) << " / " << Hex(b, at);
}

}  // namespace
