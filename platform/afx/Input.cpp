/*
 * Gives Win32-style input calls a Qt footing: key and mouse state, accelerator tables, cursors and
 * the wait cursor. An application-wide event filter feeds one shared state record, which the key
 * calls read and which remembers the widget last under the mouse. Accelerator matching takes its
 * modifiers from that record or from the caller, and a match becomes a WM_COMMAND. SetCursor
 * stores one current cursor and applies it to the capturing or last mouse widget; later mouse
 * events carry it to each new widget. Tables and cursors loaded by id must be registered first.
 */
#include "afx/Input.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <strings.h>

#include "afx/ResourceText.h"
#include "afx/WinApp.h"
#include "afx/WndQt.h"

// ---------------------------------------------------------------------------
// Keyboard and mouse state, the cursor window
namespace {
// The input as of the last event seen, not as of now. The event filter writes it; GetKeyState and
// SetCursor read it.
struct InputState {
  Qt::KeyboardModifiers modifiers;
  Qt::MouseButtons buttons;
  std::set<UINT> keysDown;
  // A QPointer turns null when the widget is destroyed, so SetCursor cannot reach a dead widget
  // through it.
  QPointer<QWidget> mouseWidget;  // had the last mouse message
};
InputState& State() {
  static InputState s;
  return s;
}

// Declared ahead because mouse tracking applies the cursor, while the definition needs the cursor
// records further down.
void ApplyCursorTo(QWidget* w);

// Updates modifiers and the set of held keys from one key event. Qt key codes are translated
// first, so the set holds the same virtual key numbers that GetKeyState is asked for.
void NoteKey(QKeyEvent* ke, bool press) {
  InputState& st = State();
  Qt::KeyboardModifier own = ke->key() == Qt::Key_Shift     ? Qt::ShiftModifier
                             : ke->key() == Qt::Key_Control ? Qt::ControlModifier
                             : ke->key() == Qt::Key_Alt     ? Qt::AltModifier
                                                            : Qt::NoModifier;
  if (own != Qt::NoModifier) {
    // the window system reports a modifier key's own event without (or
    // with) itself; its press and release say it best
    if (press)
      st.modifiers |= own;
    else
      st.modifiers &= ~Qt::KeyboardModifiers(own);
  } else {
    // Any other key brings the full modifier set, which replaces the stored one. A Shift release
    // that went unseen is thus corrected by the next ordinary key.
    st.modifiers = ke->modifiers();
  }
  UINT vk = AfxVirtualKeyOf(ke->key());
  if (!vk) return;
  // Qt sends a release and a press for each auto-repeat of a held key. Ignoring the repeated
  // releases keeps the key in the set until it really goes up.
  if (press)
    st.keysDown.insert(vk);
  else if (!ke->isAutoRepeat())
    st.keysDown.erase(vk);
}

// Sits on the application object and so sees an event before its receiver does.
class InputTracker : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* ev) override {
    lxafx::NoteInputEvent(o, ev);
    // False lets the event go on to its receiver; true would swallow the program's input.
    return false;
  }
};
}  // namespace

namespace lxafx {
// Records the event without consuming it. For mouse events Qt's buttons() already includes a
// button just pressed and excludes one just released, so it can be stored as it is.
void NoteInputEvent(QObject* o, QEvent* ev) {
  switch (ev->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      NoteKey(static_cast<QKeyEvent*>(ev), ev->type() == QEvent::KeyPress);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(ev);
      State().modifiers = me->modifiers();
      State().buttons = me->buttons();
      // An application filter also sees events sent to objects that are not widgets, such as
      // native windows. Those refresh modifiers and buttons but must not become the cursor widget.
      if (o->isWidgetType() && WndOf(o, true)) {
        auto* w = static_cast<QWidget*>(o);
        // The cursor is applied on a change of widget, not on each move.
        if (State().mouseWidget != w) {
          State().mouseWidget = w;
          ApplyCursorTo(w);
        }
      }
      break;
    }
    default:
      break;
  }
}
}  // namespace lxafx

// Installs the filter once. Without an application object it leaves the tracker null, so a later
// call can still install it; input before that moment is not recorded.
void AfxEnsureInputTracking() {
  static InputTracker* tracker = nullptr;
  if (tracker || !QCoreApplication::instance()) return;
  tracker = new InputTracker;
  QCoreApplication::instance()->installEventFilter(tracker);
}

