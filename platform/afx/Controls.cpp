/*
 * Gives the control classes (buttons, edits, lists, trees, sliders, tabs, tool bars) their
 * behaviour on top of Qt widgets. MakeControlWidget builds the widget for a window class name,
 * NewControlObject the matching control object, and ConnectControlSignals turns the widget's
 * signals into the notices and messages a parent window expects. A control's methods typically
 * look up the widget through W<T>, answer with an error or neutral value when it is missing or of
 * another kind, and otherwise read or change it directly. What Qt has no place for is kept on the
 * widget, as item data under kDataRole and kImageRole or as dynamic properties whose names start
 * with "lx". Program changes that must not look like the user's are made with the widget's signals
 * blocked.
 */
#include "afx/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

#include "afx/ListCellPainter.h"
#include "afx/TrackBar.h"
#include "afx/WndQt.h"

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)

// A list view's notice of Enter on it.
#ifndef NM_RETURN
#define NM_RETURN (0U - 4U)
#endif

namespace {
// Text comes in as UTF-8 and a null pointer counts as empty text, so callers pass their arguments
// on unchecked.
QString Q(const char* s) { return QString::fromUtf8(s ? s : ""); }
// Holds the caller's item value as a qulonglong. On a list view's header item the same role holds
// the column's LVCFMT format instead, which InsertColumn, GetColumn and SetItem read back.
constexpr int kDataRole = Qt::UserRole;
// The image index of a list view row, stored on column 0 only.
constexpr int kImageRole = Qt::UserRole + 1;

// The report lists' only image: image 1 marks the row the user works on
// with a small black arrow, 8 pixels wide; every other image is an empty
// place of the same size, so that the texts of all rows line up.
// (Made once and never destroyed: the window system may be gone at exit.)
QPixmap RowImage(int image)
{
  static const QPixmap* empty = [] {
    auto* p = new QPixmap(8, 11);
    p->fill(Qt::transparent);
    return p;
  }();
  static const QPixmap* marker = [] {
    auto* p = new QPixmap(8, 11);
    p->fill(Qt::transparent);
    QPainter painter(p);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // A triangle pointing right: its base runs from y 1 to 9 at x 1 and its tip at (7, 5) lies on
    // the middle one of the 11 pixel rows (0 to 10).
    const QPoint arrow[3] = {QPoint(1, 1), QPoint(7, 5), QPoint(1, 9)};
    painter.drawPolygon(arrow, 3);
    return p;
  }();
  return image == 1 ? *marker : *empty;
}

// The list's icons, kept on the widget (a control object holds no data):
// a list given small images shows them by the items' image index, the
// others the row marker.
void ApplyItemIcon(QTreeWidget* t, QTreeWidgetItem* it) {
  // The icons come from SetImageList. Both branches below end in the item's decoration role, so
  // calling this again after the list changed replaces the old picture. With three icons, index 5
  // or -1 gives an empty icon rather than a neighbour's.
  const QVariantList icons = t->property("lxicons").toList();
  const int image = it->data(0, kImageRole).toInt();
  if (icons.isEmpty())
    it->setData(0, Qt::DecorationRole, RowImage(image));
  else
    it->setIcon(0, image >= 0 && image < icons.size() ? icons[image].value<QIcon>() : QIcon());
}

// Push buttons that are the default button answer Enter in a dialog.
class OwnerDrawButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
};

// An up-down control: only its two arrows, no number of its own. With a
// buddy edit it sits inside the edit's right end and follows it (moved,
// resized, shown and hidden with it), the edit's text stops short of it and
// the Up and Down keys in the edit press its arrows; with UDS_SETBUDDYINT
// its position is the number in the edit: a press reads the edit's number,
// steps it within the range and writes it back.
class UpDownArrows : public QSpinBox {
 public:
  // A spin box insists on drawing its number, so the text and selection colours are made
  // transparent and its edit line read-only. Without focus of its own, a press on the arrows
  // leaves the caret in the buddy edit.
  explicit UpDownArrows(QWidget* parent) : QSpinBox(parent) {
    setFocusPolicy(Qt::NoFocus);
    // The enumerator is qualified because inside this class the plain name UpDownArrows means the
    // class itself.
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    lineEdit()->setReadOnly(true);
    QPalette p = palette();
    p.setColor(QPalette::Text, Qt::transparent);
    p.setColor(QPalette::HighlightedText, Qt::transparent);
    p.setColor(QPalette::Highlight, Qt::transparent);
    setPalette(p);
  }
  QLineEdit* Buddy() const { return m_buddy; }
  // Null detaches the arrows. The event filter is taken off the old edit first, or its moves and
  // keys would go on driving these arrows; Place() runs at once because no move or resize event of
  // the new edit may follow.
  void SetBuddy(QLineEdit* edit) {
    if (m_buddy == edit) return;
    if (m_buddy) m_buddy->removeEventFilter(this);
    m_buddy = edit;
    if (!edit) return;
    edit->installEventFilter(this);
    Place();
  }
  // The style is read from the window object at each call, so a later style change takes effect.
  // Arrows without a window object count as not having it.
  bool SetsBuddyInt() const {
    CWnd* self = lxafx::WndOf(this);
    return self && (self->GetStyle() & UDS_SETBUDDYINT);
  }
  // The number in the buddy (the position when it holds none).
  int BuddyValue() const {
    // ok stays false without a buddy and for empty or non-numeric text, and then the arrows' own
    // value answers. " 12 " is trimmed and reads as 12.
    bool ok = false;
    const int v = m_buddy ? m_buddy->text().trimmed().toInt(&ok) : 0;
    return ok ? v : value();
  }
  // Setting a different text raises the edit's textChanged, so the parent hears EN_CHANGE for a
  // number written by the arrows just as for a typed one.
  void WriteBuddy() {
    if (m_buddy && SetsBuddyInt()) m_buddy->setText(QString::number(value()));
  }
  // Shown with its buddy, unless hidden itself.
  void setVisible(bool visible) override {
    // m_wanted remembers what was asked of the arrows themselves, apart from the buddy's state.
    // Arrows told to show beside a hidden edit stay hidden until the edit's Show event brings
    // Place(), which applies m_wanted again. isHidden() is true only for an edit hidden on its own
    // account, not for one whose dialog is not up yet.
    if (!m_placing) m_wanted = visible;
    QSpinBox::setVisible(visible && (!m_buddy || !m_buddy->isHidden()));
  }
  // The edit's number is taken over first, with signals blocked so that this is not reported as a
  // change of its own. At position 5 with "40" typed, Up writes 41. A typed 500 in a range of 0 to
  // 100 is clamped to 100 by setValue before the step, and without wrapping an Up writes 100.
  void stepBy(int steps) override {
    if (m_buddy && SetsBuddyInt()) {
      const QSignalBlocker quiet(this);
      setValue(BuddyValue());
    }
    QSpinBox::stepBy(steps);
    WriteBuddy();
  }
  // Both widgets share a parent (JoinUpDownBuddy requires it), so the edit's geometry can be used
  // as it stands. QRect::right() is the last pixel inside: an edit at x 10, 100 wide, has right
  // 109, and 16 pixel arrows start at 94 and end with it.
  void Place() {
    if (!m_buddy) return;
    const QRect r = m_buddy->geometry();
    const int w = ArrowWidth();
    setGeometry(r.right() - w + 1, r.top(), w, r.height());
    QMargins m = m_buddy->textMargins();
    // The right text margin is what makes the edit's text stop short of the arrows; it is touched
    // only when the arrow width differs from it.
    if (m.right() != w) {
      m.setRight(w);
      m_buddy->setTextMargins(m);
    }
    m_placing = true;
    setVisible(m_wanted);
    m_placing = false;
    // drawn above the edit: made after it, it is already (raising it would
    // change the order of the dialog's controls)
    if (QWidget* parent = parentWidget()) {
      const QObjectList& order = parent->children();
      if (order.indexOf(this) < order.indexOf(m_buddy.data())) raise();
    }
  }
  // Asks the style where the up arrow would lie in a spin box 200 pixels wide and takes everything
  // from its left edge to the right end, frame included. An arrow starting at x 182 gives 199 -
  // 182 + 1 = 18. A style without a valid rectangle gives 0, which the clamp lifts to 12. The
  // minimum height of 20 lets this work before the arrows have been placed.
  int ArrowWidth() const {
    QStyleOptionSpinBox option;
    option.initFrom(this);
    option.rect = QRect(0, 0, 200, std::max(height(), 20));
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
    const int width = up.isValid() ? option.rect.right() - up.left() + 1 : 0;
    return std::clamp(width, 12, 24);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_buddy) {
      switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: Place(); break;
        case QEvent::KeyPress: {
          const int key = static_cast<QKeyEvent*>(event)->key();
          // The key is swallowed only when the arrows take it; with the arrows disabled, or for
          // any other key, the edit handles it as usual.
          if ((key == Qt::Key_Up || key == Qt::Key_Down) && isEnabled()) {
            stepBy(key == Qt::Key_Up ? 1 : -1);
            return true;
          }
          break;
        }
        default: break;
      }
    }
    return QSpinBox::eventFilter(watched, event);
  }

 private:
  // Becomes null by itself when the edit is destroyed first, which the checks on m_buddy in the
  // methods above rely on.
  QPointer<QLineEdit> m_buddy;
  bool m_wanted = true;
  bool m_placing = false;
};

// Takes a widget out of whichever layout under `layout` holds it.
bool RemoveFromLayout(QLayout* layout, QWidget* w) {
  // Null is an ordinary argument here: in the recursion below item->layout() is null for widgets
  // and spacers.
  if (!layout) return false;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == w) {
      // takeAt hands the layout item over to the caller, who must delete it; the widget itself
      // lives on and keeps its parent.
      delete layout->takeAt(i);
      return true;
    }
    if (RemoveFromLayout(item->layout(), w)) return true;
  }
  return false;
}
// The request a scroll bar's or track bar's action stands for (the track
// bar's request codes are the scroll bar's); -1 for a move of the thumb.
int RequestOfAction(int action) {
  // Actions that lower the value map to the "up" requests and those that raise it to the "down"
  // ones. The default also covers the no-action value, so callers must decide themselves what -1
  // means: the list view sends it as SB_THUMBTRACK, the track bar deals with moves beforehand and
  // drops the rest.
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    default: return -1;
  }
}
}  // namespace

namespace lxafx {
// Both widgets must be children of one parent, since the arrows are placed in the edit's
// coordinates. The arrows leave their layout first, because the layout would otherwise keep moving
// them away from the edit. On false nothing has been changed.
bool JoinUpDownBuddy(QWidget* arrows, QWidget* buddy) {
  auto* box = dynamic_cast<UpDownArrows*>(arrows);
  auto* edit = qobject_cast<QLineEdit*>(buddy);
  if (!box || !edit || box->parentWidget() != edit->parentWidget()) return false;
  RemoveFromLayout(box->parentWidget() ? box->parentWidget()->layout() : nullptr, box);
  box->SetBuddy(edit);
  return true;
}
}  // namespace lxafx

