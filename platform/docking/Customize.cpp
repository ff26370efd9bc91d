// Tool bar editing, user-defined tool bars, the context-menu manager, the
// workspace and the customization sheet.
#include <QAction>
#include <QMainWindow>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "afx/Controls.h"
#include "afx/WinApp.h"
#include "afx/WndQt.h"
#include "docking/Docking.h"
#include "docking/DockingQt.h"

IMPLEMENT_DYNAMIC(CBCGPToolbarCustomize, CPropertySheet)

namespace {
// One flag for all tool bars: the customization sheet's Create sets it, and closing or destroying
// the sheet clears it.
bool g_customizeMode = false;
// A private message the sheet posts to itself, so that its window is destroyed after the Close
// command has returned.
constexpr UINT kDestroyLater = WM_USER + 0x7F0;

// Gives null when the window's widget is not a QToolBar. A menu bar is a CBCGPToolBar as well, but
// its widget is a QMenuBar, so the editing methods below do nothing on it.
QToolBar* BarOf(const CWnd* w) { return qobject_cast<QToolBar*>(lxafx::WidgetOf(w)); }

// A button's text: the tool tip of the command's string-table text (after
// the line break), else the command number.
CString CommandText(UINT id) {
  // "Open a file\nOpen" gives "Open". A string with nothing after the break is returned whole, and
  // only a missing or empty one falls through to the number.
  if (const char* s = AfxLoadString(id)) {
    const char* nl = std::strchr(s, '\n');
    if (nl && nl[1]) return CString(nl + 1);
    if (*s) return CString(s);
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u", id);
  return CString(buf);
}

// Turns a menu label into plain text: a single & is dropped, && becomes one &, and the shortcut
// after the tab is cut off. "Save &As\tF12" gives "Save As", and "R&&D" gives "R&D".
std::string MenuText(const CString& t) {
  std::string out;
  for (size_t i = 0; i < t.str().size(); ++i) {
    char c = t.str()[i];
    if (c == '\t') break;
    if (c == '&') {
      if (i + 1 < t.str().size() && t.str()[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += c;
  }
  return out;
}

// Reads the lists JoinIds writes. Empty tokens are skipped, so "5,,7" gives {5, 7}, but a 0 is
// kept because it stands for a separator.
std::vector<UINT> ParseIds(const CString& text) {
  std::vector<UINT> ids;
  std::stringstream in(text.str());
  std::string tok;
  while (std::getline(in, tok, ','))
    if (!tok.empty()) ids.push_back(static_cast<UINT>(std::strtoul(tok.c_str(), nullptr, 10)));
  return ids;
}

// Writes the numbers in order, with commas between them only: {5, 0, 7} gives "5,0,7", and an
// empty vector gives an empty string.
std::string JoinIds(const std::vector<UINT>& ids) {
  std::string s;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(ids[i]);
  }
  return s;
}
}  // namespace

// ---------------------------------------------------------------------------
// Tool bar editing
BOOL CBCGPToolBar::IsCustomizeMode() { return g_customizeMode; }
void CBCGPToolBar::SetCustomizeMode(BOOL b) { g_customizeMode = b != 0; }

// Inserts before the button now at index and returns the place used. A negative or too large index
// appends: with 3 buttons, index 7 becomes 3. Returns -1 when there is no Qt tool bar.
int CBCGPToolBar::InsertButton(UINT id, const char* text, int index) {
  QToolBar* tb = BarOf(this);
  if (!tb) return -1;
  QList<QAction*> actions = tb->actions();
  if (index < 0 || index > actions.size()) index = static_cast<int>(actions.size());
  // A null action makes both Qt insert calls append.
  QAction* before = index < actions.size() ? actions[index] : nullptr;
  QAction* a;
  if (id == ID_SEPARATOR) {
    a = tb->insertSeparator(before);
  } else {
    // Only a null text falls back to the string table; an empty text is taken as it is.
    a = new QAction(QString::fromUtf8(text ? text : CommandText(id).c_str()), tb);
    a->setData(id);
    // Qt ignores setChecked on an action that is not checkable, so without this the check marks
    // set by OnUpdateCmdUI would not show.
    a->setCheckable(true);
    a->setChecked(false);
    // The receiver of the command is looked up at each click, not now. With tb as the context
    // object, the connection ends when the tool bar widget goes.
    QObject::connect(a, &QAction::triggered, tb, [this, id]() {
      if (CWnd* f = GetParentFrame() ? static_cast<CWnd*>(GetParentFrame()) : GetParent())
        f->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    });
    tb->insertAction(before, a);
    // This has to follow insertAction: the bar has no widget for an action it does not hold yet.
    lxdock::WatchBarInput(this, tb->widgetForAction(a));
    lxdock::ApplyCommandImage(a);
  }
  return index;
}

// The action leaves the list at once, so GetCount is right on return; LoadState's loop that
// empties a bar relies on that. The indices of later buttons move down by one.
BOOL CBCGPToolBar::RemoveButton(int index) {
  QToolBar* tb = BarOf(this);
  if (!tb) return FALSE;
  QList<QAction*> actions = tb->actions();
  if (index < 0 || index >= actions.size()) return FALSE;
  QAction* a = actions[index];
  tb->removeAction(a);
  // Deleted from the event loop, because the removal may be running inside a signal of this very
  // action.
  a->deleteLater();
  return TRUE;
}

CString CBCGPToolBar::GetButtonText(int index) const {
  QToolBar* tb = BarOf(this);
  if (!tb || index < 0 || index >= tb->actions().size()) return CString();
  return CString(tb->actions()[index]->text().toUtf8().constData());
}

// Separators come out as 0, which InsertButton turns back into separators when the list is loaded
// again.
std::vector<UINT> CBCGPToolBar::GetButtonIDs() const {
  std::vector<UINT> ids;
  for (int i = 0; i < GetCount(); ++i) ids.push_back(GetItemID(i));
  return ids;
}

// Empties the bar and puts back the buttons recorded by SetButtons. A user-defined bar has no such
// set and stays empty.
void CBCGPToolBar::ResetToolBar() {
  QToolBar* tb = BarOf(this);
  if (!tb) return;
  // actions() returns a copy of the list, so removing from the bar inside the loop does not
  // disturb the iteration.
  for (QAction* a : tb->actions()) {
    tb->removeAction(a);
    a->deleteLater();
  }
  if (!m_bUserDefined)
    for (size_t i = 0; i < m_originalIDs.size(); ++i)
      InsertButton(m_originalIDs[i], i < m_originalTexts.size() ? m_originalTexts[i].c_str() : nullptr);
  // Sent once the buttons are back, with the bar's control number in wParam, so that the frame can
  // still adjust the finished bar.
  if (CWnd* f = GetParentFrame() ? static_cast<CWnd*>(GetParentFrame()) : GetParent())
    f->SendMessage(BCGM_RESETTOOLBAR, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

// ---------------------------------------------------------------------------
// User tool bars
CBCGPMDIFrameWnd::~CBCGPMDIFrameWnd() {
  // the window system's signals no longer reach this object
  if (QWidget* mw = lxafx::WidgetOf(this)) {
    // Create connects lambdas that capture this and use mw as their context object. The
    // context-menu signal comes from mw itself and is cut here; subWindowActivated comes from the
    // MDI area below it and is cut in the loop.
    QObject::disconnect(mw, nullptr, mw, nullptr);
    for (QObject* child : mw->findChildren<QObject*>()) QObject::disconnect(child, nullptr, mw, nullptr);
  }
  // The frame owns the user bars. Each is taken out of m_bars before its deletion, so that list
  // does not keep a dangling pointer.
  for (CBCGPToolBar* b : m_userBars) {
    m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), b), m_bars.end());
    delete b;
  }
  m_userBars.clear();
}

// Sets the inclusive range of control numbers for user bars: 500 to 509 allows ten. A first number
// of 0 is refused because 0 in m_uiUserFirst means that user bars are off.
BOOL CBCGPMDIFrameWnd::InitUserToolbars(const char*, UINT first, UINT last) {
  if (first == 0 || last < first) return FALSE;
  m_uiUserFirst = first;
  m_uiUserLast = last;
  return TRUE;
}

// Lists the program's and the user's bars in the order of m_bars. Menu bars derive from
// CBCGPToolBar and are left out by the second cast; bars without a window are left out too.
std::vector<CBCGPToolBar*> CBCGPMDIFrameWnd::GetToolBars() const {
  std::vector<CBCGPToolBar*> bars;
  for (CWnd* w : m_bars)
    if (auto* tb = dynamic_cast<CBCGPToolBar*>(w); tb && !dynamic_cast<CBCGPMenuBar*>(w) && tb->GetSafeHwnd())
      bars.push_back(tb);
  return bars;
}

// Create adds the bar to m_bars, and m_userBars records that the frame owns it. When Create fails,
// nothing has been registered yet, so the object can simply be deleted. Telling the frame with
// BCGM_CREATETOOLBAR is left to the callers.
CBCGPToolBar* CBCGPMDIFrameWnd::MakeUserToolBar(UINT id, const char* name) {
  auto* bar = new CBCGPToolBar;
  if (!bar->Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, id)) {
    delete bar;
    return nullptr;
  }
  bar->m_bUserDefined = TRUE;
  bar->SetWindowText(name);
  bar->EnableDocking(CBRS_ALIGN_ANY);
  m_userBars.push_back(bar);
  return bar;
}

// Returns null when user bars are off, the name is empty, another tool bar has the name in any
// letter case, or the range is used up.
CBCGPToolBar* CBCGPMDIFrameWnd::CreateNewToolBar(const char* name) {
  if (!m_uiUserFirst || !name || !*name) return nullptr;
  for (CBCGPToolBar* b : GetToolBars()) {
    CString t;
    b->GetWindowText(t);
    if (t.CompareNoCase(name) == 0) return nullptr;
  }
  // Takes the lowest free number: with the range 500 to 502 and bars 500 and 502 present, the new
  // bar gets 501.
  for (UINT id = m_uiUserFirst; id <= m_uiUserLast; ++id) {
    bool used = false;
    for (CBCGPToolBar* b : m_userBars) used |= static_cast<UINT>(b->GetDlgCtrlID()) == id;
    if (used) continue;
    CBCGPToolBar* bar = MakeUserToolBar(id, name);
    if (bar) SendMessage(BCGM_CREATETOOLBAR, 0, reinterpret_cast<LPARAM>(bar));
    return bar;
  }
  return nullptr;
}

// Deletes user bars only; a pointer that is not in m_userBars gives FALSE and is not dereferenced.
// Both lists are cleaned before the delete, since other methods walk them and use each entry.
BOOL CBCGPMDIFrameWnd::DeleteToolBar(CBCGPToolBar* bar) {
  auto it = std::find(m_userBars.begin(), m_userBars.end(), bar);
  if (it == m_userBars.end()) return FALSE;
  m_userBars.erase(it);
  m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), static_cast<CWnd*>(bar)), m_bars.end());
  delete bar;
  return TRUE;
}

