// The prism map sheet beyond its main road, on the sample states: the
// stored defaults of a new map, the graticule warning, the wire-frame
// preview of the view, textures from a fill pattern and from a bitmap file
// (the "Texture Mapping" dialog) and the "Color Classes" dialog.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "VoDivUze3/TableCtl.h"
#include "afx/Controls.h"
#include "afx/TrackBar.h"
#include "afx/Dialog.h"
#include "base/Undo.h"
#include "data/Import.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "maps/OffscreenGL.h"
#include "maps/PrismClasses.h"
#include "maps/PrismClassesDlg.h"
#include "maps/PrismMap.h"
#include "maps/PrismMapSheet.h"
#include "maps/tests/symbol_road_support.h"
#include "screenshot/Picture.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "testmain/TestInput.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "win/messages.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// The tests use the sheet in two ways. Some build a CPrismMapSheet directly, change its edit copy
// and call ApplyInStep; the others queue an action and let CreateOrEditMapLayer open the sheet, so
// that the real controls and messages are exercised.
class PrismPages : public maptest::StatesRoad {
 protected:
  void SetUp() override
  {
    StatesRoad::SetUp();
    RegisterPrismMap();
    SetPrepareLayerHook(PrepareLayerForThematicMap);
  }
  void TearDown() override
  {
    // The flag is global and some tests set it to 1. Without the reset, later tests would run as
    // automation calls, with fixed defaults and no warnings.
    g_nonInteractive = 0;
    StatesRoad::TearDown();
  }
  // The sheet's edit copy applied in one undo step, as OK does.
  static bool ApplyInStep(CPrismMapSheet& sheet)
  {
    // The order matters: the step has to be open before the classes are recorded, and they have to
    // be recorded before Apply changes the layer. EndUndo closes the step on success and failure
    // alike and is told which it was.
    sheet.BeginUndoStep();
    sheet.RecordClassesForUndo();
    const bool ok = sheet.Apply();
    EndUndo(ok);
    return ok;
  }
  // The sheet's options page made active, showing the view given.
  static CPrismOptionsPage& ShowOptionsWithView(CWnd* sheet, int rotation, int tilt, int distance)
  {
    auto* s = static_cast<CPrismMapSheet*>(sheet);
    CPrismOptionsPage& page = s->GetOptionsPage();
    // The page is made active before its controls are used. The view is written to the record
    // first and then pushed to the controls, so that both agree when a test starts to scroll or
    // drag.
    s->SetActivePage(&page);
    PrismMapData& r = *s->GetEditCopy();
    r.rotation = static_cast<WORD>(rotation);
    r.tilt = static_cast<WORD>(tilt);
    r.distance = static_cast<WORD>(distance);
    page.UpdateData(FALSE);
    return page;
  }
  static int Stored(int index)
  {
    // The same odd number serves as start value and as fallback, so a setting that could not be
    // read shows up as -12345, which no test expects, and not as a plausible 0.
    int32_t v = -12345;
    GetDefSetInt(index, -12345, v, DSCHECK_ANY, 0, 0);
    return v;
  }
};

