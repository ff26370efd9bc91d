/*
 * Implements menus, frame windows and document templates on top of Qt. Menu text is parsed into a
 * table of menus by id, and a CMenu loads its own copy, adjusts its items and shows them as a
 * popup. An MDI frame and its child frames share the frame's m_children and m_pActiveChild and
 * each child's m_pMDIFrame, so joining, leaving and activating must keep these in step. Commands
 * travel from the active child and its view outward to the frame and last to the application.
 * Document templates list their documents, and each listed document points back to its template.
 */
#include "afx/Frame.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "afx/Input.h"
#include "afx/ResourceText.h"
#include "afx/WinApp.h"
#include "afx/WndQt.h"

// The base named here is what IsKindOf follows, so an MDI child also counts as a CFrameWnd.
// GetParentFrame depends on that, and so does the test in CFrameWnd::OnCmdMsg.
IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CMDIChildWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

// ---------------------------------------------------------------------------
// Menus
namespace {
// When set, the hook stands in for the menu on screen: TrackPopupMenu takes its result as the
// chosen command id, with 0 for no choice.
AfxPopupMenuHook g_popupHook = nullptr;
}
// Hands back the previous hook so that a caller can put it back afterwards; null removes the hook.
AfxPopupMenuHook AfxSetPopupMenuHook(AfxPopupMenuHook hook) {
  AfxPopupMenuHook old = g_popupHook;
  g_popupHook = hook;
  return old;
}

// Each item owns its popup, so destroying a menu frees the whole tree below it. A pointer from
// GetSubMenu does not outlive the menu.
CMenu::~CMenu() = default;

namespace {
// The table is built on the first call, so it is ready for use whatever the order of static
// initialisation.
std::map<UINT, std::unique_ptr<CMenu>>& MenuResources() {
  static std::map<UINT, std::unique_ptr<CMenu>> m;
  return m;
}

}  // namespace

// Reads the text line by line with a stack of open menus: MENU and POPUP push, END pops. For
// example MENU, POPUP, MENUITEM, END, END gives depths 1, 2, 2, 1, 0, and only depth 0 accepts a
// new MENU. Everything is collected in a local map first, so a bad line leaves the registered
// menus as they were.
bool AfxRegisterMenus(const char* text, CString* pError) {
  std::map<UINT, std::unique_ptr<CMenu>> made;
  std::vector<CMenu*> stack;  // the open menu and popups
  UINT current = 0;
  std::istringstream in(text ? text : "");
  std::string line;
  int lineNo = 0;
  auto fail = [&](const char* why) { return lxafx::ResourceError(pError, lineNo, why); };
  while (std::getline(in, line)) {
    ++lineNo;
    std::vector<std::string> w;
    std::vector<bool> q;
    // The carriage return counts as a separator because getline leaves it at the end of a CR LF
    // line.
    if (!lxafx::SplitResourceLine(line, " \t\r,", w, q)) return fail("unclosed quote");
    // Only an unquoted # starts a comment; q tells for each word whether it was quoted.
    if (w.empty() || (!q[0] && w[0][0] == '#')) continue;
    const std::string& k = w[0];
    if (stack.empty()) {
      if (q[0] || k != "MENU" || w.size() != 2) return fail("MENU <id> expected");
      // Base 0 lets the prefix choose the number system: 0x80 is 128, 010 is 8 and 80 is 80. An id
      // of 0 is refused, which also catches a word that is no number.
      current = static_cast<UINT>(std::strtoul(w[1].c_str(), nullptr, 0));
      if (!current) return fail("bad menu id");
      auto m = std::make_unique<CMenu>();
      stack.push_back(m.get());
      // Moving the pointer into the map does not move the menu itself, so the plain pointer on the
      // stack stays valid while its lines are read.
      made[current] = std::move(m);
      continue;
    }
    if (!q[0] && k == "END") {
      stack.pop_back();
      continue;
    }
    if (!q[0] && k == "POPUP") {
      if (w.size() != 2 || !q[1]) return fail("POPUP \"text\" expected");
      auto* sub = new CMenu;
      // The parent takes ownership of sub here; the stack only borrows it until its END.
      stack.back()->AppendPopup(w[1].c_str(), sub);
      stack.push_back(sub);
      continue;
    }
    if (!q[0] && k == "MENUITEM") {
      if (w.size() == 2 && !q[1] && w[1] == "SEPARATOR") {
        stack.back()->AppendMenu(MF_SEPARATOR);
        continue;
      }
      if (w.size() < 3 || !q[1]) return fail("MENUITEM \"text\" <id> expected");
      char* end = nullptr;
      unsigned long id = std::strtoul(w[2].c_str(), &end, 0);
      // The word must be a number to its last character and lie in 1 to 0xFFFF. Zero is kept for
      // separators, which carry that id.
      if (!end || *end || id == 0 || id > 0xFFFF) return fail("bad command id");
      UINT flags = MF_STRING;
      for (size_t i = 3; i < w.size(); ++i) {
        if (w[i] == "GRAYED") flags |= MF_GRAYED;
        else if (w[i] == "CHECKED") flags |= MF_CHECKED;
        else return fail("unknown flag");
      }
      stack.back()->AppendMenu(flags, id, w[1].c_str());
      continue;
    }
    return fail("unknown line");
  }
  if (!stack.empty()) return fail("END missing");
  // Reached only when the whole text was good. A menu already registered under the same id is
  // replaced; menus loaded from it earlier are copies and do not change.
  for (auto& m : made) MenuResources()[m.first] = std::move(m.second);
  return true;
}

