// Tool-bar button images by command, the user images and the combo boxes
// that take a button's place.
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <memory>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <map>

#include "afx/Input.h"
#include "afx/WinApp.h"
#include "afx/WndQt.h"
#include "docking/DockingQt.h"

namespace {
// Keeps one icon per command id for the whole program and puts it on tool-bar buttons, which are
// matched by the id stored in their action's data. A filter on the bar's widgets reports left
// presses and double clicks to the bar before Qt handles them. A combo button holds its own
// entries until ReplaceButton makes a QComboBox and binds it through Attach; from then on calls go
// to the live box, and the next Attach copies its state back. BCGPTypeKey plays a key stroke,
// offering it to the application's message translation before the widget gets it.
std::map<UINT, QIcon>& CommandImages()
{
  static std::map<UINT, QIcon> images;
  return images;
}
CBCGPToolBarImages* g_userImages = nullptr;
QToolBar* BarOf(const CWnd* w) { return qobject_cast<QToolBar*>(lxafx::WidgetOf(w)); }
}  // namespace

namespace {
// Left presses and double clicks on a bar and its buttons, told to the bar
// first. Owned by the bar's widget; the bar lets go of it when it goes.
class BarInputFilter : public QObject {
 public:
  // Being a child of the host, the filter is deleted by Qt together with that widget, so nobody
  // else may delete it.
  BarInputFilter(CBCGPToolBar* bar, QWidget* host) : QObject(host), m_bar(bar), m_host(host)
  {
    // FilterOf finds the filter by this exact name, so the two strings must stay the same.
    setObjectName(QStringLiteral("lxbarinput"));
  }
  // Null once the bar is destroyed; from then on the filter lets every event through untouched.
  CBCGPToolBar* m_bar;

  bool eventFilter(QObject* watched, QEvent* e) override
  {
    if (!m_bar || (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick))
      return false;
    if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
      return false;
    // Qt delivers the second press of a double click as MouseButtonDblClick, so OnLButtonPress
    // runs once for the pair. Returning false lets the widget still handle the press.
    if (e->type() == QEvent::MouseButtonPress) {
      m_bar->OnLButtonPress();
      return false;
    }
    auto* button = qobject_cast<QToolButton*>(watched);
    QAction* a = button ? button->defaultAction() : nullptr;
    // Only an enabled command button can take a double click, and none does in customize mode;
    // elsewhere the event goes on to the widget.
    if (!a || a->isSeparator() || !a->isEnabled() || CBCGPToolBar::IsCustomizeMode())
      return false;
    // The index counts separators too, since it is the position among all the host's actions.
    // Returning true, when the bar handled the double click, keeps the event from the button.
    const int index = static_cast<int>(m_host->actions().indexOf(a));
    return index >= 0 && m_bar->OnButtonDoubleClick(index, a->data().toUInt()) != FALSE;
  }

 private:
  QWidget* m_host;  // the bar's widget (a tool bar or the menu bar)
};

// The lookup goes by name and the cast is unchecked, so no other direct child of the host may
// carry this name. Without a host the result is null.
BarInputFilter* FilterOf(QWidget* host)
{
  return host ? static_cast<BarInputFilter*>(host->findChild<QObject*>(QStringLiteral("lxbarinput"),
                                                                        Qt::FindDirectChildrenOnly))
              : nullptr;
}
}  // namespace

namespace lxdock {
void WatchBarInput(CBCGPToolBar* bar, QWidget* widget)
{
  // One filter per bar serves all its widgets: it is made on the first call and found again later.
  // Qt keeps a single registration per filter and object, so watching the same widget twice does
  // not report a press twice.
  QWidget* host = lxafx::WidgetOf(bar);
  if (!host || !widget) return;
  BarInputFilter* filter = FilterOf(host);
  if (!filter) filter = new BarInputFilter(bar, host);
  widget->installEventFilter(filter);
}

void ApplyCommandImage(QAction* a)
{
  // Separators have no image, and a widget action, such as a placed combo box, shows its own
  // widget instead of an icon.
  if (!a || a->isSeparator() || qobject_cast<QWidgetAction*>(a)) return;
  const UINT id = a->data().toUInt();
  auto it = CommandImages().find(id);
  // The search uses find rather than operator[], which would add an empty icon and make
  // HasCommandImage answer yes. A missing entry gives an empty QIcon, which takes the old image
  // off.
  a->setIcon(it != CommandImages().end() ? it->second : QIcon());
  // the text stays: the tool tip when the image is shown
  a->setToolTip(a->text());
}
}  // namespace lxdock