// Letters, digits and function keys are contiguous in both numberings, so an offset converts them:
// Key_C gives 'A' + 2 = 0x43, Key_F5 gives VK_F1 + 4 = 0x74. The rest go through the table, and 0
// means no counterpart.
UINT AfxVirtualKeyOf(int k) {
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<UINT>('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<UINT>('0' + (k - Qt::Key_0));
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<UINT>(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own, Key_Backtab; here it is Tab again, with Shift
    // found in the modifiers.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Menu: return 0x5D;  // the context-menu key
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Equal: return VK_OEM_PLUS;  // the plus/equals key unshifted
    case Qt::Key_Slash: return VK_DIVIDE;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    default: return 0;
  }
}

// Modifiers and mouse buttons come from the stored flags, other keys from the set of held keys.
// The state follows the events processed so far, so it fits the message being handled.
SHORT GetKeyState(int vk) {
  AfxEnsureInputTracking();
  const InputState& s = State();
  bool down = false;
  switch (vk) {
    case VK_SHIFT: down = s.modifiers & Qt::ShiftModifier; break;
    case VK_CONTROL: down = s.modifiers & Qt::ControlModifier; break;
    case VK_MENU: down = s.modifiers & Qt::AltModifier; break;
    case VK_LBUTTON: down = s.buttons & Qt::LeftButton; break;
    case VK_RBUTTON: down = s.buttons & Qt::RightButton; break;
    case VK_MBUTTON: down = s.buttons & Qt::MiddleButton; break;
    default: down = s.keysDown.count(static_cast<UINT>(vk)) != 0; break;
  }
  // As a SHORT, 0x8000 is -32768, hence the "< 0" tests of callers. The low toggle bit is not set,
  // so for VK_CAPITAL the answer is whether the key is held, not whether the lock is on.
  return down ? static_cast<SHORT>(0x8000) : 0;
}

namespace {
// Stands in for the pointer position where the platform has no pointer.
QPoint g_cursorPos;
// 0 means the program has set no time of its own.
UINT g_doubleClickTime = 0;
// False without a GUI application and on Qt's "offscreen" and "minimal" platforms, where the
// remembered position is used instead.
bool RealPointer()
{
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
         QGuiApplication::platformName() != QLatin1String("offscreen") &&
         QGuiApplication::platformName() != QLatin1String("minimal");
}
}  // namespace

namespace lxafx {
// Changes the remembered position and leaves a real pointer where it is.
void NoteCursorPos(int x, int y) { g_cursorPos = QPoint(x, y); }
}  // namespace lxafx

BOOL GetCursorPos(POINT* p) {
  if (!p) return FALSE;
  const QPoint q = RealPointer() ? QCursor::pos() : g_cursorPos;
  *p = POINT{q.x(), q.y()};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Stored on each platform, so that without a real pointer GetCursorPos returns what was set
  // here.
  g_cursorPos = QPoint(x, y);
  if (RealPointer()) QCursor::setPos(x, y);
  return TRUE;
}

// The program's own time wins, then Qt's setting. The interval belongs to QApplication, so without
// one the answer is a fixed 500 ms.
UINT GetDoubleClickTime() {
  if (g_doubleClickTime) return g_doubleClickTime;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    return static_cast<UINT>(QApplication::doubleClickInterval());
  return 500;
}

void AfxSetDoubleClickTime(UINT ms) { g_doubleClickTime = ms; }

// Asks the window system for the modifiers of this moment, ahead of events still queued. Other
// keys and the mouse buttons fall back to the state tracked from events.
SHORT GetAsyncKeyState(int vk) {
  if (QCoreApplication::instance()) {
    Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    if (vk == VK_SHIFT) return (m & Qt::ShiftModifier) ? static_cast<SHORT>(0x8000) : 0;
    if (vk == VK_CONTROL) return (m & Qt::ControlModifier) ? static_cast<SHORT>(0x8000) : 0;
    if (vk == VK_MENU) return (m & Qt::AltModifier) ? static_cast<SHORT>(0x8000) : 0;
  }
  return GetKeyState(vk);
}

// ---------------------------------------------------------------------------
// Accelerators
namespace {
struct AccelTable {
  std::vector<ACCEL> entries;
};
// The tables that exist now. An HACCEL is the table's address, and membership here is what makes
// it valid.
std::set<const AccelTable*>& LiveAccels() {
  static std::set<const AccelTable*> s;
  return s;
}
// Registered entries by id. They are patterns: loading copies them into a new table, so destroying
// a handle leaves them in place.
std::map<UINT, std::vector<ACCEL>>& AccelResources() {
  static std::map<UINT, std::vector<ACCEL>> m;
  return m;
}
// Compares the address with the live set before anything reads through it, so null and destroyed
// handles give null.
AccelTable* AccelOf(HACCEL h) {
  auto* t = reinterpret_cast<AccelTable*>(h);
  return t && LiveAccels().count(t) ? t : nullptr;
}
}  // namespace

// Copies the entries, so the caller's array may go afterwards. The handle belongs to the caller
// until DestroyAcceleratorTable; no entries means no handle.
HACCEL CreateAcceleratorTableA(const ACCEL* p, int n) {
  if (!p || n <= 0) return nullptr;
  auto* t = new AccelTable;
  t->entries.assign(p, p + n);
  LiveAccels().insert(t);
  return reinterpret_cast<HACCEL>(t);
}

BOOL DestroyAcceleratorTable(HACCEL h) {
  AccelTable* t = AccelOf(h);
  if (!t) return FALSE;
  LiveAccels().erase(t);
  delete t;
  return TRUE;
}

// A null destination asks for the count. Otherwise the smaller of count and room is copied: a
// table of 5 with room for 3 copies 3 and returns 3.
int CopyAcceleratorTableA(HACCEL h, ACCEL* dst, int n) {
  AccelTable* t = AccelOf(h);
  if (!t) return 0;
  const int count = static_cast<int>(t->entries.size());
  if (!dst) return count;
  const int m = std::min(count, n);
  for (int i = 0; i < m; ++i) dst[i] = t->entries[static_cast<size_t>(i)];
  return m;
}

namespace {
// The entry of a table that a key or character message with these
// modifiers chooses (null: none).
const ACCEL* MatchAccel(const AccelTable* t, const MSG* msg, bool shift, bool ctrl, bool alt) {
  const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  const bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!keyDown && !chr) return nullptr;
  // The system forms of the messages imply Alt, even when the caller's flag does not say so.
  alt = alt || msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR;
  for (const ACCEL& a : t->entries) {
    if (a.fVirt & FVIRTKEY) {
      if (!keyDown || a.key != static_cast<WORD>(msg->wParam)) continue;
      // All three modifiers must agree exactly: an entry for Ctrl+S does not answer Ctrl+Shift+S.
      if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
          ((a.fVirt & FALT) != 0) != alt)
        continue;
    } else {
      // a character: case and Ctrl+letter codes as typed; Alt must match
      if (!chr || a.key != static_cast<WORD>(msg->wParam)) continue;
      // Shift and Ctrl are not compared, since the character code already reflects them: Ctrl+C
      // arrives as 3.
      if (((a.fVirt & FALT) != 0) != alt) continue;
    }
    // The first match in table order wins, so a later duplicate key has no effect.
    return &a;
  }
  return nullptr;
}
}  // namespace