bool AfxHasMenu(UINT nID) { return MenuResources().count(nID) != 0; }

// Copies the tree level by level, giving every popup a new CMenu, so that the two menus share
// nothing. The items are cleared first, so other must not be this menu or lie within it.
void CMenu::CopyFrom(const CMenu& other) {
  m_items.clear();
  for (const Item& it : other.m_items) {
    Item c;
    c.id = it.id;
    c.flags = it.flags;
    c.text = it.text;
    if (it.popup) {
      c.popup = std::make_unique<CMenu>();
      c.popup->CopyFrom(*it.popup);
    }
    m_items.push_back(std::move(c));
  }
}

// Works on a copy, so graying, checking or renaming items later does not touch the registered
// menu. An unknown id leaves the current items alone.
BOOL CMenu::LoadMenu(UINT nID) {
  auto it = MenuResources().find(nID);
  if (it == MenuResources().end()) return FALSE;
  CopyFrom(*it->second);
  return TRUE;
}

// With MF_POPUP, nID is not a command but a CMenu pointer, which the item then owns; it must come
// from new and must not be deleted by the caller. The item's id is then just that pointer cut to a
// UINT, which is why searches by command pass over popup items.
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nID, const char* text) {
  Item it;
  it.id = (nFlags & MF_SEPARATOR) ? 0 : static_cast<UINT>(nID);
  it.flags = nFlags;
  it.text = text ? text : "";
  if (nFlags & MF_POPUP) it.popup.reset(reinterpret_cast<CMenu*>(nID));
  m_items.push_back(std::move(it));
  return TRUE;
}
BOOL CMenu::AppendPopup(const char* text, CMenu* popup) {
  return AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text);
}
// By position, a pos past the end appends. By command, only this level is searched, not the
// popups; the last match counts, and no match appends.
BOOL CMenu::InsertMenu(UINT pos, UINT nFlags, UINT_PTR nID, const char* text) {
  size_t at = m_items.size();
  if (nFlags & MF_BYPOSITION) {
    if (pos < m_items.size()) at = pos;
  } else {
    for (size_t i = 0; i < m_items.size(); ++i)
      if (m_items[i].id == pos && !m_items[i].popup) at = i;
  }
  Item it;
  it.id = (nFlags & MF_SEPARATOR) ? 0 : static_cast<UINT>(nID);
  // MF_BYPOSITION says how to read pos and is no property of the item, so it is not stored.
  it.flags = nFlags & ~static_cast<UINT>(MF_BYPOSITION);
  it.text = text ? text : "";
  if (nFlags & MF_POPUP) it.popup.reset(reinterpret_cast<CMenu*>(nID));
  m_items.insert(m_items.begin() + static_cast<long>(at), std::move(it));
  return TRUE;
}
CMenu::Item* CMenu::Find(UINT pos, UINT nFlags) {
  return const_cast<Item*>(static_cast<const CMenu*>(this)->Find(pos, nFlags));
}
// By position, only this level is looked at. By command, the search goes depth first through the
// popups in menu order and the first match wins. The pointer is good only until the items of that
// menu are added to or removed.
const CMenu::Item* CMenu::Find(UINT pos, UINT nFlags) const {
  if (nFlags & MF_BYPOSITION) return pos < m_items.size() ? &m_items[pos] : nullptr;
  for (const Item& it : m_items) {
    if (!it.popup && !(it.flags & MF_SEPARATOR) && it.id == pos) return &it;
    if (it.popup)
      if (const Item* sub = it.popup->Find(pos, nFlags)) return sub;
  }
  return nullptr;
}
// Removes one item at most. By position it can take a popup item, whose submenu is freed with it;
// by command it searches the popups too but removes only a command.
BOOL CMenu::DeleteMenu(UINT pos, UINT nFlags) {
  if (nFlags & MF_BYPOSITION) {
    if (pos >= m_items.size()) return FALSE;
    m_items.erase(m_items.begin() + pos);
    return TRUE;
  }
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (!m_items[i].popup && m_items[i].id == pos && !(m_items[i].flags & MF_SEPARATOR)) {
      m_items.erase(m_items.begin() + static_cast<long>(i));
      return TRUE;
    }
    if (m_items[i].popup && m_items[i].popup->DeleteMenu(pos, nFlags)) return TRUE;
  }
  return FALSE;
}
// Gives -1 both for a position out of range and for a popup, and 0 for a separator.
// OnInitMenuPopup skips both values.
UINT CMenu::GetMenuItemID(int nPos) const {
  if (nPos < 0 || static_cast<size_t>(nPos) >= m_items.size()) return static_cast<UINT>(-1);
  const Item& it = m_items[static_cast<size_t>(nPos)];
  if (it.popup) return static_cast<UINT>(-1);
  return it.id;
}
// A result of -1 means not found. Since that has all bits set, compare with it before testing
// single flags.
UINT CMenu::GetMenuState(UINT id, UINT nFlags) const {
  const Item* it = Find(id, nFlags);
  return it ? (it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP)) : static_cast<UINT>(-1);
}
int CMenu::GetMenuString(UINT id, CString& r, UINT nFlags) const {
  const Item* it = Find(id, nFlags);
  r = it ? it->text : CString();
  return r.GetLength();
}
// Replaces all flags, not just those given, so a caller who wants to keep the gray or check state
// must pass it in again. A null text keeps the old one.
BOOL CMenu::ModifyMenu(UINT pos, UINT nFlags, UINT_PTR nID, const char* text) {
  Item* it = Find(pos, nFlags);
  if (!it) return FALSE;
  it->id = static_cast<UINT>(nID);
  it->flags = nFlags & ~static_cast<UINT>(MF_BYPOSITION);
  if (text) it->text = text;
  return TRUE;
}
// Only the gray and disabled bits change; nEnable also carries the choice between position and
// command for Find. Returns the former bits, where 0 means enabled, or -1 when there is no such
// item.
UINT CMenu::EnableMenuItem(UINT id, UINT nEnable) {
  Item* it = Find(id, nEnable);
  if (!it) return static_cast<UINT>(-1);
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  it->flags = (it->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (nEnable & (MF_GRAYED | MF_DISABLED));
  return old;
}
UINT CMenu::CheckMenuItem(UINT id, UINT nCheck) {
  Item* it = Find(id, nCheck);
  if (!it) return static_cast<UINT>(-1);
  UINT old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~static_cast<UINT>(MF_CHECKED)) | (nCheck & MF_CHECKED);
  return old;
}
CMenu* CMenu::GetSubMenu(int nPos) const {
  if (nPos < 0 || static_cast<size_t>(nPos) >= m_items.size()) return nullptr;
  return m_items[static_cast<size_t>(nPos)].popup.get();
}
namespace {
// Builds the Qt menu recursively. Each action writes its own id through chosen when triggered, so
// the variable must outlive the menu; an untouched value means that nothing was picked.
void FillPopup(QMenu* qm, const CMenu* menu, UINT* chosen) {
  for (const CMenu::Item& it : menu->m_items) {
    if (it.flags & MF_SEPARATOR) {
      qm->addSeparator();
    } else if (it.popup) {
      FillPopup(qm->addMenu(QString::fromUtf8(it.text.c_str()).replace("\t", "  ")), it.popup.get(), chosen);
    } else {
      // The part after a tab is the shortcut: "Open\tCtrl+O" becomes the text "Open" with the
      // shortcut Ctrl+O.
      const QStringList parts = QString::fromUtf8(it.text.c_str()).split('\t');
      QAction* a = qm->addAction(parts.value(0));
      if (parts.size() > 1) a->setShortcut(QKeySequence(parts[1]));
      a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
      a->setCheckable(it.flags & MF_CHECKED);
      a->setChecked(it.flags & MF_CHECKED);
      const UINT id = it.id;
      QObject::connect(a, &QAction::triggered, [chosen, id]() { *chosen = id; });
    }
  }
}
}  // namespace