void CBCGPToolBar::SetCommandImage(UINT id, const uint32_t* argb, int width, int height)
{
  // No pixels or a size that is not positive means removal; the loop over the bars below then
  // clears the icon from the buttons.
  if (!argb || width <= 0 || height <= 0) {
    CommandImages().erase(id);
  } else {
    QImage image(width, height, QImage::Format_ARGB32);
    // The source is row by row without padding: at width 16, pixel (3, 2) is entry 2 * 16 + 3 =
    // 35. The size_t cast keeps the product from overflowing int.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.setPixel(x, y, argb[static_cast<size_t>(y) * width + x]);
    CommandImages()[id] = QIcon(QPixmap::fromImage(image));
  }
  // the bars that exist follow at once
  for (QWidget* w : QApplication::allWidgets())
    if (auto* tb = qobject_cast<QToolBar*>(w))
      for (QAction* a : tb->actions())
        if (!a->isSeparator() && a->data().toUInt() == id) lxdock::ApplyCommandImage(a);
}

BOOL CBCGPToolBar::HasCommandImage(UINT id) { return CommandImages().count(id) != 0; }

BOOL CBCGPToolBar::ButtonShowsImage(UINT id) const
{
  QToolBar* tb = BarOf(this);
  if (!tb) return FALSE;
  // The first plain button of the command decides. Having an icon is not enough: the bar must also
  // be in icon-only style.
  for (QAction* a : tb->actions())
    if (!a->isSeparator() && a->data().toUInt() == id && !qobject_cast<QWidgetAction*>(a))
      return !a->icon().isNull() && tb->toolButtonStyle() == Qt::ToolButtonIconOnly;
  return FALSE;
}

BOOL CBCGPToolBar::GetItemRect(int index, LPRECT rect) const
{
  QToolBar* tb = BarOf(this);
  if (!tb || !rect || index < 0 || index >= tb->actions().size()) return FALSE;
  QWidget* w = tb->widgetForAction(tb->actions()[index]);
  // Visibility is asked relative to the bar, so a bar that is itself hidden can still give
  // rectangles for its buttons.
  if (!w || !w->isVisibleTo(tb)) return FALSE;
  // QRect::right() and bottom() name the last pixel inside, while a RECT ends one past it. A
  // button at left 10 and 24 wide has right() 33, and 34 is stored.
  const QRect g = w->geometry();
  *rect = RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
  return TRUE;
}

void CBCGPToolBar::SetUserImages(CBCGPToolBarImages* images) { g_userImages = images; }
CBCGPToolBarImages* CBCGPToolBar::GetUserImages() { return g_userImages; }

CBCGPToolBar::~CBCGPToolBar()
{
  // The filter belongs to the widget and may outlive this object, so its pointer back must be
  // cleared.
  if (BarInputFilter* filter = FilterOf(lxafx::WidgetOf(this)))
    filter->m_bar = nullptr;
  // The bar owns the combo buttons in m_combos; their boxes belong to Qt and are not deleted here.
  for (CBCGPToolbarComboBoxButton* c : m_combos) {
    c->Attach(nullptr, nullptr);
    delete c;
  }
}

// ---------------------------------------------------------------------------
BOOL CBCGPToolBarImages::Load(const char* path)
{
  QImage image;
  // A null path or an unreadable image returns before any member changes, so what was loaded
  // earlier stays.
  if (!path || !image.load(QString::fromUtf8(path))) return FALSE;
  image = image.convertToFormat(QImage::Format_ARGB32);
  m_width = image.width();
  m_height = image.height();
  m_pixels.assign(static_cast<size_t>(m_width) * m_height, 0);
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x) m_pixels[static_cast<size_t>(y) * m_width + x] = image.pixel(x, y);
  return !m_pixels.empty();
}

int CBCGPToolBarImages::GetCount() const
{
  // Images lie side by side in one row, and an incomplete last one is not counted: a 100 pixel
  // wide sheet with 16 pixel images gives 6. A sheet lower than one image gives 0.
  return m_size.cx > 0 && m_height >= m_size.cy ? m_width / static_cast<int>(m_size.cx) : 0;
}