// Sends the command at once and returns 1 whatever the handler answered, which tells the message
// loop that the key is used up.
int TranslateAcceleratorA(HWND hWnd, HACCEL hAcc, MSG* msg) {
  AccelTable* t = AccelOf(hAcc);
  CWnd* target = CWnd::FromHandle(hWnd);
  if (!t || !target || !msg) return 0;
  const ACCEL* a = MatchAccel(t, msg, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0);
  if (!a) return 0;
  // The 1 in the high word marks a command that came from an accelerator.
  target->SendMessage(WM_COMMAND, MAKEWPARAM(a->cmd, 1), 0);
  return 1;
}

// Same matching with modifiers given by the caller, so the answer does not depend on the tracked
// keyboard state.
UINT AfxAcceleratorCommand(HACCEL hAcc, const MSG* msg, bool shift, bool ctrl, bool alt) {
  AccelTable* t = AccelOf(hAcc);
  const ACCEL* a = t && msg ? MatchAccel(t, msg, shift, ctrl, alt) : nullptr;
  return a ? a->cmd : 0;
}

namespace {
// Reads a key in one of its text forms and leaves the key untouched when it returns false. A
// quoted word is a character and is not tried as a name or number.
bool ParseAccelKey(const std::string& word, bool quoted, WORD& key) {
  static const std::map<std::string, WORD> kNames = {
      {"VK_BACK", VK_BACK},     {"VK_TAB", VK_TAB},       {"VK_RETURN", VK_RETURN}, {"VK_ESCAPE", VK_ESCAPE},
      {"VK_SPACE", VK_SPACE},   {"VK_PRIOR", VK_PRIOR},   {"VK_NEXT", VK_NEXT},     {"VK_END", VK_END},
      {"VK_HOME", VK_HOME},     {"VK_LEFT", VK_LEFT},     {"VK_UP", VK_UP},         {"VK_RIGHT", VK_RIGHT},
      {"VK_DOWN", VK_DOWN},     {"VK_INSERT", VK_INSERT}, {"VK_DELETE", VK_DELETE}, {"VK_ADD", VK_ADD},
      {"VK_SUBTRACT", VK_SUBTRACT}, {"VK_MULTIPLY", VK_MULTIPLY}, {"VK_DIVIDE", VK_DIVIDE},
      {"VK_HELP", VK_HELP},     {"VK_PAUSE", VK_PAUSE},
  };
  if (quoted) {
    if (word.size() == 1) {
      key = static_cast<WORD>(static_cast<unsigned char>(word[0]));
      return true;
    }
    // Caret notation gives the control code, in either case: "^C" is 'C' - 'A' + 1 = 3.
    if (word.size() == 2 && word[0] == '^' && std::isalpha(static_cast<unsigned char>(word[1]))) {
      key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(word[1])) - 'A' + 1);
      return true;
    }
    return false;
  }
  auto it = kNames.find(word);
  if (it != kNames.end()) {
    key = it->second;
    return true;
  }
  // "VK_F5" gives VK_F1 + 4. A number outside 1 to 24, or none, falls through to the numeric test,
  // which refuses it because of the leading letters.
  if (word.size() >= 5 && word.compare(0, 4, "VK_F") == 0) {
    int n = std::atoi(word.c_str() + 4);
    if (n >= 1 && n <= 24) {
      key = static_cast<WORD>(VK_F1 + n - 1);
      return true;
    }
  }
  // Base 0 takes decimal, 0x hexadecimal and leading-0 octal. The whole word must be a number that
  // fits a nonzero WORD, so "12x" is refused.
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 0);
  if (end && *end == 0 && v > 0 && v < 0x10000) {
    key = static_cast<WORD>(v);
    return true;
  }
  return false;
}
}  // namespace

