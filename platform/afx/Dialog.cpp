/*
 * Builds dialogs from text templates as Qt widgets and runs them with the message and
 * data-exchange rules of MFC. Parsed templates go into a map by id; CreateFromTemplate looks one
 * up, makes and lays out its controls and then calls OnInitDialog, which loads the members into
 * the controls. Create shows the result and returns, while DoModal waits in an event loop until
 * EndDialog stores a result and leaves it. OK saves the controls through UpdateData and
 * DoDataExchange, where a failed check throws a CUserException that keeps the dialog open. The
 * template map and the queue of modal actions are shared by the whole process and take no lock.
 */
#include "afx/Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QStyle>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <sstream>

#include "afx/ResourceText.h"
#include "afx/WndQt.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

// ---------------------------------------------------------------------------
// Templates
namespace {
// Built on first use, so a registration made from another file's static initialiser still finds a
// constructed map.
std::map<UINT, CDialogTemplate>& Templates() {
  static std::map<UINT, CDialogTemplate> m;
  return m;
}
std::deque<AfxModalAction>& ModalActions() {
  static std::deque<AfxModalAction> q;
  return q;
}

// Splits a template line into words; quoted words keep their blanks.
bool Tokenize(const std::string& line, std::vector<std::string>& out, std::vector<bool>& quoted) {
  // The carriage return counts as a blank, so text with CRLF line ends parses like text with plain
  // ones.
  return lxafx::SplitResourceLine(line, " \t\r", out, quoted);
}

// A template keyword with the window class it makes and the style bits it starts from; flags on
// the template line are added to these.
struct KindInfo {
  const char* kind;
  const char* cls;
  DWORD style;
};
// Kinds without WS_TABSTOP, such as RADIOBUTTON and the static texts, are passed over when a new
// dialog looks for its first focus, unless the template line adds that bit through style=.
const KindInfo kKinds[] = {
    {"LTEXT", "Static", SS_LEFT},
    {"CTEXT", "Static", SS_CENTER},
    {"RTEXT", "Static", SS_RIGHT},
    {"ICON", "Static", SS_ICON},
    {"EDIT", "Edit", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER},
    {"PUSHBUTTON", "Button", BS_PUSHBUTTON | WS_TABSTOP},
    {"DEFPUSHBUTTON", "Button", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"CHECKBOX", "Button", BS_AUTOCHECKBOX | WS_TABSTOP},
    {"AUTO3STATE", "Button", BS_AUTO3STATE | WS_TABSTOP},
    {"RADIOBUTTON", "Button", BS_AUTORADIOBUTTON},
    {"GROUPBOX", "Button", BS_GROUPBOX},
    {"OWNERDRAW", "Button", BS_OWNERDRAW | WS_TABSTOP},
    {"COMBOBOX", "ComboBox", CBS_DROPDOWN | WS_TABSTOP | WS_VSCROLL},
    {"DROPDOWNLIST", "ComboBox", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL},
    {"LISTBOX", "ListBox", LBS_NOTIFY | WS_TABSTOP | WS_VSCROLL | WS_BORDER},
    {"LISTCTRL", "SysListView32", LVS_REPORT | WS_TABSTOP | WS_BORDER},
    {"TREE", "SysTreeView32", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_TABSTOP | WS_BORDER},
    {"SPIN", "msctls_updown32", UDS_ALIGNRIGHT | UDS_SETBUDDYINT},
    {"SLIDER", "msctls_trackbar32", WS_TABSTOP},
    {"TAB", "SysTabControl32", WS_TABSTOP},
};

struct FlagInfo {
  const char* name;
  DWORD style;
};
// The bits are added whatever the control's kind, and the same bit can mean different things to
// different classes, so a flag makes sense only on the class it belongs to.
const FlagInfo kFlags[] = {
    {"GROUP", WS_GROUP},      {"MULTILINE", ES_MULTILINE}, {"READONLY", ES_READONLY}, {"NUMBER", ES_NUMBER},
    {"PASSWORD", ES_PASSWORD}, {"RIGHT", ES_RIGHT},        {"CENTER", ES_CENTER},     {"SORT", LBS_SORT},
    {"NOTIFY", LBS_NOTIFY},   {"MULTI", LBS_MULTIPLESEL},  {"EXTENDED", LBS_EXTENDEDSEL},
    {"REPORT", LVS_REPORT},   {"EDITLABELS", LVS_EDITLABELS}, {"SINGLESEL", LVS_SINGLESEL},
    {"CHECKBOXES", TVS_CHECKBOXES}, {"WRAP", UDS_WRAP},    {"VERT", TBS_VERT},        {"DISABLED", WS_DISABLED},
    {"OWNERDRAWFIXED", LBS_OWNERDRAWFIXED},
};
}  // namespace

