/*
 * Lets a program draw list box and drop-down list items itself through a callback, on top of Qt
 * widgets. A delegate prepares a DRAWITEMSTRUCT and a canvas over an off-screen image, runs the
 * callback and paints the image in the item's place. For a combo box an event filter also takes
 * over painting of the closed selection field, using the same delegate. Two further functions
 * return an item's pixels by sending it through the widget's own painting path. System colours for
 * the callbacks are read from the application palette.
 */
#include "afx/ListBoxDraw.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QLayout>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include "afx/WndQt.h"

namespace {

COLORREF FromQt(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
QColor ToQt(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
// RECT's right and bottom lie outside the area, so they become a width and height: (10, 5, 30, 20)
// is 20 wide and 15 high.
QRect ToQt(const RECT& r) { return QRect(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)); }

// Carries the callback's drawing calls over to a QPainter. It keeps a reference, so it must not
// outlive the painter.
class PainterCanvas : public CListBoxItemCanvas {
 public:
  PainterCanvas(QPainter& p, const QFont& font) : m_p(p) { m_p.setFont(font); }
  void FillSolidRect(const RECT& rect, COLORREF color) override
  {
    if (rect.right > rect.left && rect.bottom > rect.top) m_p.fillRect(ToQt(rect), ToQt(color));
  }
  void DrawTextLine(const char* text, const RECT& rect, COLORREF color) override
  {
    m_p.setPen(ToQt(color));
    // Text is taken as UTF-8, on one line, left-aligned and centred vertically; null draws as
    // empty text.
    m_p.drawText(ToQt(rect), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromUtf8(text ? text : ""));
  }
  void DrawPixels(const RECT& rect, const uint32_t* pixels) override
  {
    // The rectangle sets the picture's size, so the caller must supply width times height values,
    // row by row without padding.
    const int w = int(rect.right - rect.left), h = int(rect.bottom - rect.top);
    if (!pixels || w <= 0 || h <= 0) return;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      // The top byte is forced to 0xFF, whatever the caller had there: 0x00FF8000 becomes
      // 0xFFFF8000.
      for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | (pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu);
    }
    m_p.drawImage(QPoint(int(rect.left), int(rect.top)), image);
  }

 private:
  QPainter& m_p;
};

// Draws each item into an image of its size through the owner's drawer.
class DrawerDelegate : public QStyledItemDelegate {
 public:
  // The type decides which class the owner is cast to when item data is fetched, so it must fit
  // the owner: ODT_COMBOBOX for a CComboBox, otherwise a CListBox.
  DrawerDelegate(ListBoxItemDrawer drawer, CWnd* owner, UINT type, QObject* parent)
      : QStyledItemDelegate(parent), m_drawer(std::move(drawer)), m_owner(owner), m_type(type)
  {
  }
  // Runs the callback for one row on a white image. The item's rectangle starts at 0,0 whatever
  // its place in the widget, and drawing beyond the image is cut off, so it cannot spill onto
  // neighbours.
  QImage Draw(int row, UINT state, const QSize& size, const QFont& font) const
  {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PainterCanvas canvas(p, font);
    DRAWITEMSTRUCT item{};
    item.CtlType = m_type;
    item.CtlID = UINT(m_owner->GetDlgCtrlID());
    item.itemID = UINT(row);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = m_owner->GetSafeHwnd();
    item.rcItem = RECT{0, 0, size.width(), size.height()};
    item.itemData = m_type == ODT_COMBOBOX ? ULONG_PTR(static_cast<CComboBox*>(m_owner)->GetItemData(row))
                                           : ULONG_PTR(static_cast<CListBox*>(m_owner)->GetItemData(row));
    m_drawer(item, canvas);
    // The painter has to finish before the image it draws on is handed out.
    p.end();
    return image;
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    // An empty area would give a null image, on which no painter can work.
    if (option.rect.width() <= 0 || option.rect.height() <= 0) return;
    // Qt's selection and focus flags become the ODS_ bits the callback expects.
    UINT state = (option.state & QStyle::State_Selected) ? ODS_SELECTED : 0;
    if (option.state & QStyle::State_HasFocus) state |= ODS_FOCUS;
    p->drawImage(option.rect.topLeft(), Draw(index.row(), state, option.rect.size(), option.font));
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    // The base class supplies the width, and for a list box the height too. For a combo box the
    // larger of its present and preferred height counts: 24 and 27 give 27.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The items of a drop-down list are as high as its selection field.
    if (m_type == ODT_COMBOBOX)
      if (auto* combo = qobject_cast<QComboBox*>(lxafx::WidgetOf(m_owner)))
        size.setHeight(std::max(combo->height(), combo->sizeHint().height()));
    return size;
  }