// Without a hook and without a QApplication nothing is shown and the command stays 0. With
// TPM_RETURNCMD the id is the return value and nothing is posted; otherwise the result is TRUE
// even when no item was chosen.
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, const RECT*) {
  UINT cmd = 0;
  if (g_popupHook) {
    cmd = g_popupHook(this);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QMenu qm(lxafx::WidgetOf(pWnd));
    FillPopup(&qm, this, &cmd);
    // Blocks until the menu closes; the triggered action has filled in cmd by then.
    qm.exec(QPoint(x, y));
  }
  if (nFlags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
  // Posted rather than sent, so the handler runs from the message loop after this call is over.
  if (cmd && pWnd) pWnd->PostMessage(WM_COMMAND, cmd, 0);
  return TRUE;
}
BOOL CMenu::DestroyMenu() {
  m_items.clear();
  return TRUE;
}

// ---------------------------------------------------------------------------
// Frames
CFrameWnd::~CFrameWnd() {
  // The view may outlive the frame and must not keep a pointer to it. The test leaves the pointer
  // alone when another frame has taken the view since.
  if (m_pActiveView && m_pActiveView->m_pActiveIn == this) m_pActiveView->m_pActiveIn = nullptr;
  if (m_hAccelTable) DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::LoadAccelTable(UINT nID) {
  // The new table is loaded before the old one is destroyed, so a failing load keeps the old keys
  // working.
  HACCEL h = LoadAcceleratorsA(nullptr, nID);
  if (!h) return FALSE;
  if (m_hAccelTable) DestroyAcceleratorTable(m_hAccelTable);
  m_hAccelTable = h;
  return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable)
    return TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg) != 0;
  return FALSE;
}