TEST_F(PrismPages, AppliedChoicesBecomeTheDefaultsOfTheNextNewMap)
{
  {
    // The block destroys this sheet before the undo and before the next one is built, so the
    // values can reach the later sheet only through the stored defaults.
    CPrismMapSheet sheet(layer, nullptr);
    ASSERT_TRUE(sheet.InitFromLayer(2, -1, 2, 5));
    PrismMapData& r = *sheet.GetEditCopy();
    // The values differ from the fixed ones of an automation call, such as rotation 45, so the
    // checks can tell a remembered choice from a built-in one.
    r.rotation = 123;
    r.tilt = 33;
    r.distance = 40;
    r.flags = PRISM_PERSPECTIVE | PRISM_PYRAMIDS | PRISM_STACK_VECTOR | PRISM_BOUNDING_BOX;
    r.materialFlags = 0x1 | 0x2 | 0x8;  // lighting, emission, area edge colours
    r.edgeColor = RGB(255, 0, 0);
    r.undefinedColor = RGB(0, 0, 255);
    r.colorMethod = 1;
    r.texture.flags = PRISM_TEXTURE_APPLY | PRISM_TEXTURE_PATTERN;
    r.colorClasses.classMethod = 1;
    r.colorClasses.sdIncrement = 2.5;
    InitPrismClasses(&r.colorClasses, 7, true);
    ASSERT_TRUE(ApplyInStep(sheet));
  }
  EXPECT_EQ(Stored(DS_prmRot), 123);
  EXPECT_EQ(Stored(DS_prmTilt), 33);
  EXPECT_EQ(Stored(DS_prmDist), 40);
  EXPECT_EQ(Stored(DS_prmConvertToPyramid), 1);
  EXPECT_EQ(Stored(DS_prmStackVectorMap), 1);
  EXPECT_EQ(Stored(DS_prmBoundingBox), 1);
  // Choices that were left out have to read as 0; PRISM_KEEP style flags are checked next to the
  // ones that were set, so a default that is always 1 would be noticed.
  EXPECT_EQ(Stored(DS_prmKeepPrism), 0);
  EXPECT_EQ(Stored(DS_prmMatFlagsEmission), 1);
  EXPECT_EQ(Stored(DS_prmMatFlagsUseAreaEdgeColor), 1);
  EXPECT_EQ(Stored(DS_prmMatFlagsAddEdge), 0);
  EXPECT_EQ(Stored(DS_prmMatColorMethod), 1);
  EXPECT_EQ(Stored(DS_prmTextureFlags), PRISM_TEXTURE_APPLY | PRISM_TEXTURE_PATTERN);
  EXPECT_EQ(Stored(DS_prmColorCol), 5);
  EXPECT_EQ(Stored(DS_prmClassMethod), 1);
  EXPECT_EQ(Stored(DS_prmNClasses), 7);
  // Undo takes back the map but not the stored defaults, which the next sheet depends on. The
  // layer has to be a base map again for that sheet to start a new map.
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_EQ(layer->GetMapType(), MAP_BASE);
  // A stored value outside its range gives the default.
  SetDefSetInt(DS_prmPercent, 20);
  CPrismMapSheet next(layer, nullptr);
  // With -1 in the first and last places the caller gives no colour method or colour column, so
  // the 1 and the 5 checked below have to come from the stored defaults.
  ASSERT_TRUE(next.InitFromLayer(-1, -1, 2, -1));
  const PrismMapData& n = *next.GetEditCopy();
  EXPECT_EQ(n.rotation, 123);
  EXPECT_EQ(n.tilt, 33);
  EXPECT_EQ(n.distance, 40);
  // The 20 stored just above is not accepted and 75 is used in its place, while the other settings
  // keep their stored values.
  EXPECT_EQ(n.percent, 75);
  EXPECT_EQ(n.flags, PRISM_PERSPECTIVE | PRISM_PYRAMIDS | PRISM_STACK_VECTOR | PRISM_BOUNDING_BOX);
  EXPECT_EQ(n.materialFlags, 0x1 | 0x2 | 0x8);
  EXPECT_EQ(n.edgeColor, RGB(255, 0, 0));
  EXPECT_EQ(n.undefinedColor, RGB(0, 0, 255));
  EXPECT_EQ(n.colorMethod, 1);
  EXPECT_EQ(n.texture.flags, PRISM_TEXTURE_APPLY | PRISM_TEXTURE_PATTERN);
  EXPECT_EQ(n.colorClasses.colorColumn, 5);
  EXPECT_EQ(n.colorClasses.classMethod, 1);
  EXPECT_DOUBLE_EQ(n.colorClasses.sdIncrement, 2.5);
  EXPECT_EQ(n.colorClasses.numClasses, 7);
  // An automation call takes the fixed values instead.
  g_nonInteractive = 1;
  CPrismMapSheet automation(layer, nullptr);
  ASSERT_TRUE(automation.InitFromLayer(-1, -1, 2, -1));
  // The stored rotation is still 123 and the stored colour method still 1, so 45 and 2 show that
  // the defaults were not consulted.
  EXPECT_EQ(automation.GetEditCopy()->rotation, 45);
  EXPECT_EQ(automation.GetEditCopy()->colorMethod, 2);
}

