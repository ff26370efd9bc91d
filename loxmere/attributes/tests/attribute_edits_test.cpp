// The program's attribute edits: the "Label Format" dialog driven off
// screen (kinds and what they enable, the sample, the mask, the digits
// refused), and the line and fill edits with the current document's tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/LabelFormat.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "attributes/AttributeEdits.h"
#include "shell/AttribSettings.h"
#include "dialog_test_support.h"
#include "testsupport/MessageFixture.h"

using namespace lxtest;

namespace {

// The dialogs run modally, so each test queues what the user would do before it calls the edit
// function, and the queued action runs while that call is waiting.
class AttributeEdits : public MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    // The settings go to a file in the test's own directory, so nothing a dialog remembers reaches
    // the user's settings or another test.
    setenv("LX_REGISTRY_FILE", (dir / "registry").c_str(), 1);
    AfxEnsureWindowSystem();
  }
  void TearDown() override
  {
    // An action that was queued but never ran would otherwise drive the first dialog of the next
    // test.
    AfxClearModalActions();
    // The hook is global and would go on answering for later tests.
    SetCurrentStyleTablesHook(nullptr);
    MessageFixture::TearDown();
  }
  static void Click(CWnd* d, int id) { ClickItem(d, id); }
  static void Type(CWnd* d, int id, const char* text) { TypeInto(d, id, text); }
  static std::string Text(CWnd* d, int id) { return ItemText(d, id); }
  static bool Enabled(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
};

