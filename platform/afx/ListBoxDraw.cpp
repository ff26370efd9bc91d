#include "afx/ListBoxDraw.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>

#include "afx/WndQt.h"

namespace {

COLORREF FromQt(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
QColor ToQt(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
QRect ToQt(const RECT& r) { return QRect(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)); }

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
    m_p.drawText(ToQt(rect), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromUtf8(text ? text : ""));
  }

 private:
  QPainter& m_p;
};

// Draws each item into an image of its size through the owner's drawer.
class DrawerDelegate : public QStyledItemDelegate {
 public:
  DrawerDelegate(ListBoxItemDrawer drawer, CListBox* list, QObject* parent)
      : QStyledItemDelegate(parent), m_drawer(std::move(drawer)), m_list(list)
  {
  }
  QImage Draw(int row, bool selected, const QSize& size, const QFont& font) const
  {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PainterCanvas canvas(p, font);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = UINT(m_list->GetDlgCtrlID());
    item.itemID = UINT(row);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = selected ? ODS_SELECTED : 0;
    item.hwndItem = m_list->GetSafeHwnd();
    item.rcItem = RECT{0, 0, size.width(), size.height()};
    item.itemData = ULONG_PTR(m_list->GetItemData(row));
    m_drawer(item, canvas);
    p.end();
    return image;
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    if (option.rect.width() <= 0 || option.rect.height() <= 0) return;
    const bool selected = option.state & QStyle::State_Selected;
    p->drawImage(option.rect.topLeft(), Draw(index.row(), selected, option.rect.size(), option.font));
  }

 private:
  ListBoxItemDrawer m_drawer;
  CListBox* m_list;
};

}  // namespace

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
  QAbstractItemDelegate* old = l->itemDelegate();
  l->setUniformItemSizes(true);
  l->setItemDelegate(drawer ? static_cast<QAbstractItemDelegate*>(new DrawerDelegate(std::move(drawer), list, l))
                            : static_cast<QAbstractItemDelegate*>(new QStyledItemDelegate(l)));
  if (old && old->parent() == l) old->deleteLater();
  l->viewport()->update();
}

std::vector<uint32_t> ListBoxItemPixels(CListBox* list, int index, int* width, int* height)
{
  std::vector<uint32_t> pixels;
  auto* l = list ? qobject_cast<QListWidget*>(lxafx::WidgetOf(list)) : nullptr;
  if (!l || index < 0 || index >= l->count()) return pixels;
  l->ensurePolished();
  l->doItemsLayout();
  l->scrollToItem(l->item(index));
  const QRect r = l->visualItemRect(l->item(index)).intersected(l->viewport()->rect());
  if (r.isEmpty()) return pixels;
  // what the list paints, through its delegate
  const QImage image = l->viewport()->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
  if (width) *width = image.width();
  if (height) *height = image.height();
  pixels.resize(size_t(image.width()) * size_t(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) pixels[size_t(y) * size_t(image.width()) + size_t(x)] = row[x] & 0xFFFFFFu;
  }
  return pixels;
}