namespace lxafx {
// Class names are compared without regard to case, and a name not listed gets a plain widget,
// titled only when it is a top-level window. No signals are connected here; that is
// ConnectControlSignals' part. The names must agree with NewControlObject, because the control
// classes find their widget by its Qt type.
QWidget* MakeControlWidget(const CString& cls, DWORD style, const char* text, QWidget* parent) {
  const QString t = Q(text);
  QWidget* w = nullptr;
  if (cls.CompareNoCase("Static") == 0) {
    auto* l = new QLabel(parent);
    SetLabelText(l, t);
    if ((style & 3) == SS_CENTER) l->setAlignment(Qt::AlignCenter);
    if ((style & 3) == SS_RIGHT) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setWordWrap(false);
    w = l;
  } else if (cls.CompareNoCase("Edit") == 0) {
    if (style & ES_MULTILINE) {
      auto* e = new QPlainTextEdit(t, parent);
      e->setReadOnly(style & ES_READONLY);
      w = e;
    } else {
      auto* e = new QLineEdit(t, parent);
      e->setReadOnly(style & ES_READONLY);
      if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
      if ((style & 3) == ES_RIGHT) e->setAlignment(Qt::AlignRight);
      if ((style & 3) == ES_CENTER) e->setAlignment(Qt::AlignCenter);
      w = e;
    }
  } else if (cls.CompareNoCase("Button") == 0) {
    // The button type is a number in the masked bits, not a set of flags, so it is compared as a
    // whole.
    switch (style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE: {
        auto* c = new QCheckBox(t, parent);
        c->setTristate((style & BS_TYPEMASK) == BS_3STATE || (style & BS_TYPEMASK) == BS_AUTO3STATE);
        w = c;
        break;
      }
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: {
        auto* r = new QRadioButton(t, parent);
        // Qt's own exclusion would treat all radio buttons of one parent as a single group. The
        // clicked handler in ConnectControlSignals clears the others by their "lxgroup" property
        // instead.
        r->setAutoExclusive(false);  // groups are made by the dialog (WS_GROUP)
        w = r;
        break;
      }
      case BS_GROUPBOX: w = new QGroupBox(t, parent); break;
      case BS_OWNERDRAW: w = new OwnerDrawButton(t, parent); break;
      default: {
        auto* b = new QPushButton(t, parent);
        // In a Qt dialog push buttons are auto-default unless told otherwise, and the one with the
        // focus would then take Enter from the BS_DEFPUSHBUTTON button.
        b->setAutoDefault(false);
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) b->setDefault(true);
        w = b;
        break;
      }
    }
  } else if (cls.CompareNoCase("ComboBox") == 0) {
    auto* c = new QComboBox(parent);
    // The low two bits hold the combo box type; all but the pure drop-down list can be typed into.
    // NoInsert keeps Enter from adding the typed text to the list, and "lxsort" is what AddString
    // looks at to find the place of a new text.
    c->setEditable((style & 3) != CBS_DROPDOWNLIST);
    if (c->isEditable()) c->setInsertPolicy(QComboBox::NoInsert);
    if (style & CBS_SORT) c->setProperty("lxsort", true);
    w = c;
  } else if (cls.CompareNoCase("ListBox") == 0) {
    auto* l = new QListWidget(parent);
    if (style & LBS_EXTENDEDSEL)
      l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (style & LBS_MULTIPLESEL)
      l->setSelectionMode(QAbstractItemView::MultiSelection);
    if (style & LBS_SORT) l->setSortingEnabled(true);
    w = l;
  } else if (cls.CompareNoCase("SysListView32") == 0) {
    auto* tw = new QTreeWidget(parent);
    tw->setRootIsDecorated(false);
    tw->setColumnCount(0);
    tw->setHeaderHidden(false);
    // Columns can be dragged, so their visual and logical order may differ (see
    // GetColumnOrderArray). The last column keeps its own width instead of filling the view, and
    // the minimum of 0 lets a column be narrowed until it is gone.
    tw->header()->setSectionsMovable(true);
    tw->header()->setStretchLastSection(false);
    tw->header()->setMinimumSectionSize(0);
    tw->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                 : QAbstractItemView::ExtendedSelection);
    tw->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // a list that handles its own scroll messages hears each request of
    // its bars before the rows move
    for (QScrollBar* bar : {tw->verticalScrollBar(), tw->horizontalScrollBar()}) {
      const UINT msg = bar == tw->verticalScrollBar() ? WM_VSCROLL : WM_HSCROLL;
      // Qt raises actionTriggered when the bar's sliderPosition is already new but its value, and
      // with it the rows, is not. The message goes to the list itself and only when its message
      // map has an entry for it. The position travels in 16 bits of the WPARAM. With tw as context
      // the connection ends with the list.
      QObject::connect(bar, &QAbstractSlider::actionTriggered, tw, [tw, bar, msg](int action) {
        CWnd* self = WndOf(tw);
        if (!self || !AfxFindMessageEntry(self->GetMessageMap(), msg, 0, 0)) return;
        const int request = RequestOfAction(action);
        const int code = request < 0 ? SB_THUMBTRACK : request;
        self->SendMessage(msg, MAKEWPARAM(code, static_cast<WORD>(bar->sliderPosition())), 0);
      });
    }
    w = tw;
  } else if (cls.CompareNoCase("SysTreeView32") == 0) {
    auto* tw = new QTreeWidget(parent);
    tw->setHeaderHidden(true);
    tw->setColumnCount(1);
    w = tw;
  } else if (cls.CompareNoCase("msctls_updown32") == 0) {
    auto* s = new UpDownArrows(parent);
    s->setRange(0, 100);
    s->setWrapping(style & UDS_WRAP);
    w = s;
  } else if (cls.CompareNoCase("msctls_trackbar32") == 0) {
    auto* slider = new QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    if (style & TBS_VERT) {
      // the minimum at the top, the arrow keys going with it, as the
      // system's track bar has it
      slider->setInvertedAppearance(true);
      slider->setInvertedControls(true);
    }
    w = slider;
  } else if (cls.CompareNoCase("SysTabControl32") == 0) {
    w = new QTabBar(parent);
  } else if (cls.CompareNoCase("ToolbarWindow32") == 0) {
    w = new QWidget(parent);
    // The stretch at the end pushes the buttons to the left; AddButtons inserts in front of it and
    // relies on this being a QHBoxLayout. "lxbw" and "lxbh" are the width and height given to new
    // buttons until SetButtonSize changes them.
    auto* lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addStretch(1);
    w->setProperty("lxbw", 23);
    w->setProperty("lxbh", 22);
  } else {
    w = new QWidget(parent);
    if (!parent) w->setWindowTitle(t);
  }
  return w;
}

// The object comes back without a window attached and belongs to the caller. A class name not
// listed gives a plain CWnd, matching the plain widget MakeControlWidget makes for it.
CWnd* NewControlObject(const CString& cls) {
  if (cls.CompareNoCase("Static") == 0) return new CStatic;
  if (cls.CompareNoCase("Edit") == 0) return new CEdit;
  if (cls.CompareNoCase("Button") == 0) return new CButton;
  if (cls.CompareNoCase("ComboBox") == 0) return new CComboBox;
  if (cls.CompareNoCase("ListBox") == 0) return new CListBox;
  if (cls.CompareNoCase("SysListView32") == 0) return new CListCtrl;
  if (cls.CompareNoCase("SysTreeView32") == 0) return new CTreeCtrl;
  if (cls.CompareNoCase("msctls_updown32") == 0) return new CSpinButtonCtrl;
  if (cls.CompareNoCase("msctls_trackbar32") == 0) return new CSliderCtrl;
  if (cls.CompareNoCase("SysTabControl32") == 0) return new CTabCtrl;
  if (cls.CompareNoCase("ToolbarWindow32") == 0) return new CToolBarCtrl;
  return new CWnd;
}

// Tells a list view's parent of Enter (NM_RETURN); a non-zero answer keeps
// the key from the dialog.
class ListReturnFilter : public QObject {
 public:
  // The list is also the filter's QObject parent, so the filter is deleted with it and m_list
  // cannot outlive its widget.
  explicit ListReturnFilter(QWidget* list) : QObject(list), m_list(list) {}
  bool eventFilter(QObject*, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(ev);
    // Enter with Shift, Ctrl or Alt is left alone. The numeric pad's Enter carries KeypadModifier,
    // which is masked out so that it counts as a plain Enter.
    if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter) ||
        (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    NMHDR h{nullptr, 0, NM_RETURN};
    return NotifyParentHdr(m_list, &h) != 0;
  }

 private:
  QWidget* m_list;
};

// The class name must decide between list view and tree view, since both are QTreeWidgets; these
// two return early and the remaining kinds are told apart by widget type. The handlers keep the
// bare widget pointer, which holds because a connection ends when its sender is destroyed. Widgets
// matching no branch, such as labels, send nothing.
void ConnectControlSignals(QWidget* w, const CString& cls, DWORD) {
  // a list view tells its parent of a click on a column heading
  if (cls.CompareNoCase("SysListView32") == 0) {
    if (auto* list = qobject_cast<QTreeWidget*>(w)) {
      list->header()->setSectionsClickable(true);
      QObject::connect(list->header(), &QHeaderView::sectionClicked, [w](int section) {
        NMLISTVIEW nm{};
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iItem = -1;
        nm.iSubItem = section;
        NotifyParentHdr(w, &nm.hdr);
      });
      // and of a change of the selection, a click and a double click on a
      // row (its index in iItem)
      QObject::connect(list, &QTreeWidget::itemSelectionChanged, [w]() {
        NMLISTVIEW nm{};
        // Sent once for a change of the selection as a whole, so iItem is -1 and names no row; the
        // parent has to ask the list what is selected now.
        nm.hdr.code = LVN_ITEMCHANGED;
        nm.iItem = -1;
        nm.uChanged = LVIF_STATE;
        NotifyParentHdr(w, &nm.hdr);
      });
      // A null item gives -1, the same as an item that is not a top-level row.
      auto row = [list](QTreeWidgetItem* item) { return item ? list->indexOfTopLevelItem(item) : -1; };
      QObject::connect(list, &QTreeWidget::itemClicked, [w, row](QTreeWidgetItem* item, int column) {
        NMLISTVIEW nm{};
        nm.hdr.code = NM_CLICK;
        nm.iItem = row(item);
        nm.iSubItem = column;
        NotifyParentHdr(w, &nm.hdr);
      });
      QObject::connect(list, &QTreeWidget::itemDoubleClicked, [w, row](QTreeWidgetItem* item, int column) {
        NMLISTVIEW nm{};
        nm.hdr.code = NM_DBLCLK;
        nm.iItem = row(item);
        nm.iSubItem = column;
        NotifyParentHdr(w, &nm.hdr);
      });
      // Enter on the list: the parent that answers the notice non-zero
      // takes the key (the dialog's default button does not see it).
      list->installEventFilter(new ListReturnFilter(w));
    }
    return;
  }
  // a tree view tells its parent when the selected item changed
  if (cls.CompareNoCase("SysTreeView32") == 0) {
    // currentItemChanged fires for selections made by the program too, so SelectItem also reaches
    // the parent as TVN_SELCHANGED.
    if (auto* tree = qobject_cast<QTreeWidget*>(w))
      QObject::connect(tree, &QTreeWidget::currentItemChanged, [w]() {
        NMHDR h{nullptr, 0, TVN_SELCHANGED};
        NotifyParentHdr(w, &h);
      });
    return;
  }
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    QObject::connect(b, &QAbstractButton::clicked, [w]() {
      // radio buttons of a group: clicking one clears the others
      if (auto* r = qobject_cast<QRadioButton*>(w)) {
        // With auto-exclusion off, a click on a checked radio button would uncheck it; this checks
        // it again, so a click always leaves the button on.
        r->setChecked(true);
        CWnd* self = WndOf(w);
        CWnd* parent = self ? self->GetParent() : nullptr;
        // Only direct siblings with an equal "lxgroup" are cleared, and a button without the
        // property clears none. setChecked raises no clicked signal, so the cleared buttons send
        // no BN_CLICKED and the parent hears of the clicked one alone, after the group is settled.
        QVariant g = w->property("lxgroup");
        if (parent && g.isValid()) {
          for (QRadioButton* o : w->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (o != r && o->property("lxgroup") == g) o->setChecked(false);
        }
      }
      NotifyParent(w, BN_CLICKED);
    });
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // textChanged, unlike textEdited, also fires when the program sets the text, so EN_CHANGE
    // comes for both.
    QObject::connect(e, &QLineEdit::textChanged, [w]() { NotifyParent(w, EN_CHANGE); });
  } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
    QObject::connect(pe, &QPlainTextEdit::textChanged, [w]() { NotifyParent(w, EN_CHANGE); });
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // activated comes only from the user's choice, so SetCurSel sends no CBN_SELCHANGE; it also
    // comes when the same entry is picked again. In an editable box a new index changes the edit's
    // text, which is told as CBN_EDITCHANGE whoever caused it.
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), [w]() { NotifyParent(w, CBN_SELCHANGE); });
    if (c->isEditable())
      QObject::connect(c, &QComboBox::editTextChanged, [w]() { NotifyParent(w, CBN_EDITCHANGE); });
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    // This signal does not tell the user's selections from the program's, which is why the
    // CListBox methods that change the selection or remove rows block the list's signals.
    QObject::connect(l, &QListWidget::itemSelectionChanged, [w]() { NotifyParent(w, LBN_SELCHANGE); });
    QObject::connect(l, &QListWidget::itemDoubleClicked, [w]() { NotifyParent(w, LBN_DBLCLK); });
  } else if (auto* slider = qobject_cast<QSlider*>(w)) {
    // the parent hears the user's moves as scroll requests
    const auto tell = [w, slider](int code, int pos) {
      if (w->property("lxscrolling").toBool()) return;  // a SetPos of the handler's own
      CWnd* self = WndOf(w);
      CWnd* parent = self ? self->GetParent() : nullptr;
      if (!parent) return;
      w->setProperty("lxscrolling", true);
      // An upright bar speaks WM_VSCROLL, a level one WM_HSCROLL, and the LPARAM carries the bar's
      // handle so the parent can tell its bars apart. The position is cut to 16 bits: 70000 would
      // arrive as 4464, so a handler with a larger range reads GetPos().
      const UINT msg = slider->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
      parent->SendMessage(msg, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(self->GetSafeHwnd()));
      w->setProperty("lxscrolling", false);
    };
    QObject::connect(slider, &QAbstractSlider::sliderMoved, [tell, slider](int pos) {
      // the position is the thumb's while the parent hears of it
      if (slider->hasTracking()) slider->setValue(pos);
      tell(TB_THUMBTRACK, pos);
    });
    QObject::connect(slider, &QAbstractSlider::sliderReleased, [tell, slider]() {
      // The final position goes out before the end-of-tracking notice, so a parent that acts on
      // TB_ENDTRACK already knows where the thumb came to rest.
      tell(TB_THUMBPOSITION, slider->sliderPosition());
      tell(TB_ENDTRACK, 0);
    });
    QObject::connect(slider, &QAbstractSlider::actionTriggered, [tell, slider](int action) {
      if (action == QAbstractSlider::SliderMove) {
        // a drag is told by its own signals; a click that sets the thumb
        // where it was made is a short drag
        if (slider->isSliderDown()) return;
        // actionTriggered comes before Qt takes the new position over as the value. Doing that
        // here lets a handler calling GetPos() see where the thumb has gone.
        slider->setValue(slider->sliderPosition());
        tell(TB_THUMBTRACK, slider->sliderPosition());
        return;
      }
      const int code = RequestOfAction(action);
      if (code < 0) return;
      // the position moves first, as the system's track bar does
      slider->setValue(slider->sliderPosition());
      // Line, page and end requests carry no position (0); the handler asks the bar for it. The
      // end of tracking follows at once, as there is no drag to wait for.
      tell(code, 0);
      tell(TB_ENDTRACK, 0);
    });
  } else if (auto* tb = qobject_cast<QTabBar*>(w)) {
    // currentChanged does not tell a click from a change by the program; InsertItem and SetCurSel
    // of CTabCtrl block it so the parent is not told of those.
    QObject::connect(tb, &QTabBar::currentChanged, [w]() {
      NMHDR h{nullptr, 0, TCN_SELCHANGE};
      NotifyParentHdr(w, &h);
    });
  }
}
}  // namespace lxafx