 private:
  ListBoxItemDrawer m_drawer;
  CWnd* m_owner;
  UINT m_type;
};

// The selection field of an owner-drawn drop-down list: the list's frame
// and arrow, the current item drawn by the owner inside.
class FieldPainter : public QObject {
 public:
  // As a child of the combo box it is destroyed along with it.
  FieldPainter(DrawerDelegate* delegate, QComboBox* combo) : QObject(combo), m_delegate(delegate), m_combo(combo) {}
  // Describes the combo box to the style as non-editable and without text, since the content is
  // the callback's business.
  static QStyleOptionComboBox Option(QComboBox* c)
  {
    QStyleOptionComboBox o;
    o.initFrom(c);
    o.editable = false;
    o.frame = c->hasFrame();
    o.subControls = QStyle::SC_All;
    o.currentText.clear();
    return o;
  }
  // Asks the style where the content goes, so the drawn item keeps clear of frame and arrow in
  // whatever style is active.
  static QRect FieldRect(QComboBox* c)
  {
    const QStyleOptionComboBox o = Option(c);
    return c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
  }
  // Gives a null image when nothing is selected or there is no room; the field then shows frame
  // and arrow alone.
  QImage Field() const
  {
    const QRect r = FieldRect(m_combo);
    if (r.isEmpty() || m_combo->currentIndex() < 0) return QImage();
    // ODS_COMBOBOXEDIT lets the callback tell the closed field from a row of the open list. With
    // the focus, the field is drawn as selected.
    UINT state = ODS_COMBOBOXEDIT;
    if (m_combo->hasFocus()) state |= ODS_SELECTED | ODS_FOCUS;
    return m_delegate->Draw(m_combo->currentIndex(), state, r.size(), m_combo->font());
  }
  // Paints frame and arrow first, then the item over them. Returning true keeps the combo box's
  // own paint handler from running and drawing over the result.
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (watched != m_combo || event->type() != QEvent::Paint) return false;
    QStylePainter p(m_combo);
    const QStyleOptionComboBox o = Option(m_combo);
    p.drawComplexControl(QStyle::CC_ComboBox, o);
    const QImage field = Field();
    if (!field.isNull()) p.drawImage(FieldRect(m_combo).topLeft(), field);
    return true;
  }

 private:
  DrawerDelegate* m_delegate;
  QComboBox* m_combo;
};

}  // namespace

// Reads the Active colour group, so the colours do not change when the window loses activation. An
// index without a case gets the window background.
COLORREF AfxGetSysColor(int index)
{
  const QPalette palette = QApplication::palette();
  switch (index) {
  case COLOR_WINDOW: return FromQt(palette.color(QPalette::Active, QPalette::Base));
  case COLOR_WINDOWTEXT: return FromQt(palette.color(QPalette::Active, QPalette::Text));
  case COLOR_HIGHLIGHT: return FromQt(palette.color(QPalette::Active, QPalette::Highlight));
  case COLOR_HIGHLIGHTTEXT: return FromQt(palette.color(QPalette::Active, QPalette::HighlightedText));
  default: return FromQt(palette.color(QPalette::Active, QPalette::Window));
  }
}

void SetListBoxItemDrawer(CListBox* list, ListBoxItemDrawer drawer)
{
  auto* l = list ? qobject_cast<QListWidget*>(lxafx::WidgetOf(list)) : nullptr;
  if (!l) return;
  // Fetched before the replacement, because afterwards the list no longer knows its former
  // delegate.
  QAbstractItemDelegate* old = l->itemDelegate();
  // The list may now measure one item and use that size for all, so rows cannot differ in height.
  l->setUniformItemSizes(true);
  // A null drawer brings back Qt's standard item drawing.
  l->setItemDelegate(drawer ? static_cast<QAbstractItemDelegate*>(new DrawerDelegate(std::move(drawer), list, ODT_LISTBOX, l))
                            : static_cast<QAbstractItemDelegate*>(new QStyledItemDelegate(l)));
  // Setting a delegate does not pass ownership, so the old one must be removed here, but only if
  // the list is its parent. Deletion is deferred until control returns to the event loop.
  if (old && old->parent() == l) old->deleteLater();
  l->viewport()->update();
}