// The index is an offset into the number range, not a position in m_userBars. With a first number
// of 500, index 2 means bar 502, even when 501 does not exist.
CBCGPToolBar* CBCGPMDIFrameWnd::GetUserToolBarByIndex(int index) const {
  if (!m_uiUserFirst || index < 0) return nullptr;
  const UINT id = m_uiUserFirst + static_cast<UINT>(index);
  for (CBCGPToolBar* b : m_userBars)
    if (static_cast<UINT>(b->GetDlgCtrlID()) == id) return b;
  return nullptr;
}

// Writes the numbers and names of the user bars, then the buttons of every listed bar, then Qt's
// layout. LoadState reads the same keys, so the two have to change together.
BOOL CBCGPMDIFrameWnd::SaveState(const char* section) {
  QMainWindow* mw = qobject_cast<QMainWindow*>(lxafx::WidgetOf(this));
  CWinApp* app = AfxGetApp();
  if (!mw || !app) return FALSE;
  std::vector<UINT> userIds;
  for (CBCGPToolBar* b : m_userBars) {
    const UINT id = static_cast<UINT>(b->GetDlgCtrlID());
    userIds.push_back(id);
    CString name;
    b->GetWindowText(name);
    app->WriteProfileString(section, ("UserToolbar" + std::to_string(id)).c_str(), name);
  }
  app->WriteProfileString(section, "UserToolbars", JoinIds(userIds).c_str());
  for (CBCGPToolBar* b : GetToolBars()) {
    const std::string id = std::to_string(b->GetDlgCtrlID());
    app->WriteProfileString(section, ("Buttons" + id).c_str(), JoinIds(b->GetButtonIDs()).c_str());
    std::string texts;
    for (int i = 0; i < b->GetCount(); ++i) {
      if (i) texts += ',';
      // Each text is stored in hex, so a comma inside it cannot split the list: "A,B" becomes
      // "412c42". A separator gives an empty entry that holds its place.
      texts += QByteArray(b->GetButtonText(i).c_str()).toHex().constData();
    }
    app->WriteProfileString(section, ("ButtonTexts" + id).c_str(), texts.c_str());
  }
  // The state is binary, hence the hex. The 1 is a version number that restoreState compares; with
  // a different number there, the layout is refused.
  QByteArray state = mw->saveState(1).toHex();
  // The result reports this last write only.
  return app->WriteProfileString(section, "Layout", state.constData());
}