namespace {
// The one way from a control object to its widget. qobject_cast gives null both for a window
// without a widget and for a widget of another type, so a single null check covers both. A base
// type finds derived widgets: W<QSpinBox> returns an UpDownArrows, W<QAbstractButton> any button.
template <class T>
T* W(const CWnd* w) {
  return qobject_cast<T*>(lxafx::WidgetOf(w));
}
}  // namespace

// ---------------------------------------------------------------------------
BOOL CStatic::Create(const char* t, DWORD s, const RECT& r, CWnd* p, UINT id) {
  return CWnd::Create("Static", t, s, r, p, id);
}

BOOL CButton::Create(const char* t, DWORD s, const RECT& r, CWnd* p, UINT id) {
  return CWnd::Create("Button", t, s, r, p, id);
}
// The check box is tried first because only it knows the third state: 0 unchecked, 1 checked, 2
// partially checked. Other buttons answer 0 or 1, and a missing widget 0.
int CButton::GetCheck() const {
  if (auto* c = W<QCheckBox>(this)) return c->checkState() == Qt::PartiallyChecked ? 2 : (c->isChecked() ? 1 : 0);
  if (auto* b = W<QAbstractButton>(this)) return b->isChecked() ? 1 : 0;
  return 0;
}
// Qt ignores setChecked on a button that is not checkable, hence setCheckable for plain push
// buttons. No clicked signal follows, so the parent gets no BN_CLICKED, and the other radio
// buttons of a group are not cleared as they are by a click.
void CButton::SetCheck(int n) {
  if (auto* c = W<QCheckBox>(this))
    c->setCheckState(n == 2 ? Qt::PartiallyChecked : (n ? Qt::Checked : Qt::Unchecked));
  else if (auto* b = W<QAbstractButton>(this)) {
    b->setCheckable(true);
    b->setChecked(n != 0);
  }
}
// The low 16 bits of a window style belong to the control's class; the general WS_ bits lie above
// them.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
// Takes the same path as a user's click, including BN_CLICKED to the parent and the clearing of a
// radio group. A disabled button does nothing.
void CButton::Click() {
  if (auto* b = W<QAbstractButton>(this)) b->click();
}
BOOL CButton::SetImage(const CImageList& images, int index) {
  auto* b = W<QAbstractButton>(this);
  const uint32_t* pixels = images.Pixels(index);
  if (!b || !pixels) return FALSE;
  // The QImage only points at the image list's memory, four bytes a pixel; image.copy() below
  // gives the button pixels of its own, so the list may change or go away afterwards.
  QImage image(reinterpret_cast<const uchar*>(pixels), images.Width(), images.Height(), images.Width() * 4,
               QImage::Format_ARGB32);
  // The caption the picture replaces lives on as the tool tip, without the '&' that marks its
  // shortcut key. This must come before the text is cleared; on a second call the text is already
  // empty and the existing tip is kept.
  if (b->toolTip().isEmpty()) b->setToolTip(QString(b->text()).remove('&'));
  b->setText(QString());
  b->setIcon(QIcon(QPixmap::fromImage(image.copy())));
  b->setIconSize(QSize(images.Width(), images.Height()));
  return TRUE;
}
bool CButton::HasImage() const {
  auto* b = W<QAbstractButton>(this);
  return b && !b->icon().isNull();
}

// ---------------------------------------------------------------------------
BOOL CEdit::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create("Edit", "", s, r, p, id); }
// A start of -1 drops the selection; an end of -1, or one past the text, means the end. In a text
// of 10, SetSel(3, 50) becomes start 3, length 7. Positions count UTF-16 units of the widget's
// text, not bytes of the UTF-8 strings passed in and out.
void CEdit::SetSel(int a, int b, BOOL) {
  if (auto* e = W<QLineEdit>(this)) {
    int n = static_cast<int>(e->text().size());
    if (a == -1) {
      e->deselect();
      return;
    }
    if (b == -1 || b > n) b = n;
    if (a > n) a = n;
    e->setSelection(a, b - a);
  } else if (auto* pe = W<QPlainTextEdit>(this)) {
    if (a == 0 && b == -1) {
      pe->selectAll();
      return;
    }
    QTextCursor cursor = pe->textCursor();
    const int n = static_cast<int>(pe->toPlainText().size());
    if (a == -1) {
      cursor.clearSelection();
    } else {
      if (b == -1 || b > n) b = n;
      cursor.setPosition(std::min(a, n));
      // The first setPosition sets the anchor and this one moves only the caret, so the range from
      // a to b is selected with the caret at b.
      cursor.setPosition(b, QTextCursor::KeepAnchor);
    }
    pe->setTextCursor(cursor);
  }
}
// Without a selection both values are the caret position; without an edit widget both are 0. The
// single-line edit has to be asked whether text is selected first, because its selectionStart() is
// -1 when nothing is.
void CEdit::GetSel(int& a, int& b) const {
  a = b = 0;
  if (auto* e = W<QLineEdit>(this)) {
    if (e->hasSelectedText()) {
      a = e->selectionStart();
      b = a + static_cast<int>(e->selectedText().size());
    } else {
      a = b = e->cursorPosition();
    }
  } else if (auto* pe = W<QPlainTextEdit>(this)) {
    const QTextCursor cursor = pe->textCursor();
    a = cursor.selectionStart();
    b = cursor.selectionEnd();
  }
}
// Replaces the selected text, or inserts at the caret when nothing is selected. The undo argument
// is not used.
void CEdit::ReplaceSel(const char* s, BOOL) {
  if (auto* e = W<QLineEdit>(this)) e->insert(Q(s));
  else if (auto* pe = W<QPlainTextEdit>(this)) pe->insertPlainText(Q(s));
}
// A limit of 0 means 32767, which is also a QLineEdit's default. Text already longer than a new
// limit is cut. Multi-line edits take no limit here, and GetLimitText answers 0 for them.
void CEdit::SetLimitText(UINT n) {
  if (auto* e = W<QLineEdit>(this)) e->setMaxLength(n == 0 ? 32767 : static_cast<int>(n));
}
UINT CEdit::GetLimitText() const {
  if (auto* e = W<QLineEdit>(this)) return static_cast<UINT>(e->maxLength());
  return 0;
}
void CEdit::SetReadOnly(BOOL b) {
  if (auto* e = W<QLineEdit>(this)) e->setReadOnly(b);
  else if (auto* pe = W<QPlainTextEdit>(this)) pe->setReadOnly(b);
  // Keeps the window style in step with the widget, so that GetStyle() shows ES_READONLY as it now
  // is.
  ModifyStyle(b ? 0 : ES_READONLY, b ? ES_READONLY : 0);
}

// The editing commands go through window messages, like those a menu or another window would send,
// so one handler serves both ways. The cast is needed because SendMessage is not const.
BOOL CEdit::CanUndo() const { return const_cast<CEdit*>(this)->SendMessage(EM_CANUNDO) != 0; }
BOOL CEdit::Undo() { return SendMessage(WM_UNDO) != 0; }
void CEdit::Cut() { SendMessage(WM_CUT); }
void CEdit::Copy() { SendMessage(WM_COPY); }
void CEdit::Paste() { SendMessage(WM_PASTE); }
void CEdit::Clear() { SendMessage(WM_CLEAR); }