TEST_F(PrismPages, APrismMapOnTheGraticuleLayerClearsTheGraticuleAndUndoBringsItBack)
{
  {
    // The scope closes its own undo step at the end of the block. The graticule setting is thus
    // separate from the map, and the single undo later in the test takes back only the map.
    CUndoScope step(7306);
    layer->SetGraticuleLayer(true);
  }
  ASSERT_TRUE(layer->IsGraticuleLayer());
  CPrismMapSheet sheet(layer, nullptr);
  ASSERT_TRUE(sheet.InitFromLayer(2, -1, 2, -1));
  ASSERT_TRUE(ApplyInStep(sheet));
  // Asserted first because back() on an empty vector is undefined.
  ASSERT_FALSE(MessageIds().empty());
  EXPECT_EQ(MessageIds().back(), 5219);
  EXPECT_FALSE(layer->IsGraticuleLayer());
  EXPECT_FALSE(doc->m_mapFrame.GraticuleShown());
  // The cleared graticule belongs to the same step as the new map, so one undo restores both.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_TRUE(layer->IsGraticuleLayer());
}

TEST_F(PrismPages, AnAutomationCallLeavesTheGraticuleWithoutAWarning)
{
  {
    CUndoScope step(7306);
    layer->SetGraticuleLayer(true);
  }
  // Messages accumulate, so the test compares the count before and after instead of expecting an
  // empty list.
  const size_t before = MessageIds().size();
  g_nonInteractive = 1;
  CPrismMapSheet sheet(layer, nullptr);
  ASSERT_TRUE(sheet.InitFromLayer(2, -1, 2, -1));
  ASSERT_TRUE(ApplyInStep(sheet));
  EXPECT_EQ(MessageIds().size(), before);
  EXPECT_TRUE(layer->IsGraticuleLayer());
}

TEST(PrismPreview, AFlatViewCollapsesToALineShownInARectangleInflatedByTen)
{
  POINT pts[28];
  RECT bounds;
  // At tilt 0 the grid is seen edge on and every y is 0. Widening that by ten on each side gives a
  // rectangle 20 high instead of one with no height; the horizontal bounds have extent already and
  // are checked as -2600 and 2000.
  CPrismOptionsPage::ProjectPreview(0, 0, 25, false, pts, &bounds);
  for (const POINT& p : pts) EXPECT_EQ(p.y, 0);
  EXPECT_EQ(bounds.top, -10);
  EXPECT_EQ(bounds.bottom, 10);
  EXPECT_EQ(bounds.left, -2600);
  EXPECT_EQ(bounds.right, 2000);
  // Seen from above (tilt 90) the grid is the model itself; perspective
  // makes the near edge (y = -2000 turned toward the eye) wider than the far one.
  CPrismOptionsPage::ProjectPreview(0, 90, 25, false, pts, &bounds);
  EXPECT_EQ(pts[9].x, 2000);
  EXPECT_EQ(pts[9].y, -2000);
  // An eye distance of 5 is the nearest the sheet allows, so the perspective is strong enough to
  // survive rounding to whole points.
  CPrismOptionsPage::ProjectPreview(0, 45, 5, true, pts, &bounds);
  // Points 5 to 9 and 15 to 19 are two opposite edges of the grid. The check below asks only that
  // their widths differ, not which is the wider.
  const int nearWidth = pts[9].x - pts[5].x, farWidth = pts[19].x - pts[15].x;
  EXPECT_NE(nearWidth, farWidth);
}

