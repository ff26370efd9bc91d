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
#include <functional>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/DialogPlacement.h"
#include "afx/PropSheet.h"
#include "afx/Wnd.h"
#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/TableCtl.h"
#include "app/LibraryBinding.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotLayer.h"
#include "linkcommands/LinkCommands.h"
#include "win/messages.h"
#include "screenshot/WindowShot.h"
#include "zadeva/General.h"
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
std::vector<std::string> DialogLayoutFaults(CWnd* dialog, bool page = false)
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
  if (!page && client.right - client.left < title.cx + 4 * line.cy)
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
    if (c->GetWindowClassName() == "#32770") {
      // a page of a sheet: its own controls whole inside it
      for (const std::string& f : DialogLayoutFaults(c, true))
        faults.push_back(what + ": " + f);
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

namespace {

// The program with the sample states imported through File > Import and
// their data linked through Map > Load Data.
class DialogsOfStates : public DialogLayout {
 protected:
  void BeforeStart() override
  {
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    VKSetProgramFolder(LX_PROGRAM_DIR);
  }
  void SetUp() override
  {
    DialogLayout::SetUp();
    SetImportFileDialog([](const char*, const std::string&, const char*) {
      return std::vector<std::string>{std::string(LX_SOURCE_DIR) + "/samples/us_states.shp"};
    });
    frame->SendMessage(WM_COMMAND, 1000, 0);
    AfxPumpMessages();
    states = doc->GetActiveLayer();
    ASSERT_NE(states, nullptr);
    SetDataFileDialog([](const char*, const char*) {
      return std::vector<std::string>{std::string(LX_SOURCE_DIR) + "/samples/us_states.csv"};
    });
    // "Select ID Column from Data Source" as Load Data shows it: whole,
    // its title too
    std::vector<std::string> idColumnFaults;
    AfxQueueModalAction([&](CWnd* dlg) {
      AfxPumpMessages();
      idColumnFaults = lxtest::DialogLayoutFaults(dlg);
      static_cast<CSelectIDColumnDlg*>(dlg)->OnOK();
    });
    frame->SendMessage(WM_COMMAND, 1002, 0);
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u) << "the ID column dialog did not open";
    for (const std::string& f : idColumnFaults)
      ADD_FAILURE() << "Select ID Column: " << f;
    ASSERT_NE(states->GetLinkedWorksheet(), nullptr);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    if (windows.files)
      windows.files->m_askSave = [](const char*) { return IDNO; };
    if (windows.worksheets)
      windows.worksheets->m_askSave = [](const char*) { return IDNO; };
    SetDataFileDialog(nullptr);
    SetImportFileDialog(nullptr);
    DialogLayout::TearDown();
    SetProgramFolderForLoader(nullptr);
    VKSetProgramFolder(nullptr);
  }
  // Runs the map command; `look` gets its dialog while it is up, then it is
  // cancelled.
  void WithDialogOf(UINT command, const std::function<void(CWnd*)>& look)
  {
    bool opened = false;
    AfxQueueModalAction([&](CWnd* d) {
      opened = true;
      AfxPumpMessages();
      look(d);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, command, 0);
    AfxPumpMessages();
    ASSERT_TRUE(opened) << "command " << command << " opened no dialog";
  }
  static void Shot(CWnd* d, const char* name)
  {
    if (const char* folder = std::getenv("LX_TEST_SHOTS"))
      SaveWindowShot(d, (std::string(folder) + "/" + name).c_str());
  }
  PlotLayer* states = nullptr;
};

// The class table's rows whose whole height shows in the table.
int WholeRowsShown(vkc::CTableCtl* table)
{
  RECT client;
  table->GetClientRect(&client);
  int shown = 0;
  for (int row = 0; row < table->GetRowCount(); ++row) {
    const RECT r = table->GetCellRect(row, 0);
    if (r.bottom > r.top && r.top >= client.top && r.bottom <= client.bottom)
      ++shown;
  }
  return shown;
}

// Map > Hatch Map over the linked states: the dialog with its class table
// laid out whole (the statistics box below the table, no other control
// behind it), every class row of five classes and "No Data" showing, each
// button's caption whole.
TEST_F(DialogsOfStates, HatchMapShowsItsWholeClassTableAmongItsControls)
{
  WithDialogOf(1081, [&](CWnd* d) {
    // the choices of five classes of the area, without OK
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
    d->CheckDlgButton(105, 1);
    command(105, BN_CLICKED);
    AfxPumpMessages();
    Shot(d, "hatch-map.png");
    for (const std::string& f : lxtest::DialogLayoutFaults(d))
      ADD_FAILURE() << f;
    auto* table = dynamic_cast<vkc::CTableCtl*>(d->GetDlgItem(108));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetRowCount(), 6);
    EXPECT_EQ(WholeRowsShown(table), 6);
  });
}

}  // namespace