const CDialogItemTemplate* CDialogTemplate::FindItem(int nID) const {
  for (const auto& i : items)
    if (i.id == nID) return &i;
  return nullptr;
}

// Parses the whole text before registering anything: an error on a late line leaves the registry
// as it was, with the line number and the reason in pError if given. A null text counts as empty
// and succeeds.
bool AfxRegisterDialogTemplates(const char* text, CString* pError) {
  std::istringstream in(text ? text : "");
  std::string line;
  std::vector<CDialogTemplate> parsed;
  CDialogTemplate* cur = nullptr;
  int lineNo = 0;
  auto fail = [&](const char* why) {
    if (pError) pError->Format("line %d: %s", lineNo, why);
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::vector<std::string> w;
    std::vector<bool> q;
    if (!Tokenize(line, w, q)) return fail("unterminated text");
    // A quoted first word starting with # is not a comment; it goes on and fails as an unknown
    // kind.
    if (w.empty() || (!q[0] && w[0][0] == '#')) continue;
    if (w[0] == "DIALOG") {
      if (cur) return fail("DIALOG inside DIALOG");
      if (w.size() < 3 || !q[2]) return fail("DIALOG <id> \"<caption>\" expected");
      parsed.emplace_back();
      // Points into the vector, which may move its elements when it grows. That is harmless
      // because END clears cur and a nested DIALOG is refused, so no pointer is held across the
      // next emplace_back.
      cur = &parsed.back();
      // Base 0 takes decimal, 0x hexadecimal and leading-zero octal: 100 and 0x64 are the same id,
      // but 010 is 8.
      cur->id = static_cast<UINT>(std::strtoul(w[1].c_str(), nullptr, 0));
      cur->caption = w[2].c_str();
      // The size counts only when both numbers are there; a lone width is ignored.
      if (w.size() >= 5) {
        cur->cx = std::atoi(w[3].c_str());
        cur->cy = std::atoi(w[4].c_str());
      }
      continue;
    }
    if (w[0] == "END") {
      if (!cur) return fail("END without DIALOG");
      cur = nullptr;
      continue;
    }
    if (!cur) return fail("control outside DIALOG");
    const KindInfo* kind = nullptr;
    for (const auto& k : kKinds)
      if (w[0] == k.kind) kind = &k;
    if (!kind) return fail("unknown control kind");
    if (w.size() < 3 || !q[2]) return fail("<kind> <id> \"<text>\" expected");
    CDialogItemTemplate item;
    item.className = kind->cls;
    item.id = static_cast<int>(std::strtol(w[1].c_str(), nullptr, 0));
    item.text = w[2].c_str();
    item.style = WS_CHILD | WS_VISIBLE | kind->style;
    for (size_t i = 3; i < w.size(); ++i) {
      if (w[i] == "ROW") {
        item.sameRow = true;
        continue;
      }
      if (w[i] == "HIDDEN") {
        // Flags apply from left to right, so a later style= holding the visible bit would show the
        // control again.
        item.style &= ~static_cast<DWORD>(WS_VISIBLE);
        continue;
      }
      if (w[i].rfind("style=", 0) == 0) {
        // The digits after the six characters of "style=" are hexadecimal, with or without 0x:
        // style=800 adds 0x800. Bits can only be added this way, not taken from the kind's
        // defaults.
        item.style |= static_cast<DWORD>(std::strtoul(w[i].c_str() + 6, nullptr, 16));
        continue;
      }
      bool found = false;
      for (const auto& f : kFlags)
        if (w[i] == f.name) {
          item.style |= f.style;
          found = true;
        }
      if (!found) return fail("unknown flag");
    }
    cur->items.push_back(item);
  }
  if (cur) return fail("DIALOG without END");
  // Reached only when each line was accepted. A template with an id already known replaces the old
  // one, and of two in the same text the later wins.
  for (auto& t : parsed) Templates()[t.id] = t;
  return true;
}

void AfxRegisterDialogTemplate(const CDialogTemplate& t) { Templates()[t.id] = t; }

// The pointer stays valid while other templates are registered, since map nodes do not move, but
// registering the same id again overwrites what it points to.
const CDialogTemplate* AfxFindDialogTemplate(UINT nID) {
  auto it = Templates().find(nID);
  return it == Templates().end() ? nullptr : &it->second;
}

// Ids come out in ascending order, the order of the map, not of registration.
std::vector<UINT> AfxGetDialogTemplateIds() {
  std::vector<UINT> ids;
  for (const auto& t : Templates()) ids.push_back(t.first);
  return ids;
}

