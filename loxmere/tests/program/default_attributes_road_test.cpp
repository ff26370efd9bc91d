// The default line of new maps through Tools > Options...: the General
// page's Line button opens the line dialog on the page's copy; after OK on
// the sheet the map takes it and the settings keep its text, from which the
// next new map starts; Cancel on the sheet leaves both as they were; a stored
// text that does not parse is warned about at the next new map, which starts
// from the built-in line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "document/PlotDoc.h"
#include "program_fixture.h"
#include "screenshot/Picture.h"
#include "sheet_pages.h"
#include "shell/MapApp.h"
#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/LabelFormat.h"
#include "attributes/MarkerFontEdits.h"

namespace {

constexpr int kLineButton = 120;
constexpr UINT kOptions = 1005, kFileNew = 57600;

class DefaultAttributesRoad : public lxtest::ProgramFixture {
 protected:
  // Tools > Options..., the General page's button `id`: `inDialog` runs in
  // the dialog the button opens; then the sheet is closed with `button`.
  void ThroughOptionsButton(int id, const AfxModalAction& inDialog, int button = PSBTN_OK)
  {
    ChooseFromMenu("Tools", kOptions, {[&](CWnd* w) {
                     auto* sheet = dynamic_cast<CPropertySheet*>(w);
                     ASSERT_NE(sheet, nullptr);
                     CPropertyPage* general = lxtest::PageHolding(sheet, id);
                     ASSERT_NE(general, nullptr);
                     AfxQueueModalAction(inDialog);
                     general->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
                     sheet->PressButton(button);
                   }});
  }
  // The Line button: the line dialog's style list set to its third entry
  // (dots) and OK; then the sheet closed with `button`.
  void DotsThroughOptions(int button)
  {
    ThroughOptionsButton(
        kLineButton,
        [&](CWnd* d) {
          lineDialogOpened = true;
          auto* styles = static_cast<CComboBox*>(d->GetDlgItem(vkc::IDC_LA_STYLE));
          ASSERT_NE(styles, nullptr);
          styles->SetCurSel(2);
          d->SendMessage(WM_COMMAND, MAKEWPARAM(vkc::IDC_LA_STYLE, CBN_SELCHANGE), 0);
          d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        },
        button);
  }
  // The next File > New after the settings were given `text` for `key`
  // (the messages seen so far forgotten).
  CPlotDoc* NewMapAfterStoring(const char* key, const char* text)
  {
    g_app.WriteVersionedProfileString("Settings", key, text);
    ui.dialogs.clear();
    return NewMap();
  }
  // The text the settings keep for `key`.
  static std::string Setting(const char* key) { return g_app.GetVersionedProfileString("Settings", key, "").c_str(); }
  // Whether the bad-format warning for `key` was shown.
  bool WarnedAbout(const std::string& key) const
  {
    for (const auto& d : ui.dialogs)
      if (d.text.find("Bad format in default setting " + key) != std::string::npos)
        return true;
    return false;
  }
  static std::string Text(CWnd* d, int id)
  {
    CString t;
    d->GetDlgItemText(id, t);
    return static_cast<const char*>(t);
  }
  CPlotDoc* NewMap()
  {
    frame->SendMessage(WM_COMMAND, kFileNew);
    AfxPumpMessages();
    auto* made = dynamic_cast<CPlotDoc*>(windows.files->Documents().back());
    return made != doc ? made : nullptr;
  }
  static std::string Stored() { return Setting("DefLine"); }
  // The pixels of the dialog's control `id` as shown, of the colour given.
  static int PixelsOf(CWnd* d, int id, COLORREF color)
  {
    CPicture shot;
    EXPECT_TRUE(GrabWindowPicture(d->GetDlgItem(id), shot));
    const uint32_t wanted = (uint32_t(GetRValue(color)) << 16) | (uint32_t(GetGValue(color)) << 8) | GetBValue(color);
    int n = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x)
        n += (shot.At(x, y) & 0xFFFFFFu) == wanted;
    return n;
  }
  bool lineDialogOpened = false;
};