namespace {

// Twelve classes in the Hatch Map dialog: more rows than the class table
// shows; the Down key, End and the mouse wheel over the table turn its rows.
TEST_F(DialogsOfStates, HatchMapClassTableScrollsByArrowsAndWheel)
{
  WithDialogOf(1081, [&](CWnd* d) {
    d->SetDlgItemText(103, "12");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(103, EN_KILLFOCUS), 0);
    AfxPumpMessages();
    auto* table = dynamic_cast<vkc::CTableCtl*>(d->GetDlgItem(108));
    ASSERT_NE(table, nullptr);
    ASSERT_GE(table->GetRowCount(), 12);
    const int shown = WholeRowsShown(table);
    ASSERT_GE(shown, 5);
    ASSERT_LT(shown, table->GetRowCount());
    RECT client;
    table->GetClientRect(&client);
    const LONG top = table->GetCellRect(0, 0).top;
    auto firstShown = [&] {
      for (int row = 0; row < table->GetRowCount(); ++row)
        if (table->GetCellRect(row, 0).top >= top)
          return row;
      return -1;
    };
    EXPECT_EQ(firstShown(), 0);
    lxtest::Key(table, VK_DOWN);
    AfxPumpMessages();
    EXPECT_EQ(firstShown(), 1);
    lxtest::Key(table, VK_END);
    AfxPumpMessages();
    const RECT last = table->GetCellRect(table->GetRowCount() - 1, 0);
    EXPECT_LE(last.bottom, client.bottom);
    EXPECT_GT(firstShown(), 1);
    const int before = firstShown();
    lxtest::Wheel(table, POINT{client.right / 2, client.bottom / 2}, 120);
    AfxPumpMessages();
    EXPECT_LT(firstShown(), before);
    lxtest::Key(table, VK_HOME);
    AfxPumpMessages();
    EXPECT_EQ(firstShown(), 0);
  });
}

}  // namespace

namespace {

// The Symbol Map sheet's tabs: every page's caption on its tab, a click on a
// tab shows that page; so when the sheet is opened again on the map it made.
TEST_F(DialogsOfStates, SymbolMapSheetTabsNameAndSwitchItsPages)
{
  auto look = [&](CWnd* d, const char* shot) {
    auto* sheet = dynamic_cast<CPropertySheet*>(d);
    ASSERT_NE(sheet, nullptr);
    Shot(d, shot);
    CTabCtrl* tab = sheet->GetTabControl();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->GetItemCount(), sheet->GetPageCount());
    ASSERT_GE(sheet->GetPageCount(), 2);
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      EXPECT_STREQ(tab->GetItemText(i), sheet->GetPage(i)->m_strCaption) << shot << " tab " << i;
      EXPECT_FALSE(tab->GetItemText(i).IsEmpty()) << shot << " tab " << i;
    }
    for (const std::string& f : lxtest::DialogLayoutFaults(d))
      ADD_FAILURE() << shot << ": " << f;
    for (int i = sheet->GetPageCount() - 1; i >= 0; --i) {
      RECT item;
      ASSERT_TRUE(tab->GetItemRect(i, &item));
      lxtest::Click(tab, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
      AfxPumpMessages();
      EXPECT_EQ(sheet->GetActivePage(), sheet->GetPage(i)) << shot << " tab " << i;
    }
  };
  bool opened = false;
  AfxQueueModalAction([&](CWnd* d) {
    opened = true;
    AfxPumpMessages();
    look(d, "symbol-map-new.png");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  frame->SendMessage(WM_COMMAND, 1085, 0);
  AfxPumpMessages();
  ASSERT_TRUE(opened);
  ASSERT_EQ(states->GetMapType(), MAP_SYMBOL);
  WithDialogOf(1085, [&](CWnd* d) { look(d, "symbol-map-again.png"); });
}

}  // namespace