// Parses into a local map and publishes it after the last line, so an error leaves the registered
// tables as they were. Null text counts as empty and succeeds.
bool AfxRegisterAcceleratorTables(const char* text, CString* pError) {
  std::map<UINT, std::vector<ACCEL>> tables;
  std::istringstream in(text ? text : "");
  std::string line;
  int lineNo = 0;
  UINT current = 0;
  bool inTable = false;
  auto fail = [&](const char* why) { return lxafx::ResourceError(pError, lineNo, why); };
  while (std::getline(in, line)) {
    ++lineNo;
    std::vector<std::string> words;
    std::vector<bool> quoted;
    // The carriage return is among the separators, so lines ending in CR LF read the same.
    if (!lxafx::SplitResourceLine(line, " \t\r", words, quoted)) return fail("unclosed quote");
    // A quoted "#" is a key, not the start of a comment.
    if (words.empty() || (!quoted[0] && words[0][0] == '#')) continue;
    if (!inTable) {
      if (quoted[0] || words[0] != "ACCELERATORS" || words.size() != 2) return fail("ACCELERATORS <id> expected");
      current = static_cast<UINT>(std::strtoul(words[1].c_str(), nullptr, 0));
      if (current == 0) return fail("bad table id");
      // Creates the table even if no key follows, so an empty one replaces an earlier table of
      // that id. A second block with the same id in this text adds to the first.
      tables[current];
      inTable = true;
      continue;
    }
    if (!quoted[0] && words[0] == "END") {
      inTable = false;
      continue;
    }
    if (words.size() < 2) return fail("key and command expected");
    ACCEL a{0, 0, 0};
    if (!ParseAccelKey(words[0], quoted[0], a.key)) return fail("bad key");
    char* end = nullptr;
    unsigned long cmd = std::strtoul(words[1].c_str(), &end, 0);
    // The whole word must be a number from 1 to 0xFFFF; 0 is kept free as AfxAcceleratorCommand's
    // "no match".
    if (!end || *end || cmd == 0 || cmd > 0xFFFF) return fail("bad command id");
    a.cmd = static_cast<WORD>(cmd);
    // Flags may come in any order. NOINVERT is stored with the entry, but matching does not look
    // at it.
    for (size_t k = 2; k < words.size(); ++k) {
      if (words[k] == "VIRTKEY") a.fVirt |= FVIRTKEY;
      else if (words[k] == "SHIFT") a.fVirt |= FSHIFT;
      else if (words[k] == "CONTROL") a.fVirt |= FCONTROL;
      else if (words[k] == "ALT") a.fVirt |= FALT;
      else if (words[k] == "NOINVERT") a.fVirt |= FNOINVERT;
      else return fail("unknown flag");
    }
    // a quoted letter with VIRTKEY names the key, which is upper case
    if ((a.fVirt & FVIRTKEY) && quoted[0] && a.key < 0x80) a.key = static_cast<WORD>(std::toupper(a.key));
    tables[current].push_back(a);
  }
  if (inTable) return fail("END missing");
  // Replaces tables id by id; ids absent from this text keep their entries.
  for (auto& t : tables) AccelResources()[t.first] = std::move(t.second);
  return true;
}