// Rebuilds the bars and their buttons and lets Qt place them last. Without a stored layout it
// returns FALSE before any bar is touched.
BOOL CBCGPMDIFrameWnd::LoadState(const char* section) {
  QMainWindow* mw = qobject_cast<QMainWindow*>(lxafx::WidgetOf(this));
  CWinApp* app = AfxGetApp();
  if (!mw || !app) return FALSE;
  CString hex = app->GetProfileString(section, "Layout", "");
  if (hex.IsEmpty()) return FALSE;
  // the user tool bars first, so that the layout finds them
  for (UINT id : ParseIds(app->GetProfileString(section, "UserToolbars", ""))) {
    // Numbers outside the present range are dropped, as when the program now reserves fewer user
    // bars than it did when the state was saved.
    if (id < m_uiUserFirst || id > m_uiUserLast || !m_uiUserFirst) continue;
    // A bar that is already there is kept, so loading a second time does not make it twice.
    bool exists = false;
    for (CBCGPToolBar* b : m_userBars) exists |= static_cast<UINT>(b->GetDlgCtrlID()) == id;
    if (exists) continue;
    CString name = app->GetProfileString(section, ("UserToolbar" + std::to_string(id)).c_str(), "");
    if (name.IsEmpty()) continue;
    if (CBCGPToolBar* bar = MakeUserToolBar(id, name))
      SendMessage(BCGM_CREATETOOLBAR, 0, reinterpret_cast<LPARAM>(bar));
  }
  for (CBCGPToolBar* b : GetToolBars()) {
    const std::string key = "Buttons" + std::to_string(b->GetDlgCtrlID());
    // An empty list is a real state, a bar with all its buttons removed. The default therefore has
    // to be a value that JoinIds cannot produce.
    CString stored = app->GetProfileString(section, key.c_str(), "\x01");
    if (stored == "\x01") continue;  // never stored: the program's buttons stay
    // the buttons' texts of the program's own bar are kept where it has them
    std::vector<std::pair<UINT, CString>> known;
    // Collected before the bar is emptied below. The present buttons come first and the original
    // set after them, and the first entry with a text wins.
    for (int i = 0; i < b->GetCount(); ++i) known.emplace_back(b->GetItemID(i), b->GetButtonText(i));
    for (size_t i = 0; i < b->m_originalIDs.size(); ++i)
      known.emplace_back(b->m_originalIDs[i], i < b->m_originalTexts.size() ? b->m_originalTexts[i] : CString());
    std::vector<CString> texts;
    {
      // substr(7) cuts off "Buttons" and leaves the bar's number. getline yields no token for an
      // empty entry at the very end, so texts may be shorter than ids; the loop below checks for
      // that.
      std::stringstream in(app->GetProfileString(section, ("ButtonTexts" + key.substr(7)).c_str(), "").str());
      std::string tok;
      while (std::getline(in, tok, ',')) texts.emplace_back(QByteArray::fromHex(QByteArray(tok.c_str())).constData());
    }
    while (b->GetCount() > 0) b->RemoveButton(0);
    const std::vector<UINT> ids = ParseIds(stored);
    for (size_t i = 0; i < ids.size(); ++i) {
      // The stored text is preferred, then a known one for the same command; if both are missing,
      // null lets InsertButton use the string table. The pointers stay valid because neither
      // vector changes in this loop.
      const char* text = i < texts.size() && !texts[i].IsEmpty() ? texts[i].c_str() : nullptr;
      for (const auto& k : known)
        if (!text && k.first == ids[i] && !k.second.IsEmpty()) text = k.second.c_str();
      b->InsertButton(ids[i], text);
    }
  }
  // Qt matches bars and panes by object name, which is why the user bars have to exist by now. The
  // 1 has to equal the version given to saveState.
  return mw->restoreState(QByteArray::fromHex(QByteArray(hex.c_str())), 1);
}