// When both tables define a key, the active child's wins, because the frame's own table is tried
// only after it.
BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  // the commands go to the frame, which routes them to the active child
  if (m_pActiveChild && m_pActiveChild->m_hAccelTable &&
      TranslateAcceleratorA(m_hWnd, m_pActiveChild->m_hAccelTable, pMsg))
    return TRUE;
  return m_hAccelTable && TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg);
}

// Inside an MDI frame the command is sent to the frame's window instead of this one, so that it
// takes the full route from there. A child without an MDI frame acts as a plain frame.
BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg) {
  if (!m_pMDIFrame) return CFrameWnd::PreTranslateMessage(pMsg);
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST || !m_hAccelTable) return FALSE;
  return TranslateAcceleratorA(m_pMDIFrame->m_hWnd, m_hAccelTable, pMsg) != 0;
}

bool CFrameWnd::IsAcceleratorKey(const MSG* pMsg, bool shift, bool ctrl, bool alt) const {
  return m_hAccelTable && AfxAcceleratorCommand(m_hAccelTable, pMsg, shift, ctrl, alt) != 0;
}

// Asks the tables in the same order as PreTranslateMessage; a change to one belongs in the other
// too.
bool CMDIFrameWnd::IsAcceleratorKey(const MSG* pMsg, bool shift, bool ctrl, bool alt) const {
  if (m_pActiveChild && m_pActiveChild->m_hAccelTable &&
      AfxAcceleratorCommand(m_pActiveChild->m_hAccelTable, pMsg, shift, ctrl, alt))
    return true;
  return CFrameWnd::IsAcceleratorKey(pMsg, shift, ctrl, alt);
}

// Keeps two pointers in agreement: the frame's m_pActiveView and the view's m_pActiveIn. A view is
// active in one frame at a time, so taking it over makes the former frame forget it. No view is
// notified here; that happens on WM_MDIACTIVATE.
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL) {
  CView* pViewOld = m_pActiveView;
  if (pViewNew == pViewOld) return;
  if (pViewOld && pViewOld->m_pActiveIn == this) pViewOld->m_pActiveIn = nullptr;
  m_pActiveView = pViewNew;
  if (pViewNew) {
    if (pViewNew->m_pActiveIn && pViewNew->m_pActiveIn != this) pViewNew->m_pActiveIn->ForgetActiveView(pViewNew);
    // Must follow ForgetActiveView, which sets this same pointer to null.
    pViewNew->m_pActiveIn = this;
  }
}

void CFrameWnd::ForgetActiveView(CView* pView) {
  if (!pView || m_pActiveView != pView) return;
  m_pActiveView = nullptr;
  pView->m_pActiveIn = nullptr;
}

// Joins the frame's title and the document name: "Editor" and "notes.txt" give "Editor -
// notes.txt", while an empty title gives the name alone. The window text is set only when it
// differs.
void CFrameWnd::UpdateFrameTitleForDocument(const char* docName) {
  CString text = m_strTitle;
  if (docName && *docName) {
    if (!text.IsEmpty()) text += " - ";
    text += docName;
  }
  CString now;
  GetWindowText(now);
  if (now != text) SetWindowText(text);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = bAddToTitle ? GetActiveDocument() : nullptr;
  UpdateFrameTitleForDocument(doc ? doc->GetTitle().c_str() : nullptr);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = nullptr;
  if (bAddToTitle && m_pActiveChild) doc = m_pActiveChild->GetActiveDocument();
  UpdateFrameTitleForDocument(doc ? doc->GetTitle().c_str() : nullptr);
}