TEST_F(DefaultAttributesRoad, TheOptionsLineIsKeptAndNewMapsStartFromIt)
{
  ASSERT_NE(doc->m_defLine.style, vkc::LS_DOT);
  ASSERT_EQ(Stored(), "");
  DotsThroughOptions(PSBTN_OK);
  EXPECT_TRUE(lineDialogOpened);
  EXPECT_EQ(doc->m_defLine.style, vkc::LS_DOT);
  const std::string text = Stored();
  EXPECT_NE(text, "") << "the settings keep the line's text";
  CPlotDoc* next = NewMap();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->m_defLine.style, vkc::LS_DOT) << "a new map starts from the stored line";
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

TEST_F(DefaultAttributesRoad, CancelOnTheSheetKeepsTheLineAndTheSettings)
{
  const int style = doc->m_defLine.style;
  DotsThroughOptions(PSBTN_CANCEL);
  EXPECT_TRUE(lineDialogOpened);
  EXPECT_EQ(doc->m_defLine.style, style);
  EXPECT_EQ(Stored(), "");
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(DefaultAttributesRoad, AStoredLineThatDoesNotParseIsWarnedAboutAndTheBuiltInOneUsed)
{
  CPlotDoc* next = NewMapAfterStoring("DefLine", "no line at all");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->m_defLine.style, 0);
  EXPECT_EQ(next->m_defLine.width, 0);
  EXPECT_EQ(next->m_defLine.color, 0u);
  EXPECT_TRUE(WarnedAbout("DefLine"));
  EXPECT_EQ(Stored(), "no line at all") << "a bad text is not rewritten";
}


// The line dialog opened from the General page's Line button shows its
// sample: the default black line drawn; a colour chosen with the colour
// button redraws it in that colour.
TEST_F(DefaultAttributesRoad, TheLineDialogsSampleShowsTheLine)
{
  int black = 0, red = 0;
  ThroughOptionsButton(
      kLineButton,
      [&](CWnd* d) {
        black = PixelsOf(d, vkc::IDC_LA_SAMPLE, RGB(0, 0, 0));
        AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
        auto* color = static_cast<vkc::CColorButton*>(d->GetDlgItem(vkc::IDC_LA_COLOR));
        color->DropDown();
        EXPECT_NE(color->GetColor(), RGB(0, 0, 0));
        red = PixelsOf(d, vkc::IDC_LA_SAMPLE, color->GetColor());
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      },
      PSBTN_CANCEL);
  EXPECT_GT(black, 20) << "the black line in the sample";
  EXPECT_GT(red, 20) << "the chosen colour in the sample";
}

// The default fill of new maps through the General page's Fill button: the
// fill dialog's pattern chooser gives the solid pattern and the foreground
// chooser a red; after OK on the sheet the map and the settings keep it and
// the next new map starts from it.
class DefaultFillRoad : public DefaultAttributesRoad {
 protected:
  void SolidRedThroughOptions(int button)
  {
    ThroughOptionsButton(
        kFillButton,
        [&](CWnd* d) {
          fillDialogOpened = true;
          AfxQueueModalAction([](CWnd* p) {
            static_cast<vkc::CFillPatternPopupDlg*>(p)->GetTableCtl()->ClickItem(1);
          });
          AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
          static_cast<vkc::CFillPatternButton*>(d->GetDlgItem(vkc::IDC_FA_PATTERN))->DropDown();
          auto* fg = static_cast<vkc::CColorButton*>(d->GetDlgItem(vkc::IDC_FA_FOREGROUND));
          fg->DropDown();
          chosen = fg->GetColor();
          d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        },
        button);
  }
  static std::string StoredFill() { return Setting("DefFill"); }
  static constexpr int kFillButton = 121;
  bool fillDialogOpened = false;
  COLORREF chosen = 0;
};