// Actions wait first in, first out, and each DoModal that reaches its event loop takes one from
// the front.
void AfxQueueModalAction(AfxModalAction action) { ModalActions().push_back(std::move(action)); }
size_t AfxPendingModalActions() { return ModalActions().size(); }
void AfxClearModalActions() { ModalActions().clear(); }
AfxModalAction AfxTakeModalAction() {
  // An empty queue gives a default-constructed action rather than an error.
  if (ModalActions().empty()) return {};
  AfxModalAction a = std::move(ModalActions().front());
  ModalActions().pop_front();
  return a;
}

// ---------------------------------------------------------------------------
// The dialog's widget: Esc and the title bar's close button cancel, through
// the dialog's messages.
namespace {
// Neither override calls QDialog's own version, so Qt does not hide the dialog by itself. The
// command travels to OnOK or OnCancel, and a dialog whose handler does not end it stays open.
class DialogWidget : public QDialog {
 public:
  using QDialog::QDialog;
  void reject() override {
    if (CWnd* w = lxafx::WndOf(this)) w->SendMessage(WM_COMMAND, IDCANCEL, 0);
  }
  void accept() override {
    if (CWnd* w = lxafx::WndOf(this)) w->SendMessage(WM_COMMAND, IDOK, 0);
  }
};

// The widest line of a static text (in average characters) before it wraps.
constexpr int kWrapChars = 70;

// Picks plain and default push buttons with one of the four standard ids. One marked ROW is
// excluded, so an OK button placed beside a field stays in that field's row.
bool IsBottomButton(const CDialogItemTemplate& i) {
  return i.className == "Button" && ((i.style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) && !i.sameRow &&
         (i.id == IDOK || i.id == IDCANCEL || i.id == IDHELP || i.id == ID_APPLY_NOW);
}
}  // namespace

namespace lxafx {
namespace {
// The box layout under `layout` that holds the widget, and its index there.
QBoxLayout* FindBox(QLayout* layout, QWidget* w, int* index) {
  // Ends the recursion too: an item that holds a widget or a spacer has no layout and arrives here
  // as null.
  if (!layout) return nullptr;
  if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
    const int i = box->indexOf(w);
    if (i >= 0) {
      *index = i;
      return box;
    }
  }
  // Goes depth first into nested layouts, as the dialog's rows are boxes inside an outer box. The
  // index is written only when a box is returned.
  for (int i = 0; i < layout->count(); ++i)
    if (QBoxLayout* b = FindBox(layout->itemAt(i)->layout(), w, index)) return b;
  return nullptr;
}
// The name is the only link between KeepLayoutPlace and TakeLayoutPlace; id 7 gives lxplace7.
QString PlaceName(int id) { return QStringLiteral("lxplace%1").arg(id); }
}  // namespace

// Puts an empty widget in the control's place so that a control made later with the same id can
// move in through TakeLayoutPlace. Does nothing for ids of zero or less, without a parent layout,
// or when a place for that id already exists, so the first one kept wins.
void KeepLayoutPlace(QWidget* control, int id) {
  QWidget* parent = control ? control->parentWidget() : nullptr;
  if (!parent || id <= 0 || !parent->layout() || parent->findChild<QWidget*>(PlaceName(id), Qt::FindDirectChildrenOnly)) return;
  int index = -1;
  QBoxLayout* box = FindBox(parent->layout(), control, &index);
  if (!box) return;
  // an empty place of the control's size, as a destroyed control leaves
  auto* place = new QWidget(parent);
  place->setObjectName(PlaceName(id));
  place->setSizePolicy(control->sizePolicy());
  place->setMinimumSize(control->minimumSizeHint().expandedTo(control->minimumSize()));
  place->resize(control->size());
  // A plain QWidget has no size hint of its own, so the control's hint is carried as a property
  // for TakeLayoutPlace to read.
  place->setProperty("lxhint", control->sizeHint());
  // Read before the removal, because the stretch belongs to the layout item and goes with it.
  const int stretch = box->stretch(index);
  box->removeWidget(control);
  box->insertWidget(index, place, stretch);
  // A hidden widget takes no room in a layout, so the place must be hidden exactly when the
  // control was.
  place->setHidden(control->isHidden());
}

// The counterpart of KeepLayoutPlace: moves the control into the place kept under its id, at the
// same index and stretch, and deletes the place. False means the control was not put into a
// layout.
bool TakeLayoutPlace(QWidget* control, int id) {
  QWidget* parent = control ? control->parentWidget() : nullptr;
  QWidget* place = parent && id > 0 ? parent->findChild<QWidget*>(PlaceName(id), Qt::FindDirectChildrenOnly) : nullptr;
  if (!place) return false;
  int index = -1;
  QBoxLayout* box = FindBox(parent->layout(), place, &index);
  // The place is no longer in a box layout, so it marks nothing and is dropped.
  if (!box) {
    delete place;
    return false;
  }
  const int stretch = box->stretch(index);
  box->removeWidget(place);
  // at least the size of the control it stands for
  control->setMinimumSize(control->minimumSize().expandedTo(place->minimumSize()));
  const QSize hint = place->property("lxhint").toSize();
  // Helps only a control that asks for less than half the old height. With an old hint of 200, one
  // asking for 80 gets a minimum height of 200, while one asking for 120 is left alone.
  if (hint.isValid() && control->minimumSizeHint().height() < hint.height() / 2)
    control->setMinimumHeight(std::max(control->minimumHeight(), hint.height()));
  box->insertWidget(index, control, stretch);
  delete place;
  // Applies the new geometry at once instead of at the next layout event.
  parent->layout()->activate();
  return true;
}
}  // namespace lxafx