// ---------------------------------------------------------------------------
BOOL CComboBox::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create("ComboBox", "", s, r, p, id); }
int CComboBox::GetCount() const {
  auto* c = W<QComboBox>(this);
  return c ? c->count() : CB_ERR;
}
int CComboBox::GetCurSel() const {
  auto* c = W<QComboBox>(this);
  // Qt's -1 for "nothing selected" is also the value of CB_ERR, so it passes through unchanged.
  return c ? c->currentIndex() : CB_ERR;
}
// Every index outside the list clears the selection and answers CB_ERR, so the answer to an
// intended SetCurSel(-1) is CB_ERR as well.
int CComboBox::SetCurSel(int n) {
  auto* c = W<QComboBox>(this);
  if (!c) return CB_ERR;
  if (n < 0 || n >= c->count()) {
    c->setCurrentIndex(-1);
    return CB_ERR;
  }
  c->setCurrentIndex(n);
  return n;
}
int CComboBox::AddString(const char* s) {
  auto* c = W<QComboBox>(this);
  if (!c) return CB_ERR;
  int at = c->count();
  // In a sorted box the new text goes behind those that compare less or equal, ignoring case:
  // "pear" added to apple, fig, Pear, plum lands at index 3. InsertString does not look at the
  // order.
  if (c->property("lxsort").toBool()) {
    at = 0;
    while (at < c->count() && QString::compare(c->itemText(at), Q(s), Qt::CaseInsensitive) <= 0) ++at;
  }
  // The combo box stores this value under Qt::UserRole, which is kDataRole, so GetItemData answers
  // 0 for a fresh entry.
  c->insertItem(at, Q(s), QVariant::fromValue<qulonglong>(0));
  return at;
}
// A negative index appends; an index beyond the count is refused. The return value is the place
// actually used.
int CComboBox::InsertString(int n, const char* s) {
  auto* c = W<QComboBox>(this);
  if (!c || n > c->count()) return CB_ERR;
  if (n < 0) n = c->count();
  c->insertItem(n, Q(s), QVariant::fromValue<qulonglong>(0));
  return n;
}
int CComboBox::DeleteString(UINT n) {
  auto* c = W<QComboBox>(this);
  if (!c || static_cast<int>(n) >= c->count()) return CB_ERR;
  c->removeItem(static_cast<int>(n));
  return c->count();
}
void CComboBox::ResetContent() {
  if (auto* c = W<QComboBox>(this)) c->clear();
}
// The search starts behind `start`, wraps round and tries `start` itself last: with 4 entries and
// start 2 the order is 3, 0, 1, 2. A negative start goes from 0 to the end. In an empty box the
// loop does not run, so there is no division by zero.
int CComboBox::FindStringExact(int start, const char* s) const {
  auto* c = W<QComboBox>(this);
  if (!c) return CB_ERR;
  int n = c->count();
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    if (start < 0) i = k - 1;
    if (QString::compare(c->itemText(i), Q(s), Qt::CaseInsensitive) == 0) return i;
  }
  return CB_ERR;
}
// Goes round the list as FindStringExact does but matches the beginning of an entry, ignoring
// case. An empty text is the beginning of every entry and so selects the first one tried.
int CComboBox::SelectString(int start, const char* s) {
  auto* c = W<QComboBox>(this);
  if (!c) return CB_ERR;
  int n = c->count();
  for (int k = 1; k <= n; ++k) {
    int i = start < 0 ? k - 1 : (start + k) % n;
    if (c->itemText(i).startsWith(Q(s), Qt::CaseInsensitive)) {
      c->setCurrentIndex(i);
      return i;
    }
  }
  return CB_ERR;
}
// The caller's buffer must hold GetLBTextLen(n) + 1 bytes, since the terminating zero is copied
// too. With a bad index the buffer is left untouched.
int CComboBox::GetLBText(int n, char* buf) const {
  CString s;
  GetLBText(n, s);
  if (n < 0 || n >= GetCount()) return CB_ERR;
  std::memcpy(buf, static_cast<const char*>(s), static_cast<size_t>(s.GetLength()) + 1);
  return s.GetLength();
}
void CComboBox::GetLBText(int n, CString& r) const {
  auto* c = W<QComboBox>(this);
  r = (c && n >= 0 && n < c->count()) ? c->itemText(n).toUtf8().constData() : "";
}
int CComboBox::GetLBTextLen(int n) const {
  if (n < 0 || n >= GetCount()) return CB_ERR;
  CString s;
  GetLBText(n, s);
  // Lengths are counted in UTF-8 bytes, as the buffer version of GetLBText needs them: an "é"
  // counts as 2.
  return s.GetLength();
}
DWORD_PTR CComboBox::GetItemData(int n) const {
  auto* c = W<QComboBox>(this);
  // The error value is -1 widened to the pointer size, which cannot be told from a stored value of
  // -1; check the index first where that matters.
  if (!c || n < 0 || n >= c->count()) return static_cast<DWORD_PTR>(CB_ERR);
  return static_cast<DWORD_PTR>(c->itemData(n, kDataRole).toULongLong());
}
int CComboBox::SetItemData(int n, DWORD_PTR d) {
  auto* c = W<QComboBox>(this);
  if (!c || n < 0 || n >= c->count()) return CB_ERR;
  c->setItemData(n, QVariant::fromValue<qulonglong>(d), kDataRole);
  return 0;
}
void CComboBox::LimitText(int n) {
  if (auto* c = W<QComboBox>(this); c && c->lineEdit()) c->lineEdit()->setMaxLength(n == 0 ? 32767 : n);
}
// Start in the low word and end in the high word, so each must fit in 16 bits. Without a selection
// both are the caret; a box without an edit line gives 0.
DWORD CComboBox::GetEditSel() const {
  auto* c = W<QComboBox>(this);
  QLineEdit* e = c ? c->lineEdit() : nullptr;
  if (!e) return 0;
  int a = e->cursorPosition(), b = a;
  if (e->hasSelectedText()) {
    a = e->selectionStart();
    b = a + static_cast<int>(e->selectedText().size());
  }
  return MAKELONG(a, b);
}
// A negative start drops the selection and a negative or too large end means the end of the text,
// as in CEdit::SetSel. FALSE means only that there is no edit line.
BOOL CComboBox::SetEditSel(int a, int b) {
  auto* c = W<QComboBox>(this);
  QLineEdit* e = c ? c->lineEdit() : nullptr;
  if (!e) return FALSE;
  const int n = static_cast<int>(e->text().size());
  if (a < 0) {
    e->deselect();
    return TRUE;
  }
  if (b < 0 || b > n) b = n;
  a = std::min(a, n);
  e->setSelection(a, b - a);
  return TRUE;
}

// ---------------------------------------------------------------------------
BOOL CListBox::Create(DWORD s, const RECT& r, CWnd* p, UINT id) { return CWnd::Create("ListBox", "", s, r, p, id); }
int CListBox::GetCount() const {
  auto* l = W<QListWidget>(this);
  return l ? l->count() : LB_ERR;
}
int CListBox::GetCurSel() const {
  auto* l = W<QListWidget>(this);
  if (!l) return LB_ERR;
  // In a multiple-selection list this is the row with the focus, whether selected or not. In a
  // single-selection list Qt can have a current row with nothing selected, so there the selected
  // items decide.
  if (l->selectionMode() != QAbstractItemView::SingleSelection) return l->currentRow();
  auto sel = l->selectedItems();
  return sel.isEmpty() ? LB_ERR : l->row(sel.first());
}
int CListBox::SetCurSel(int n) {
  auto* l = W<QListWidget>(this);
  if (!l) return LB_ERR;
  // Selection changes made by the program are not the user's: the parent
  // hears LBN_SELCHANGE only for the user's own clicks and keys.
  QSignalBlocker b(l);
  if (n < 0 || n >= l->count()) {
    l->clearSelection();
    l->setCurrentRow(-1);
    // A deliberate clearing with -1 counts as success; another index outside the list clears the
    // selection too but reports LB_ERR.
    return n == -1 ? 0 : LB_ERR;
  }
  l->setCurrentRow(n, QItemSelectionModel::ClearAndSelect);
  return n;
}
int CListBox::AddString(const char* s) {
  auto* l = W<QListWidget>(this);
  if (!l) return LB_ERR;
  auto* it = new QListWidgetItem(Q(s));
  it->setData(kDataRole, QVariant::fromValue<qulonglong>(0));
  l->addItem(it);
  // The row is asked for after the insertion because a sorted list may have put the item anywhere.
  // Its data is set before that, so the item is complete when it enters the list.
  return l->row(it);
}
int CListBox::InsertString(int n, const char* s) {
  auto* l = W<QListWidget>(this);
  if (!l || n > l->count()) return LB_ERR;
  if (n < 0) n = l->count();
  auto* it = new QListWidgetItem(Q(s));
  it->setData(kDataRole, QVariant::fromValue<qulonglong>(0));
  l->insertItem(n, it);
  return n;
}
int CListBox::DeleteString(UINT n) {
  auto* l = W<QListWidget>(this);
  if (!l || static_cast<int>(n) >= l->count()) return LB_ERR;
  // Removing the selected row changes the selection, which would otherwise reach the parent as
  // LBN_SELCHANGE. takeItem passes the item to the caller, so it is deleted here.
  QSignalBlocker b(l);
  delete l->takeItem(static_cast<int>(n));
  return l->count();
}
void CListBox::ResetContent() {
  if (auto* l = W<QListWidget>(this)) {
    QSignalBlocker b(l);
    l->clear();
  }
}
// The buffer needs GetTextLen(n) + 1 bytes; nothing is written for an index outside the list.
int CListBox::GetText(int n, char* buf) const {
  if (n < 0 || n >= GetCount()) return LB_ERR;
  CString s;
  GetText(n, s);
  std::memcpy(buf, static_cast<const char*>(s), static_cast<size_t>(s.GetLength()) + 1);
  return s.GetLength();
}
void CListBox::GetText(int n, CString& r) const {
  auto* l = W<QListWidget>(this);
  r = (l && n >= 0 && n < l->count()) ? l->item(n)->text().toUtf8().constData() : "";
}
int CListBox::GetTextLen(int n) const {
  if (n < 0 || n >= GetCount()) return LB_ERR;
  CString s;
  GetText(n, s);
  return s.GetLength();
}
int CListBox::FindStringExact(int start, const char* s) const {
  auto* l = W<QListWidget>(this);
  if (!l) return LB_ERR;
  int n = l->count();
  for (int k = 1; k <= n; ++k) {
    // The same round trip as in the combo box: behind `start` first, `start` itself last, or from
    // 0 when it is negative.
    int i = start < 0 ? k - 1 : (start + k) % n;
    if (QString::compare(l->item(i)->text(), Q(s), Qt::CaseInsensitive) == 0) return i;
  }
  return LB_ERR;
}
DWORD_PTR CListBox::GetItemData(int n) const {
  auto* l = W<QListWidget>(this);
  if (!l || n < 0 || n >= l->count()) return static_cast<DWORD_PTR>(LB_ERR);
  return static_cast<DWORD_PTR>(l->item(n)->data(kDataRole).toULongLong());
}
int CListBox::SetItemData(int n, DWORD_PTR d) {
  auto* l = W<QListWidget>(this);
  if (!l || n < 0 || n >= l->count()) return LB_ERR;
  l->item(n)->setData(kDataRole, QVariant::fromValue<qulonglong>(d));
  return 0;
}
int CListBox::GetSel(int n) const {
  auto* l = W<QListWidget>(this);
  if (!l || n < 0 || n >= l->count()) return LB_ERR;
  return l->item(n)->isSelected() ? 1 : 0;
}
// Index -1 sets or clears all rows at once. The parent hears nothing of either form, because the
// signals are blocked.
int CListBox::SetSel(int n, BOOL b) {
  auto* l = W<QListWidget>(this);
  if (!l) return LB_ERR;
  QSignalBlocker quiet(l);
  if (n == -1) {
    for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(b);
    return 0;
  }
  if (n < 0 || n >= l->count()) return LB_ERR;
  l->item(n)->setSelected(b);
  return 0;
}
int CListBox::GetSelCount() const {
  auto* l = W<QListWidget>(this);
  return l ? static_cast<int>(l->selectedItems().size()) : LB_ERR;
}
// Writes row numbers in ascending order, at most nMax of them, and returns how many it wrote. With
// five rows selected and nMax 3 it gives the upper three and returns 3.
int CListBox::GetSelItems(int nMax, LPINT out) const {
  auto* l = W<QListWidget>(this);
  if (!l) return LB_ERR;
  int k = 0;
  for (int i = 0; i < l->count() && k < nMax; ++i)
    if (l->item(i)->isSelected()) out[k++] = i;
  return k;
}
int CListBox::GetTopIndex() const {
  auto* l = W<QListWidget>(this);
  if (!l) return 0;
  QListWidgetItem* it = l->itemAt(0, 0);
  return it ? l->row(it) : 0;
}
int CListBox::GetItemRect(int n, LPRECT r) const {
  auto* l = W<QListWidget>(this);
  if (!l || !r || n < 0 || n >= l->count()) return LB_ERR;
  // Qt gives the row in viewport coordinates; adding o turns them into the control's own. The
  // bottom of a QRect is inclusive and that of a RECT is not, hence the 1: a row 18 high at 20
  // with an offset of 1 gives 21 to 39.
  const QRect v = l->visualItemRect(l->item(n));
  const QPoint o = l->viewport()->mapTo(l, QPoint(0, 0));
  // the item spans the list's width, as the system's list box draws it
  *r = RECT{o.x(), v.top() + o.y(), o.x() + l->viewport()->width(), v.bottom() + 1 + o.y()};
  return 0;
}
// Always answers a usable row number, with `outside` telling whether the point really was on a
// row. Below the last row the answer is the last one; elsewhere off the rows it is the top visible
// one. An empty list gives 0 with outside TRUE.
UINT CListBox::ItemFromPoint(POINT pt, BOOL& outside) const {
  outside = TRUE;
  auto* l = W<QListWidget>(this);
  if (!l || l->count() == 0) return 0;
  const QPoint vp = l->viewport()->mapFrom(l, QPoint(pt.x, pt.y));
  if (QListWidgetItem* it = l->itemAt(vp)) {
    outside = !l->viewport()->rect().contains(vp);
    return static_cast<UINT>(l->row(it));
  }
  // below the last item (or above the first): the nearest one
  const QRect last = l->visualItemRect(l->item(l->count() - 1));
  return vp.y() > last.bottom() ? static_cast<UINT>(l->count() - 1) : static_cast<UINT>(GetTopIndex());
}
// The extent is kept as a property for GetHorizontalExtent; setting it does not change the list's
// scrolling.
void CListBox::SetHorizontalExtent(int cx) {
  if (auto* l = W<QListWidget>(this)) l->setProperty("lxhext", cx);
}
int CListBox::GetHorizontalExtent() const {
  auto* l = W<QListWidget>(this);
  return l ? l->property("lxhext").toInt() : 0;
}