CDocument* CFrameWnd::GetActiveDocument() {
  CView* v = GetActiveView();
  return v ? v->GetDocument() : nullptr;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // the active view first (it routes on to its document)
  if (CView* v = GetActiveView(); v && v->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // the application last (not for child frames: their MDI frame asks it)
  if (!IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
    if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

namespace {
// Carries the state that an update handler sets over to the menu item with the same command id.
class CMenuItemCmdUI : public CCmdUI {
 public:
  CMenuItemCmdUI(CMenu* menu) : m_menu(menu) {}
  void Enable(BOOL bOn) override {
    CCmdUI::Enable(bOn);
    m_menu->EnableMenuItem(m_nID, MF_BYCOMMAND | (bOn ? MF_ENABLED : MF_GRAYED));
  }
  void SetCheck(int n) override {
    CCmdUI::SetCheck(n);
    m_menu->CheckMenuItem(m_nID, MF_BYCOMMAND | (n ? MF_CHECKED : MF_UNCHECKED));
  }
  void SetText(const char* s) override {
    CCmdUI::SetText(s);
    // ModifyMenu overwrites the flags, so the present gray and check state is read first and
    // passed along. Otherwise a new text would enable and uncheck the item.
    m_menu->ModifyMenu(m_nID, MF_BYCOMMAND | (m_menu->GetMenuState(m_nID, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED)), m_nID, s);
  }
  CMenu* m_menu;
};
}  // namespace

// Walks the submenus at once instead of waiting until each is opened, so one call on the top menu
// updates the whole tree.
void CFrameWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu) {
  if (bSysMenu || !pMenu) return;
  for (UINT i = 0; i < pMenu->GetMenuItemCount(); ++i) {
    if (CMenu* sub = pMenu->GetSubMenu(static_cast<int>(i))) {
      OnInitMenuPopup(sub, i, FALSE);
      continue;
    }
    UINT id = pMenu->GetMenuItemID(static_cast<int>(i));
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    CMenuItemCmdUI ui(pMenu);
    ui.m_nID = id;
    ui.m_nIndex = i;
    // The second argument is false for ids from 0xF000 up, whatever m_bAutoMenuEnable says.
    ui.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
  }
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
  if (pbMaximized) *pbMaximized = FALSE;
  return m_pActiveChild;
}
void CMDIFrameWnd::MDIActivate(CWnd* w) {
  for (CMDIChildWnd* c : m_children)
    if (c == w) {
      // the MDI area shows the window on top (with tabs: its tab chosen)
      QWidget* cw = lxafx::WidgetOf(c);
      auto* sub = cw ? qobject_cast<QMdiSubWindow*>(cw->parentWidget()) : nullptr;
      if (sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub) sub->mdiArea()->setActiveSubWindow(sub);
      // Needed even when the area already shows the window or there is none, because
      // m_pActiveChild is kept apart from Qt's active window. The return after it matters too:
      // handlers run by this call may change m_children, which the loop is walking.
      ChangeActiveChild(c);
      return;
    }
}

// Null means that no child is active; a child not in m_children is ignored. The old child is told
// first, then the new one, both with the old handle in wParam and the new one in lParam.
void CMDIFrameWnd::ChangeActiveChild(CMDIChildWnd* pChild) {
  if (pChild && std::find(m_children.begin(), m_children.end(), pChild) == m_children.end()) return;
  CMDIChildWnd* old = m_pActiveChild;
  if (old == pChild) {
    // a window activated before its view was set (a new document window):
    // activating it again tells its view
    if (pChild && pChild->GetActiveView() && pChild->GetActiveView() != pChild->m_pViewToldActive)
      pChild->SendMessage(WM_MDIACTIVATE, 0, reinterpret_cast<LPARAM>(pChild->GetSafeHwnd()));
    return;
  }
  // Set before any message goes out, so that handlers already see the new active child.
  m_pActiveChild = pChild;
  const auto from = reinterpret_cast<WPARAM>(old ? old->GetSafeHwnd() : nullptr);
  const auto to = reinterpret_cast<LPARAM>(pChild ? pChild->GetSafeHwnd() : nullptr);
  if (old) old->SendMessage(WM_MDIACTIVATE, from, to);
  // the old child's handler may have moved the activation on already
  if (pChild && m_pActiveChild == pChild) pChild->SendMessage(WM_MDIACTIVATE, from, to);
  OnActiveChildChanged();
}
CFrameWnd* CMDIFrameWnd::GetActiveFrame() { return m_pActiveChild ? static_cast<CFrameWnd*>(m_pActiveChild) : this; }
// Without an active child there is no active view; a view set on the MDI frame itself is not
// considered.
CView* CMDIFrameWnd::GetActiveView() const { return m_pActiveChild ? m_pActiveChild->GetActiveView() : nullptr; }

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pActiveChild && m_pActiveChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Calls CWnd's version on purpose of order: CFrameWnd's would ask the view and the application
  // again. The frame's own handlers come before the built-in window commands and so can replace
  // them.
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (OnMDIWindowCmd(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

namespace {
// The MDI area's window around a child frame (null when it is not in one).
QMdiSubWindow* SubWindowOf(const CMDIChildWnd* c) {
  QWidget* w = c ? lxafx::WidgetOf(const_cast<CMDIChildWnd*>(c)) : nullptr;
  return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}
// The frame keeps no pointer to its area, so the first child found in one answers for all. Without
// such a child the result is null and the arranging methods do nothing.
QMdiArea* AreaOf(const std::vector<CMDIChildWnd*>& children) {
  for (CMDIChildWnd* c : children)
    if (QMdiSubWindow* sub = SubWindowOf(c))
      if (sub->mdiArea()) return sub->mdiArea();
  return nullptr;
}
}  // namespace

bool CMDIFrameWnd::OnMDIWindowCmd(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (nID != ID_WINDOW_ARRANGE && nID != ID_WINDOW_CASCADE && nID != ID_WINDOW_TILE_HORZ && nID != ID_WINDOW_TILE_VERT)
    return false;
  // the document windows can be arranged while they are windows (not tabs)
  QMdiArea* area = AreaOf(m_children);
  const bool possible = m_pActiveChild && area && area->viewMode() == QMdiArea::SubWindowView;
  if (nCode == CN_UPDATE_COMMAND_UI) {
    static_cast<CCmdUI*>(pExtra)->Enable(possible);
    return true;
  }
  if (nCode != CN_COMMAND) return false;
  // With pHandlerInfo given, the caller only asks who would handle the command, so the target is
  // filled in and nothing is carried out.
  if (pHandlerInfo) {
    pHandlerInfo->pTarget = this;
    pHandlerInfo->pEntry = nullptr;
    return true;
  }
  // The command still counts as handled, so it is not offered to the application.
  if (!possible) return true;
  switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); break;
    case ID_WINDOW_CASCADE: MDICascade(); break;
    case ID_WINDOW_TILE_HORZ: MDITile(false); break;
    default: MDITile(true); break;
  }
  return true;
}

void CMDIFrameWnd::MDICascade() {
  QMdiArea* area = AreaOf(m_children);
  if (!area) return;
  // the active window comes last, on top of the others
  std::vector<QMdiSubWindow*> shown;
  QMdiSubWindow* active = SubWindowOf(m_pActiveChild);
  for (CMDIChildWnd* c : m_children)
    if (QMdiSubWindow* sub = SubWindowOf(c); sub && sub != active && !sub->isMinimized() && !sub->isHidden())
      shown.push_back(sub);
  if (active && !active->isMinimized() && !active->isHidden()) shown.push_back(active);
  if (shown.empty()) return;
  // each a title bar's height further down and right, as large as the
  // area leaves them
  const int step = std::max(20, shown.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, shown.front()));
  const QSize room = area->viewport()->size();
  const int n = static_cast<int>(shown.size());
  // With a step of 24, an area of 800 by 600 and three windows, each is 752 by 552; the third
  // starts at 48, 48 and ends exactly at the corner. The minimum of 160 by 120 takes over when
  // many windows leave less.
  const int width = std::max(160, room.width() - step * (n - 1));
  const int height = std::max(120, room.height() - step * (n - 1));
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = shown[static_cast<size_t>(i)];
    if (sub->isMaximized()) sub->showNormal();
    sub->setGeometry(step * i, step * i, width, height);
    sub->raise();
  }
  if (active) area->setActiveSubWindow(active);
}
// Vertical puts the windows side by side in columns, otherwise they are stacked in rows, in the
// order of m_children. Minimised and hidden windows are left out.
void CMDIFrameWnd::MDITile(bool vertical) {
  QMdiArea* area = AreaOf(m_children);
  if (!area) return;
  std::vector<QMdiSubWindow*> shown;
  for (CMDIChildWnd* c : m_children)
    if (QMdiSubWindow* sub = SubWindowOf(c); sub && !sub->isMinimized() && !sub->isHidden()) shown.push_back(sub);
  if (shown.empty()) return;
  const QSize room = area->viewport()->size();
  const int n = static_cast<int>(shown.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = shown[static_cast<size_t>(i)];
    if (sub->isMaximized()) sub->showNormal();
    if (vertical) {
      // Multiplying before dividing spreads the remainder and leaves no gaps: a width of 1000 for
      // three windows gives the edges 0, 333, 666 and 1000. Each window starts where the one
      // before it ends.
      const int x0 = room.width() * i / n, x1 = room.width() * (i + 1) / n;
      sub->setGeometry(x0, 0, x1 - x0, room.height());
    } else {
      const int y0 = room.height() * i / n, y1 = room.height() * (i + 1) / n;
      sub->setGeometry(0, y0, room.width(), y1 - y0);
    }
  }
}
// Lines up the minimised windows in one row along the bottom edge, from the left.
void CMDIFrameWnd::MDIIconArrange() {
  QMdiArea* area = AreaOf(m_children);
  if (!area) return;
  int x = 0;
  const int bottom = area->viewport()->height();
  for (CMDIChildWnd* c : m_children)
    if (QMdiSubWindow* sub = SubWindowOf(c); sub && sub->isMinimized()) {
      const QSize size = sub->size();
      sub->move(x, bottom - size.height());
      x += size.width();
    }
}