TEST_F(PrismPages, TheViewScrollsStopAtTheirEndsAndTheWireFrameFollows)
{
  CPicture shot;
  // The lambda captures locals by reference, which works because it runs inside
  // CreateOrEditMapLayer further down, while they are still alive.
  AfxQueueModalAction([&](CWnd* d) {
    PrismMapData& r = *static_cast<CPrismMapSheet*>(d)->GetEditCopy();
    // Each value starts less than one page step from an end: 355 + 10, 85 + 10 and 8 - 10 would
    // all leave their ranges.
    CPrismOptionsPage& page = ShowOptionsWithView(d, 355, 85, 8);
    // Imitates what a slider sends to its parent: the scroll code in the low word, the position in
    // the high word and the bar's handle in lParam. Codes 0 and 1 move by a line, 2 and 3 by a
    // page, and 5 tracks the thumb, the one case here that passes a position.
    const auto scroll = [&](int bar, int code, int pos = 0) {
      page.SendMessage(bar == 109 ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, pos),
                       reinterpret_cast<LPARAM>(page.GetDlgItem(bar)->GetSafeHwnd()));
    };
    scroll(109, 3);  // page right: 359, not 365
    EXPECT_EQ(r.rotation, 359);
    scroll(109, 1);
    EXPECT_EQ(r.rotation, 359);
    scroll(109, 5, 0);
    EXPECT_EQ(r.rotation, 0);
    scroll(109, 0);
    EXPECT_EQ(r.rotation, 0);
    // A page down from 85 would give 95 and stops at 90; the page up that follows gives 90 - 10 =
    // 80.
    scroll(107, 3);
    EXPECT_EQ(r.tilt, 90);
    scroll(107, 2);
    EXPECT_EQ(r.tilt, 80);
    scroll(106, 2);
    // 8 - 10 would be negative, and the distance stops at its lower end, 5.
    EXPECT_EQ(r.distance, 5);
    scroll(106, 5, 100);
    EXPECT_EQ(r.distance, 100);
    CString text;
    page.GetDlgItemText(110, text);
    // The two bytes C2 B0 are the degree sign in UTF-8.
    EXPECT_STREQ(text, "Rotation: 0\xC2\xB0");
    page.GetDlgItemText(108, text);
    EXPECT_STREQ(text, "80\xC2\xB0");
    page.GetDlgItemText(111, text);
    EXPECT_STREQ(text, "100%");
    // The preview shows the projected points of the view now set.
    POINT expect[28];
    RECT bounds;
    CPrismOptionsPage::ProjectPreview(0, 80, 100, page.IsDlgButtonChecked(114) != 0, expect, &bounds);
    for (int i = 0; i < 28; ++i) {
      EXPECT_EQ(page.GetPreviewPoints()[i].x, expect[i].x) << i;
      EXPECT_EQ(page.GetPreviewPoints()[i].y, expect[i].y) << i;
    }
    // Grabbed before the cancel, since the preview window exists only while the sheet is open.
    GrabWindowPicture(page.GetDlgItem(103), shot);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  CreateOrEditMapLayer(layer, MAP_PRISM, false, "");
  // An empty picture would mean that the queued action never reached the grab, so the pixel counts
  // below would prove nothing.
  ASSERT_FALSE(shot.IsEmpty());
  // The wire frame is drawn in black on white.
  int black = 0, white = 0;
  for (uint32_t p : shot.pixels) {
    // Drops the top byte, which is not part of the colour, so that black and white compare equal
    // whatever it holds.
    const uint32_t rgb = p & 0xFFFFFF;
    black += rgb == 0;
    white += rgb == 0xFFFFFF;
  }
  EXPECT_GT(black, 20);
  EXPECT_GT(white, black);
}

// Dragging the rotation bar's thumb turns the view as the mouse goes: each
// tracked position reaches the record and the wire frame at once.
TEST_F(PrismPages, DraggingTheRotationBarTurnsThePreviewLive)
{
  std::vector<int> seen;  // the rotation after each step of the drag
  int finalPos = -1, finalRotation = -1;
  bool framesFollow = true;
  AfxQueueModalAction([&](CWnd* d) {
    PrismMapData& r = *static_cast<CPrismMapSheet*>(d)->GetEditCopy();
    CPrismOptionsPage& page = ShowOptionsWithView(d, 20, 40, 30);
    auto* bar = static_cast<CSliderCtrl*>(page.GetDlgItem(109));
    RECT thumb, channel;
    AfxGetSliderThumbRect(bar, &thumb);
    AfxGetSliderChannelRect(bar, &channel);
    // The press lands in the middle of the thumb, so that it starts a drag and not a page step in
    // the channel.
    POINT at{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    const int target = channel.left + (channel.right - channel.left) * 2 / 3;
    lxtest::MousePress(bar, at);
    for (int k = 1; k <= 4; ++k) {
      // Moves in quarters of the way, and with k = 4 arrives exactly at the target. The button is
      // still down, so the rotation read next shows the effect of tracking and not of the release.
      lxtest::MouseMove(bar, POINT{at.x + (target - at.x) * k / 4, at.y}, lxtest::kLeft);
      seen.push_back(r.rotation);
      POINT expect[28];
      RECT bounds;
      CPrismOptionsPage::ProjectPreview(r.rotation, 40, 30, page.IsDlgButtonChecked(114) != 0, expect, &bounds);
      for (int i = 0; i < 28; ++i)
        framesFollow = framesFollow && page.GetPreviewPoints()[i].x == expect[i].x &&
                       page.GetPreviewPoints()[i].y == expect[i].y;
    }
    lxtest::MouseRelease(bar, POINT{target, at.y});
    finalPos = bar->GetPos();
    finalRotation = r.rotation;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  CreateOrEditMapLayer(layer, MAP_PRISM, false, "");
  // Asserted because the lines below index the vector, which would be empty if the action had not
  // run.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_GT(seen[0], 20);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << i;
  // Two thirds of 359 is about 239. The limits 180 and 300 leave some 60 on either side, as the
  // thumb's own width keeps the position from matching the channel exactly.
  EXPECT_GT(seen.back(), 180);  // two thirds of 0..359
  EXPECT_LT(seen.back(), 300);
  EXPECT_TRUE(framesFollow);
  EXPECT_EQ(finalRotation, finalPos);
}

// The number of pixels of a picture that are plainly green.
int GreenPixels(const std::vector<COLORREF>& picture)
{
  int n = 0;
  // The texture's RGB(0, 200, 0) passes, while white fails on its red and blue. Each comparison
  // adds 0 or 1 to the count.
  for (COLORREF c : picture) n += GetGValue(c) > 150 && GetRValue(c) < 80 && GetBValue(c) < 80;
  return n;
}

TEST_F(PrismPages, AFillPatternTextureCoversThePrismsAndTheWallsCanBeLeftBare)
{
  const RECT e = layer->GetExtent();
  // Applies a sheet with the given texture flags to the same layer and returns the resulting
  // picture. The checks inside are EXPECT because ASSERT needs a function returning void, and this
  // lambda returns a value.
  auto make = [&](int textureFlags) {
    CPrismMapSheet sheet(layer, nullptr);
    EXPECT_TRUE(sheet.InitFromLayer(1, -1, 2, -1));
    PrismMapData& r = *sheet.GetEditCopy();
    r.materialFlags = 0;  // no lighting, no edges: the texture's colour as it is
    r.texture.flags = textureFlags;
    InitFillBundle(&r.texture.pattern, RGB(0, 200, 0), RGB(255, 255, 255), 2, -2, 1.0, 2);
    EXPECT_TRUE(ApplyInStep(sheet));
    return Picture(*doc, e, 400, 250);
  };
  const int plain = GreenPixels(make(0));
  const int textured = GreenPixels(make(PRISM_TEXTURE_APPLY | PRISM_TEXTURE_PATTERN));
  const int topsOnly = GreenPixels(make(PRISM_TEXTURE_APPLY | PRISM_TEXTURE_PATTERN | PRISM_TEXTURE_TOP_ONLY));
  // Without a texture nothing is green, so the green counted in the other two pictures comes from
  // the pattern alone.
  EXPECT_EQ(plain, 0);
  EXPECT_GT(textured, 2000);
  EXPECT_GT(topsOnly, 500);
  EXPECT_LT(topsOnly, textured);  // bare walls
  // Other colour methods never texture.
  CPrismMapSheet sheet(layer, nullptr);
  ASSERT_TRUE(sheet.InitFromLayer(2, -1, 2, -1));
  sheet.GetEditCopy()->colorMethod = 2;
  sheet.GetEditCopy()->texture.flags = PRISM_TEXTURE_APPLY | PRISM_TEXTURE_PATTERN;
  ASSERT_TRUE(ApplyInStep(sheet));
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  // The flag was set in the edit copy but is gone from the applied record, so Apply drops it for
  // colour method 2.
  EXPECT_FALSE(rec->texture.flags & PRISM_TEXTURE_APPLY);
}

// A 24-bit BMP of one colour, written from the file format's description.
std::filesystem::path WriteBmp(const std::filesystem::path& path, int w, int h, BYTE r, BYTE g, BYTE b)
{
  // Rows of a BMP are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16,
  // while the 16 used here needs 48 and stays 48.
  const int row = (w * 3 + 3) & ~3;
  // 54 bytes of headers come before the pixels, so the 16 by 8 picture gives 54 + 48 * 8 = 438
  // bytes.
  const uint32_t bits = static_cast<uint32_t>(row * h), size = 54 + bits;
  // Starting from zeros fills the row padding and the header fields not written below, among them
  // the compression, where 0 means uncompressed.
  std::vector<BYTE> f(size, 0);
  auto put16 = [&](size_t at, uint32_t v) { f[at] = BYTE(v); f[at + 1] = BYTE(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) f[at + i] = BYTE(v >> (8 * i)); };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  put16(26, 1);
  put16(28, 24);
  put32(34, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = &f[54 + static_cast<size_t>(y) * row + 3 * x];
      // The bytes of a pixel are stored in the order blue, green, red.
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  // Binary mode keeps bytes equal to a newline from being translated on Windows. The temporary
  // stream is closed at the end of the statement, so the file is complete when the path is
  // returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
  return path;
}

TEST_F(PrismPages, TheTextureDialogLoadsABitmapFileThatThenTexturesThePrisms)
{
  // The loader is a global setting, so the previous one is kept and put back once the sheet has
  // closed.
  const BitmapFileLoader old = SetBitmapFileLoader(LoadImageFileThroughFilter);
  const std::filesystem::path bmp = WriteBmp(dir / "green.bmp", 16, 8, 0, 200, 0);
  const RECT e = layer->GetExtent();
  bool refusedEmpty = false, refusedMissing = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    s->GetEditCopy()->materialFlags = 0;
    CPrismLightPage& light = s->GetLightPage();
    s->SetActivePage(&light);
    static_cast<CComboBox*>(light.GetDlgItem(112))->SetCurSel(1);  // object colours
    Command(&light, 112, CBN_SELCHANGE);
    // Queued from within the sheet's own action, so it serves the next modal window, the texture
    // dialog that the click on 113 opens. That click returns only when the dialog has closed, and
    // the sheet's OK follows.
    AfxQueueModalAction([&](CWnd* t) {
      auto* texture = static_cast<CPrismTextureDlg*>(t);
      EXPECT_TRUE(t->GetDlgItem(101)->IsWindowEnabled());
      t->CheckDlgButton(101, 1);
      Command(t, 101, BN_CLICKED);
      static_cast<CComboBox*>(t->GetDlgItem(104))->SetCurSel(1);  // "Use bitmap"
      Command(t, 104, CBN_SELCHANGE);
      CString label;
      t->GetDlgItemText(105, label);
      EXPECT_STREQ(label, "&Bitmap file");
      EXPECT_FALSE(t->GetDlgItem(100)->IsWindowVisible());
      // No file yet: OK refuses with 5015.
      t->SetDlgItemText(103, "");
      Command(t, IDOK, BN_CLICKED);
      refusedEmpty = !MessageIds().empty() && MessageIds().back() == 5015;
      // Nothing writes this file, so OK has a name this time but no picture to load, and has to
      // refuse again.
      t->SetDlgItemText(103, (dir / "none.bmp").c_str());
      MessageIds();
      Command(t, IDOK, BN_CLICKED);
      refusedMissing = MessageIds().back() == 5015;
      EXPECT_TRUE(texture->LoadTexture(bmp.c_str()));
      Command(t, IDOK, BN_CLICKED);
    });
    Command(&light, 113, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PRISM, false, ""));
  SetBitmapFileLoader(old);
  EXPECT_TRUE(refusedEmpty);
  EXPECT_TRUE(refusedMissing);
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  // Masking with both flags and comparing with one checks two things at once: the texture is
  // applied, and it is not the fill pattern.
  EXPECT_EQ(rec->texture.flags & (PRISM_TEXTURE_APPLY | PRISM_TEXTURE_PATTERN), PRISM_TEXTURE_APPLY);
  ASSERT_NE(rec->texture.bitmap, nullptr);
  EXPECT_EQ(rec->texture.bitmap->GetWidth(), 16);
  EXPECT_EQ(rec->texture.bitmap->GetHeight(), 8);
  EXPECT_STREQ(rec->texture.bitmapFile, bmp.c_str());
  EXPECT_GT(GreenPixels(Picture(*doc, e, 400, 250)), 2000);
}

TEST_F(PrismPages, AMissingTextureBitmapFallsBackToTheFillPattern)
{
  CPrismMapSheet sheet(layer, nullptr);
  ASSERT_TRUE(sheet.InitFromLayer(1, -1, 2, -1));
  PrismMapData& r = *sheet.GetEditCopy();
  // PRISM_TEXTURE_APPLY without the pattern flag asks for a bitmap, and the file named next does
  // not exist. Apply still has to succeed, with the pattern flag switched on and no bitmap kept.
  r.texture.flags = PRISM_TEXTURE_APPLY;
  std::snprintf(r.texture.bitmapFile, sizeof r.texture.bitmapFile, "%s", (dir / "none.bmp").c_str());
  ASSERT_TRUE(ApplyInStep(sheet));
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->texture.flags & PRISM_TEXTURE_PATTERN);
  EXPECT_EQ(rec->texture.bitmap, nullptr);
}

TEST_F(PrismPages, TheClassesDialogKeepsEditedLimitsContiguousAndOkCopiesTheClassesBack)
{
  bool refused = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    CPrismLightPage& light = s->GetLightPage();
    s->SetActivePage(&light);
    static_cast<CComboBox*>(light.GetDlgItem(112))->SetCurSel(0);  // colour classes
    Command(&light, 112, CBN_SELCHANGE);
    // The classes dialog runs nested in the sheet, opened by the click on 114 further down; its
    // action has to be queued before that click.
    AfxQueueModalAction([&](CWnd* c) {
      auto* classes = static_cast<CPrismClassesDlg*>(c);
      // Three classes of "Rings" (column F).
      static_cast<CComboBox*>(c->GetDlgItem(110))->SetCurSel(-1);
      classes->Work().colorClasses.colorColumn = 5;
      classes->SetClassCount(3);
      ASSERT_EQ(classes->Work().colorClasses.numClasses, 3);
      // The arguments are the class, the limit (0 for the lower, 1 for the upper) and the value.
      // The four calls give 0 to 2, 2 to 5 and 5 to 100, the lower limits of the last two classes
      // being set by the upper limit before them.
      classes->SetClassLimit(0, 0, 0);
      classes->SetClassLimit(0, 1, 2);
      classes->SetClassLimit(1, 1, 5);
      classes->SetClassLimit(2, 1, 100);
      const ValueClass* v = classes->Work().colorClasses.classes;
      // Editing a limit by hand turns the method to 2, which the combo box shows as "User
      // Defined".
      EXPECT_EQ(classes->Work().colorClasses.classMethod, 2);
      EXPECT_EQ(v[1].min, 2);  // the next class starts where the edited one ends
      EXPECT_EQ(v[2].min, 5);
      CString text;
      static_cast<CComboBox*>(c->GetDlgItem(106))->GetLBText(
          static_cast<CComboBox*>(c->GetDlgItem(106))->GetCurSel(), text);
      EXPECT_STREQ(text, "User Defined");
      // The table shows the limits and the counts of the states.
      vkc::CTableCtl* table = classes->GetClassTable();
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(table->GetRowCount(), 3);
      EXPECT_EQ(table->GetCellText(1, 0), "2");
      EXPECT_EQ(table->GetCellText(1, 1), "5");
      EXPECT_EQ(table->GetColumnHeading(4), "Color");
      int counted = 0;
      for (int i = 0; i < 3; ++i) counted += v[i].count;
      EXPECT_GT(counted, 40);
      // "%" and "Count" cannot be edited.
      classes->OnCellEdit(0, 3, false);
      EXPECT_EQ(MessageIds().back(), 5059);
      // Out of order: OK refused with 5071, the dialog stays.
      classes->Work().colorClasses.classes[2].min = 1;
      // The 1 was written straight into the working record, because SetClassLimit would have kept
      // the neighbours in line. Class 2 then starts at 1 although class 1 ends at 5.
      Command(c, IDOK, BN_CLICKED);
      refused = MessageIds().back() == 5071;
      // Puts the lower limit back to 5, where class 1 ends, so that the second OK is accepted and
      // closes the dialog.
      classes->SetClassLimit(2, 0, 5);
      Command(c, IDOK, BN_CLICKED);
    });
    Command(&light, 114, BN_CLICKED);
    // Read after the dialog has closed: the edits were made in its working record, and OK has to
    // have copied them to the sheet's edit copy by now.
    const PrismMapData& r = *s->GetEditCopy();
    EXPECT_EQ(r.colorClasses.numClasses, 3);
    EXPECT_EQ(r.colorClasses.colorColumn, 5);
    EXPECT_EQ(r.colorClasses.classMethod, 2);
    s->GetEditCopy()->variable.column = 2;
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_PRISM, false, ""));
  // Checked out here because the flag starts as false, so this also fails if the nested dialog
  // never opened.
  EXPECT_TRUE(refused);
  const auto* rec = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->colorClasses.numClasses, 3);
  EXPECT_EQ(rec->colorClasses.classes[1].min, 2);
  EXPECT_EQ(rec->colorClasses.classes[1].max, 5);
}

}  // namespace