// ---------------------------------------------------------------------------
// Context menus
CBCGPContextMenuManager* g_pContextMenuManager = nullptr;

// Registers the first submenu of a menu resource under a name and a number, both of which have to
// be new; names are compared without regard to case.
BOOL CBCGPContextMenuManager::AddMenu(const char* name, UINT id) {
  if (!name) return FALSE;
  for (const Entry& e : m_menus)
    if (e.id == id || e.name.CompareNoCase(name) == 0) return FALSE;
  CMenu full;
  if (!full.LoadMenu(id)) return FALSE;
  CMenu* sub = full.GetSubMenu(0);
  if (!sub) return FALSE;
  // Copied because full, which holds the submenu, ends with this call.
  auto copy = std::make_unique<CMenu>();
  copy->CopyFrom(*sub);
  m_menus.push_back(Entry{CString(name), id, std::move(copy)});
  return TRUE;
}

// The manager keeps ownership. Each menu sits behind its own pointer, so the result stays valid
// when further menus are added.
CMenu* CBCGPContextMenuManager::GetMenuById(UINT id) const {
  for (const Entry& e : m_menus)
    if (e.id == id) return e.menu.get();
  return nullptr;
}

// The number is written to pId only on a match; otherwise the caller's variable is left as it was.
CMenu* CBCGPContextMenuManager::GetMenuByName(const char* name, UINT* pId) const {
  for (const Entry& e : m_menus)
    if (name && e.name.CompareNoCase(name) == 0) {
      if (pId) *pId = e.id;
      return e.menu.get();
    }
  return nullptr;
}

// Finds the frame for the owner, runs its update handlers over the menu and lets it refuse the
// showing. With no frame at all the menu is shown as it is.
BOOL CBCGPContextMenuManager::Prepare(CMenu* menu, CWnd* owner) {
  CFrameWnd* frame = nullptr;
  // An owner that is itself a frame is used directly; for other windows the parent frame is asked.
  // The main window is the last resort.
  if (owner) frame = dynamic_cast<CFrameWnd*>(owner) ? static_cast<CFrameWnd*>(owner) : owner->GetParentFrame();
  if (!frame) frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  if (!frame) return TRUE;
  // the top frame routes the updates (to the active view and document)
  if (CFrameWnd* top = owner ? dynamic_cast<CFrameWnd*>(owner->GetTopLevelParent()) : nullptr) frame = top;
  frame->OnInitMenuPopup(menu, 0, FALSE);
  // The frame may change the menu here, or return FALSE to keep it from being shown. Other frame
  // classes have no such say.
  if (auto* bf = dynamic_cast<CBCGPMDIFrameWnd*>(frame)) return bf->OnShowPopupMenu(menu);
  return TRUE;
}

