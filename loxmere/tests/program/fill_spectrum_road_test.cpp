// The hatch map's class spectrum in the program's real windows, off screen:
// a click on the Fill heading of the "Hatch Map" dialog's class table opens
// the "Color Spectrum" dialog; a spectrum chosen with its foreground button
// colours the classes from the first colour to the last, and its preset
// button gives the classes the preset colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "VoDivUze3/AttribDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "document/PlotLayer.h"
#include "maps/HatchMapDlg.h"
#include "shell/DefaultSettings.h"
#include "testmain/TestInput.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/ColorMapButton.h"
#include "thematic/ColorSpectrumTable.h"
#include "thematic/SpectrumDialogs.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;

POINT Centre(CWnd* w)
{
  RECT r{};
  w->GetClientRect(&r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class FillSpectrumRoad : public lxtest::StatesFixture {
 protected:
  // The "Hatch Map" dialog on "Farms" in five classes; `spectrum` acts in
  // the dialog the Fill heading opens; then OK.
  void HatchWithSpectrum(AfxModalAction spectrum)
  {
    AfxQueueModalAction([this, spectrum](CWnd* d) {
      auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
      variable->SetCurSel(lxtest::RowNamed(variable, "Farms", true));
      Command(d, 100, CBN_SELCHANGE);
      d->SetDlgItemText(103, "5");
      Command(d, 103, EN_KILLFOCUS);
      auto* table = reinterpret_cast<vkc::CTableCtl*>(d->GetDlgItem(108));
      ASSERT_NE(table, nullptr);
      heading = table->GetColumnHeading(4);
      AfxQueueModalAction([this, spectrum](CWnd* s) {
        CString caption;
        s->GetWindowText(caption);
        spectrumCaption = static_cast<const char*>(caption);
        spectrum(s);
      });
      table->NotifyClick(-1, 4, 0);
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1081));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }
  const HatchMapData* Record() const { return dynamic_cast<const HatchMapData*>(layer->GetMapTypeData()); }
  // A named spectrum whose ends differ from red and blue.
  static int OtherSpectrum()
  {
    for (int i = 0; i < g_colorSpectra.GetSize(); ++i) {
      const ColorMap& s = g_colorSpectra.GetSpectrum(i);
      if (s.GetCount() >= 3 && (s.GetColor(0.0) & 0xFFFFFF) != 0xFF && (s.GetColor(1.0) & 0xFFFFFF) != 0xFF0000)
        return i;
    }
    return -1;
  }
  std::string heading, spectrumCaption;
};

TEST_F(FillSpectrumRoad, TheForegroundSpectrumColoursTheClassesFromItsFirstColourToItsLast)
{
  const int chosen = OtherSpectrum();
  ASSERT_GE(chosen, 0);
  const ColorMap named = g_colorSpectra.GetSpectrum(chosen);
  bool presetShown = true;
  HatchWithSpectrum([&](CWnd* s) {
    presetShown = s->GetDlgItem(106)->IsWindowVisible() != FALSE;
    CWnd* foreground = s->GetDlgItem(103);
    ASSERT_NE(dynamic_cast<CColorMapButton*>(foreground), nullptr);
    AfxQueueModalAction([chosen](CWnd* popup) {
      static_cast<CColorMapPopupDlg*>(popup)->GetTableCtl()->ClickItem(chosen);
    });
    lxtest::Click(foreground, Centre(foreground));
    AfxPumpMessages();
    Command(s, IDOK, BN_CLICKED);
  });
  EXPECT_EQ(heading, "Fill");
  EXPECT_EQ(spectrumCaption, "Color Spectrum");
  EXPECT_TRUE(presetShown) << "the hatch map offers the preset colours";
  const HatchMapData* r = Record();
  ASSERT_NE(r, nullptr);
  ASSERT_GE(r->numRanges, 2);
  EXPECT_EQ(r->Classes()[0].fill.fgColor & 0xFFFFFF, named.GetColor(0.0) & 0xFFFFFF);
  EXPECT_EQ(r->Classes()[r->numRanges - 1].fill.fgColor & 0xFFFFFF, named.GetColor(1.0) & 0xFFFFFF);
}

TEST_F(FillSpectrumRoad, ThePresetButtonGivesTheClassesThePresetColours)
{
  HatchWithSpectrum([](CWnd* s) { Command(s, 106, BN_CLICKED); });
  const HatchMapData* r = Record();
  ASSERT_NE(r, nullptr);
  ASSERT_GE(r->numRanges, 3);
  EXPECT_EQ(r->Classes()[0].fill.fgColor & 0xFFFFFF, RGB(255, 0, 0));
  EXPECT_EQ(r->Classes()[1].fill.fgColor & 0xFFFFFF, RGB(0, 255, 0));
  EXPECT_EQ(r->Classes()[2].fill.fgColor & 0xFFFFFF, RGB(0, 0, 255));
}

// The same, with the program's settings file, which names the settings
// remembered.
class FillSpectrumDefaults : public FillSpectrumRoad {
 protected:
  void BeforeStart() override
  {
    FillSpectrumRoad::BeforeStart();
    std::filesystem::copy_file(std::filesystem::path(LX_SOURCE_DIR) / "loxmere/resources/data/map.set",
                               programDir / "map.set", std::filesystem::copy_options::overwrite_existing);
  }
};

// OK on the hatch map keeps both its spectra in their default files, each
// under its own setting, and the next hatch map starts from the spectrum
// chosen for this one.
TEST_F(FillSpectrumDefaults, OkKeepsBothSpectraForTheNextHatchMap)
{
  const int chosen = OtherSpectrum();
  ASSERT_GE(chosen, 0);
  const ColorMap named = g_colorSpectra.GetSpectrum(chosen);
  HatchWithSpectrum([&](CWnd* s) {
    CWnd* foreground = s->GetDlgItem(103);
    AfxQueueModalAction([chosen](CWnd* popup) {
      static_cast<CColorMapPopupDlg*>(popup)->GetTableCtl()->ClickItem(chosen);
    });
    lxtest::Click(foreground, Centre(foreground));
    AfxPumpMessages();
    Command(s, IDOK, BN_CLICKED);
  });
  ASSERT_NE(Record(), nullptr);
  const struct {
    int setting;
    const char* name;
  } kept[] = {{DS_hchFgClrFile, "FgColor.clr"}, {DS_hchBgClrFile, "BgColor.clr"}};
  for (const auto& k : kept) {
    CString value;
    EXPECT_TRUE(GetDefSetString(k.setting, "", value)) << k.name;
    const std::string path = static_cast<const char*>(value);
    EXPECT_EQ(std::filesystem::path(path).filename().string(), k.name) << path;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  ASSERT_EQ(Record(), nullptr);
  ColorMap next;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dialog = dynamic_cast<CHatchMapDlg*>(d);
    ASSERT_NE(dialog, nullptr);
    next = dialog->GetEditCopy()->fgSpectrum;
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1081));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  ASSERT_EQ(next.GetCount(), named.GetCount());
  for (int i = 0; i < named.GetCount(); ++i) {
    EXPECT_EQ(next.GetNodes()[i].position, named.GetNodes()[i].position) << i;
    EXPECT_EQ(next.GetNodes()[i].color & 0xFFFFFF, named.GetNodes()[i].color & 0xFFFFFF) << i;
  }
}

// The dialog as the hatch map opens it: the class fill's pattern decides
// what is offered (solid: no background colours and the scale 1, grey);
// a scale of 12 typed in is refused at OK with a message and the dialog
// stays; its Cancel still lets the hatch map be made.
TEST_F(FillSpectrumRoad, TheSolidFillOffersNoBackgroundAndAScaleOf12IsRefused)
{
  int pattern = 0;
  bool background = true, scaleEnabled = true, stayed = false;
  std::string scale;
  size_t messages = 0;
  HatchWithSpectrum([&](CWnd* s) {
    auto* dialog = dynamic_cast<CFillSpectrumDlg*>(s);
    ASSERT_NE(dialog, nullptr);
    pattern = dialog->m_pattern;
    background = s->GetDlgItem(IDC_FS_BACKGROUND)->IsWindowEnabled() != FALSE;
    scaleEnabled = s->GetDlgItem(IDC_FS_SCALE)->IsWindowEnabled() != FALSE;
    CString text;
    s->GetDlgItemText(IDC_FS_SCALE, text);
    scale = text.GetString();
    const size_t before = ui.dialogs.size();
    s->SetDlgItemText(IDC_FS_SCALE, "12");
    Command(s, IDOK, BN_CLICKED);
    stayed = s->IsWindowVisible() != FALSE;
    messages = ui.dialogs.size() - before;
    Command(s, IDCANCEL, BN_CLICKED);
  });
  EXPECT_EQ(pattern, -2) << "the hatch map's classes start solid";
  EXPECT_FALSE(background);
  EXPECT_FALSE(scaleEnabled);
  EXPECT_EQ(scale, "1");
  EXPECT_TRUE(stayed) << "the dialog stays open on a scale out of range";
  EXPECT_EQ(messages, 1u) << "the refusal is reported";
  const HatchMapData* r = Record();
  ASSERT_NE(r, nullptr) << "the hatch map is made with its own colours";
}

// The foreground button's drop-down as the hatch map's dialog shows it: Esc
// closes it without a change; a spectrum the named table does not hold is
// listed once as "Unknown" at the end, however often the drop-down opens.
TEST_F(FillSpectrumRoad, EscClosesTheDropDownWithoutAChangeAndAnUnknownSpectrumIsListedOnce)
{
  ColorMap before, after;
  int sizeBefore = -1, sizeOnce = -1, sizeTwice = -1;
  std::string lastName;
  HatchWithSpectrum([&](CWnd* s) {
    auto* dialog = dynamic_cast<CFillSpectrumDlg*>(s);
    ASSERT_NE(dialog, nullptr);
    auto* foreground = dynamic_cast<CColorMapButton*>(s->GetDlgItem(103));
    ASSERT_NE(foreground, nullptr);
    // a spectrum of the button's own, unlike any named one
    ColorMap own;
    foreground->GetColorMap(own);
    own.SetNodeColor(0.0, RGB(1, 2, 3));
    foreground->SetColorMap(own, 523);
    foreground->GetColorMap(before);
    sizeBefore = g_colorSpectra.GetSize();
    for (int* size : {&sizeOnce, &sizeTwice}) {
      AfxQueueModalAction([](CWnd* popup) { lxtest::Key(popup, VK_ESCAPE); });
      lxtest::Click(foreground, Centre(foreground));
      AfxPumpMessages();
      *size = g_colorSpectra.GetSize();
    }
    foreground->GetColorMap(after);
    if (g_colorSpectra.GetSize() > 0)
      lastName = g_colorSpectra.GetNamePtr(g_colorSpectra.GetSize() - 1);
    Command(s, IDCANCEL, BN_CLICKED);
  });
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(sizeOnce, sizeBefore + 1) << "the button's spectrum added to the list";
  EXPECT_EQ(sizeTwice, sizeOnce) << "and found there the second time";
  EXPECT_EQ(lastName, "Unknown");
  ASSERT_EQ(after.GetCount(), before.GetCount());
  EXPECT_EQ(after.GetColor(0.0) & 0xFFFFFF, before.GetColor(0.0) & 0xFFFFFF) << "Esc changed nothing";
  EXPECT_EQ(after.GetColor(1.0) & 0xFFFFFF, before.GetColor(1.0) & 0xFFFFFF);
}

// The fill pattern button's chooser in the hatch map's "Color Spectrum"
// dialog, on a document that holds patterns of its own: a pattern clicked in
// the chooser closes it and sets the controls by the pattern's kind; a bitmap
// pattern offers the cover choice, its scale only while tiling; OK gives the
// classes the pattern, the cover and the scale.
TEST_F(FillSpectrumRoad, ATablePatternChosenFromThePatternButtonSetsTheCoverAndReachesTheClasses)
{
  vkc::PATITEM bitmap, vector;
  bitmap.type = vkc::PAT_BITMAP;
  std::strcpy(bitmap.name, "Bricks");
  vector.type = vkc::PAT_VECTOR;
  std::strcpy(vector.name, "Lines");
  const int vectorIndex = doc->m_fillPatternTable.Add(vector);
  const int bitmapIndex = doc->m_fillPatternTable.Add(bitmap);
  ASSERT_GE(vectorIndex, 0);
  ASSERT_GE(bitmapIndex, 0);
  struct Seen {
    bool bkMode, scale, cover, tiling, stretching;
  };
  auto seen = [](CWnd* s) {
    auto on = [s](int id) { return s->GetDlgItem(id)->IsWindowEnabled() != FALSE; };
    return Seen{on(IDC_FS_BKMODE), on(IDC_FS_SCALE), on(IDC_FS_COVER_GROUP) && on(IDC_FS_TILING),
                s->IsDlgButtonChecked(IDC_FS_TILING) != 0, s->IsDlgButtonChecked(IDC_FS_STRETCHING) != 0};
  };
  std::vector<int> offered;
  int afterVector = 0, afterBitmap = 0;
  Seen vectorSeen{}, bitmapSeen{}, stretched{}, tiled{};
  HatchWithSpectrum([&](CWnd* s) {
    auto* dialog = dynamic_cast<CFillSpectrumDlg*>(s);
    ASSERT_NE(dialog, nullptr);
    CWnd* button = s->GetDlgItem(IDC_FS_PATTERN);
    ASSERT_NE(button, nullptr);
    // the button's chooser: the pattern's cell clicked
    auto choose = [&](int pattern) {
      AfxQueueModalAction([&, pattern](CWnd* p) {
        auto* popup = dynamic_cast<vkc::CFillPatternPopupDlg*>(p);
        ASSERT_NE(popup, nullptr);
        vkc::CFillPatternTabCtl* table = popup->GetTableCtl();
        offered = table->GetPatterns();
        const auto at = std::find(offered.begin(), offered.end(), pattern);
        ASSERT_NE(at, offered.end()) << pattern;
        const RECT cell = table->GetItemRect(int(at - offered.begin()));
        lxtest::ClickChildAt(table, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
        AfxPumpMessages();
      });
      lxtest::Click(button, Centre(button));
      AfxPumpMessages();
    };
    choose(vectorIndex);
    afterVector = dialog->m_pattern;
    vectorSeen = seen(s);
    choose(bitmapIndex);
    afterBitmap = dialog->m_pattern;
    bitmapSeen = seen(s);
    // a radio button is clicked on its circle, at its left
    auto radio = [&](int id) {
      CWnd* r = s->GetDlgItem(id);
      RECT box{};
      r->GetClientRect(&box);
      lxtest::Click(r, POINT{box.left + 6, (box.top + box.bottom) / 2});
      AfxPumpMessages();
    };
    radio(IDC_FS_STRETCHING);
    stretched = seen(s);
    radio(IDC_FS_TILING);
    tiled = seen(s);
    s->SetDlgItemText(IDC_FS_SCALE, "2.5");
    Command(s, IDC_FS_SCALE, EN_CHANGE);
    Command(s, IDOK, BN_CLICKED);
  });
  // every kind offered: none, solid, the six hatches, the document's own
  EXPECT_EQ(offered, (std::vector<int>{-1, -2, -3, -4, -5, -6, -7, -8, 0, 1}));
  EXPECT_EQ(afterVector, vectorIndex);
  // a vector pattern: background mode and scale, no cover choice, stretched
  EXPECT_TRUE(vectorSeen.bkMode);
  EXPECT_TRUE(vectorSeen.scale);
  EXPECT_FALSE(vectorSeen.cover);
  EXPECT_TRUE(vectorSeen.stretching);
  EXPECT_FALSE(vectorSeen.tiling);
  // a bitmap: no background mode, the cover choice
  EXPECT_EQ(afterBitmap, bitmapIndex);
  EXPECT_FALSE(bitmapSeen.bkMode);
  EXPECT_TRUE(bitmapSeen.cover);
  EXPECT_NE(bitmapSeen.tiling, bitmapSeen.stretching);
  EXPECT_EQ(bitmapSeen.scale, bitmapSeen.tiling);
  // stretched: no scale; tiled: the scale
  EXPECT_TRUE(stretched.stretching);
  EXPECT_FALSE(stretched.tiling);
  EXPECT_FALSE(stretched.scale);
  EXPECT_TRUE(tiled.tiling);
  EXPECT_FALSE(tiled.stretching);
  EXPECT_TRUE(tiled.scale);
  EXPECT_TRUE(tiled.cover);
  const HatchMapData* r = Record();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->patternFill.pattern, bitmapIndex);
  EXPECT_EQ(r->patternFill.cover, 1);
  EXPECT_FLOAT_EQ(r->patternFill.scale, 2.5f);
  ASSERT_GT(r->numRanges, 0);
  for (int i = 0; i < r->numRanges; ++i) {
    EXPECT_EQ(r->Classes()[i].fill.pattern, bitmapIndex) << i;
    EXPECT_EQ(r->Classes()[i].fill.cover, 1) << i;
    EXPECT_FLOAT_EQ(r->Classes()[i].fill.scale, 2.5f) << i;
  }
}

}  // namespace
