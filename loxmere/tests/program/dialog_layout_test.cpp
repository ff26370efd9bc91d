// Every dialog of the program laid out whole and readable at its default
// size, in the program's real windows off screen: each template of the
// program's dialog file made by the class library's dialog creation, as the
// program makes them, and looked at through its controls' rectangles and the
// sizes their own texts need in their own fonts (so that it holds with any
// installed fonts): no control cut off by the dialog, none over another (a
// group box may surround others, an up-down control sits inside its number
// field), every text fitting its control, and the title fitting the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/DialogPlacement.h"
#include "afx/Wnd.h"
#include "VoDivUze3/AttribDialogs.h"
#include "link/QueryDialog.h"
#include "linkcommands/LinkCommands.h"
#include "program_fixture.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "testmain/TestInput.h"
#include "win/messages.h"

namespace {

// The text as the control shows it: "&" marks the mnemonic, "&&" is one "&".
std::string Shown(const CString& text)
{
  std::string out;
  const char* s = text;
  for (; *s; ++s) {
    if (*s == '&') {
      if (s[1] == '&')
        out += *++s;
      continue;
    }
    out += *s;
  }
  return out;
}

SIZE Measure(const CWnd* control, const std::string& text)
{
  const RECT r = AfxMeasureWrappedText(control, text.c_str(), 1 << 20);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT InDialog(const CWnd* dialog, const CWnd* control)
{
  RECT r;
  control->GetWindowRect(&r);
  dialog->ScreenToClient(&r);
  return r;
}

bool Inside(const RECT& outer, const RECT& inner)
{
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b)
{
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

std::string Describe(const CWnd* c)
{
  CString text;
  c->GetWindowText(text);
  std::ostringstream s;
  s << c->GetWindowClassName() << " " << c->GetDlgCtrlID();
  if (!text.IsEmpty())
    s << " \"" << static_cast<const char*>(text) << "\"";
  return s.str();
}

bool IsGroupBox(const CWnd* c)
{
  return c->GetWindowClassName() == "Button" && (c->GetStyle() & BS_TYPEMASK) == BS_GROUPBOX;
}

bool IsSpin(const CWnd* c) { return c->GetWindowClassName() == "msctls_updown32"; }

// A list of items: it shows at least three lines of them.
bool IsList(const CWnd* c)
{
  const CString cls = c->GetWindowClassName();
  return cls == "ListBox" || cls == "SysListView32" || cls == "SysTreeView32" ||
         (cls == "Edit" && (c->GetStyle() & ES_MULTILINE));
}

}  // namespace

namespace lxtest {

// What is wrong with the layout of a dialog on the screen: one line per
// fault, none when every control is whole and readable.
std::vector<std::string> DialogLayoutFaults(CWnd* dialog)
{
  std::vector<std::string> faults;
  RECT client;
  dialog->GetClientRect(&client);
  const SIZE line = Measure(dialog, "Ag");
  CString caption;
  dialog->GetWindowText(caption);
  // the title with the window system's buttons beside it (three of about
  // the title's height) and the window's icon
  const SIZE title = Measure(dialog, Shown(caption));
  if (client.right - client.left < title.cx + 4 * line.cy)
    faults.push_back("the title \"" + std::string(caption) + "\" is wider than the dialog");
  std::vector<CWnd*> shown;
  for (int i = 0; CWnd* c = dialog->GetChild(i); ++i)
    if (c->IsWindowVisible())
      shown.push_back(c);
  for (CWnd* c : shown) {
    const RECT r = InDialog(dialog, c);
    const std::string what = Describe(c);
    if (!Inside(client, r)) {
      faults.push_back(what + " is cut off by the dialog");
      continue;
    }
    const RECT area = AfxGetControlTextRect(c);
    const int w = area.right - area.left, h = area.bottom - area.top;
    const CString cls = c->GetWindowClassName();
    CString text;
    c->GetWindowText(text);
    if (cls == "Static" && (c->GetStyle() & 0x1F) == SS_ICON)
      continue;
    if (cls == "Static" || (cls == "Button" && (c->GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW)) {
      // a wrapping static text needs its lines at its width
      const bool wraps = cls == "Static" && AfxGetStaticWordWrap(c);
      const RECT wrapped = AfxMeasureWrappedText(c, Shown(text).c_str(), wraps ? w : 1 << 20);
      const SIZE need{wrapped.right - wrapped.left, wrapped.bottom - wrapped.top};
      if (w < need.cx || h < std::max(need.cy, line.cy))
        faults.push_back(what + " shows " + std::to_string(w) + "x" + std::to_string(h) + " of its text's " +
                         std::to_string(need.cx) + "x" + std::to_string(need.cy));
    } else if (IsList(c)) {
      if (h < 3 * line.cy)
        faults.push_back(what + " shows fewer than three lines");
    } else if (cls == "Edit" || cls == "ComboBox") {
      const SIZE need = Measure(c, "0000");
      if (w < need.cx || h < line.cy)
        faults.push_back(what + " is too small for its text (" + std::to_string(w) + "x" + std::to_string(h) + ")");
    }
  }
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      CWnd* a = shown[i];
      CWnd* b = shown[j];
      const RECT ra = InDialog(dialog, a), rb = InDialog(dialog, b);
      if (!Overlap(ra, rb))
        continue;
      if ((IsGroupBox(a) && Inside(ra, rb)) || (IsGroupBox(b) && Inside(rb, ra)))
        continue;
      if (IsSpin(b) && static_cast<CSpinButtonCtrl*>(b)->GetBuddy() == a && Inside(ra, rb))
        continue;
      if (IsSpin(a) && static_cast<CSpinButtonCtrl*>(a)->GetBuddy() == b && Inside(rb, ra))
        continue;
      faults.push_back(Describe(a) + " overlaps " + Describe(b));
    }
  return faults;
}

}  // namespace lxtest

namespace {

// The ids of the templates in the program's dialog file and of every other
// template registered by then.
std::vector<UINT> ProgramTemplateIds()
{
  std::vector<UINT> ids = AfxGetDialogTemplateIds();
  std::istringstream in(ProgramDialogsText());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first, id;
    words >> first >> id;
    if (first == "DIALOG")
      ids.push_back(static_cast<UINT>(std::strtoul(id.c_str(), nullptr, 0)));
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

class DialogLayout : public lxtest::ProgramFixture {};

TEST_F(DialogLayout, EveryTemplateShowsEachControlWholeAndTheTitle)
{
  ASSERT_TRUE(RegisterProgramDialogs());
  EnsureQueryDialogs();
  vkc::EnsureLibraryDialogs();
  {
    // the link commands register their templates with their first dialog
    CSelectIDColumnDlg idColumn(doc->GetActiveLayer(), frame);
    CSelectLocationColumnsDlg location(doc->GetActiveLayer(), frame);
  }
  const std::vector<UINT> ids = ProgramTemplateIds();
  ASSERT_GT(ids.size(), 100u);
  int failed = 0;
  for (UINT id : ids) {
    const CDialogTemplate* t = AfxFindDialogTemplate(id);
    ASSERT_NE(t, nullptr) << id;
    CDialog dialog(id, frame);
    ASSERT_TRUE(dialog.Create(id, frame)) << id;
    AfxPumpMessages();
    const std::vector<std::string> faults = lxtest::DialogLayoutFaults(&dialog);
    if (!faults.empty()) {
      ++failed;
      std::string all;
      for (const auto& f : faults)
        all += "\n  " + f;
      ADD_FAILURE() << "dialog " << id << " \"" << static_cast<const char*>(t->caption) << "\":" << all;
    }
    dialog.DestroyWindow();
  }
  EXPECT_EQ(failed, 0);
}

}  // namespace

namespace {

// A number field with an up-down control is one box: the arrows sit inside
// the field's right end, and a press on the upper arrow steps the field's
// own number (there is no second number beside it).
TEST_F(DialogLayout, UpDownControlsStepTheNumberOfTheirFieldFromInsideIt)
{
  ASSERT_TRUE(RegisterProgramDialogs());
  int spins = 0;
  for (UINT id : ProgramTemplateIds()) {
    const CDialogTemplate* t = AfxFindDialogTemplate(id);
    bool any = false;
    for (const auto& item : t->items)
      any = any || item.className == "msctls_updown32";
    if (!any)
      continue;
    CDialog dialog(id, frame);
    ASSERT_TRUE(dialog.Create(id, frame)) << id;
    AfxPumpMessages();
    CWnd* previousEdit = nullptr;
    for (int i = 0; CWnd* c = dialog.GetChild(i); ++i) {
      if (c->GetWindowClassName() == "Edit")
        previousEdit = c;
      if (!IsSpin(c) || !c->IsWindowVisible())
        continue;
      ++spins;
      auto* spin = static_cast<CSpinButtonCtrl*>(c);
      const std::string what = "dialog " + std::to_string(id) + " " + Describe(c);
      ASSERT_NE(previousEdit, nullptr) << what;
      EXPECT_EQ(spin->GetBuddy(), previousEdit) << what;
      EXPECT_TRUE(Inside(InDialog(&dialog, previousEdit), InDialog(&dialog, c))) << what;
      spin->SetRange32(0, 100);
      previousEdit->SetWindowText("5");
      RECT r;
      c->GetClientRect(&r);
      lxtest::Click(c, POINT{(r.left + r.right) / 2, r.top + (r.bottom - r.top) / 4});
      AfxPumpMessages();
      CString text;
      previousEdit->GetWindowText(text);
      EXPECT_STREQ(text, "6") << what;
      EXPECT_EQ(spin->GetPos32(), 6) << what;
      // the Up and Down keys in the field press the arrows as well
      lxtest::Key(previousEdit, VK_DOWN);
      lxtest::Key(previousEdit, VK_DOWN);
      previousEdit->GetWindowText(text);
      EXPECT_STREQ(text, "4") << what;
    }
    dialog.DestroyWindow();
  }
  EXPECT_GT(spins, 20);
}

}  // namespace