void AfxRegisterAcceleratorTable(UINT nID, const std::vector<ACCEL>& entries) { AccelResources()[nID] = entries; }

// Each call makes a separate table, to be destroyed by its caller. An id registered without
// entries gives null, just like an unknown one.
HACCEL LoadAcceleratorsA(HINSTANCE, UINT nID) {
  auto it = AccelResources().find(nID);
  if (it == AccelResources().end() || it->second.empty()) return nullptr;
  return CreateAcceleratorTableA(it->second.data(), static_cast<int>(it->second.size()));
}

// ---------------------------------------------------------------------------
// Cursors
namespace {
// What an HCURSOR points to.
struct CursorRec {
  UINT id = 0;
  QCursor cursor;
};
// Records are held by pointer so that their addresses, given out as handles, stay put while the
// map grows.
std::map<UINT, std::unique_ptr<CursorRec>>& Cursors() {
  static std::map<UINT, std::unique_ptr<CursorRec>> m;
  return m;
}
// Filled on first use and kept, so a standard id gives the same handle each time.
std::map<UINT, std::unique_ptr<CursorRec>>& StandardCursors() {
  static std::map<UINT, std::unique_ptr<CursorRec>> m;
  return m;
}
CursorRec* g_cursor = nullptr;
// Tells "no cursor chosen yet" from "null chosen", which hides the pointer.
bool g_cursorSet = false;

// Does nothing until the first SetCursor, so widgets keep their own Qt cursors up to then.
void ApplyCursorTo(QWidget* w) {
  if (!w || !g_cursorSet) return;
  if (g_cursor)
    w->setCursor(g_cursor->cursor);
  else
    w->setCursor(Qt::BlankCursor);
}
}  // namespace