BOOL CBCGPToolBarImages::GetImage(int index, std::vector<uint32_t>& argb) const
{
  // On a bad index the caller's vector is left as it was.
  if (index < 0 || index >= GetCount()) return FALSE;
  const int w = static_cast<int>(m_size.cx), h = static_cast<int>(m_size.cy);
  argb.assign(static_cast<size_t>(w) * h, 0);
  // Each row is cut out at column index * w. For image 2 of width 16 in a sheet 100 wide, pixel
  // (3, 1) comes from entry 100 + 32 + 3 = 135.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      argb[static_cast<size_t>(y) * w + x] = m_pixels[static_cast<size_t>(y) * m_width + index * w + x];
  return TRUE;
}

// ---------------------------------------------------------------------------
CBCGPToolbarComboBoxButton::CBCGPToolbarComboBoxButton(UINT id, int image, DWORD style, int width)
    : m_nID(id), m_iImage(image), m_dwStyle(style), m_iWidth(width) {}

namespace {
// The button holds its box through a guarded pointer that empties itself
// when the box goes (with its action or its bar), so the button never has
// to listen to the box's destruction.
using BoxRef = QPointer<QComboBox>;
// Null both when no box was ever attached and when the attached one has been destroyed; callers
// then fall back to the stored entries.
QComboBox* ComboOf(void* p) { return p ? static_cast<BoxRef*>(p)->data() : nullptr; }
}  // namespace

// Frees only the guarded pointer; the box itself is left to its Qt owner.
CBCGPToolbarComboBoxButton::~CBCGPToolbarComboBoxButton() { delete static_cast<BoxRef*>(m_pCombo); }

void CBCGPToolbarComboBoxButton::Attach(CBCGPToolBar* bar, void* widget)
{
  // The old box must be read before its guard is deleted below. While a box is attached the box is
  // what counts, and m_items, m_iSel and m_strText are brought up to date from it here.
  if (QComboBox* old = ComboOf(m_pCombo)) {
    // what the box holds stays with the button
    m_items.clear();
    for (int i = 0; i < old->count(); ++i) m_items.emplace_back(old->itemText(i).toUtf8().constData());
    m_iSel = old->currentIndex();
    m_strText = old->currentText().toUtf8().constData();
  }
  m_pBar = bar;
  delete static_cast<BoxRef*>(m_pCombo);
  m_pCombo = widget ? new BoxRef(static_cast<QComboBox*>(widget)) : nullptr;
  if (QComboBox* box = ComboOf(m_pCombo)) {
    for (const CString& item : m_items) box->addItem(QString::fromUtf8(item.c_str()));
    // Adding to an empty box can select the first entry by itself, so the selection is set after
    // filling; -1 means none. The edit text comes last because setting the index overwrites it.
    box->setCurrentIndex(m_iSel);
    if (box->isEditable()) box->setEditText(QString::fromUtf8(m_strText.c_str()));
  }
}

int CBCGPToolbarComboBoxButton::AddItem(const char* text)
{
  if (QComboBox* box = ComboOf(m_pCombo)) {
    box->addItem(QString::fromUtf8(text ? text : ""));
    return box->count() - 1;
  }
  m_items.emplace_back(text ? text : "");
  return static_cast<int>(m_items.size()) - 1;
}

int CBCGPToolbarComboBoxButton::GetCount() const
{
  if (QComboBox* box = ComboOf(m_pCombo)) return box->count();
  return static_cast<int>(m_items.size());
}

CString CBCGPToolbarComboBoxButton::GetItem(int i) const
{
  if (i < 0 || i >= GetCount()) return CString();
  if (QComboBox* box = ComboOf(m_pCombo)) return CString(box->itemText(i).toUtf8().constData());
  return m_items[static_cast<size_t>(i)];
}

BOOL CBCGPToolbarComboBoxButton::SelectItem(int i)
{
  // The check uses GetCount, so it fits whichever store is in use, the box or m_items.
  if (i < 0 || i >= GetCount()) return FALSE;
  if (QComboBox* box = ComboOf(m_pCombo)) {
    box->setCurrentIndex(i);
    return TRUE;
  }
  m_iSel = i;
  m_strText = m_items[static_cast<size_t>(i)];
  return TRUE;
}

int CBCGPToolbarComboBoxButton::GetCurSel() const
{
  if (QComboBox* box = ComboOf(m_pCombo)) return box->currentIndex();
  return m_iSel;
}

void CBCGPToolbarComboBoxButton::RemoveAllItems()
{
  // The stored entries are cleared as well as the box, so none of them come back if the box goes
  // away.
  if (QComboBox* box = ComboOf(m_pCombo)) box->clear();
  m_items.clear();
  m_iSel = -1;
  m_strText.Empty();
}