// ---------------------------------------------------------------------------
// List view in report mode over a tree widget without branches. Column
// formats and widths are kept on the header item.
BOOL CListCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) {
  return CWnd::Create("SysListView32", "", s, r, p, id);
}
// Qt only adds a column at the end, so headings, formats and widths are collected first, the new
// one is put in its place, and all are written back after the count has grown. An index past the
// end is brought down to the end, a negative width becomes 100, and the place actually used is
// returned.
int CListCtrl::InsertColumn(int nCol, const char* heading, int fmt, int width, int) {
  auto* t = W<QTreeWidget>(this);
  if (!t || nCol < 0) return -1;
  int n = t->columnCount();
  if (nCol > n) nCol = n;
  QTreeWidgetItem* h = t->headerItem();
  QStringList labels;
  std::vector<int> fmts, widths;
  for (int i = 0; i < n; ++i) {
    labels << h->text(i);
    fmts.push_back(h->data(i, kDataRole).toInt());
    widths.push_back(t->columnWidth(i));
  }
  labels.insert(nCol, Q(heading));
  fmts.insert(fmts.begin() + nCol, fmt);
  widths.insert(widths.begin() + nCol, width < 0 ? 100 : width);
  t->setColumnCount(n + 1);
  // shift the cell texts of existing rows
  for (int r = 0; r < t->topLevelItemCount(); ++r) {
    QTreeWidgetItem* it = t->topLevelItem(r);
    // Runs from the right so that each text is read before it is overwritten. With three columns
    // and an insertion at 1, cell 3 takes cell 2, cell 2 takes cell 1, and cell 1 is emptied. Item
    // values and image indexes stay on column 0 and do not move.
    for (int c = n; c > nCol; --c) it->setText(c, it->text(c - 1));
    it->setText(nCol, QString());
  }
  t->setHeaderLabels(labels);
  for (int i = 0; i <= n; ++i) {
    t->headerItem()->setData(i, kDataRole, fmts[static_cast<size_t>(i)]);
    t->setColumnWidth(i, widths[static_cast<size_t>(i)]);
    // The justify bits form one number: LVCFMT_RIGHT aligns right, any other non-zero value
    // centres, zero aligns left. SetItem uses the same rule for the cells.
    Qt::Alignment a = (fmts[static_cast<size_t>(i)] & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? Qt::AlignRight
                      : (fmts[static_cast<size_t>(i)] & LVCFMT_JUSTIFYMASK) ? Qt::AlignHCenter
                                                                             : Qt::AlignLeft;
    t->headerItem()->setTextAlignment(i, a | Qt::AlignVCenter);
  }
  return nCol;
}
BOOL CListCtrl::DeleteColumn(int nCol) {
  auto* t = W<QTreeWidget>(this);
  if (!t || nCol < 0 || nCol >= t->columnCount()) return FALSE;
  int n = t->columnCount();
  QStringList labels;
  for (int i = 0; i < n; ++i)
    if (i != nCol) labels << t->headerItem()->text(i);
  for (int r = 0; r < t->topLevelItemCount(); ++r) {
    QTreeWidgetItem* it = t->topLevelItem(r);
    // Runs from the left, opposite to InsertColumn, since each cell takes the text to its right.
    // The now spare last column is dropped by the smaller column count below.
    for (int c = nCol; c < n - 1; ++c) it->setText(c, it->text(c + 1));
  }
  t->setColumnCount(n - 1);
  t->setHeaderLabels(labels);
  return TRUE;
}
int CListCtrl::GetColumnCount() const {
  auto* t = W<QTreeWidget>(this);
  return t ? t->columnCount() : 0;
}
int CListCtrl::GetColumnWidth(int c) const {
  auto* t = W<QTreeWidget>(this);
  return t && c >= 0 && c < t->columnCount() ? t->columnWidth(c) : 0;
}
BOOL CListCtrl::SetColumnWidth(int c, int cx) {
  auto* t = W<QTreeWidget>(this);
  if (!t || c < 0 || c >= t->columnCount()) return FALSE;
  t->setColumnWidth(c, cx);
  return TRUE;
}
// The caller's mask chooses the fields to fill, and the others stay as they were. The heading is
// cut to cchTextMax - 1 bytes and always ends with a zero.
BOOL CListCtrl::GetColumn(int c, LVCOLUMN* col) const {
  auto* t = W<QTreeWidget>(this);
  if (!t || c < 0 || c >= t->columnCount() || !col) return FALSE;
  if (col->mask & LVCF_FMT) col->fmt = t->headerItem()->data(c, kDataRole).toInt();
  if (col->mask & LVCF_WIDTH) col->cx = t->columnWidth(c);
  if ((col->mask & LVCF_TEXT) && col->pszText && col->cchTextMax > 0) {
    QByteArray s = t->headerItem()->text(c).toUtf8();
    std::snprintf(col->pszText, static_cast<size_t>(col->cchTextMax), "%s", s.constData());
  }
  if (col->mask & LVCF_SUBITEM) col->iSubItem = c;
  return TRUE;
}
// a[v] receives the logical number of the column shown at place v. A negative n asks for all
// columns, so the array must then have GetColumnCount() entries.
BOOL CListCtrl::GetColumnOrderArray(LPINT a, int n) const {
  auto* t = W<QTreeWidget>(this);
  if (!t) return FALSE;
  if (n < 0) n = t->columnCount();
  for (int v = 0; v < n && v < t->columnCount(); ++v) a[v] = t->header()->logicalIndex(v);
  return TRUE;
}
BOOL CListCtrl::SetColumnOrderArray(int n, LPINT a) {
  auto* t = W<QTreeWidget>(this);
  if (!t) return FALSE;
  // Places are settled from the left: a move to v shifts only columns at v or further right, so
  // earlier places stay as they are. From 0, 1, 2 the order {2, 0, 1} is reached with the first
  // move. Each entry must be an existing column number.
  for (int v = 0; v < n; ++v) t->header()->moveSection(t->header()->visualIndex(a[v]), v);
  return TRUE;
}
int CListCtrl::InsertItem(int nItem, const char* s) {
  // LVITEM has a non-const text pointer, but SetItem only reads it, so the cast does no harm to
  // the caller's string.
  LVITEM it{LVIF_TEXT, nItem, 0, 0, 0, const_cast<char*>(s), 0, 0, 0};
  return InsertItem(&it);
}
// Only sub-item 0 creates a row. An index outside the list appends. The row enters the tree before
// SetItem fills it, because SetItem finds it by index and a selection needs an item that is in the
// tree; the copy carries the index really used.
int CListCtrl::InsertItem(const LVITEM* p) {
  auto* t = W<QTreeWidget>(this);
  if (!t || !p || p->iSubItem != 0) return -1;
  int n = p->iItem;
  if (n < 0 || n > t->topLevelItemCount()) n = t->topLevelItemCount();
  auto* it = new QTreeWidgetItem;
  it->setData(0, kDataRole, QVariant::fromValue<qulonglong>(0));
  it->setData(0, kImageRole, 0);
  t->insertTopLevelItem(n, it);
  LVITEM copy = *p;
  copy.iItem = n;
  SetItem(&copy);
  return n;
}
BOOL CListCtrl::SetItem(const LVITEM* p) {
  auto* t = W<QTreeWidget>(this);
  if (!t || !p || p->iItem < 0 || p->iItem >= t->topLevelItemCount()) return FALSE;
  QTreeWidgetItem* it = t->topLevelItem(p->iItem);
  // Sub-item 0 is accepted even while the list has no columns yet; other sub-items need an
  // existing column.
  if (p->iSubItem < 0 || (p->iSubItem >= t->columnCount() && p->iSubItem > 0)) return FALSE;
  if (p->mask & LVIF_TEXT) it->setText(p->iSubItem, Q(p->pszText));
  // Image, item value and state belong to the whole row, so they are taken only when the call is
  // for sub-item 0. On other sub-items those mask bits have no effect.
  if (p->iSubItem == 0) {
    if (p->mask & LVIF_IMAGE) {
      it->setData(0, kImageRole, p->iImage);
      ApplyItemIcon(t, it);
    }
    if (p->mask & LVIF_PARAM) it->setData(0, kDataRole, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(p->lParam)));
    if (p->mask & LVIF_STATE) {
      if (p->stateMask & LVIS_SELECTED) it->setSelected(p->state & LVIS_SELECTED);
      // The focus is moved without touching the selection (NoUpdate). Taking LVIS_FOCUSED away
      // from a row does nothing; the focus leaves it when another row gets it.
      if ((p->stateMask & LVIS_FOCUSED) && (p->state & LVIS_FOCUSED)) t->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    }
  }
  // Qt does not align a cell after its column heading, so the formats kept on the header are
  // copied to all cells of the row at each call.
  for (int c = 0; c < t->columnCount(); ++c) {
    int fmt = t->headerItem()->data(c, kDataRole).toInt() & LVCFMT_JUSTIFYMASK;
    it->setTextAlignment(c, (fmt == LVCFMT_RIGHT ? Qt::AlignRight : fmt ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  return TRUE;
}
// Fills the fields named in the mask. Text needs a buffer and a positive cchTextMax and is cut to
// fit; for the state, stateMask must say which bits are wanted.
BOOL CListCtrl::GetItem(LVITEM* p) const {
  auto* t = W<QTreeWidget>(this);
  if (!t || !p || p->iItem < 0 || p->iItem >= t->topLevelItemCount()) return FALSE;
  QTreeWidgetItem* it = t->topLevelItem(p->iItem);
  if ((p->mask & LVIF_TEXT) && p->pszText && p->cchTextMax > 0) {
    QByteArray s = it->text(p->iSubItem).toUtf8();
    std::snprintf(p->pszText, static_cast<size_t>(p->cchTextMax), "%s", s.constData());
  }
  if (p->mask & LVIF_IMAGE) p->iImage = it->data(0, kImageRole).toInt();
  if (p->mask & LVIF_PARAM) p->lParam = static_cast<LPARAM>(it->data(0, kDataRole).toULongLong());
  if (p->mask & LVIF_STATE) p->state = GetItemState(p->iItem, p->stateMask);
  return TRUE;
}
BOOL CListCtrl::SetItemText(int n, int c, const char* s) {
  LVITEM it{LVIF_TEXT, n, c, 0, 0, const_cast<char*>(s), 0, 0, 0};
  return SetItem(&it);
}
CString CListCtrl::GetItemText(int n, int c) const {
  auto* t = W<QTreeWidget>(this);
  if (!t || n < 0 || n >= t->topLevelItemCount()) return CString();
  return CString(t->topLevelItem(n)->text(c).toUtf8().constData());
}
BOOL CListCtrl::DeleteItem(int n) {
  auto* t = W<QTreeWidget>(this);
  if (!t || n < 0 || n >= t->topLevelItemCount()) return FALSE;
  delete t->takeTopLevelItem(n);
  return TRUE;
}
BOOL CListCtrl::DeleteAllItems() {
  auto* t = W<QTreeWidget>(this);
  if (!t) return FALSE;
  t->clear();
  return TRUE;
}
int CListCtrl::GetItemCount() const {
  auto* t = W<QTreeWidget>(this);
  return t ? t->topLevelItemCount() : 0;
}
DWORD_PTR CListCtrl::GetItemData(int n) const {
  auto* t = W<QTreeWidget>(this);
  // A missing row answers 0, the same as a row whose value was never set.
  if (!t || n < 0 || n >= t->topLevelItemCount()) return 0;
  return static_cast<DWORD_PTR>(t->topLevelItem(n)->data(0, kDataRole).toULongLong());
}
BOOL CListCtrl::SetItemData(int n, DWORD_PTR d) {
  LVITEM it{LVIF_PARAM, n, 0, 0, 0, nullptr, 0, 0, static_cast<LPARAM>(d)};
  return SetItem(&it);
}
// The focused row is Qt's current item, which need not be selected; the two bits are gathered
// separately and then cut to the mask.
UINT CListCtrl::GetItemState(int n, UINT mask) const {
  auto* t = W<QTreeWidget>(this);
  if (!t || n < 0 || n >= t->topLevelItemCount()) return 0;
  QTreeWidgetItem* it = t->topLevelItem(n);
  UINT s = 0;
  if (it->isSelected()) s |= LVIS_SELECTED;
  if (t->currentItem() == it) s |= LVIS_FOCUSED;
  return s & mask;
}
BOOL CListCtrl::SetItemState(int n, UINT state, UINT mask) {
  LVITEM it{LVIF_STATE, n, 0, state, mask, nullptr, 0, 0, 0};
  // Row -1 stands for all rows and answers TRUE even for an empty list.
  if (n == -1) {
    for (int i = 0; i < GetItemCount(); ++i) SetItemState(i, state, mask);
    return TRUE;
  }
  return SetItem(&it);
}
// Starts behind n, so -1 begins at the first row, and feeding each result back in visits the
// selected rows in order until -1 ends the walk. LVNI_SELECTED is the only flag looked at; without
// it the next row is returned.
int CListCtrl::GetNextItem(int n, int flags) const {
  for (int i = n + 1; i < GetItemCount(); ++i)
    if (!(flags & LVNI_SELECTED) || GetItemState(i, LVIS_SELECTED)) return i;
  return -1;
}
int CListCtrl::GetSelectedCount() const {
  auto* t = W<QTreeWidget>(this);
  return t ? static_cast<int>(t->selectedItems().size()) : 0;
}
BOOL CListCtrl::EnsureVisible(int n, BOOL) {
  auto* t = W<QTreeWidget>(this);
  if (!t || n < 0 || n >= t->topLevelItemCount()) return FALSE;
  t->scrollToItem(t->topLevelItem(n));
  return TRUE;
}
// Item rectangles in the control's client coordinates (the header above the
// rows is part of the client area, as in the system's list view).
BOOL CListCtrl::GetItemRect(int n, RECT* r, UINT) const {
  auto* t = W<QTreeWidget>(this);
  if (!t || n < 0 || n >= t->topLevelItemCount() || !r) return FALSE;
  QRect v = t->visualItemRect(t->topLevelItem(n));
  QPoint o = t->viewport()->mapTo(t, QPoint(0, 0));
  // The left edge moves out of view with the horizontal scrolling: scrolled by 30, it lies 30
  // pixels left of the viewport's edge. The width is the sum of the columns that are not hidden,
  // which may exceed the visible area.
  int left = -t->horizontalScrollBar()->value() + o.x();
  int width = 0;
  for (int c = 0; c < t->columnCount(); ++c) width += t->header()->isSectionHidden(c) ? 0 : t->columnWidth(c);
  *r = RECT{left, v.top() + o.y(), left + width, v.bottom() + 1 + o.y()};
  return TRUE;
}
int CListCtrl::GetTopIndex() const {
  auto* t = W<QTreeWidget>(this);
  if (!t) return 0;
  // itemAt counts from the viewport's corner, below the header, so this point lies in the first
  // row shown.
  QTreeWidgetItem* it = t->itemAt(1, 1);
  return it ? t->indexOfTopLevelItem(it) : 0;
}
// Takes the first row's height for all rows and counts whole ones: 200 pixels at 18 a row give 11.
// An empty list has nothing to measure and assumes 18. With a widget the answer is at least 1, so
// callers can divide by it.
int CListCtrl::GetCountPerPage() const {
  auto* t = W<QTreeWidget>(this);
  if (!t || t->topLevelItemCount() == 0) return t ? std::max(1, t->viewport()->height() / 18) : 0;
  int h = t->visualItemRect(t->topLevelItem(0)).height();
  return h > 0 ? std::max(1, t->viewport()->height() / h) : 1;
}
// The point is in the control's coordinates, header included, and is moved to the viewport's
// before the lookup. A miss gives -1 with the flags at 0; the flags pointer may be null.
int CListCtrl::HitTest(POINT pt, UINT* flags) const {
  auto* t = W<QTreeWidget>(this);
  if (flags) *flags = 0;
  if (!t) return -1;
  QPoint vp = t->viewport()->mapFrom(t, QPoint(pt.x, pt.y));
  QTreeWidgetItem* it = t->itemAt(vp);
  if (!it) return -1;
  if (flags) *flags = LVHT_ONITEM;
  return t->indexOfTopLevelItem(it);
}
// Scrolls sideways by pixels; s.cy is not used. The scroll bar keeps the value within its range.
BOOL CListCtrl::Scroll(SIZE s) {
  auto* t = W<QTreeWidget>(this);
  if (!t) return FALSE;
  t->horizontalScrollBar()->setValue(t->horizontalScrollBar()->value() + s.cx);
  return TRUE;
}
DWORD CListCtrl::SetExtendedStyle(DWORD s) {
  auto* t = W<QTreeWidget>(this);
  DWORD old = t ? t->property("lxexstyle").toUInt() : 0;
  if (t) {
    // All bits are stored for GetExtendedStyle, but full-row selection is the only one acted on
    // here. The return value is the previous set.
    t->setProperty("lxexstyle", s);
    if (s & LVS_EX_FULLROWSELECT) t->setSelectionBehavior(QAbstractItemView::SelectRows);
  }
  return old;
}
DWORD CListCtrl::GetExtendedStyle() const {
  auto* t = W<QTreeWidget>(this);
  return t ? t->property("lxexstyle").toUInt() : 0;
}
int CListCtrl::GetItemImage(int n) const {
  auto* t = W<QTreeWidget>(this);
  if (!t || n < 0 || n >= t->topLevelItemCount()) return -1;
  return t->topLevelItem(n)->data(0, kImageRole).toInt();
}
// Fixes the size of the images and discards those added before. A refused size leaves the list as
// it was.
BOOL CImageList::Create(int cx, int cy) {
  if (cx <= 0 || cy <= 0) return FALSE;
  m_cx = cx;
  m_cy = cy;
  m_count = 0;
  m_pixels.clear();
  return TRUE;
}
// The caller must supply exactly width times height pixels. The images lie end to end in one
// vector, which may move when it grows, so a pointer from Pixels() holds only until the next Add
// or Create.
int CImageList::Add(const uint32_t* argb) {
  if (m_cx <= 0 || !argb) return -1;
  m_pixels.insert(m_pixels.end(), argb, argb + static_cast<size_t>(m_cx) * m_cy);
  return m_count++;
}
const uint32_t* CImageList::Pixels(int index) const {
  if (index < 0 || index >= m_count) return nullptr;
  // In a 16 by 16 list image 2 starts 2 * 16 * 16 = 512 pixels in.
  return m_pixels.data() + static_cast<size_t>(index) * m_cx * m_cy;
}
// The icons are copied now, so images added to the list later show only after it is set again. The
// list's address is kept merely for GetImageList to hand back, so the caller's object must live as
// long as anyone asks for it. Null brings the row markers back. All existing rows are redrawn by
// their stored index.
BOOL CListCtrl::SetImageList(const CImageList* images, int type) {
  auto* t = W<QTreeWidget>(this);
  if (!t || type != LVSIL_SMALL) return FALSE;
  QVariantList icons;
  if (images) {
    for (int i = 0; i < images->GetImageCount(); ++i) {
      QImage image(reinterpret_cast<const uchar*>(images->Pixels(i)), images->Width(), images->Height(),
                   images->Width() * 4, QImage::Format_ARGB32);
      icons.push_back(QIcon(QPixmap::fromImage(image.copy())));
    }
    t->setIconSize(QSize(images->Width(), images->Height()));
  }
  t->setProperty("lxicons", icons);
  t->setProperty("lximagelist", QVariant::fromValue(reinterpret_cast<quintptr>(images)));
  for (int i = 0; i < t->topLevelItemCount(); ++i) ApplyItemIcon(t, t->topLevelItem(i));
  return TRUE;
}
const CImageList* CListCtrl::GetImageList(int type) const {
  auto* t = W<QTreeWidget>(this);
  if (!t || type != LVSIL_SMALL) return nullptr;
  return reinterpret_cast<const CImageList*>(t->property("lximagelist").value<quintptr>());
}
int CListCtrl::GetAverageCharWidth() const {
  QWidget* w = lxafx::WidgetOf(this);
  return w ? w->fontMetrics().averageCharWidth() : 6;
}
int CListCtrl::GetStringWidth(const char* text) const {
  QWidget* w = lxafx::WidgetOf(this);
  const QString s = QString::fromUtf8(text ? text : "");
  // Without a widget there is no font to measure, and 6 pixels a character is assumed, as in
  // GetAverageCharWidth.
  return w ? w->fontMetrics().horizontalAdvance(s) : 6 * static_cast<int>(s.size());
}
namespace {
// Paints the cells its painter takes from the pixels the painter gives.
class CellPainterDelegate : public QStyledItemDelegate {
 public:
  // The painter is asked at every repaint of a cell, so it should answer quickly and from data
  // that outlives the list.
  CellPainterDelegate(ListCellPainter painter, QObject* parent)
      : QStyledItemDelegate(parent), m_painter(std::move(painter)) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    std::vector<uint32_t> pixels;
    // The painter's picture is used only when it returns true and filled exactly width times
    // height pixels. In every other case, a wrong-sized buffer included, the cell is drawn in the
    // ordinary way.
    if (m_painter && r.width() > 0 && r.height() > 0 &&
        m_painter(index.row(), index.column(), r.width(), r.height(), pixels) &&
        pixels.size() == static_cast<size_t>(r.width()) * static_cast<size_t>(r.height())) {
      // Painters give 0x00RRGGBB; an RGB32 image must hold 0xFF in the top byte,
      // or the cell is copied as transparent into the window's backing store.
      for (uint32_t& px : pixels) px |= 0xFF000000u;
      const QImage image(reinterpret_cast<const uchar*>(pixels.data()), r.width(), r.height(), r.width() * 4,
                         QImage::Format_RGB32);
      p->save();
      p->drawImage(r.topLeft(), image.copy());
      p->restore();
      return;
    }
    QStyledItemDelegate::paint(p, option, index);
  }

 private:
  ListCellPainter m_painter;
};
}  // namespace
// An empty painter puts the ordinary drawing back. A view neither owns nor deletes its delegate,
// so the replaced one is removed here, but only when it is the list's own child; one that belongs
// to somebody else is left. deleteLater keeps it alive in case this is called while it is
// painting.
void SetListCellPainter(CListCtrl* list, ListCellPainter painter) {
  auto* t = list ? W<QTreeWidget>(list) : nullptr;
  if (!t) return;
  QAbstractItemDelegate* old = t->itemDelegate();
  t->setItemDelegate(painter ? static_cast<QAbstractItemDelegate*>(new CellPainterDelegate(std::move(painter), t))
                             : static_cast<QAbstractItemDelegate*>(new QStyledItemDelegate(t)));
  if (old && old->parent() == t) old->deleteLater();
  t->viewport()->update();
}

// ---------------------------------------------------------------------------
namespace {
// A handle is the item's address, so it is good until the item is deleted and no longer. TVI_ROOT,
// TVI_FIRST and TVI_LAST are marks, not items, and must be sorted out before this cast.
QTreeWidgetItem* TI(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM TH(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }
}  // namespace
BOOL CTreeCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) {
  return CWnd::Create("SysTreeView32", "", s, r, p, id);
}
// Null counts as the root for `parent` and as the end for `after`. An `after` item that is not
// among the parent's children has index -1, which the added 1 turns into the first place.
HTREEITEM CTreeCtrl::InsertItem(const char* s, HTREEITEM parent, HTREEITEM after) {
  auto* t = W<QTreeWidget>(this);
  if (!t) return nullptr;
  auto* it = new QTreeWidgetItem(QStringList(Q(s)));
  it->setData(0, kDataRole, QVariant::fromValue<qulonglong>(0));
  // Qt draws a box only for items that have a check state, so the style must be set before the
  // items are inserted.
  if (GetStyle() & TVS_CHECKBOXES) it->setCheckState(0, Qt::Unchecked);
  QTreeWidgetItem* p = (parent == TVI_ROOT || !parent) ? nullptr : TI(parent);
  int count = p ? p->childCount() : t->topLevelItemCount();
  int at = count;
  if (after == TVI_FIRST) at = 0;
  else if (after != TVI_LAST && after) {
    at = (p ? p->indexOfChild(TI(after)) : t->indexOfTopLevelItem(TI(after))) + 1;
  }
  if (p) p->insertChild(at, it); else t->insertTopLevelItem(at, it);
  return TH(it);
}
// Null or TVI_ROOT empties the whole tree, so a handle from a failed lookup must not be passed on
// here. Deleting an item takes it out of the tree and deletes everything below it, which ends
// those handles too.
BOOL CTreeCtrl::DeleteItem(HTREEITEM h) {
  if (!h || h == TVI_ROOT) return DeleteAllItems();
  delete TI(h);
  return TRUE;
}
BOOL CTreeCtrl::DeleteAllItems() {
  if (auto* t = W<QTreeWidget>(this)) t->clear();
  return TRUE;
}
CString CTreeCtrl::GetItemText(HTREEITEM h) const { return h ? CString(TI(h)->text(0).toUtf8().constData()) : CString(); }
BOOL CTreeCtrl::SetItemText(HTREEITEM h, const char* s) {
  if (!h) return FALSE;
  TI(h)->setText(0, Q(s));
  return TRUE;
}
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM h) const {
  return h ? static_cast<DWORD_PTR>(TI(h)->data(0, kDataRole).toULongLong()) : 0;
}
BOOL CTreeCtrl::SetItemData(HTREEITEM h, DWORD_PTR d) {
  if (!h) return FALSE;
  TI(h)->setData(0, kDataRole, QVariant::fromValue<qulonglong>(d));
  return TRUE;
}
HTREEITEM CTreeCtrl::GetRootItem() const {
  auto* t = W<QTreeWidget>(this);
  return t && t->topLevelItemCount() ? TH(t->topLevelItem(0)) : nullptr;
}
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM h) const {
  // Null asks for the first top-level item, so a walk through the tree can start without a special
  // case.
  if (!h) return GetRootItem();
  return TI(h)->childCount() ? TH(TI(h)->child(0)) : nullptr;
}
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM h) const {
  auto* t = W<QTreeWidget>(this);
  if (!t || !h) return nullptr;
  QTreeWidgetItem* i = TI(h);
  // Top-level items have no parent item; their siblings are found through the tree widget instead.
  QTreeWidgetItem* p = i->parent();
  int idx = p ? p->indexOfChild(i) : t->indexOfTopLevelItem(i);
  int n = p ? p->childCount() : t->topLevelItemCount();
  if (idx + 1 >= n) return nullptr;
  return TH(p ? p->child(idx + 1) : t->topLevelItem(idx + 1));
}
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM h) const { return h ? TH(TI(h)->parent()) : nullptr; }
HTREEITEM CTreeCtrl::GetSelectedItem() const {
  auto* t = W<QTreeWidget>(this);
  return t ? TH(t->currentItem()) : nullptr;
}
BOOL CTreeCtrl::SelectItem(HTREEITEM h) {
  auto* t = W<QTreeWidget>(this);
  if (!t) return FALSE;
  t->setCurrentItem(h ? TI(h) : nullptr);
  return TRUE;
}
BOOL CTreeCtrl::GetCheck(HTREEITEM h) const { return h && TI(h)->checkState(0) == Qt::Checked; }
BOOL CTreeCtrl::SetCheck(HTREEITEM h, BOOL f) {
  if (!h) return FALSE;
  TI(h)->setCheckState(0, f ? Qt::Checked : Qt::Unchecked);
  return TRUE;
}
BOOL CTreeCtrl::Expand(HTREEITEM h, UINT code) {
  if (!h) return FALSE;
  // Code 1 closes the item and any other code opens it.
  TI(h)->setExpanded(code != 1);
  return TRUE;
}
UINT CTreeCtrl::GetCount() const {
  auto* t = W<QTreeWidget>(this);
  if (!t) return 0;
  UINT n = 0;
  // The iterator visits items at every depth, those in closed branches included.
  QTreeWidgetItemIterator it(t);
  while (*it) {
    ++n;
    ++it;
  }
  return n;
}