// Only records the template and the parent; the window comes with Create or DoModal.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {
  m_nIDHelp = nIDTemplate;
}

CDialog::~CDialog() {
  if (m_pLoop) static_cast<QEventLoop*>(m_pLoop)->exit(IDCANCEL);
  DestroyWindow();
}

// Common to modal, modeless and child dialogs. Fails for an unknown template or when this object
// already has a window; otherwise it returns TRUE with the controls made, OnInitDialog run and the
// focus chosen. It does not show a top-level dialog, which is left to Create and DoModal.
BOOL CDialog::CreateFromTemplate(UINT nIDTemplate, CWnd* pParent, bool bChild) {
  const CDialogTemplate* t = AfxFindDialogTemplate(nIDTemplate);
  if (!t || m_hWnd) return FALSE;
  QWidget* parentW = lxafx::WidgetOf(pParent);
  QWidget* w;
  if (bChild) {
    w = new QWidget(parentW);
  } else {
    auto* d = new DialogWidget(parentW);
    d->setWindowTitle(QString::fromUtf8(static_cast<const char*>(t->caption)));
    w = d;
  }
  DWORD style = bChild ? (WS_CHILD | WS_VISIBLE) : (WS_POPUP | WS_CAPTION | WS_SYSMENU);
  // Only a child dialog carries its template id as control id; a top-level one gets 0.
  AttachWidget(w, "#32770", style, bChild ? static_cast<int>(nIDTemplate) : 0, true);
  // Controls in template order; bottom buttons in a row of their own.
  auto* outer = new QVBoxLayout(w);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QHBoxLayout* row = nullptr;
  QVariant group;
  int groupNo = 0;
  QWidget* lastEdit = nullptr;
  bool lastBottom = false;
  for (const CDialogItemTemplate& item : t->items) {
    QWidget* cw = lxafx::MakeControlWidget(item.className, item.style, item.text, w);
    CWnd* child = lxafx::NewControlObject(item.className);
    child->m_bTemporary = true;
    child->AttachWidget(cw, item.className, item.style, item.id, true);
    lxafx::ConnectControlSignals(cw, item.className, item.style);
    if (qobject_cast<QRadioButton*>(cw)) {
      // Radio buttons share a number until one with GROUP starts the next, and any other control
      // with GROUP closes the set. Radios A, B and C with GROUP on A and C get 1, 1 and 2.
      // DDX_Radio reads this property.
      if ((item.style & WS_GROUP) || !group.isValid()) group = ++groupNo;
      cw->setProperty("lxgroup", group);
    } else if (item.style & WS_GROUP) {
      group = QVariant();
    }
    if (!(item.style & WS_VISIBLE)) cw->hide();
    if (auto* label = qobject_cast<QLabel*>(cw)) {
      // a static text longer than a line of a dialog breaks at its words
      const QFontMetrics metrics = label->fontMetrics();
      // Measured in a rectangle far wider than any text, so only line breaks in the text itself
      // count. At an average of 7 pixels a character the limit is 490 pixels.
      if (metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, label->text()).width() > kWrapChars * metrics.averageCharWidth()) {
        label->setWordWrap(true);
        label->setMinimumWidth(kWrapChars * metrics.averageCharWidth());
      }
    }
    if (auto* edit = qobject_cast<QLineEdit*>(cw)) {
      // room for a number of a few digits, however crowded its row
      const int frame = edit->sizeHint().width() - edit->fontMetrics().averageCharWidth() * 17;
      edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + std::max(frame, 8));
    }
    // A push button marked ROW directly after a bottom button follows it down, and so does the
    // next one, since lastBottom stays true. Any other control breaks the chain.
    if (IsBottomButton(item) || (item.sameRow && lastBottom && item.className == "Button" &&
                                 (item.style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON)) {
      // the buttons that answer the dialog, and those beside them, in the
      // bottom row
      buttons->addWidget(cw);
      lastBottom = true;
      continue;
    }
    lastBottom = false;
    // an up-down control goes inside the number field before it
    if (item.className == "msctls_updown32" && lastEdit && lxafx::JoinUpDownBuddy(cw, lastEdit)) continue;
    if (item.className == "Edit") lastEdit = cw;
    // Bottom buttons leave row untouched, so a field marked ROW after them joins the last row
    // above.
    if (item.sameRow && row) {
      row->addWidget(cw, 1);
    } else {
      row = new QHBoxLayout;
      // A static text opening a row gets no stretch and keeps its own width, leaving the rest to
      // the controls beside it.
      row->addWidget(cw, item.className == "Static" ? 0 : 1);
      outer->addLayout(row);
    }
  }
  outer->addStretch(1);
  outer->addLayout(buttons);
  if (!bChild) {
    // the title whole in the window system's title bar, beside its icon
    // and its buttons
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar = std::max(metrics.height(), w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w));
    const int title = metrics.horizontalAdvance(QString::fromUtf8(static_cast<const char*>(t->caption)));
    // Five bar heights are left for the icon and the buttons: a caption of 180 pixels with a bar
    // of 24 gives a minimum width of 300.
    w->setMinimumWidth(title + 5 * bar);
  }
  // Every control at least at its own size: the layout's whole size (with
  // the template's size where that is larger), within the screen.
  QSize size = w->sizeHint().expandedTo(w->minimumSizeHint());
  // Template units count as one and a half pixels, so 200 by 100 asks for at least 300 by 150. The
  // layout's size still wins where it is larger.
  if (t->cx > 0 && t->cy > 0) size = size.expandedTo(QSize(t->cx * 3 / 2, t->cy * 3 / 2));
  if (!bChild)
    if (QScreen* screen = w->screen()) size = size.boundedTo(screen->availableGeometry().size());
  // Wrapped texts grow taller as the dialog gets narrower, so the height is worked out from the
  // final width, after the limit to the screen.
  if (QLayout* layout = w->layout(); layout && layout->hasHeightForWidth())
    size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
  w->resize(size);
  m_nIDTemplate = nIDTemplate;
  // WM_INITDIALOG: the dialog's OnInitDialog (focus: the first control that
  // takes it unless OnInitDialog set one and returned false).
  BOOL setFocus = OnInitDialog();
  if (setFocus) {
    for (int i = 0; CWnd* c = GetChild(i); ++i) {
      if ((c->GetStyle() & WS_TABSTOP) && c->IsWindowEnabled() && (c->GetStyle() & WS_VISIBLE)) {
        c->SetFocus();
        // Selects the whole text, so typing replaces it.
        if (c->GetWindowClassName() == "Edit") static_cast<CEdit*>(c)->SetSel(0, -1);
        break;
      }
    }
  }
  return TRUE;
}