TEST_F(AttributeEdits, LabelFormatKindsEnableTheirControls)
{
  // digits covers the digits field with its spin button, numbers the thousands and absolute value
  // boxes. General takes no digits, and Character takes digits but neither box.
  struct Case {
    int button;
    bool digits, numbers;
  } cases[] = {{IDC_LF_FIXED, true, true},
               {IDC_LF_EXPONENTIAL, true, true},
               {IDC_LF_GENERAL, false, true},
               {IDC_LF_CHARACTER, true, false}};
  LABELFORMAT format;
  vkc::InitDefaultLabelFormat(&format);
  // The action refers to cases and format by reference, which holds because EditLabelFormat below
  // runs it and returns before they go out of scope.
  AfxQueueModalAction([&](CWnd* d) {
    EXPECT_TRUE(d->GetDlgItem(IDC_LF_CHARACTER)->IsWindowVisible());
    EXPECT_EQ(1u, d->IsDlgButtonChecked(IDC_LF_GENERAL));
    for (const Case& c : cases) {
      Click(d, c.button);
      EXPECT_EQ(1u, d->IsDlgButtonChecked(c.button)) << c.button;
      EXPECT_EQ(c.digits, Enabled(d, IDC_LF_DIGITS)) << c.button;
      EXPECT_EQ(c.digits, Enabled(d, IDC_LF_DIGITS_SPIN)) << c.button;
      EXPECT_EQ(c.numbers, Enabled(d, IDC_LF_THOUSANDS)) << c.button;
      EXPECT_EQ(c.numbers, Enabled(d, IDC_LF_ABSOLUTE)) << c.button;
    }
    // Character is the kind selected last, so a record still at LF_GENERAL shows that the clicks
    // changed only the dialog.
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(0, EditLabelFormat(&format, true));
  EXPECT_EQ(vkc::LF_GENERAL, format.kind);  // Cancel leaves the record
  // without the character kind offered its button is hidden
  AfxQueueModalAction([](CWnd* d) {
    EXPECT_FALSE(d->GetDlgItem(IDC_LF_CHARACTER)->IsWindowVisible());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(0, EditLabelFormat(&format, false));
}

TEST_F(AttributeEdits, LabelFormatSampleAndMask)
{
  LABELFORMAT format;
  vkc::InitFixedLabelFormat(&format);
  AfxQueueModalAction([](CWnd* d) {
    // The fixed format starts with 2 digits, and the sample shows one d for each.
    EXPECT_EQ("d.dd", Text(d, IDC_LF_SAMPLE));
    Type(d, IDC_LF_DIGITS, "3");
    EXPECT_EQ("d.ddd", Text(d, IDC_LF_SAMPLE));
    Click(d, IDC_LF_THOUSANDS);
    Type(d, IDC_LF_PREFIX, "$");
    Type(d, IDC_LF_SUFFIX, " m");
    EXPECT_EQ("$d,ddd.ddd m", Text(d, IDC_LF_SAMPLE));
    Type(d, IDC_LF_DIGITS, "x");  // not a number: nothing changes
    EXPECT_EQ("$d,ddd.ddd m", Text(d, IDC_LF_SAMPLE));
    // The digits field holds a number again before OK, so 3 is what gets committed.
    Type(d, IDC_LF_DIGITS, "3");
    Click(d, IDOK);
  });
  const WORD mask = EditLabelFormat(&format, true);
  // The mask has a bit for each thing changed, and LFM_SAMPLE on top because the sample's look
  // changed with them.
  EXPECT_EQ(WORD(LFM_SAMPLE | LFM_DIGITS | LFM_THOUSANDS | LFM_PREFIX | LFM_SUFFIX), mask);
  EXPECT_EQ(3, format.digits);
  EXPECT_EQ(vkc::LF_THOUSANDS, format.flags);
  EXPECT_STREQ("$", format.prefix);
  EXPECT_STREQ(" m", format.suffix);
  EXPECT_EQ("$1,234.500 m", vkc::FormatNumberString(&format, 1234.5));
  // absolute value alone: its own bit, the sample untouched
  AfxQueueModalAction([](CWnd* d) {
    const std::string before = Text(d, IDC_LF_SAMPLE);
    Click(d, IDC_LF_ABSOLUTE);
    EXPECT_EQ(before, Text(d, IDC_LF_SAMPLE));
    Click(d, IDOK);
  });
  // The record now starts with the choices of the first run, and the mask counts only what changed
  // in this one: thousands stays set in the flags but is missing from the mask.
  EXPECT_EQ(WORD(LFM_ABSOLUTE), EditLabelFormat(&format, true));
  EXPECT_EQ(WORD(vkc::LF_THOUSANDS | vkc::LF_ABSOLUTE), format.flags);
}

TEST_F(AttributeEdits, LabelFormatRefusesDigitsOutsideTheRange)
{
  LABELFORMAT format;
  vkc::InitFixedLabelFormat(&format);
  bool openAfterRefusal = false;
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(IDC_LF_DIGITS, "15");
    Click(d, IDOK);
    // OK has been handled by the time this runs, so a dialog still visible is one that refused to
    // close. 15 is one above the limit; 14, typed next, is the limit itself and passes.
    openAfterRefusal = d->IsWindowVisible() != FALSE;
    Type(d, IDC_LF_DIGITS, "14");
    Click(d, IDOK);
  });
  EXPECT_NE(0, EditLabelFormat(&format, true));
  EXPECT_TRUE(openAfterRefusal);
  // One message only: the second OK raised none.
  ASSERT_EQ(1u, ui.dialogs.size());
  EXPECT_NE(std::string::npos, ui.dialogs[0].text.find("Value must be >= 0 and <= 14")) << ui.dialogs[0].text;
  EXPECT_EQ(14, format.digits);
}

// Both tables stand outside the test because the hook captures nothing and can reach them only by
// name.
vkc::CLineStyleTable g_lines;
vkc::CFillPatternTable g_fills;

TEST_F(AttributeEdits, LineAndFillEditsUseTheCurrentDocumentsTables)
{
  // A global table keeps its entries between runs, and "Railway" must be entry 0 for the style
  // 1000 expected below.
  g_lines.RemoveAll();
  vkc::LINEITEM item;
  std::snprintf(item.name, sizeof item.name, "%s", "Railway");
  item.type = 3;
  item.count = 2;
  item.values[0] = 80;
  item.values[1] = 40;
  g_lines.Add(item);
  SetCurrentStyleTablesHook([] {
    CurrentStyleTables t;
    t.lineStyles = &g_lines;
    t.fillPatterns = &g_fills;
    return t;
  });
  LINEBUNDLE line;
  vkc::InitLineBundle(&line, 0, 0, 0);
  AfxQueueModalAction([](CWnd* d) {
    auto* styles = static_cast<CComboBox*>(d->GetDlgItem(vkc::IDC_LA_STYLE));
    const int i = styles->FindStringExact(-1, "Railway");
    ASSERT_GE(i, 0);
    styles->SetCurSel(i);
    // SetCurSel sends no notification, so the dialog learns of the choice only from this message.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(vkc::IDC_LA_STYLE, CBN_SELCHANGE), 0);
    Click(d, IDOK);
  });
  EXPECT_EQ(WORD(vkc::LB_STYLE), EditLineAttributes(&line));
  // 1000 plus the index 0 of "Railway" in the hook's table.
  EXPECT_EQ(1000, line.style);
  FILLBUNDLE fill;
  vkc::InitFillBundle(&fill, 0, RGB(255, 255, 255), 2, -1, 1.0, 2);
  // Cancel must give an empty mask and leave the pattern at -1, with the fill table the hook
  // supplies being empty.
  AfxQueueModalAction([](CWnd* d) { Click(d, IDCANCEL); });
  EXPECT_EQ(0, EditFillAttributes(&fill));
  EXPECT_EQ(-1, fill.pattern);
}

}  // namespace