// ---------------------------------------------------------------------------
BOOL CSpinButtonCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) {
  return CWnd::Create("msctls_updown32", "", s, r, p, id);
}
void CSpinButtonCtrl::SetRange32(int lo, int hi) {
  // The ends may come in either order: SetRange32(100, 0) gives 0 to 100.
  if (auto* s = W<QSpinBox>(this)) s->setRange(std::min(lo, hi), std::max(lo, hi));
}
void CSpinButtonCtrl::GetRange32(int& lo, int& hi) const {
  auto* s = W<QSpinBox>(this);
  lo = s ? s->minimum() : 0;
  hi = s ? s->maximum() : 0;
}
int CSpinButtonCtrl::SetPos32(int n) {
  auto* s = W<QSpinBox>(this);
  if (!s) return 0;
  // Read before the change, because with a buddy the old position is the number in the edit, which
  // WriteBuddy is about to overwrite. setValue clamps n to the range, and the clamped number is
  // what the edit gets.
  const int old = GetPos32();
  s->setValue(n);
  if (auto* arrows = dynamic_cast<UpDownArrows*>(s)) arrows->WriteBuddy();
  return old;
}
int CSpinButtonCtrl::GetPos32(BOOL* err) const {
  auto* s = W<QSpinBox>(this);
  // Reports an error only when there is no widget; text in the buddy that is not a number falls
  // back to the arrows' own value without one. A typed "250" in a range of 0 to 100 answers 100
  // and leaves the edit's text as it is.
  if (err) *err = s ? FALSE : TRUE;
  if (!s) return 0;
  // the buddy's number is the position
  if (auto* arrows = dynamic_cast<UpDownArrows*>(s); arrows && arrows->Buddy() && arrows->SetsBuddyInt())
    return std::clamp(arrows->BuddyValue(), s->minimum(), s->maximum());
  return s->value();
}
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* b) {
  CWnd* old = GetBuddy();
  if (auto* arrows = dynamic_cast<UpDownArrows*>(lxafx::WidgetOf(this))) {
    // A null buddy, one that is not a single-line edit, or one under another parent leaves the
    // arrows without a buddy, the former one included. The return value is the former buddy in
    // each case.
    if (!b || !lxafx::JoinUpDownBuddy(arrows, lxafx::WidgetOf(b))) arrows->SetBuddy(nullptr);
  }
  return old;
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
  auto* arrows = dynamic_cast<UpDownArrows*>(lxafx::WidgetOf(this));
  return arrows && arrows->Buddy() ? lxafx::WndOf(arrows->Buddy()) : nullptr;
}