// Returns the chosen command without sending it, so the caller has to run it. 0 means that nothing
// was chosen or the showing was refused. The menu passed in is changed directly, not a copy.
UINT CBCGPContextMenuManager::TrackPopupMenu(CMenu* menu, int x, int y, CWnd* owner, BOOL) {
  if (!menu || !Prepare(menu, owner)) return 0;
  return static_cast<UINT>(menu->TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, owner));
}

BOOL CBCGPContextMenuManager::ShowPopupMenu(UINT id, int x, int y, CWnd* owner, BOOL, BOOL) {
  CMenu* stored = GetMenuById(id);
  if (!stored || !owner) return FALSE;
  CMenu shown;  // what the frame changes is for this showing only
  shown.CopyFrom(*stored);
  if (!Prepare(&shown, owner)) return FALSE;
  // TPM_RETURNCMD makes the call return the chosen command instead of sending it to the owner.
  UINT cmd = static_cast<UINT>(shown.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, owner));
  // Posted, so the command runs from the message loop, after the menu has closed and the local
  // copy is gone.
  if (cmd) owner->PostMessage(WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
  // TRUE says that the menu was shown, also when the user chose nothing.
  return TRUE;
}

// ---------------------------------------------------------------------------
// Customization sheet
namespace {
// The dialog numbers are those given to the page constructors, and the control numbers have to
// agree with the IDC_BCGC_ constants the pages look up.
const char* kCustomizeTemplates = R"(
DIALOG 32001 "Commands"
  LTEXT -1 "Cate&gories:"
  LTEXT -1 "Comman&ds:" ROW
  LISTBOX 100 "" NOTIFY
  LISTBOX 101 "" NOTIFY ROW
  LTEXT -1 "&Toolbar:"
  DROPDOWNLIST 102 "" ROW
  LISTBOX 105 "" NOTIFY
  PUSHBUTTON 103 "&Add"
  PUSHBUTTON 104 "&Remove" ROW
END
DIALOG 32002 "Toolbars"
  LTEXT -1 "Tool&bars:"
  LISTBOX 200 "" NOTIFY
  CHECKBOX 206 "&Show"
  LTEXT -1 "Toolbar &name:"
  EDIT 205 "" ROW
  PUSHBUTTON 201 "&New"
  PUSHBUTTON 202 "Re&name" ROW
  PUSHBUTTON 203 "&Delete" ROW
  PUSHBUTTON 204 "&Reset" ROW
END
DIALOG 32003 "Tools"
  LTEXT -1 "Tools run outside programs from the Tools menu."
END
DIALOG 32004 "Keyboard"
  LTEXT -1 "Shortcut keys are those of the menus."
END
DIALOG 32005 "Menu"
  LTEXT -1 "Menus show every command."
END
DIALOG 32006 "Options"
  CHECKBOX 300 "Show Screen&Tips on toolbars"
  CHECKBOX 301 "Show shortcut &keys in ScreenTips"
END
)";

// Registers the templates once for the whole program. The flag takes the result of the
// registration, so a failed attempt is repeated when the next sheet is made.
void EnsureCustomizeTemplates() {
  static bool done = false;
  if (!done) done = AfxRegisterDialogTemplates(kCustomizeTemplates);
}