TEST_F(DefaultFillRoad, TheOptionsFillIsKeptAndNewMapsStartFromIt)
{
  ASSERT_EQ(doc->m_defFill.pattern, vkc::FP_NONE);
  ASSERT_EQ(StoredFill(), "");
  SolidRedThroughOptions(PSBTN_OK);
  EXPECT_TRUE(fillDialogOpened);
  ASSERT_NE(chosen, 0u) << "the chooser gave a colour";
  EXPECT_EQ(doc->m_defFill.pattern, vkc::FP_SOLID);
  EXPECT_EQ(doc->m_defFill.fgColor, chosen);
  EXPECT_NE(StoredFill(), "") << "the settings keep the fill's text";
  CPlotDoc* next = NewMap();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->m_defFill.pattern, vkc::FP_SOLID) << "a new map starts from the stored fill";
  EXPECT_EQ(next->m_defFill.fgColor, chosen);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

TEST_F(DefaultFillRoad, CancelOnTheSheetKeepsTheFillAndTheSettings)
{
  SolidRedThroughOptions(PSBTN_CANCEL);
  EXPECT_TRUE(fillDialogOpened);
  EXPECT_EQ(doc->m_defFill.pattern, vkc::FP_NONE);
  EXPECT_EQ(doc->m_defFill.fgColor, 0u);
  EXPECT_EQ(StoredFill(), "");
}

// A stored fill that does not parse: the next new map warns and starts from
// no fill, black on white, opaque, normal scale.
TEST_F(DefaultFillRoad, AStoredFillThatDoesNotParseIsWarnedAboutAndTheBuiltInOneUsed)
{
  CPlotDoc* next = NewMapAfterStoring("DefFill", "no fill at all");
  ASSERT_NE(next, nullptr);
  const FILLBUNDLE& f = next->m_defFill;
  EXPECT_EQ(f.pattern, vkc::FP_NONE);
  EXPECT_EQ(f.fgColor, 0u);
  EXPECT_EQ(f.bgColor, 0xFFFFFFu);
  EXPECT_EQ(f.bkMode, vkc::FILL_OPAQUE);
  EXPECT_FLOAT_EQ(f.scale, 1.0f);
  EXPECT_EQ(f.cover, 2);
  EXPECT_TRUE(WarnedAbout("DefFill"));
  EXPECT_EQ(StoredFill(), "no fill at all") << "a bad text is not rewritten";
}


// The default symbol of new maps through the General page's Symbol button:
// the "Symbol Properties" dialog lays its symbols four a row, shows the
// number of the one clicked, takes a fill colour and a size; after OK on the
// sheet the map, the settings and the next new map keep them. A double
// click on a symbol is the dialog's OK.
class DefaultSymbolRoad : public DefaultAttributesRoad {
 protected:
  void ThroughOptions(const AfxModalAction& inDialog)
  {
    ThroughOptionsButton(kSymbolButton, [&](CWnd* d) {
      symbolDialogOpened = true;
      inDialog(d);
    });
  }
  static std::string StoredMarker() { return Setting("DefMarker"); }
  static vkc::CTableCtl* Symbols(CWnd* d) { return dynamic_cast<vkc::CTableCtl*>(d->GetDlgItem(1061)); }
  static constexpr int kSymbolButton = 122;
  bool symbolDialogOpened = false;
  COLORREF chosen = 0;
};