BOOL CSliderCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) {
  return CWnd::Create("msctls_trackbar32", "", s, r, p, id);
}
void CSliderCtrl::SetRange(int lo, int hi, BOOL) {
  if (auto* s = W<QSlider>(this)) s->setRange(lo, hi);
}
void CSliderCtrl::GetRange(int& lo, int& hi) const {
  auto* s = W<QSlider>(this);
  lo = s ? s->minimum() : 0;
  hi = s ? s->maximum() : 0;
}
int CSliderCtrl::GetPos() const {
  auto* s = W<QSlider>(this);
  return s ? s->value() : 0;
}
void CSliderCtrl::SetPos(int n) {
  // setValue raises none of the slider signals ConnectControlSignals listens to, so the parent
  // gets no scroll message for a position set by the program.
  if (auto* s = W<QSlider>(this)) s->setValue(n);
}
void CSliderCtrl::SetTicFreq(int f) {
  if (auto* s = W<QSlider>(this)) {
    s->setTickInterval(f);
    // A Qt slider shows no ticks until it is told a side, so the side is set along with the
    // spacing. On an upright slider TicksBelow means the right side.
    s->setTickPosition(QSlider::TicksBelow);
  }
}

namespace {
// The style's view of a slider, as the slider paints itself.
QStyleOptionSlider SliderOption(const QSlider* s) {
  // These fields must match what the slider uses when it paints itself, or the rectangles worked
  // out from them would not be where the thumb and channel are drawn.
  QStyleOptionSlider o;
  o.initFrom(s);
  o.subControls = QStyle::SC_None;
  o.activeSubControls = QStyle::SC_None;
  o.orientation = s->orientation();
  o.maximum = s->maximum();
  o.minimum = s->minimum();
  o.tickPosition = static_cast<QSlider::TickPosition>(s->tickPosition());
  o.tickInterval = s->tickInterval();
  // An upright slider counts as upside down unless its appearance is inverted, so the track bars
  // made here, which are inverted, have their minimum at the top. For a level one, inversion and
  // right-to-left layout cancel out. The layout direction must be read here, before it is set to
  // left-to-right below; it is already accounted for.
  o.upsideDown = s->orientation() == Qt::Horizontal ? (s->invertedAppearance() != (o.direction == Qt::RightToLeft))
                                                    : !s->invertedAppearance();
  o.direction = Qt::LeftToRight;
  o.sliderPosition = s->sliderPosition();
  o.sliderValue = s->value();
  o.singleStep = s->singleStep();
  o.pageStep = s->pageStep();
  if (s->orientation() == Qt::Horizontal) o.state |= QStyle::State_Horizontal;
  return o;
}
// The rectangle is emptied first, so a missing slider leaves a defined result. QRect's right and
// bottom are inclusive, hence the 1 added to each.
void SliderPart(const QSlider* s, QStyle::SubControl part, LPRECT r) {
  if (!r) return;
  *r = RECT{0, 0, 0, 0};
  if (!s) return;
  const QStyleOptionSlider o = SliderOption(s);
  const QRect q = s->style()->subControlRect(QStyle::CC_Slider, &o, part, s);
  *r = RECT{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
}
}  // namespace

void AfxGetSliderThumbRect(const CSliderCtrl* bar, RECT* r) { SliderPart(W<QSlider>(bar), QStyle::SC_SliderHandle, r); }
void AfxGetSliderChannelRect(const CSliderCtrl* bar, RECT* r) { SliderPart(W<QSlider>(bar), QStyle::SC_SliderGroove, r); }


BOOL CTabCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) {
  return CWnd::Create("SysTabControl32", "", s, r, p, id);
}
int CTabCtrl::InsertItem(int n, const char* s) {
  auto* t = W<QTabBar>(this);
  if (!t) return -1;
  // The first tab added becomes the current one, which would otherwise reach the parent as
  // TCN_SELCHANGE. An index outside the bar appends, and the place used is returned.
  QSignalBlocker b(t);
  return t->insertTab(n, Q(s));
}
BOOL CTabCtrl::DeleteItem(int n) {
  auto* t = W<QTabBar>(this);
  if (!t || n < 0 || n >= t->count()) return FALSE;
  // Signals are not blocked here: when the current tab goes, another becomes current and the
  // parent hears TCN_SELCHANGE.
  t->removeTab(n);
  return TRUE;
}
BOOL CTabCtrl::DeleteAllItems() {
  auto* t = W<QTabBar>(this);
  if (!t) return FALSE;
  while (t->count()) t->removeTab(0);
  return TRUE;
}
int CTabCtrl::GetItemCount() const {
  auto* t = W<QTabBar>(this);
  return t ? t->count() : 0;
}
int CTabCtrl::GetCurSel() const {
  auto* t = W<QTabBar>(this);
  return t ? t->currentIndex() : -1;
}
// Returns the tab that was current before, which is -1 for a bar that had none as well as for a
// bad index. The parent is not told.
int CTabCtrl::SetCurSel(int n) {
  auto* t = W<QTabBar>(this);
  if (!t || n < 0 || n >= t->count()) return -1;
  int old = t->currentIndex();
  QSignalBlocker b(t);
  t->setCurrentIndex(n);
  return old;
}
BOOL CTabCtrl::GetItemRect(int n, RECT* r) const {
  auto* t = W<QTabBar>(this);
  if (!t || !r || n < 0 || n >= t->count()) return FALSE;
  const QRect q = t->tabRect(n);
  *r = RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
  return TRUE;
}
CString CTabCtrl::GetItemText(int n) const {
  auto* t = W<QTabBar>(this);
  return t && n >= 0 && n < t->count() ? CString(t->tabText(n).toUtf8().constData()) : CString();
}