// Adds commands to a tool bar and removes its buttons. The category list fills the command list,
// the drop-down picks the target bar, and the lower list mirrors that bar's buttons row by row.
// Changes act on the bar at once.
class CCommandsPage : public CPropertyPage {
 public:
  explicit CCommandsPage(CBCGPToolbarCustomize* sheet) : CPropertyPage(32001), m_sheet(sheet) {}
  BOOL OnInitDialog() override {
    CPropertyPage::OnInitDialog();
    auto* cats = static_cast<CListBox*>(GetDlgItem(IDC_BCGC_CATEGORIES));
    for (const CString& c : m_sheet->GetCategories()) cats->AddString(c);
    // FillCommands reads the selection, so a category has to be selected before it runs.
    if (cats->GetCount()) cats->SetCurSel(0);
    FillCommands();
    FillBars();
    return TRUE;
  }
  void FillCommands() {
    auto* cats = static_cast<CListBox*>(GetDlgItem(IDC_BCGC_CATEGORIES));
    auto* cmds = static_cast<CListBox*>(GetDlgItem(IDC_BCGC_COMMANDS));
    cmds->ResetContent();
    int sel = cats->GetCurSel();
    if (sel < 0) return;
    CString cat;
    cats->GetText(sel, cat);
    for (const auto& c : m_sheet->GetCommands(cat)) {
      // The number is attached at the index AddString returns, which keeps text and command
      // together wherever the list puts the row.
      int at = cmds->AddString(c.second);
      cmds->SetItemData(at, c.first);
    }
  }
  // The entries carry the bar's pointer as item data. Null means that nothing is selected.
  CBCGPToolBar* TargetBar() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_BCGC_TARGET_BAR));
    int sel = combo->GetCurSel();
    return sel < 0 ? nullptr : reinterpret_cast<CBCGPToolBar*>(combo->GetItemData(sel));
  }
  void FillBars() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_BCGC_TARGET_BAR));
    // Read before ResetContent wipes the entries, so that the same bar can be selected again
    // below; otherwise the first bar is taken.
    CBCGPToolBar* keep = TargetBar();
    combo->ResetContent();
    if (!m_sheet->GetFrame()) return;
    for (CBCGPToolBar* b : m_sheet->GetFrame()->GetToolBars()) {
      CString t;
      b->GetWindowText(t);
      int at = combo->AddString(t);
      combo->SetItemData(at, reinterpret_cast<DWORD_PTR>(b));
      if (b == keep) combo->SetCurSel(at);
    }
    if (combo->GetCurSel() < 0 && combo->GetCount()) combo->SetCurSel(0);
    FillButtons();
  }
  // Row i is button i. Separators get a "----" row so that the numbering holds, and the Remove
  // command can pass the selected row straight to RemoveButton.
  void FillButtons() {
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_BCGC_BAR_BUTTONS));
    list->ResetContent();
    CBCGPToolBar* bar = TargetBar();
    if (!bar) return;
    for (int i = 0; i < bar->GetCount(); ++i)
      list->AddString(bar->GetItemID(i) ? bar->GetButtonText(i).c_str() : "----");
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_BCGC_CATEGORIES && code == LBN_SELCHANGE) {
      FillCommands();
      return TRUE;
    }
    if (id == IDC_BCGC_TARGET_BAR && code == CBN_SELCHANGE) {
      FillButtons();
      return TRUE;
    }
    if (id == IDC_BCGC_ADD_BUTTON && code == BN_CLICKED) {
      auto* cmds = static_cast<CListBox*>(GetDlgItem(IDC_BCGC_COMMANDS));
      CBCGPToolBar* bar = TargetBar();
      int sel = cmds->GetCurSel();
      if (bar && sel >= 0) {
        CString text;
        cmds->GetText(sel, text);
        // The listed text goes along, so the button reads as the command does in its category.
        bar->InsertButton(static_cast<UINT>(cmds->GetItemData(sel)), text);
        FillButtons();
      }
      return TRUE;
    }
    if (id == IDC_BCGC_REMOVE_BUTTON && code == BN_CLICKED) {
      auto* list = static_cast<CListBox*>(GetDlgItem(IDC_BCGC_BAR_BUTTONS));
      CBCGPToolBar* bar = TargetBar();
      int sel = list->GetCurSel();
      if (bar && sel >= 0 && bar->RemoveButton(sel)) FillButtons();
      return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
  }
  // Not owned. The sheet deletes its pages in its destructor and so outlives them.
  CBCGPToolbarCustomize* m_sheet;
};