// Makes a modeless dialog and returns at once; the object has to outlive the window's use.
BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_pParentWnd = pParentWnd;
  m_bModal = false;
  if (!CreateFromTemplate(nIDTemplate, pParentWnd, false)) return FALSE;
  ShowWindow(SW_SHOW);
  return TRUE;
}

// Returns the value given to EndDialog, or -1 when the dialog already has a window or could not be
// made. The window exists only during this call, so results must be read from members, not from
// controls.
INT_PTR CDialog::DoModal() {
  if (m_hWnd) return -1;
  m_bModal = true;
  // Stands for "not ended yet" and is tested after OnInitDialog and again after the loop.
  m_nModalResult = -1;
  CWnd* parent = m_pParentWnd ? m_pParentWnd : CWnd::GetActiveWindow();
  if (!CreateFromTemplate(m_nIDTemplate, parent, false)) {
    m_bModal = false;
    return -1;
  }
  // No loop runs yet at this point, so EndDialog could only store its result; entering the loop
  // now would wait for an exit that has already been asked for.
  if (m_nModalResult != -1) {  // ended in OnInitDialog
    INT_PTR r = m_nModalResult;
    DestroyWindow();
    m_bModal = false;
    return r;
  }
  QWidget* w = lxafx::WidgetOf(this);
  w->setWindowModality(Qt::ApplicationModal);
  w->show();
  QEventLoop loop;
  // Set only while the loop runs; EndDialog uses it to tell whether there is a loop to leave.
  m_pLoop = &loop;
  if (!ModalActions().empty()) {
    AfxModalAction action = std::move(ModalActions().front());
    // Taken off before it runs, so a second dialog opened by the action gets the next one in the
    // queue.
    ModalActions().pop_front();
    QPointer<QWidget> guard(w);
    // The zero timer fires once the loop is turning, so the action meets a shown dialog and can
    // end it. The widget is the timer's context, so the call is dropped if the widget is destroyed
    // first.
    QTimer::singleShot(0, w, [this, guard, action]() {
      if (guard && m_hWnd) action(this);
    });
  }
  int r = loop.exec();
  m_pLoop = nullptr;
  // EndDialog normally has stored the result; this covers a loop left in another way.
  if (m_nModalResult == -1) m_nModalResult = r;
  DestroyWindow();
  m_bModal = false;
  return m_nModalResult;
}