void AfxRegisterCursor(UINT nID, const DWORD* pixels, int width, int height, int hotX, int hotY) {
  if (!pixels || width <= 0 || height <= 0) return;
  QImage img(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.setPixel(x, y, pixels[y * width + x]);
  auto rec = std::make_unique<CursorRec>();
  rec->id = nID;
  rec->cursor = QCursor(QPixmap::fromImage(img), hotX, hotY);
  // Registering an id again destroys its old record, and handles to that record end with it. The
  // current cursor is moved to the new record first so that it does not dangle.
  auto& slot = Cursors()[nID];
  if (slot && g_cursor == slot.get()) g_cursor = rec.get();
  slot = std::move(rec);
}

// With an instance, the program's cursors alone are searched. Without one, standard ids come first
// and other ids fall back to the program's.
HCURSOR LoadCursorA(HINSTANCE hInstance, UINT nID) {
  if (hInstance) {
    auto it = Cursors().find(nID);
    return it == Cursors().end() ? nullptr : reinterpret_cast<HCURSOR>(it->second.get());
  }
  Qt::CursorShape shape;
  switch (nID) {
    case IDC_ARROW: shape = Qt::ArrowCursor; break;
    case IDC_IBEAM: shape = Qt::IBeamCursor; break;
    case IDC_WAIT: shape = Qt::WaitCursor; break;
    case IDC_CROSS: shape = Qt::CrossCursor; break;
    case IDC_SIZEALL: shape = Qt::SizeAllCursor; break;
    case IDC_SIZENWSE: shape = Qt::SizeFDiagCursor; break;
    case IDC_SIZENESW: shape = Qt::SizeBDiagCursor; break;
    case IDC_SIZEWE: shape = Qt::SizeHorCursor; break;
    case IDC_SIZENS: shape = Qt::SizeVerCursor; break;
    case IDC_NO: shape = Qt::ForbiddenCursor; break;
    case IDC_HAND: shape = Qt::PointingHandCursor; break;
    default: {
      // the program's own cursors are also found without an instance
      auto it = Cursors().find(nID);
      return it == Cursors().end() ? nullptr : reinterpret_cast<HCURSOR>(it->second.get());
    }
  }
  auto& slot = StandardCursors()[nID];
  if (!slot) {
    slot = std::make_unique<CursorRec>();
    slot->id = nID;
    slot->cursor = QCursor(shape);
  }
  return reinterpret_cast<HCURSOR>(slot.get());
}

HCURSOR SetCursor(HCURSOR h) {
  AfxEnsureInputTracking();
  // Before any cursor was set the arrow is reported, so a caller that puts back the old cursor has
  // something to restore.
  HCURSOR old = g_cursorSet ? reinterpret_cast<HCURSOR>(g_cursor) : LoadCursorA(nullptr, IDC_ARROW);
  g_cursor = reinterpret_cast<CursorRec*>(h);
  g_cursorSet = true;
  QWidget* target = nullptr;
  if (CWnd* cap = CWnd::GetCapture()) target = lxafx::WidgetOf(cap);
  if (!target) target = State().mouseWidget;
  // With no target the choice is just remembered; the next widget to get the mouse picks it up.
  ApplyCursorTo(target);
  return old;
}

HCURSOR GetCursor() {
  return g_cursorSet ? reinterpret_cast<HCURSOR>(g_cursor) : LoadCursorA(nullptr, IDC_ARROW);
}

// Reads the record behind the handle, which must therefore still be registered.
UINT AfxCursorId(HCURSOR h) { return h ? reinterpret_cast<CursorRec*>(h)->id : 0; }

// ---------------------------------------------------------------------------
// Wait cursor
namespace {
// Also counted without a GUI, so begin and end stay paired there.
int g_waitCount = 0;
}

// Qt's override cursor is pushed on the step from 0 to 1 and popped on the step from 1 to 0. With
// two nested begins, the first end leaves the wait cursor showing.
void AfxDoWaitCursor(int nCode) {
  const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  if (nCode > 0) {
    if (g_waitCount++ == 0 && gui) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (nCode < 0) {
    if (g_waitCount == 0) return;  // an end without a beginning changes nothing
    if (--g_waitCount == 0 && gui) QGuiApplication::restoreOverrideCursor();
  } else if (g_waitCount > 0 && gui) {
    // Changing the top override instead of pushing another keeps Qt's stack at the same depth, so
    // the final end still pops just one.
    QCursor* c = QGuiApplication::overrideCursor();
    if (!c)
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (c->shape() != Qt::WaitCursor)
      QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
  }
}

int AfxGetWaitCursorCount() { return g_waitCount; }

namespace {
// Goes through the application object when there is one, so that its DoWaitCursor has the say;
// otherwise straight to the counter.
void WaitCursor(int nCode) {
  if (CWinApp* app = AfxGetApp())
    app->DoWaitCursor(nCode);
  else
    AfxDoWaitCursor(nCode);
}
}  // namespace
void CCmdTarget::BeginWaitCursor() { WaitCursor(1); }
void CCmdTarget::EndWaitCursor() { WaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { WaitCursor(0); }