int CBCGPToolbarComboBoxButton::InsertItem(int i, const char* text)
{
  // A position out of range means append; i equal to the count is valid and does the same.
  if (i < 0 || i > GetCount()) i = GetCount();
  if (QComboBox* box = ComboOf(m_pCombo)) {
    // the typed text stays as it was
    const QString typed = box->currentText();
    box->insertItem(i, QString::fromUtf8(text ? text : ""));
    if (box->isEditable()) box->setEditText(typed);
    return i;
  }
  m_items.insert(m_items.begin() + i, CString(text ? text : ""));
  // Keeps the same entry selected: with entry 2 selected, an insertion at 1 moves the selection to
  // 3.
  if (m_iSel >= i) ++m_iSel;
  return i;
}

BOOL CBCGPToolbarComboBoxButton::DeleteItem(int i)
{
  if (i < 0 || i >= GetCount()) return FALSE;
  if (QComboBox* box = ComboOf(m_pCombo)) {
    // Removing the current entry makes Qt change the edit text, so what was typed is saved and put
    // back.
    const QString typed = box->currentText();
    box->removeItem(i);
    if (box->isEditable()) box->setEditText(typed);
    return TRUE;
  }
  m_items.erase(m_items.begin() + i);
  // Deleting the selected entry leaves no selection; deleting one before it moves the index down,
  // from 3 to 2 for example.
  if (m_iSel == i) m_iSel = -1;
  else if (m_iSel > i) --m_iSel;
  return TRUE;
}

CString CBCGPToolbarComboBoxButton::GetText() const
{
  if (QComboBox* box = ComboOf(m_pCombo)) return CString(box->currentText().toUtf8().constData());
  return m_strText;
}

void CBCGPToolbarComboBoxButton::SetText(const char* text)
{
  if (QComboBox* box = ComboOf(m_pCombo)) {
    // A box without an edit field can only show its entries, so the text is looked up; if it is
    // not found, findText gives -1 and the selection is cleared.
    if (box->isEditable())
      box->setEditText(QString::fromUtf8(text ? text : ""));
    else
      box->setCurrentIndex(box->findText(QString::fromUtf8(text ? text : "")));
    return;
  }
  m_strText = text ? text : "";
}