// Shows, makes, renames, deletes and resets whole tool bars. Fill rebuilds the list from the frame
// and ends in Sync, which sets the check box and buttons for the selected bar.
class CToolbarsPage : public CPropertyPage {
 public:
  explicit CToolbarsPage(CBCGPToolbarCustomize* sheet) : CPropertyPage(32002), m_sheet(sheet) {}
  BOOL OnInitDialog() override {
    CPropertyPage::OnInitDialog();
    Fill(nullptr);
    return TRUE;
  }
  CListBox* List() { return static_cast<CListBox*>(GetDlgItem(IDC_BCGC_TOOLBARS)); }
  CBCGPToolBar* Selected() {
    int sel = List()->GetCurSel();
    return sel < 0 ? nullptr : reinterpret_cast<CBCGPToolBar*>(List()->GetItemData(sel));
  }
  // Selects the given bar, or the first one when it is null or not listed.
  void Fill(CBCGPToolBar* select) {
    List()->ResetContent();
    if (!m_sheet->GetFrame()) return;
    for (CBCGPToolBar* b : m_sheet->GetFrame()->GetToolBars()) {
      CString t;
      b->GetWindowText(t);
      int at = List()->AddString(t);
      List()->SetItemData(at, reinterpret_cast<DWORD_PTR>(b));
      if (b == select) List()->SetCurSel(at);
    }
    if (List()->GetCurSel() < 0 && List()->GetCount()) List()->SetCurSel(0);
    Sync();
  }
  // The controls follow the selected bar.
  void Sync() {
    CBCGPToolBar* b = Selected();
    CheckDlgButton(IDC_BCGC_SHOW, b && b->IsVisible() ? 1u : 0u);
    // Only user-defined bars may be renamed or deleted. Reset needs just a selected bar.
    const bool user = b && b->m_bUserDefined;
    GetDlgItem(IDC_BCGC_NEW)->EnableWindow(m_sheet->AreUserToolbarsEnabled());
    GetDlgItem(IDC_BCGC_RENAME)->EnableWindow(user);
    GetDlgItem(IDC_BCGC_DELETE)->EnableWindow(user);
    GetDlgItem(IDC_BCGC_RESET)->EnableWindow(b != nullptr);
  }
  // Takes the typed name without surrounding blanks. The search for a free name uses the frame
  // unchecked, so callers have to make sure there is one.
  CString NewName() {
    CString name;
    GetDlgItemText(IDC_BCGC_NAME, name);
    name.TrimLeft();
    name.TrimRight();
    if (!name.IsEmpty()) return name;
    // an empty name gives the first free "Custom n"
    for (int n = 1;; ++n) {
      std::string cand = "Custom " + std::to_string(n);
      bool taken = false;
      for (CBCGPToolBar* b : m_sheet->GetFrame()->GetToolBars()) {
        CString t;
        b->GetWindowText(t);
        taken |= t.CompareNoCase(cand.c_str()) == 0;
      }
      if (!taken) return CString(cand.c_str());
    }
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    CBCGPMDIFrameWnd* frame = m_sheet->GetFrame();
    if (id == IDC_BCGC_TOOLBARS && code == LBN_SELCHANGE) {
      Sync();
      if (CBCGPToolBar* b = Selected()) {
        CString t;
        b->GetWindowText(t);
        SetDlgItemText(IDC_BCGC_NAME, t);
      }
      return TRUE;
    }
    // From here on there is a frame and the message is a click, so the cases below need not check
    // either.
    if (code != BN_CLICKED || !frame) return CPropertyPage::OnCommand(wParam, lParam);
    CBCGPToolBar* b = Selected();
    switch (id) {
      case IDC_BCGC_SHOW:
        if (b) {
          frame->ShowControlBar(b, IsDlgButtonChecked(IDC_BCGC_SHOW) != 0, FALSE, FALSE);
          frame->RecalcLayout();
        }
        return TRUE;
      case IDC_BCGC_NEW: {
        if (!m_sheet->AreUserToolbarsEnabled()) return TRUE;
        CString name = NewName();
        // Null covers a name already in use as well as a number range that is used up; the message
        // names both.
        CBCGPToolBar* made = frame->CreateNewToolBar(name);
        if (!made) {
          AfxMessageBox("The toolbar cannot be made: its name is taken or there is no room for another user toolbar.",
                        MB_OK | MB_ICONEXCLAMATION);
          return TRUE;
        }
        Fill(made);
        return TRUE;
      }
      case IDC_BCGC_RENAME:
        if (b && b->m_bUserDefined) {
          CString name;
          GetDlgItemText(IDC_BCGC_NAME, name);
          name.TrimLeft();
          name.TrimRight();
          if (!name.IsEmpty()) b->SetWindowText(name);
          // Rebuilt to show the new title, with the same bar still selected.
          Fill(b);
        }
        return TRUE;
      case IDC_BCGC_DELETE:
        if (b && b->m_bUserDefined) {
          frame->DeleteToolBar(b);
          frame->RecalcLayout();
          // The list still holds the deleted bar's pointer as item data, so it has to be rebuilt
          // before anything reads the selection. b must not be used after DeleteToolBar.
          Fill(nullptr);
        }
        return TRUE;
      case IDC_BCGC_RESET:
        if (b) b->ResetToolBar();
        return TRUE;
      default:
        return CPropertyPage::OnCommand(wParam, lParam);
    }
  }
  CBCGPToolbarCustomize* m_sheet;
};
}  // namespace

// Collects the commands of the frame's menus if asked and makes the six pages. m_pFrame stays null
// when the frame is not a CBCGPMDIFrameWnd, and the pages then list no bars.
CBCGPToolbarCustomize::CBCGPToolbarCustomize(CFrameWnd* frame, BOOL bAutoSetFromMenus, UINT flags)
    : CPropertySheet("Customize", frame), m_pFrame(dynamic_cast<CBCGPMDIFrameWnd*>(frame)), m_uiFlags(flags) {
  EnsureCustomizeTemplates();
  m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
  if (bAutoSetFromMenus && frame) {
    CMenu* menu = frame->GetMenu();
    // A frame without a menu of its own may have handed it to a menu bar, so those are searched
    // too.
    if (!menu && m_pFrame)
      for (CWnd* w : m_pFrame->m_bars)
        if (auto* mb = dynamic_cast<CBCGPMenuBar*>(w); mb && mb->GetMenu()) menu = mb->GetMenu();
    if (menu)
      for (const CMenu::Item& it : menu->m_items)
        if (it.popup) AddMenuCommands(it.popup.get(), MenuText(it.text).c_str());
  }
  // The sheet owns these pages. Their order matters, because the index of the active page is what
  // BCGM_CUSTOMIZEHELP reports: 0 is Commands, 1 is Toolbars.
  m_ownPages = {new CCommandsPage(this),          new CToolbarsPage(this),          new CPropertyPage(32003),
                new CPropertyPage(32004),         new CPropertyPage(32005),         new CPropertyPage(32006)};
  for (CPropertyPage* p : m_ownPages) AddPage(p);
  // The sheet deletes itself in PostNcDestroy, so it has to be made with new and must not be used
  // once its window is gone.
  m_bAutoDelete = TRUE;
}