bool CMDIChildWnd::GetMDIRect(RECT* rect) const {
  QMdiSubWindow* sub = SubWindowOf(this);
  if (!sub || !rect) return false;
  // Right and bottom are computed as one past the last pixel, because QRect::right() is one less:
  // left 10 and width 200 give 210, not 209. SetMDIRect subtracts them again and gets the same
  // size.
  const QRect g = sub->geometry();
  *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  return true;
}
void CMDIChildWnd::SetMDIRect(const RECT& rect) {
  if (QMdiSubWindow* sub = SubWindowOf(this))
    sub->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}
// Answers 1 for maximised, 2 for minimised and 3 for all else, including a child that is in no MDI
// area.
int CMDIChildWnd::GetMDIState() const {
  QMdiSubWindow* sub = SubWindowOf(this);
  if (sub && sub->isMaximized()) return 1;
  if (sub && sub->isMinimized()) return 2;
  return 3;
}
void CMDIChildWnd::MDIMaximize() {
  if (QMdiSubWindow* sub = SubWindowOf(this)) sub->showMaximized();
}
void CMDIChildWnd::MDIMinimize() {
  if (QMdiSubWindow* sub = SubWindowOf(this)) sub->showMinimized();
}
void CMDIChildWnd::MDIRestore() {
  if (QMdiSubWindow* sub = SubWindowOf(this)) sub->showNormal();
}