// Does not destroy the window: a modal dialog is destroyed by DoModal after its loop, and a
// modeless one is merely hidden and still has to be destroyed by its owner.
void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  if (m_pLoop) {
    static_cast<QEventLoop*>(m_pLoop)->exit(nResult);
  } else if (!m_bModal) {
    ShowWindow(SW_HIDE);
  }
  if (QWidget* w = lxafx::WidgetOf(this)) w->hide();
}

BOOL CDialog::OnInitDialog() {
  // Loads the members into the controls; an override that skips this base version leaves them
  // unfilled.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed check keeps the dialog open, with the focus on the offending control.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

// Saves nothing, so members keep the values they had before the user's edits.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// TRUE copies controls to members and checks them, FALSE copies members to controls. Only a
// CUserException becomes a FALSE result; others pass on to the caller. Fields exchanged before the
// failing one have already been written, so a FALSE result does not mean unchanged members.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The message handlers go first, so a handler for IDOK or IDCANCEL that takes the command
  // replaces OnOK or OnCancel.
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  UINT id = LOWORD(wParam);
  // BN_CLICKED is 0, so the bare IDOK and IDCANCEL commands sent by DialogWidget and for WM_CLOSE
  // count as clicks.
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  if (id == IDOK) {
    OnOK();
    return TRUE;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // Closing becomes a cancel, so an OnCancel override can refuse it.
    SendMessage(WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::GotoDlgCtrl(CWnd* c) {
  if (!c) return;
  c->SetFocus();
  if (c->GetWindowClassName() == "Edit") static_cast<CEdit*>(c)->SetSel(0, -1);
}
void CDialog::NextDlgCtrl() {
  if (QWidget* f = QApplication::focusWidget()) f->nextInFocusChain()->setFocus();
}
// Also clears the default mark on the other push buttons, so an id that matches none leaves the
// dialog without a default.
void CDialog::SetDefID(UINT nID) {
  for (int i = 0; CWnd* c = GetChild(i); ++i)
    if (auto* b = qobject_cast<QPushButton*>(lxafx::WidgetOf(c))) b->setDefault(static_cast<UINT>(c->GetDlgCtrlID()) == nID);
}
// The button's id is in the low word. The high word is then nonzero, which tells a found button
// from the plain 0 for none.
DWORD CDialog::GetDefID() const {
  for (int i = 0; CWnd* c = GetChild(i); ++i)
    if (auto* b = qobject_cast<QPushButton*>(lxafx::WidgetOf(c)); b && b->isDefault())
      return MAKELONG(c->GetDlgCtrlID(), 0x534B);
  return 0;
}

// ---------------------------------------------------------------------------
// Data exchange
HWND CDataExchange::PrepareCtrl(int nIDC) {
  CWnd* c = m_pDlgWnd->GetDlgItem(nIDC);
  if (!c) {
    // a missing control is a programming error of the dialog
    AfxThrowNotSupportedException();
  }
  m_idLastControl = nIDC;
  m_bEditLastControl = FALSE;
  return c->GetSafeHwnd();
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  // Must come after PrepareCtrl, which clears the flag. It permits Fail and DDV_MaxChars to treat
  // the control as an edit field.
  m_bEditLastControl = TRUE;
  return h;
}

// Ends in a throw, so code after a call to it does not run; UpdateData catches the exception.
// Focus moves only when saving, to the control prepared last.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_idLastControl) {
    if (CWnd* c = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
      c->SetFocus();
      if (m_bEditLastControl) static_cast<CEdit*>(c)->SetSel(0, -1);
    }
  }
  AfxThrowUserException();
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // Binds once: later UpdateData calls in either direction find a handle and leave the binding
  // alone.
  if (rControl.GetSafeHwnd()) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  CWnd* c = CWnd::FromHandle(pDX->PrepareEditCtrl(nIDC));
  if (pDX->m_bSaveAndValidate)
    c->GetWindowText(value);
  else
    c->SetWindowText(value);
}

namespace {
// The class library's own prompts for text that is no number.
void ParseFail(CDataExchange* pDX, const char* what) {
  AfxMessageBox(what, MB_ICONEXCLAMATION);
  pDX->Fail();
}

// Accepts one decimal number with blanks around it: " 42 " gives 42, while "4 2", "12a" and empty
// text fail. For unsigned targets a leading minus is refused, even in "-0".
bool ParseLongLong(const CString& text, long long& v, bool isUnsigned) {
  const char* s = text;
  while (*s == ' ' || *s == '\t') ++s;
  if (!*s || (isUnsigned && *s == '-')) return false;
  char* end = nullptr;
  // strtoll reports overflow only through errno and does not clear it, so an old error would
  // otherwise reject a good number.
  errno = 0;
  v = std::strtoll(s, &end, 10);
  if (end == s || errno) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == 0;
}

// Takes what strtod takes, such as 1e3, but refuses infinity and NaN, including an overflow like
// 1e999.
bool ParseDouble(const CString& text, double& v) {
  const char* s = text;
  while (*s == ' ' || *s == '\t') ++s;
  if (!*s) return false;
  char* end = nullptr;
  v = std::strtod(s, &end);
  if (end == s || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == 0;
}

template <class T>
void DDXInteger(CDataExchange* pDX, int nIDC, T& value, long long lo, long long hi, const char* fmt) {
  CWnd* c = CWnd::FromHandle(pDX->PrepareEditCtrl(nIDC));
  if (pDX->m_bSaveAndValidate) {
    CString s;
    c->GetWindowText(s);
    long long v = 0;
    if (!ParseLongLong(s, v, lo == 0) || v < lo || v > hi) ParseFail(pDX, "Please enter an integer.");
    value = static_cast<T>(v);
  } else {
    CString s;
    s.Format(fmt, value);
    c->SetWindowText(s);
  }
}

template <class T>
void DDVRange(CDataExchange* pDX, T value, T lo, T hi, const char* fmt) {
  if (!pDX->m_bSaveAndValidate) return;
  if (value < lo || value > hi) {
    CString a, b, msg;
    a.Format(fmt, lo);
    b.Format(fmt, hi);
    msg.Format("Please enter a value between %s and %s.", static_cast<const char*>(a), static_cast<const char*>(b));
    AfxMessageBox(msg, MB_ICONEXCLAMATION);
    pDX->Fail();
  }
}
}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& v) { DDXInteger(pDX, nIDC, v, INT32_MIN, INT32_MAX, "%d"); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& v) { DDXInteger(pDX, nIDC, v, 0, UINT32_MAX, "%u"); }
// Keeps to the 32-bit range of a Win32 long, even where long is 64 bits wide.
void DDX_Text(CDataExchange* pDX, int nIDC, long& v) { DDXInteger(pDX, nIDC, v, INT32_MIN, INT32_MAX, "%ld"); }
void DDX_Text(CDataExchange* pDX, int nIDC, short& v) {
  int i = v;
  CWnd* c = CWnd::FromHandle(pDX->PrepareEditCtrl(nIDC));
  (void)c;
  DDXInteger(pDX, nIDC, i, INT16_MIN, INT16_MAX, "%d");
  v = static_cast<short>(i);
}
// Goes through an int so the byte is shown and read as a number, not a character. A failed parse
// throws before v is assigned.
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& v) {
  int i = v;
  DDXInteger(pDX, nIDC, i, 0, 255, "%d");
  v = static_cast<BYTE>(i);
}
void DDX_Text(CDataExchange* pDX, int nIDC, double& v) {
  CWnd* c = CWnd::FromHandle(pDX->PrepareEditCtrl(nIDC));
  if (pDX->m_bSaveAndValidate) {
    CString s;
    c->GetWindowText(s);
    double d;
    if (!ParseDouble(s, d)) ParseFail(pDX, "Please enter a number.");
    v = d;
  } else {
    CString s;
    // Fifteen digits show 0.1 as 0.1 and hide the binary remainder further down.
    s.Format("%.15g", v);
    c->SetWindowText(s);
  }
}
void DDX_Text(CDataExchange* pDX, int nIDC, float& v) {
  double d = v;
  CWnd* c = CWnd::FromHandle(pDX->PrepareEditCtrl(nIDC));
  if (pDX->m_bSaveAndValidate) {
    CString s;
    c->GetWindowText(s);
    if (!ParseDouble(s, d)) ParseFail(pDX, "Please enter a number.");
    v = static_cast<float>(d);
  } else {
    CString s;
    // Seven digits suit a float: 0.1f widened to double is about 0.100000001490116, which would
    // show at fifteen digits.
    s.Format("%.7g", d);
    c->SetWindowText(s);
  }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(pDX->m_pDlgWnd->IsDlgButtonChecked(nIDC));
  else
    pDX->m_pDlgWnd->CheckDlgButton(nIDC, static_cast<UINT>(value));
}