// ---------------------------------------------------------------------------
// Tool bar control
namespace {
struct ToolButtonInfo {
  TBBUTTON b;
  CString tip;
};
// Finds the first button carrying the command id. Separators are plain widgets without a button
// type, so no id can match one.
QToolButton* ToolButtonOf(const CWnd* bar, int id) {
  QWidget* w = lxafx::WidgetOf(bar);
  if (!w) return nullptr;
  for (QToolButton* b : w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (b->property("lxcmd").toInt() == id) return b;
  return nullptr;
}
}  // namespace

BOOL CToolBarCtrl::Create(DWORD s, const RECT& r, CWnd* p, UINT id) {
  return CWnd::Create("ToolbarWindow32", nullptr, s, r, p, id);
}

// Only counts images and remembers the latest bitmap id. The return value is the index of the
// first new image: with 5 present, adding 3 returns 5 and leaves 8.
int CToolBarCtrl::AddBitmap(int n, UINT id) {
  m_nBitmapID = id;
  int first = m_nImages;
  m_nImages += n;
  return first;
}

BOOL CToolBarCtrl::AddButtons(int n, const TBBUTTON* buttons) {
  QWidget* w = lxafx::WidgetOf(this);
  if (!w || !buttons || n <= 0) return FALSE;
  auto* lay = static_cast<QHBoxLayout*>(w->layout());
  const int bw = w->property("lxbw").toInt(), bh = w->property("lxbh").toInt();
  for (int i = 0; i < n; ++i) {
    const TBBUTTON& b = buttons[i];
    if (b.fsStyle & TBSTYLE_SEP) {
      auto* sep = new QWidget(w);
      sep->setFixedWidth(6);
      // The layout's last entry is the stretch, so inserting at count() - 1 puts the new widget
      // behind the earlier buttons but in front of the stretch.
      lay->insertWidget(lay->count() - 1, sep);
      continue;
    }
    auto* tb = new QToolButton(w);
    tb->setProperty("lxcmd", b.idCommand);
    tb->setProperty("lximage", b.iBitmap);
    tb->setAutoRaise(GetStyle() & TBSTYLE_FLAT);
    tb->setFixedSize(bw, bh);
    tb->setCheckable(b.fsStyle & TBSTYLE_CHECK);
    tb->setChecked(b.fsState & TBSTATE_CHECKED);
    tb->setEnabled(b.fsState & TBSTATE_ENABLED);
    tb->setVisible(!(b.fsState & TBSTATE_HIDDEN));
    // Hiding is also noted as a property because a button of a bar that is not shown yet is not
    // visible either; the property tells the two apart for IsButtonHidden, GetButton and
    // ClickButton.
    if (b.fsState & TBSTATE_HIDDEN) tb->setProperty("lxhidden", true);
    // The field holds either a small string number or a text address. Values up to 0xFFFF are
    // taken as numbers and give no text; larger ones are read as UTF-8 and copied.
    if (b.iString && static_cast<size_t>(b.iString) > 0xFFFF) {
      const char* tip = reinterpret_cast<const char*>(b.iString);
      tb->setToolTip(QString::fromUtf8(tip));
      tb->setText(QString::fromUtf8(tip));
    }
    const int id = b.idCommand;
    // A press takes the same way as a ClickButton call by the program. The handler keeps `this`,
    // so the control object must live as long as the buttons do. Qt has already switched a
    // checkable button when it runs.
    QObject::connect(tb, &QToolButton::clicked, [this, id]() { ClickButton(id); });
    lay->insertWidget(lay->count() - 1, tb);
  }
  return TRUE;
}

// Separators are not counted and take no index, here and in GetButton and CommandToIndex: button,
// separator, button gives 2, with the indexes 0 and 1.
int CToolBarCtrl::GetButtonCount() const {
  QWidget* w = lxafx::WidgetOf(this);
  return w ? static_cast<int>(w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly).size()) : 0;
}

BOOL CToolBarCtrl::GetButton(int index, TBBUTTON* out) const {
  QWidget* w = lxafx::WidgetOf(this);
  if (!w || !out) return FALSE;
  auto buttons = w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
  if (index < 0 || index >= buttons.size()) return FALSE;
  QToolButton* b = buttons[index];
  out->iBitmap = b->property("lximage").toInt();
  out->idCommand = b->property("lxcmd").toInt();
  out->fsState = static_cast<BYTE>((b->isEnabled() ? TBSTATE_ENABLED : 0) | (b->isChecked() ? TBSTATE_CHECKED : 0) |
                                   (b->property("lxhidden").toBool() ? TBSTATE_HIDDEN : 0));
  // The record is rebuilt from the widget, so the style is either check or plain button, and the
  // data and string fields come back as 0. The text is available from GetToolTipText.
  out->fsStyle = b->isCheckable() ? TBSTYLE_CHECK : TBSTYLE_BUTTON;
  out->dwData = 0;
  out->iString = 0;
  return TRUE;
}

int CToolBarCtrl::CommandToIndex(UINT nID) const {
  QWidget* w = lxafx::WidgetOf(this);
  if (!w) return -1;
  auto buttons = w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
  for (int i = 0; i < buttons.size(); ++i)
    if (buttons[i]->property("lxcmd").toUInt() == nID) return i;
  return -1;
}

DWORD CToolBarCtrl::GetButtonSize() const {
  QWidget* w = lxafx::WidgetOf(this);
  if (!w) return 0;
  // Width in the low word, height in the high word.
  return static_cast<DWORD>(MAKELONG(w->property("lxbw").toInt(), w->property("lxbh").toInt()));
}

BOOL CToolBarCtrl::SetButtonSize(SIZE size) {
  QWidget* w = lxafx::WidgetOf(this);
  if (!w || size.cx <= 0 || size.cy <= 0) return FALSE;
  // The properties serve buttons added later; the loop below resizes those already there.
  w->setProperty("lxbw", static_cast<int>(size.cx));
  w->setProperty("lxbh", static_cast<int>(size.cy));
  for (QToolButton* b : w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    b->setFixedSize(static_cast<int>(size.cx), static_cast<int>(size.cy));
  return TRUE;
}

BOOL CToolBarCtrl::EnableButton(int id, BOOL e) {
  QToolButton* b = ToolButtonOf(this, id);
  if (!b) return FALSE;
  b->setEnabled(e != 0);
  return TRUE;
}
BOOL CToolBarCtrl::HideButton(int id, BOOL h) {
  QToolButton* b = ToolButtonOf(this, id);
  if (!b) return FALSE;
  b->setProperty("lxhidden", h != 0);
  b->setVisible(!h);
  return TRUE;
}
BOOL CToolBarCtrl::CheckButton(int id, BOOL c) {
  QToolButton* b = ToolButtonOf(this, id);
  if (!b) return FALSE;
  // setChecked raises no clicked signal, so the owner gets no command, and it has no effect on a
  // button that was not made with TBSTYLE_CHECK.
  b->setChecked(c != 0);
  return TRUE;
}
BOOL CToolBarCtrl::IsButtonEnabled(int id) const {
  QToolButton* b = ToolButtonOf(this, id);
  return b && b->isEnabled();
}
BOOL CToolBarCtrl::IsButtonHidden(int id) const {
  QToolButton* b = ToolButtonOf(this, id);
  return b && b->property("lxhidden").toBool();
}
BOOL CToolBarCtrl::IsButtonChecked(int id) const {
  QToolButton* b = ToolButtonOf(this, id);
  return b && b->isChecked();
}
CString CToolBarCtrl::GetToolTipText(int id) const {
  QToolButton* b = ToolButtonOf(this, id);
  return b ? CString(b->toolTip().toUtf8().constData()) : CString();
}
CWnd* CToolBarCtrl::GetOwner() const {
  // A chosen owner counts only while its handle still leads to a window; otherwise the commands go
  // to the bar's parent.
  if (m_pOwner && CWnd::FromHandle(m_pOwner->GetSafeHwnd())) return m_pOwner;
  return GetParent();
}
BOOL CToolBarCtrl::ClickButton(int id) {
  QToolButton* b = ToolButtonOf(this, id);
  // The user's press and a call by the program are refused alike for a disabled or hidden button
  // and for a disabled bar.
  if (!b || !b->isEnabled() || b->property("lxhidden").toBool() || !IsWindowEnabled()) return FALSE;
  CWnd* owner = GetOwner();
  if (!owner) return FALSE;
  // The command looks like one from a button: id in the low word, BN_CLICKED in the high word, and
  // the bar's handle as the sender. TRUE then means that it was sent, not that the owner acted on
  // it.
  owner->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(id), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
  return TRUE;
}