CMDIChildWnd::~CMDIChildWnd() { LeaveMDIFrame(false); }
// Leaves the former frame first, so a child is in one list at a time. Joining does not activate
// the child; null only leaves.
void CMDIChildWnd::SetMDIFrame(CMDIFrameWnd* f) {
  MDIDestroy();
  m_pMDIFrame = f;
  if (f) f->m_children.push_back(this);
}
BOOL CMDIChildWnd::DestroyWindow() {
  // Leaves the frame while the window still exists, so that this child can still receive its
  // deactivation message.
  MDIDestroy();
  QWidget* w = lxafx::WidgetOf(this);
  // Looked up before the window is destroyed, since the way to it leads through the frame's
  // widget. After the base call only local variables are used.
  QMdiSubWindow* sub = w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
  const BOOL done = CFrameWnd::DestroyWindow();
  if (sub) {
    // the MDI area made the window around the frame's: it goes with it
    // (later: this may run inside that window's own close event)
    sub->hide();
    sub->deleteLater();
  }
  return done;
}
void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (CDocument* doc = GetActiveDocument()) {
    // the windows of a document that has several are numbered in the
    // order of its views: "<title>:1", "<title>:2" ...
    CString text = doc->GetTitle();
    int windows = 0, mine = 0;
    for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
      CView* v = doc->GetNextView(pos);
      CFrameWnd* f = v && v->GetSafeHwnd() ? v->GetParentFrame() : nullptr;
      // ++windows is never zero here, so it only counts, and the last test notes this frame's own
      // number. With two windows on "a.txt" the second becomes "a.txt:2"; a single window stays
      // without a number.
      if (f && f->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) && ++windows && f == this) mine = windows;
    }
    if (windows > 1 && mine > 0) text.Format("%s:%d", doc->GetTitle().c_str(), mine);
    CString now;
    GetWindowText(now);
    if (now != text) SetWindowText(text);
  }
  if (m_pMDIFrame) m_pMDIFrame->OnUpdateFrameTitle(bAddToTitle);
}
void CMDIChildWnd::SetDefaultFrameSize() {
  QWidget* w = lxafx::WidgetOf(this);
  auto* sub = w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
  QMdiArea* area = sub ? sub->mdiArea() : nullptr;
  if (!area || sub->isMaximized()) return;
  // the size it has when restored: a tab or a maximised window comes back
  // to it when the windows are arranged or the tabs are switched off
  const int step = 24;
  const int others = m_pMDIFrame ? static_cast<int>(m_pMDIFrame->m_children.size()) - 1 : 0;
  // New windows are staggered by 24 pixels and start over after eight: with nine others, 9 % 8 = 1
  // gives an offset of 24. The count expects this child to have joined the frame already.
  const int offset = step * (others % 8);
  QSize room = area->viewport()->size();
  // A very small area is raised to at least 640 by 480 in each direction, so 1000 by 200 counts as
  // 1000 by 480.
  if (room.width() < 320 || room.height() < 240) room = room.expandedTo(QSize(640, 480));
  sub->setGeometry(offset, offset, std::max(160, room.width() - offset - step),
                   std::max(120, room.height() - offset - step));
  if (area->viewMode() == QMdiArea::TabbedView) sub->showMaximized();  // a tab fills the area
}
LRESULT CMDIChildWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // With a close handler set, the message ends here and the window stays open unless the handler
  // destroys it.
  if (message == WM_CLOSE && m_onCloseRequest) {
    auto handler = m_onCloseRequest;  // the handler may clear or replace it
    handler(this);
    return 0;
  }
  // Both sides of a change arrive here, and lParam naming this child means activation. The view
  // told is kept in m_pViewToldActive, so ChangeActiveChild can send the message again for a view
  // that was set later.
  if (message == WM_MDIACTIVATE) {
    auto childOf = [](UINT_PTR h) { return dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(reinterpret_cast<HWND>(h))); };
    CMDIChildWnd* deactivated = childOf(wParam);
    CMDIChildWnd* activated = childOf(static_cast<UINT_PTR>(lParam));
    const bool activate = activated == this;
    OnMDIActivate(activate, activated, deactivated);
    // then the frame's active view follows the frame
    m_pViewToldActive = activate ? GetActiveView() : nullptr;
    if (CView* view = GetActiveView()) {
      if (activate)
        view->OnActivateView(TRUE, view, deactivated ? deactivated->GetActiveView() : nullptr);
      else
        view->OnActivateView(FALSE, activated ? activated->GetActiveView() : nullptr, view);
    }
    return 0;
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}
void CMDIChildWnd::MDIActivate() {
  if (m_pMDIFrame) m_pMDIFrame->MDIActivate(this);
}
void CMDIChildWnd::MDIDestroy() { LeaveMDIFrame(true); }