// nIDC names the first button of a group, and value is the zero-based position within it, or -1
// for none checked.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  CWnd* first = CWnd::FromHandle(pDX->PrepareCtrl(nIDC));
  QWidget* fw = lxafx::WidgetOf(first);
  QVariant group = fw ? fw->property("lxgroup") : QVariant();
  std::vector<CWnd*> buttons;
  CWnd* dlg = pDX->m_pDlgWnd;
  bool started = false;
  for (int i = 0; CWnd* c = dlg->GetChild(i); ++i) {
    if (c == first) started = true;
    if (!started) continue;
    QWidget* cw = lxafx::WidgetOf(c);
    // Controls that are no radio buttons are skipped, and a radio button of another group ends the
    // search. For children A (group 1), an edit field, B (group 1) and C (group 2), starting at A
    // collects A and B, so a checked B gives 1.
    if (!qobject_cast<QRadioButton*>(cw) || cw->property("lxgroup") != group) {
      if (c != first && !qobject_cast<QRadioButton*>(cw)) continue;
      if (c != first) break;
    }
    buttons.push_back(c);
  }
  if (pDX->m_bSaveAndValidate) {
    value = -1;
    for (size_t i = 0; i < buttons.size(); ++i)
      if (static_cast<CButton*>(buttons[i])->GetCheck()) value = static_cast<int>(i);
  } else {
    for (size_t i = 0; i < buttons.size(); ++i)
      static_cast<CButton*>(buttons[i])->SetCheck(static_cast<int>(i) == value ? 1 : 0);
  }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  auto* c = static_cast<CComboBox*>(CWnd::FromHandle(pDX->PrepareCtrl(nIDC)));
  if (pDX->m_bSaveAndValidate)
    index = c->GetCurSel();
  else
    c->SetCurSel(index);
}
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  auto* c = static_cast<CComboBox*>(CWnd::FromHandle(pDX->PrepareCtrl(nIDC)));
  if (pDX->m_bSaveAndValidate) {
    c->GetWindowText(value);
  } else if (c->SelectString(-1, value) == CB_ERR) {
    c->SetWindowText(value);
  }
}
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  auto* c = static_cast<CComboBox*>(CWnd::FromHandle(pDX->PrepareCtrl(nIDC)));
  if (pDX->m_bSaveAndValidate) {
    c->GetWindowText(value);
  } else {
    int i = c->FindStringExact(-1, value);
    if (i == CB_ERR)
      c->SetWindowText(value);
    else
      c->SetCurSel(i);
  }
}
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  auto* l = static_cast<CListBox*>(CWnd::FromHandle(pDX->PrepareCtrl(nIDC)));
  if (pDX->m_bSaveAndValidate)
    index = l->GetCurSel();
  else
    l->SetCurSel(index);
}
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  auto* l = static_cast<CListBox*>(CWnd::FromHandle(pDX->PrepareCtrl(nIDC)));
  if (pDX->m_bSaveAndValidate) {
    int i = l->GetCurSel();
    if (i >= 0)
      l->GetText(i, value);
    else
      value.Empty();
  } else {
    // With no exact match the search gives -1, which clears the selection.
    l->SetCurSel(l->FindStringExact(-1, value));
  }
}
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
  auto* s = static_cast<CSliderCtrl*>(CWnd::FromHandle(pDX->PrepareCtrl(nIDC)));
  if (pDX->m_bSaveAndValidate)
    value = s->GetPos();
  else
    s->SetPos(value);
}