CBCGPToolbarCustomize::~CBCGPToolbarCustomize() {
  if (GetSafeHwnd()) {
    // Cleared first: DestroyWindow leads to PostNcDestroy, which would otherwise delete this
    // object a second time.
    m_bAutoDelete = FALSE;
    DestroyWindow();
  }
  CBCGPToolBar::SetCustomizeMode(FALSE);
  while (GetPageCount() > 0) RemovePage(GetPageCount() - 1);
  // Deleted only after the loop above has taken every page out of the sheet.
  for (CPropertyPage* p : m_ownPages) delete p;
}

// Goes down into submenus but keeps the category, so a command in a submenu of File is still
// listed under File. Separators and items without a number are left out.
void CBCGPToolbarCustomize::AddMenuCommands(const CMenu* menu, const char* category) {
  for (const CMenu::Item& it : menu->m_items) {
    if (it.popup)
      AddMenuCommands(it.popup.get(), category);
    else if (!(it.flags & MF_SEPARATOR) && it.id)
      AddButton(category, it.id, MenuText(it.text).c_str());
  }
}

// Files a command under its category and under "All Commands". Within a category a command appears
// once, and the text it was first added with stays.
void CBCGPToolbarCustomize::AddButton(const char* category, UINT cmd, const char* text) {
  auto add = [&](const char* cat) {
    auto it = std::find_if(m_categories.begin(), m_categories.end(),
                           [cat](const Category& c) { return c.name == cat; });
    if (it == m_categories.end()) {
      // "All Commands" stays last
      auto at = std::find_if(m_categories.begin(), m_categories.end(),
                             [](const Category& c) { return c.name == "All Commands"; });
      // insert may move the vector's elements, so the iterator is taken anew. With {File, All
      // Commands}, adding Edit gives {File, Edit, All Commands}.
      it = m_categories.insert(at, Category{CString(cat), {}});
    }
    for (const auto& c : it->commands)
      if (c.first == cmd) return;
    it->commands.emplace_back(cmd, CString(text ? text : CommandText(cmd).c_str()));
  };
  add(category ? category : "");
  add("All Commands");
}

std::vector<CString> CBCGPToolbarCustomize::GetCategories() const {
  std::vector<CString> names;
  for (const Category& c : m_categories) names.push_back(c.name);
  return names;
}

// Returns a copy. The name has to match exactly, letter case included; an unknown or null category
// gives an empty list.
std::vector<std::pair<UINT, CString>> CBCGPToolbarCustomize::GetCommands(const char* category) const {
  for (const Category& c : m_categories)
    if (category && c.name == category) return c.commands;
  return {};
}

BOOL CBCGPToolbarCustomize::Create() {
  if (!CPropertySheet::Create(m_pFrame)) return FALSE;
  // Switched on only once the window exists, so a failed Create leaves the mode as it was.
  CBCGPToolBar::SetCustomizeMode(TRUE);
  SetDlgItemText(IDOK, "Close");
  // The pages change the bars at once, so there is nothing for a Cancel button to undo.
  if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL CBCGPToolbarCustomize::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == IDHELP) {
    if (m_pFrame) m_pFrame->SendMessage(BCGM_CUSTOMIZEHELP, static_cast<WPARAM>(GetActiveIndex()),
                                        reinterpret_cast<LPARAM>(this));
    return TRUE;
  }
  if ((id == IDOK || id == IDCANCEL) && !m_bModal) {  // Close
    // Hidden now but destroyed later: this runs inside a command of one of the sheet's own
    // buttons, and destroying the window can delete the object.
    ShowWindow(SW_HIDE);
    CBCGPToolBar::SetCustomizeMode(FALSE);
    PostMessage(kDestroyLater);
    return TRUE;
  }
  return CPropertySheet::OnCommand(wParam, lParam);
}

LRESULT CBCGPToolbarCustomize::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDestroyLater) {
    // With m_bAutoDelete set the object no longer exists after this call, so no member may be
    // touched before returning.
    DestroyWindow();
    return 0;
  }
  return CPropertySheet::WindowProc(message, wParam, lParam);
}

void CBCGPToolbarCustomize::PostNcDestroy() {
  // Cleared here too, for a window that is destroyed without passing through the Close command.
  CBCGPToolBar::SetCustomizeMode(FALSE);
  if (m_bAutoDelete) delete this;
}