// ---------------------------------------------------------------------------
int CBCGPToolBar::ReplaceButton(UINT id, CBCGPToolbarComboBoxButton* button)
{
  // Takes ownership of the button in all cases: it is kept in m_combos or deleted here, so after a
  // result of 0 the caller's pointer is no longer valid.
  QToolBar* tb = BarOf(this);
  if (!tb || !button) {
    delete button;
    return 0;
  }
  int replaced = 0;
  // The loop works on a copy of the list, because it adds and removes actions on the bar as it
  // goes.
  const QList<QAction*> actions = tb->actions();
  for (int i = 0; i < actions.size(); ++i) {
    QAction* a = actions[i];
    if (a->isSeparator() || a->data().toUInt() != id || qobject_cast<QWidgetAction*>(a)) continue;
    if (replaced) {  // one box per bar: further buttons of the command go
      tb->removeAction(a);
      a->deleteLater();
      continue;
    }
    auto* box = new QComboBox;
    // The low two style bits hold the combo kind, and they are compared as a whole:
    // CBS_DROPDOWNLIST (3) contains the bit of CBS_DROPDOWN (2) but must not become editable.
    box->setEditable((button->GetStyle() & 0x3) == CBS_DROPDOWN);
    if (button->GetWidth() > 0) box->setFixedWidth(button->GetWidth());
    box->setToolTip(a->text());
    box->setMaxVisibleItems(15);
    // Enter must not add the typed text to the list; entries come only through the button's
    // methods.
    box->setInsertPolicy(QComboBox::NoInsert);
    const UINT cmd = id;
    // Enter in an editable box is both the edit's return and, when the text
    // is one of the entries, the box's activation: the command goes once.
    auto sending = std::make_shared<bool>(false);
    auto send = [this, cmd, sending]() {
      if (*sending) return;
      *sending = true;
      // The zero timer clears the flag once control is back in the event loop, after both signals
      // of one Enter have passed. The flag is shared so that it outlives the box if the command
      // destroys it.
      QTimer::singleShot(0, [sending]() { *sending = false; });
      if (CWnd* f = GetParentFrame() ? static_cast<CWnd*>(GetParentFrame()) : GetParent())
        f->SendMessage(WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
    };
    // activated is emitted for choices by the user only, so SelectItem from code sends no command.
    QObject::connect(box, QOverload<int>::of(&QComboBox::activated), tb, [send](int) { send(); });
    if (box->lineEdit()) QObject::connect(box->lineEdit(), &QLineEdit::returnPressed, tb, send);
    // The box goes in before the old action and that action is removed afterwards, which keeps its
    // place on the bar.
    QAction* placed = tb->insertWidget(a, box);
    // The new action carries the command id too, so lookups by id still find it.
    placed->setData(id);
    placed->setText(a->text());
    tb->removeAction(a);
    a->deleteLater();
    // a box that was on this bar before is replaced
    for (size_t k = 0; k < m_combos.size(); ++k)
      if (m_combos[k]->GetID() == id) {
        m_combos[k]->Attach(nullptr, nullptr);
        delete m_combos[k];
        m_combos.erase(m_combos.begin() + static_cast<long>(k));
        break;
      }
    // the box goes with its action when the bar's buttons are made again
    button->Attach(this, box);
    m_combos.push_back(button);
    ++replaced;
  }
  if (!replaced) delete button;
  return replaced;
}

CBCGPToolbarComboBoxButton* CBCGPToolBar::GetComboButton(UINT id) const
{
  // A button whose box was destroyed or taken off the bar stays in m_combos but is not returned.
  QToolBar* tb = BarOf(this);
  for (CBCGPToolbarComboBoxButton* c : m_combos) {
    QComboBox* box = ComboOf(c->m_pCombo);
    if (c->GetID() != id || !box || !tb) continue;
    // only while its box is still on the bar
    for (QAction* a : tb->actions())
      if (auto* wa = qobject_cast<QWidgetAction*>(a); wa && tb->widgetForAction(a) == box) return c;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
namespace {
// Gives 0 for a key that is not listed, which makes BCGPTypeKey refuse it.
int QtKeyOf(UINT vk)
{
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
  switch (vk) {
    case VK_DELETE: return Qt::Key_Delete;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_RETURN: return Qt::Key_Return;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_OEM_PLUS: return Qt::Key_Equal;
    default: return 0;
  }
}
}  // namespace

BOOL BCGPTypeKey(CWnd* wnd, UINT vk, BOOL ctrl, BOOL shift)
{
  QWidget* w = lxafx::WidgetOf(wnd);
  const int key = QtKeyOf(vk);
  if (!w || !key) return FALSE;
  // A widget with a focus proxy passes its keyboard input on, so the events go to the proxy. The
  // message below still names the window of wnd.
  if (QWidget* focus = w->focusProxy()) w = focus;
  AfxEnsureInputTracking();
  Qt::KeyboardModifiers mods;
  if (ctrl) mods |= Qt::ControlModifier;
  if (shift) mods |= Qt::ShiftModifier;
  // the modifier keys go down first, as on the keyboard
  if (ctrl) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(w, &down);
  }
  if (shift) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Shift, mods);
    QApplication::sendEvent(w, &down);
  }
  MSG msg{};
  msg.hwnd = wnd->GetSafeHwnd();
  msg.message = WM_KEYDOWN;
  msg.wParam = vk;
  msg.lParam = 1;
  CWinApp* app = AfxGetApp();
  // As in a message loop, the application may use the key, as an accelerator for instance; then
  // the widget gets neither press nor release of it.
  const bool taken = app && app->PreTranslateMessage(&msg);
  if (!taken) {
    QString text;
    // Ctrl with a letter yields the control character, so Ctrl+C gives 3. Otherwise Shift decides
    // the case: 'B' alone becomes 'b'.
    if (ctrl && vk >= 'A' && vk <= 'Z') text = QChar(static_cast<char16_t>(vk - 'A' + 1));
    else if (vk >= 'A' && vk <= 'Z') text = QChar(static_cast<char16_t>(shift ? vk : vk - 'A' + 'a'));
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
  }
  // The modifiers are released in reverse order, even if the key was taken, so that no press is
  // left without its release.
  if (shift) {
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::sendEvent(w, &up);
  }
  if (ctrl) {
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
  }
  // TRUE means the key was sent to the widget; FALSE means the application took it or, from the
  // check at the top, that there was no widget or no known key.
  return taken ? FALSE : TRUE;
}