// When loading, it limits what can be typed in the edit field prepared last, so it must follow
// that field's DDX_Text. A combo box exchange does not set the edit flag, so no limit is set there
// and only the check on saving applies.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
    CString msg;
    msg.Format("Please enter no more than %d characters.", nChars);
    AfxMessageBox(msg, MB_ICONEXCLAMATION);
    pDX->Fail();
  } else if (!pDX->m_bSaveAndValidate && pDX->m_idLastControl && pDX->m_bEditLastControl) {
    if (CWnd* c = pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl)) static_cast<CEdit*>(c)->SetLimitText(static_cast<UINT>(nChars));
  }
}
void DDV_MinMaxInt(CDataExchange* pDX, int v, int lo, int hi) { DDVRange(pDX, v, lo, hi, "%d"); }
void DDV_MinMaxUInt(CDataExchange* pDX, UINT v, UINT lo, UINT hi) { DDVRange(pDX, v, lo, hi, "%u"); }
void DDV_MinMaxLong(CDataExchange* pDX, long v, long lo, long hi) { DDVRange(pDX, v, lo, hi, "%ld"); }
// Widened to int so that values and limits match the %d format.
void DDV_MinMaxByte(CDataExchange* pDX, BYTE v, BYTE lo, BYTE hi) { DDVRange<int>(pDX, v, lo, hi, "%d"); }
void DDV_MinMaxDouble(CDataExchange* pDX, const double& v, double lo, double hi) { DDVRange(pDX, v, lo, hi, "%g"); }
void DDV_MinMaxFloat(CDataExchange* pDX, const float& v, float lo, float hi) {
  DDVRange<double>(pDX, v, lo, hi, "%g");
}