TEST_F(DefaultSymbolRoad, TheChosenSymbolColourAndSizeAreKeptAndNewMapsStartFromThem)
{
  ASSERT_EQ(doc->m_defMarker.font, -1);
  ThroughOptions([&](CWnd* d) {
    vkc::CTableCtl* symbols = Symbols(d);
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(symbols->GetItemColumns(), 4) << "four symbols a row";
    EXPECT_EQ(symbols->GetItemCount(), 224);
    auto* sets = static_cast<CComboBox*>(d->GetDlgItem(1059));
    ASSERT_NE(sets, nullptr);
    CString set;
    sets->GetLBText(sets->GetCurSel(), set);
    EXPECT_STREQ(set.c_str(), "Default Symbols");
    symbols->ClickItem(5);
    EXPECT_EQ(Text(d, 1060), "Number 5");
    AfxQueueModalAction([](CWnd* c) { static_cast<vkc::CColorPopupDlg*>(c)->GetTableCtl()->ClickItem(22); });
    auto* fill = static_cast<vkc::CColorButton*>(d->GetDlgItem(1158));
    fill->DropDown();
    chosen = fill->GetColor();
    d->SetDlgItemText(1063, "0.25");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_TRUE(symbolDialogOpened);
  ASSERT_NE(chosen, 0u);
  const MARKERBUNDLE& m = doc->m_defMarker;
  EXPECT_EQ(m.font, -1);
  EXPECT_EQ(m.symbol, 5);
  EXPECT_EQ(m.fillColor, chosen);
  EXPECT_DOUBLE_EQ(m.size, 250.0);
  const std::string text = StoredMarker();
  EXPECT_EQ(text.rfind("\"Default Symbols\"", 0), 0u) << text;
  CPlotDoc* next = NewMap();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->m_defMarker.symbol, 5) << "a new map starts from the stored symbol";
  EXPECT_EQ(next->m_defMarker.fillColor, chosen);
  EXPECT_DOUBLE_EQ(next->m_defMarker.size, 250.0);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

TEST_F(DefaultSymbolRoad, ADoubleClickOnASymbolIsTheDialogsOk)
{
  ThroughOptions([&](CWnd* d) {
    vkc::CTableCtl* symbols = Symbols(d);
    ASSERT_NE(symbols, nullptr);
    symbols->ClickItem(9);  // a double click's first click
    symbols->DoubleClickItem(9);
    AfxPumpMessages();
  });
  EXPECT_TRUE(symbolDialogOpened);
  EXPECT_EQ(doc->m_defMarker.symbol, 9);
  EXPECT_NE(StoredMarker(), "");
}


// The default number format of new maps through the General page's Numeric
// Format button: the "Label Format" dialog shows the pattern of what is
// chosen, refuses 15 decimals on OK and stays open, takes 1; after OK on the
// sheet the map, the settings and the next new map keep the format.
class DefaultNumberFormatRoad : public DefaultAttributesRoad {
 protected:
  static std::string StoredFormat() { return Setting("DefNumericFormat"); }
  static constexpr int kNumberButton = 144;
};

TEST_F(DefaultNumberFormatRoad, TheDialogsFormatIsKeptAndNewMapsStartFromIt)
{
  bool opened = false, stayed = false;
  std::string sample;
  ThroughOptionsButton(kNumberButton, [&](CWnd* d) {
    opened = true;
    EXPECT_FALSE(d->GetDlgItem(105)->IsWindowVisible()) << "no Character type here";
    auto click = [d](int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
    auto type = [d](int id, const char* text) {
      d->SetDlgItemText(id, text);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), 0);
    };
    click(104);  // General
    EXPECT_FALSE(d->GetDlgItem(106)->IsWindowEnabled()) << "General takes no decimals";
    d->CheckDlgButton(102, 1);
    click(102);  // Fixed
    EXPECT_TRUE(d->GetDlgItem(106)->IsWindowEnabled());
    d->CheckDlgButton(108, 1);
    click(108);  // Thousands
    type(109, "$");
    type(110, " m");
    type(106, "15");
    ui.dialogs.clear();
    click(IDOK);
    stayed = d->GetSafeHwnd() != nullptr && d->IsWindowVisible();
    for (const auto& m : ui.dialogs)
      stayed = stayed && m.text.find("Value must be >= 0 and <= 14") != std::string::npos;
    stayed = stayed && !ui.dialogs.empty();
    type(106, "1");
    sample = Text(d, 111);
    click(IDOK);
  });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(stayed) << "15 decimals are refused and the dialog stays";
  EXPECT_EQ(sample, "$d,ddd.d m");
  const LABELFORMAT& f = doc->m_defNumberFormat;
  EXPECT_EQ(f.kind, 0);
  EXPECT_EQ(f.digits, 1);
  EXPECT_EQ(f.flags, 1);
  EXPECT_STREQ(f.prefix, "$");
  EXPECT_STREQ(f.suffix, " m");
  EXPECT_EQ(StoredFormat(), "0 1 1 \"$\" \" m\"");
  CPlotDoc* next = NewMap();
  ASSERT_NE(next, nullptr);
  char text[64];
  vkc::FormatNumber(&next->m_defNumberFormat, 1234.56, text, sizeof text);
  EXPECT_STREQ(text, "$1,234.6 m") << "a new map starts from the stored format";
}

// A stored format of the three numbers 1, 3 and 1 alone: exponential with 3
// decimals and thousands, no prefix or suffix; one that does not parse is
// warned about and the map formats with 2 fixed decimals.
TEST_F(DefaultNumberFormatRoad, StoredTextsGiveTheNextMapsFormat)
{
  CPlotDoc* next = NewMapAfterStoring("DefNumericFormat", "1 3 1");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->m_defNumberFormat.kind, 1);
  EXPECT_EQ(next->m_defNumberFormat.digits, 3);
  EXPECT_EQ(next->m_defNumberFormat.flags, 1);
  EXPECT_STREQ(next->m_defNumberFormat.prefix, "");
  EXPECT_STREQ(next->m_defNumberFormat.suffix, "");
  CPlotDoc* third = NewMapAfterStoring("DefNumericFormat", "fixed");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->m_defNumberFormat.kind, 0);
  EXPECT_EQ(third->m_defNumberFormat.digits, 2);
  EXPECT_TRUE(WarnedAbout("DefNumericFormat"));
}