// Does nothing the second time, since m_pMDIFrame is cleared at the start; a destructor after
// DestroyWindow is therefore harmless. The child leaves the list before a successor is picked, so
// it cannot pick itself. The list is in order of joining, so the successor is the child that
// joined last. bWhole is false only from the destructor.
void CMDIChildWnd::LeaveMDIFrame(bool bWhole) {
  if (!m_pMDIFrame) return;
  CMDIFrameWnd* frame = m_pMDIFrame;
  m_pMDIFrame = nullptr;
  auto& v = frame->m_children;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (frame->m_pActiveChild != this) return;
  // the most recent other child takes the activation
  CMDIChildWnd* next = v.empty() ? nullptr : v.back();
  if (bWhole) {
    frame->ChangeActiveChild(next);
    return;
  }
  // a child in its destructor is past being told: only the next one is
  frame->m_pActiveChild = next;
  // wParam is 0 so that the next child does not get a handle to the one being destroyed.
  if (next) next->SendMessage(WM_MDIACTIVATE, 0, reinterpret_cast<LPARAM>(next->GetSafeHwnd()));
  frame->OnActiveChildChanged();
}

// ---------------------------------------------------------------------------
CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate() {
  // The documents are not deleted, only cut loose, so that none keeps a pointer to a template that
  // is gone.
  POSITION pos = m_docList.GetHeadPosition();
  while (pos) static_cast<CDocument*>(m_docList.GetNext(pos))->m_pDocTemplate = nullptr;
}

// The strings are fields separated by newlines, counted from 0. In "App\nDoc\n\n.txt" index 1
// gives "Doc" and index 3 gives ".txt". FALSE covers both a missing field and an empty one such as
// index 2, and r is empty in either case.
BOOL CDocTemplate::GetDocString(CString& r, DocStringIndex index) const {
  std::string s = m_strDocStrings.str();
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    size_t nl = s.find('\n', start);
    if (nl == std::string::npos) {
      r.Empty();
      return FALSE;
    }
    start = nl + 1;
  }
  size_t nl = s.find('\n', start);
  r = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start).c_str();
  return !r.IsEmpty();
}

// An open document with exactly this path wins over the extension. Otherwise rpDocMatch stays
// null, and a path that fits no extension is still answered with yesAttemptForeign, not refused.
CDocTemplate::Confidence CDocTemplate::MatchDocType(const char* path, CDocument*& rpDocMatch) {
  rpDocMatch = nullptr;
  POSITION pos = GetFirstDocPosition();
  while (pos) {
    CDocument* d = GetNextDoc(pos);
    if (d->GetPathName() == CString(path)) {
      rpDocMatch = d;
      return yesAlreadyOpen;
    }
  }
  CString ext;
  if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
    // ".vkm" or "*.vkm", possibly several separated by ';'
    std::string p = path ? path : "";
    std::string list = ext.str();
    size_t b = 0;
    while (b <= list.size()) {
      size_t e = list.find(';', b);
      // Takes one entry of the list and compares it with the end of the path, ignoring case. With
      // "*.vkm;*.txt" and "a.TXT", the entry ".vkm" fails and ".txt" matches.
      std::string one = list.substr(b, e == std::string::npos ? std::string::npos : e - b);
      if (!one.empty() && one[0] == '*') one.erase(0, 1);
      if (!one.empty() && p.size() >= one.size() &&
          CString(p.substr(p.size() - one.size()).c_str()).CompareNoCase(one.c_str()) == 0)
        return yesAttemptNative;
      if (e == std::string::npos) break;
      b = e + 1;
    }
  }
  return yesAttemptForeign;
}

void CDocTemplate::AddDocument(CDocument* d) {
  m_docList.AddTail(d);
  d->m_pDocTemplate = this;
}
// Also accepts a document that is not in the list; its template pointer is cleared all the same.
void CDocTemplate::RemoveDocument(CDocument* d) {
  POSITION pos = m_docList.Find(d);
  if (pos) m_docList.RemoveAt(pos);
  d->m_pDocTemplate = nullptr;
}
// m_pDocClass must describe a class derived from CDocument, because the cast is not checked. Null
// comes back when there is no class or the object could not be made.
CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  auto* d = static_cast<CDocument*>(m_pDocClass->CreateObject());
  if (d) AddDocument(d);
  return d;
}

// Starts at the parent, so a frame does not find itself. The nearest frame wins: a view in an MDI
// child gets that child, not the MDI frame around it.
CFrameWnd* CWnd::GetParentFrame() const {
  for (CWnd* w = GetParent(); w; w = w->GetParent())
    if (w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
  return nullptr;
}