namespace {
// An image's pixels as 0x00RRGGBB, row by row, with its size.
std::vector<uint32_t> PixelsOf(const QImage& picture, int* width, int* height)
{
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  if (width) *width = image.width();
  if (height) *height = image.height();
  std::vector<uint32_t> pixels(size_t(image.width()) * size_t(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    // Qt fills the unused top byte of this format with 0xFF; masking it gives plain 0x00RRGGBB
    // values that can be compared directly.
    for (int x = 0; x < image.width(); ++x) pixels[size_t(y) * size_t(image.width()) + size_t(x)] = row[x] & 0xFFFFFFu;
  }
  return pixels;
}
}  // namespace

// Scrolls the list to the item as a side effect. A wrong index or an item with no visible part
// gives an empty result and leaves width and height unset.
std::vector<uint32_t> ListBoxItemPixels(CListBox* list, int index, int* width, int* height)
{
  std::vector<uint32_t> pixels;
  auto* l = list ? qobject_cast<QListWidget*>(lxafx::WidgetOf(list)) : nullptr;
  if (!l || index < 0 || index >= l->count()) return pixels;
  // Style, layout and scroll position must be settled in this order before the item's rectangle is
  // asked for, or it would describe an outdated place.
  l->ensurePolished();
  l->doItemsLayout();
  l->scrollToItem(l->item(index));
  // Clipped to the viewport: of an item wider than the list, just the visible part is returned.
  const QRect r = l->visualItemRect(l->item(index)).intersected(l->viewport()->rect());
  if (r.isEmpty()) return pixels;
  // what the list paints, through its delegate
  return PixelsOf(l->viewport()->grab(r).toImage(), width, height);
}

void SetComboBoxItemDrawer(CComboBox* combo, ListBoxItemDrawer drawer)
{
  auto* c = combo ? qobject_cast<QComboBox*>(lxafx::WidgetOf(combo)) : nullptr;
  if (!c) return;
  for (FieldPainter* old : c->findChildren<FieldPainter*>(Qt::FindDirectChildrenOnly)) {
    c->removeEventFilter(old);
    old->deleteLater();
  }
  QAbstractItemDelegate* oldDelegate = c->itemDelegate();
  if (drawer) {
    // room for a sample without texts
    c->setMinimumContentsLength(std::max(c->minimumContentsLength(), 12));
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Comes after the contents length and size policy, because the size hint is computed from
    // them. A larger minimum width set earlier is kept.
    c->setMinimumWidth(std::max(c->minimumWidth(), c->minimumSizeHint().width()));
    c->updateGeometry();
    // Runs the parent's layout now, so the combo box has its new size without waiting for the
    // event loop.
    if (QWidget* parent = c->parentWidget())
      if (parent->layout()) parent->layout()->activate();
    // One delegate serves both the open list and the closed field, so the two show an item alike.
    auto* delegate = new DrawerDelegate(std::move(drawer), combo, ODT_COMBOBOX, c);
    c->setItemDelegate(delegate);
    c->installEventFilter(new FieldPainter(delegate, c));
  } else {
    c->setItemDelegate(new QStyledItemDelegate(c));
  }
  if (oldDelegate && oldDelegate->parent() == c) oldDelegate->deleteLater();
  c->update();
}

// Index -1 means the closed selection field, 0 and up a row of the list; other values give an
// empty result.
std::vector<uint32_t> ComboBoxItemPixels(CComboBox* combo, int index, int* width, int* height)
{
  std::vector<uint32_t> pixels;  // none for a wrong index
  auto* c = combo ? qobject_cast<QComboBox*>(lxafx::WidgetOf(combo)) : nullptr;
  if (!c || index < -1 || index >= c->count()) return pixels;
  QImage image;
  if (index == -1) {
    const QRect field = FieldPainter::FieldRect(c);
    QImage whole(c->size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    // Rendering the whole widget sends it a paint event, which passes through the event filter, so
    // this is the field as shown on screen. The content area is then cut out.
    c->render(&whole);
    image = whole.copy(field);
  } else {
    // what the open list paints, through its delegate
    QAbstractItemView* v = c->view();
    QStyleOptionViewItem option;
    option.initFrom(v);
    option.font = c->font();
    const QModelIndex at = c->model()->index(index, c->modelColumn(), c->rootModelIndex());
    const QSize hint = c->itemDelegate()->sizeHint(option, at);
    // As wide as the combo box and at least 1 by 1, so the image is not null.
    option.rect = QRect(0, 0, std::max(c->width(), 1), std::max(hint.height(), 1));
    // The view's own state may include focus; with these flags cleared the row is drawn in its
    // plain look.
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    image = QImage(option.rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // Calls the delegate directly, so the list need not be open.
    c->itemDelegate()->paint(&p, option, at);
  }
  return PixelsOf(image, width, height);
}