// The default font of new maps through the General page's Font button: the
// "Text Properties" dialog takes Bold and a height of 10.5; after OK on the
// sheet the map and the settings keep them and the next new map starts from
// them; a stored text naming a colour nobody knows is warned about and the
// built-in font (12 points, black on white) is used.
class DefaultFontRoad : public DefaultAttributesRoad {
 protected:
  static std::string StoredFont() { return Setting("DefFont"); }
  static constexpr int kFontButton = 123;
};

TEST_F(DefaultFontRoad, TheDialogsFontIsKeptAndNewMapsStartFromIt)
{
  ASSERT_EQ(doc->m_defFont.flags & vkc::FONT_BOLD, 0);
  ASSERT_EQ(StoredFont(), "");
  std::string caption;
  ThroughOptionsButton(kFontButton, [&](CWnd* d) {
    CString title;
    d->GetWindowText(title);
    caption = title.GetString();
    d->CheckDlgButton(IDC_TP_BOLD, BST_CHECKED);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TP_BOLD, BN_CLICKED), 0);
    d->SetDlgItemText(IDC_TP_HEIGHT, "10.5");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TP_HEIGHT, EN_CHANGE), 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(caption, "Text Properties");
  EXPECT_NE(doc->m_defFont.flags & vkc::FONT_BOLD, 0);
  EXPECT_DOUBLE_EQ(doc->m_defFont.height, 10.5);
  const std::string text = StoredFont();
  ASSERT_GE(text.size(), 5u);
  EXPECT_EQ(text.substr(text.size() - 5), " 10.5") << text;
  EXPECT_EQ(text.front(), '"') << text;
  CPlotDoc* next = NewMap();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next->m_defFont.flags & vkc::FONT_BOLD, 0) << "a new map starts from the stored font";
  EXPECT_DOUBLE_EQ(next->m_defFont.height, 10.5);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

TEST_F(DefaultFontRoad, AStoredFontWithAnUnknownColourIsWarnedAboutAndTheBuiltInOneUsed)
{
  // the face and colours of a good text, its text colour renamed
  ThroughOptionsButton(kFontButton, [&](CWnd* d) {
    d->SetDlgItemText(IDC_TP_HEIGHT, "20");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TP_HEIGHT, EN_CHANGE), 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  std::string text = StoredFont();
  const size_t second = text.find("\" \"");
  ASSERT_NE(second, std::string::npos) << text;
  const size_t end = text.find('"', second + 3);
  ASSERT_NE(end, std::string::npos) << text;
  text.replace(second + 3, end - (second + 3), "No Such Colour");
  CPlotDoc* next = NewMapAfterStoring("DefFont", text.c_str());
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(WarnedAbout("DefFont"));
  EXPECT_DOUBLE_EQ(next->m_defFont.height, 12.0);
  EXPECT_EQ(next->m_defFont.color, RGB(0, 0, 0));
  EXPECT_EQ(next->m_defFont.bkColor, RGB(255, 255, 255));
  EXPECT_EQ(next->m_defFont.font, 0);
  EXPECT_EQ(StoredFont(), text) << "a bad text is not rewritten";
}

}  // namespace
