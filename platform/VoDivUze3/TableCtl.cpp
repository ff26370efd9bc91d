// The table control over a Qt table view: the control object is the model's
// source of texts and the delegate's painter of owner-drawn cells.
#include "VoDivUze3/TableCtl.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <vector>

#include "vazudur2/Gdi.h"
#include "win/messages.h"

namespace vkc {

// The event filter and the delegate in the unnamed namespace reach the control's layout and item
// drawing through this class; the rest of the control they call directly.
class TableCtlAccess {
 public:
  static const std::vector<std::vector<std::string>>& Cells(const CTableCtl& c) { return c.m_cells; }
  static const std::vector<CTableCtl::Column>& Columns(const CTableCtl& c) { return c.m_columns; }
  static bool DrawItemCell(CTableCtl& c, HDC hdc, const RECT& rect, int row, int column)
  {
    return c.DrawItemCell(hdc, rect, row, column);
  }
  static void Layout(CTableCtl& c) { c.LayoutItems(); }
};

namespace {

UINT KeysOf(Qt::KeyboardModifiers m)
{
  return (m & Qt::ControlModifier ? MK_CONTROL : 0u) | (m & Qt::ShiftModifier ? MK_SHIFT : 0u);
}

// Keeps the keys held at the last mouse press over the cells or headings;
// in a table of items it also turns a press on one item and a release on
// another into a drag, and takes the keys that move the selection.
class KeyWatch : public QObject {
 public:
  KeyWatch(CTableCtl* ctrl, QTableView* view) : QObject(view), m_ctrl(ctrl), m_view(view) {}
  void Forget() { m_ctrl = nullptr; }
  // Returning true withholds the event from the widget it was meant for; whatever is not consumed
  // here goes on to its normal handling.
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Recorded before the view sees the event, so the click handlers connected in AttachTable
      // read the modifiers that belong to the click they report. A release refreshes them as well.
      keys = KeysOf(mouse->modifiers());
      if (m_ctrl && m_ctrl->IsItemTable() && watched == m_view->viewport() && mouse->button() == Qt::LeftButton) {
        const int item = ItemAt(mouse->position().toPoint());
        if (type == QEvent::MouseButtonPress) {
          m_pressed = item;
        } else {
          // The pressed item is forgotten before anything else happens, so each press can lead to
          // one drag at most. Pressing item 2 and releasing over item 5 calls OnDrag(2, 5), and
          // the view never gets that release; a release on the same item or outside the items goes
          // on to the view.
          const int from = m_pressed;
          m_pressed = -1;
          if (from >= 0 && item >= 0 && item != from && m_ctrl->CanDrag()) {
            m_ctrl->OnDrag(from, item);
            return true;
          }
        }
      }
    } else if (type == QEvent::KeyPress && m_ctrl && m_ctrl->IsItemTable() && watched == m_view) {
      // PressKey answers false for keys it has no use for, among them those VirtualKey maps to 0,
      // and the view then handles them itself.
      if (m_ctrl->PressKey(VirtualKey(static_cast<QKeyEvent*>(event)->key())))
        return true;
    } else if (type == QEvent::KeyPress && m_ctrl && !m_ctrl->IsItemTable() &&
               (watched == m_view || watched == m_view->parentWidget())) {
      // the grid of texts scrolls by the arrow and page keys
      if (ScrollByKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    } else if (type == QEvent::Wheel && m_ctrl && watched == m_view->parentWidget()) {
      // the wheel over the control's window turns the grid's rows
      auto* wheel = static_cast<QWheelEvent*>(event);
      const int notches = wheel->angleDelta().y() / 120;
      QScrollBar* bar = m_view->verticalScrollBar();
      // A turn towards the user has a negative angle and so raises the bar's value: -120 is one
      // notch down, which with 3 lines a notch and a single step of 1 adds 3. When the bar has no
      // range the event is left to others.
      if (notches && bar->maximum() > bar->minimum()) {
        bar->setValue(bar->value() - notches * QApplication::wheelScrollLines() * bar->singleStep());
        return true;
      }
    } else if (type == QEvent::Resize && m_ctrl && m_ctrl->IsItemTable() && watched == m_view->parentWidget()) {
      // The row height may be a share of the window's height, so it has to be worked out again at
      // each new size. The event is not consumed.
      TableCtlAccess::Layout(*m_ctrl);
    }
    return QObject::eventFilter(watched, event);
  }
  UINT keys = 0;

 private:
  // Answers true for a scrolling key even when the bar is already at its end; setValue keeps the
  // value within the bar's range, so no check is needed here.
  bool ScrollByKey(int key)
  {
    QScrollBar* bar = m_view->verticalScrollBar();
    switch (key) {
      case Qt::Key_Up: bar->setValue(bar->value() - bar->singleStep()); return true;
      case Qt::Key_Down: bar->setValue(bar->value() + bar->singleStep()); return true;
      case Qt::Key_PageUp: bar->setValue(bar->value() - bar->pageStep()); return true;
      case Qt::Key_PageDown: bar->setValue(bar->value() + bar->pageStep()); return true;
      case Qt::Key_Home: bar->setValue(bar->minimum()); return true;
      case Qt::Key_End: bar->setValue(bar->maximum()); return true;
      default: return false;
    }
  }
  int ItemAt(QPoint at) const
  {
    const QModelIndex index = m_view->indexAt(at);
    if (!index.isValid())
      return -1;
    // Items fill the grid row by row: with 3 columns, row 2 and column 1 hold item 7. The last row
    // may have cells beyond the last item, and those give -1, as does a point outside the cells.
    const int item = index.row() * m_ctrl->GetItemColumns() + index.column();
    return item < m_ctrl->GetItemCount() ? item : -1;
  }
  static UINT VirtualKey(int key)
  {
    switch (key) {
      case Qt::Key_Left: return VK_LEFT;
      case Qt::Key_Right: return VK_RIGHT;
      case Qt::Key_Up: return VK_UP;
      case Qt::Key_Down: return VK_DOWN;
      case Qt::Key_Home: return VK_HOME;
      case Qt::Key_End: return VK_END;
      case Qt::Key_PageUp: return VK_PRIOR;
      case Qt::Key_PageDown: return VK_NEXT;
      case Qt::Key_Return:
      case Qt::Key_Enter: return VK_RETURN;
      default: return 0;
    }
  }
  CTableCtl* m_ctrl;
  QTableView* m_view;
  int m_pressed = -1;
};

// Stores no texts of its own: each question from the view is answered from the control at that
// moment. After Forget it reports an empty table, so a view that outlives the control has nothing
// to ask for.
class TableModel : public QAbstractTableModel {
 public:
  explicit TableModel(CTableCtl* ctrl) : m_ctrl(ctrl) {}
  int rowCount(const QModelIndex& parent) const override
  {
    // A valid parent would ask for the children of a cell, and a flat table has none.
    return parent.isValid() || !m_ctrl ? 0 : m_ctrl->GetRowCount();
  }
  int columnCount(const QModelIndex& parent) const override
  {
    return parent.isValid() || !m_ctrl ? 0 : m_ctrl->GetColumnCount();
  }
  QVariant data(const QModelIndex& index, int role) const override
  {
    if (!m_ctrl || role != Qt::DisplayRole)
      return {};
    return QString::fromStdString(m_ctrl->GetCellText(index.row(), index.column()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override
  {
    if (!m_ctrl || role != Qt::DisplayRole || orientation != Qt::Horizontal)
      return {};
    return QString::fromStdString(m_ctrl->GetColumnHeading(section));
  }
  void Reset()
  {
    // Nothing is changed between the two calls because the control has already altered its own
    // rows and columns. The pair makes the view drop what it remembers and read the sizes again.
    beginResetModel();
    endResetModel();
  }
  void Changed(int row)
  {
    // Without this an empty table would announce a range ending at row or column -1. A negative
    // row stands for all the rows.
    if (!m_ctrl || m_ctrl->GetRowCount() == 0 || m_ctrl->GetColumnCount() == 0)
      return;
    const int first = row < 0 ? 0 : row;
    const int last = row < 0 ? m_ctrl->GetRowCount() - 1 : row;
    emit dataChanged(index(first, 0), index(last, m_ctrl->GetColumnCount() - 1));
  }
  void Forget() { m_ctrl = nullptr; }

 private:
  CTableCtl* m_ctrl;
};

// Cells the control draws itself go through a memory device context of the
// cell's size; the others are painted as texts.
class CellDelegate : public QStyledItemDelegate {
 public:
  CellDelegate(CTableCtl* ctrl, QObject* parent) : QStyledItemDelegate(parent), m_ctrl(ctrl) {}
  void Forget() { m_ctrl = nullptr; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    const QRect r = option.rect;
    if (m_ctrl && r.width() > 0 && r.height() > 0) {
      HDC dc = CreateCompatibleDC(nullptr);
      void* bits = nullptr;
      HBITMAP bitmap = dc ? CreateSizedDIBSection(dc, r.width(), r.height(), 32, nullptr, &bits) : nullptr;
      // Without a bitmap to draw on, the cell falls through to the ordinary text painting at the
      // end, as it does when the control declines to draw it.
      if (bitmap && bits) {
        // Start from white so that a drawing leaving parts out shows the cell.
        std::memset(bits, 0xFF, static_cast<size_t>(DibRowBytes(r.width(), 32)) * r.height());
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT cell{0, 0, r.width(), r.height()};
        const bool drawn = m_ctrl->IsItemTable()
                               ? TableCtlAccess::DrawItemCell(*m_ctrl, dc, cell, index.row(), index.column())
                               : m_ctrl->DrawCell(dc, cell, index.row(), index.column());
        // The bitmap must leave the device context before it is deleted, since GDI does not delete
        // a bitmap that is still selected.
        SelectObject(dc, old);
        if (drawn) {
          // Bottom-up rows of 32-bit pixels.
          QImage image(static_cast<const uchar*>(bits), r.width(), r.height(),
                       static_cast<qsizetype>(DibRowBytes(r.width(), 32)), QImage::Format_RGB32);
          // The image only wraps the bitmap's memory, so it has to be painted before the bitmap is
          // deleted. The vertical flip puts the bottom-up rows the right way round.
          painter->drawImage(r.topLeft(), image.mirrored(false, true));
          DeleteObject(bitmap);
          DeleteDC(dc);
          return;
        }
      }
      if (bitmap)
        DeleteObject(bitmap);
      if (dc)
        DeleteDC(dc);
    }
    QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  CTableCtl* m_ctrl;
};

// The widgets go with the control's window, which may be destroyed before
// the control object: the guarded pointers then read null.
struct TableParts {
  QPointer<QTableView> view;
  QPointer<KeyWatch> keys;
  QPointer<TableModel> model;
  QPointer<CellDelegate> delegate;
};

// The parts while the widgets live, else null.
TableParts* Parts(void* p)
{
  auto* parts = static_cast<TableParts*>(p);
  return parts && parts->view && parts->model ? parts : nullptr;
}

}  // namespace

CTableCtl::CTableCtl() = default;

CTableCtl::~CTableCtl()
{
  // The raw pointer is used rather than Parts(), which gives null once the view is gone, while
  // this structure still has to be deleted. Each surviving helper is told to forget the control
  // before the window goes, so that none of them calls into an object being destroyed. Deleting
  // the structure frees the guarded pointers, not the widgets.
  if (auto* parts = static_cast<TableParts*>(m_table)) {
    if (parts->model)
      parts->model->Forget();
    if (parts->delegate)
      parts->delegate->Forget();
    if (parts->keys)
      parts->keys->Forget();
    delete parts;
  }
  DestroyWindow();
}

bool CTableCtl::AttachTable()
{
  auto* host = static_cast<QWidget*>(GetWidget());
  // A second call builds nothing and still reports success; without a window the answer is false.
  if (!host || m_table)
    return host != nullptr;
  auto* parts = new TableParts;
  parts->view = new QTableView(host);
  parts->model = new TableModel(this);
  // A view does not take ownership of the model set on it, so the parent is what ties the model's
  // lifetime to the view's.
  parts->model->setParent(parts->view);
  parts->delegate = new CellDelegate(this, parts->view);
  parts->view->setModel(parts->model);
  parts->view->setItemDelegate(parts->delegate);
  parts->view->verticalHeader()->hide();
  parts->view->setSelectionMode(QAbstractItemView::NoSelection);
  parts->view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  parts->view->horizontalHeader()->setSectionsClickable(true);
  parts->view->horizontalHeader()->setHighlightSections(false);
  parts->view->verticalHeader()->setDefaultSectionSize(QFontMetrics(host->font()).height() + 4);
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(parts->view);
  if (!IsItemTable()) {
    parts->view->setFocusPolicy(Qt::StrongFocus);
    // Focus given to the control's window lands on the view, where the filter picks up the
    // scrolling keys.
    host->setFocusProxy(parts->view);
  }
  parts->keys = new KeyWatch(this, parts->view);
  parts->view->viewport()->installEventFilter(parts->keys);
  parts->view->installEventFilter(parts->keys);
  host->installEventFilter(parts->keys);
  parts->view->horizontalHeader()->viewport()->installEventFilter(parts->keys);
  // The handlers below keep this plain pointer. The filter is a child of the view whose signals
  // call them, so it lives as long as they can be called.
  KeyWatch* keys = parts->keys;
  QObject::connect(parts->view, &QTableView::clicked, parts->view, [this, keys](const QModelIndex& index) {
    if (IsItemTable())
      ClickItem(index.row() * m_itemColumns + index.column());
    else
      NotifyClick(index.row(), index.column(), keys->keys);
  });
  QObject::connect(parts->view, &QTableView::doubleClicked, parts->view, [this](const QModelIndex& index) {
    if (IsItemTable())
      DoubleClickItem(index.row() * m_itemColumns + index.column());
  });
  // A heading click travels as row -1, which NotifyClick turns into the column notification.
  QObject::connect(parts->view->horizontalHeader(), &QHeaderView::sectionClicked, parts->view,
                   [this, keys](int column) { NotifyClick(-1, column, keys->keys); });
  // Has to be set before LayoutItems, which finds the view through it and would otherwise do
  // nothing. Columns or items set up before the window existed get their sizes from here on.
  m_table = parts;
  for (int c = 0; c < GetColumnCount(); ++c)
    parts->view->horizontalHeader()->resizeSection(c, GetColumnPixels(c));
  if (IsItemTable())
    LayoutItems();
  return true;
}

BOOL CTableCtl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  if (!CWnd::Create(kTableCtlClass, "", style | WS_CHILD, rect, parent, id))
    return FALSE;
  return AttachTable();
}

BOOL CTableCtl::SubclassDlgItem(UINT id, CWnd* parent)
{
  if (!CWnd::SubclassDlgItem(id, parent))
    return FALSE;
  return AttachTable();
}

// A horizontal unit is a quarter of the font's average character width: 40 units at an average of
// 7 pixels are 70 pixels. Without a window the average is taken as 6, giving 60. The division
// drops fractions.
int CTableCtl::UnitsToPixels(int units) const
{
  auto* host = static_cast<QWidget*>(GetWidget());
  const int average = host ? QFontMetrics(host->font()).averageCharWidth() : 6;
  return units * std::max(1, average) / 4;
}

// A vertical unit is an eighth of the font's height: 12 units at a height of 16 are 24 pixels.
// Without a window the height is taken as 13.
int CTableCtl::DialogUnitsToPixelsY(int units) const
{
  auto* host = static_cast<QWidget*>(GetWidget());
  const int height = host ? QFontMetrics(host->font()).height() : 13;
  return units * std::max(1, height) / 8;
}

int CTableCtl::InsertColumn(int column, const char* heading, int width)
{
  // An index out of range is moved to the nearest end, so 99 in a table of 3 columns appends at 3;
  // the return value tells where the column went.
  column = std::clamp(column, 0, GetColumnCount());
  m_columns.insert(m_columns.begin() + column, Column{heading ? heading : "", width});
  // Every row must stay as long as the column list, because the cell functions check an index
  // against the columns and then use it on the row.
  for (auto& row : m_cells)
    row.insert(row.begin() + column, std::string());
  if (TableParts* parts = Parts(m_table)) {
    // The reset comes first so that the heading has a section for the new column; only then can
    // the stored widths be applied to all of them.
    parts->model->Reset();
    for (int c = 0; c < GetColumnCount(); ++c)
      parts->view->horizontalHeader()->resizeSection(c, GetColumnPixels(c));
  }
  return column;
}

void CTableCtl::SetColumnWidth(int column, int width)
{
  if (column < 0 || column >= GetColumnCount())
    return;
  // The width is kept in dialog units and turned into pixels only when it is applied, so
  // GetColumnWidth gives back what was set here.
  m_columns[static_cast<size_t>(column)].width = width;
  if (TableParts* parts = Parts(m_table))
    parts->view->horizontalHeader()->resizeSection(column, GetColumnPixels(column));
}

int CTableCtl::GetColumnWidth(int column) const
{
  return column >= 0 && column < GetColumnCount() ? m_columns[static_cast<size_t>(column)].width : 0;
}

int CTableCtl::GetColumnPixels(int column) const { return UnitsToPixels(GetColumnWidth(column)); }

std::string CTableCtl::GetColumnHeading(int column) const
{
  return column >= 0 && column < GetColumnCount() ? m_columns[static_cast<size_t>(column)].heading : std::string();
}

void CTableCtl::SetRowCount(int rows)
{
  rows = std::max(0, rows);
  m_rows = rows;
  // Rows that remain keep their texts, and added rows start with one empty text a column.
  m_cells.resize(static_cast<size_t>(rows), std::vector<std::string>(m_columns.size()));
  if (TableParts* parts = Parts(m_table))
    parts->model->Reset();
}

void CTableCtl::SetCellText(int row, int column, const char* text)
{
  if (row < 0 || row >= m_rows || column < 0 || column >= GetColumnCount())
    return;
  m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)] = text ? text : "";
  if (TableParts* parts = Parts(m_table))
    parts->model->Changed(row);
}

std::string CTableCtl::GetCellText(int row, int column) const
{
  if (row < 0 || row >= m_rows || column < 0 || column >= GetColumnCount())
    return {};
  return m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

RECT CTableCtl::GetCellRect(int row, int column) const
{
  TableParts* parts = Parts(m_table);
  if (!parts || row < 0 || row >= m_rows || column < 0 || column >= GetColumnCount())
    return RECT{0, 0, 0, 0};
  const QRect r = parts->view->visualRect(parts->model->index(row, column));
  auto* host = static_cast<QWidget*>(GetWidget());
  // The view gives rectangles relative to its viewport, while callers get them relative to the
  // control's window, headings included. Right and bottom lie one past the last pixel: a cell at
  // 10, 20 of 50 x 16 pixels gives 10, 20, 60, 36.
  const QPoint topLeft = parts->view->viewport()->mapTo(host, r.topLeft());
  return RECT{topLeft.x(), topLeft.y(), topLeft.x() + r.width(), topLeft.y() + r.height()};
}

void CTableCtl::RedrawRows(int row)
{
  if (TableParts* parts = Parts(m_table)) {
    parts->model->Changed(row);
    if (row < 0 && !IsItemTable()) {
      // every text and heading whole: a column narrower than them widens,
      // as long as all the columns still fit the control's width
      QHeaderView* header = parts->view->horizontalHeader();
      std::vector<int> widths;
      int total = 0;
      for (int c = 0; c < GetColumnCount(); ++c) {
        // The cast is needed because QTableView declares this size hint protected, while its base
        // class has it public.
        const int need =
            std::max(static_cast<QAbstractItemView*>(parts->view.data())->sizeHintForColumn(c), header->sectionSizeHint(c));
        widths.push_back(std::max(GetColumnPixels(c), need));
        total += widths.back();
      }
      // All the columns are widened or none is. Set widths of 40 and 40 with needs of 70 and 30
      // make 70 and 40, which are applied in a viewport of 120 pixels but not in one of 100. The
      // stored widths stay as they were, so the next call starts from them again.
      if (total <= parts->view->viewport()->width())
        for (int c = 0; c < GetColumnCount(); ++c)
          header->resizeSection(c, widths[static_cast<size_t>(c)]);
    }
    parts->view->viewport()->update();
  }
}

void CTableCtl::NotifyClick(int row, int column, UINT keys)
{
  CWnd* parent = GetParent();
  if (!parent)
    return;
  // The notice can live on the stack because SendMessage returns only after the parent has handled
  // it.
  NMTABLECELL notice{};
  notice.hdr.hwndFrom = GetSafeHwnd();
  notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  notice.hdr.code = row < 0 ? TCN_COLUMNCLICK : TCN_CELLCLICK;
  notice.row = row;
  notice.column = column;
  notice.keys = keys;
  parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&notice));
}

// --- The table of items ---

BOOL CTableCtl::Initialize(int rows, int columns, int count, const int* widths, const char* const* headers,
                           DWORD style)
{
  // A negative row count is allowed and sets a fixed row height instead, see LayoutItems. A
  // refused call leaves the table as it was.
  if (columns < 1 || rows == 0 || count < 0)
    return FALSE;
  m_itemColumns = columns;
  m_itemRows = rows;
  m_itemStyle = style;
  m_stretch = widths == nullptr;
  m_columns.clear();
  for (int c = 0; c < columns; ++c)
    m_columns.push_back(Column{headers && headers[c] ? headers[c] : "", widths ? widths[c] : 0});
  m_cells.clear();
  m_rows = 0;
  // The columns must be in place by now, since the number of rows and the length of each are
  // derived from them. The selection is set afterwards because SetItemCount would keep an earlier
  // one that still fits.
  SetItemCount(count);
  m_curSel = count > 0 ? 0 : -1;
  LayoutItems();
  return TRUE;
}

// Applies the style, widths and row height to the view, and does nothing until both the view and
// the items exist. It is therefore called from Initialize and from AttachTable, whichever comes
// last doing the work, and again when the window is resized.
void CTableCtl::LayoutItems()
{
  TableParts* parts = Parts(m_table);
  if (!parts || !IsItemTable())
    return;
  QTableView* view = parts->view;
  view->setFrameShape(QFrame::NoFrame);
  view->horizontalHeader()->setVisible((m_itemStyle & TBLS_HEADERS) != 0);
  view->setShowGrid((m_itemStyle & TBLS_GRID) != 0);
  view->setVerticalScrollBarPolicy((m_itemStyle & TBLS_SCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setFocusPolicy(Qt::StrongFocus);
  QHeaderView* header = view->horizontalHeader();
  // Lowers the style's own minimum so that narrow columns get the width they were given.
  header->setMinimumSectionSize(1);
  view->setMinimumSize(1, 1);
  if (m_stretch) {
    header->setSectionResizeMode(QHeaderView::Stretch);
  } else {
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < GetColumnCount(); ++c)
      header->resizeSection(c, GetColumnPixels(c));
  }
  int height = 0;
  if (m_itemRows < 0) {
    // A negative count carries the height in pixels, offset by one: -21 gives rows of 20 pixels.
    height = -m_itemRows - 1;
  } else {
    // the rows share the control's height under the headings
    auto* host = static_cast<QWidget*>(GetWidget());
    const int headings = (m_itemStyle & TBLS_HEADERS) ? header->sizeHint().height() : 0;
    // With 4 rows in a window 220 pixels high and headings of 20, each row gets 50. What the
    // division leaves over stays empty below the rows.
    height = (host->height() - headings) / std::max(1, m_itemRows);
  }
  // A window still without height, or lower than its headings, would otherwise give a height of
  // zero or less.
  height = std::max(height, 1);
  view->verticalHeader()->setMinimumSectionSize(1);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(height);
  view->viewport()->update();
}

void CTableCtl::SetItemCount(int count)
{
  if (!IsItemTable())
    return;
  m_itemCount = std::max(0, count);
  // Rounds up so that a part-filled last row counts: 10 items in 4 columns need 3 rows.
  m_rows = (m_itemCount + m_itemColumns - 1) / m_itemColumns;
  m_cells.assign(static_cast<size_t>(m_rows), std::vector<std::string>(m_columns.size()));
  // A selection past the new end moves to the last item: with item 7 selected, shrinking to 4
  // items selects 3, and shrinking to none gives -1. When there are items but no selection, the
  // first one is taken. The parent is not notified.
  if (m_curSel >= m_itemCount)
    m_curSel = m_itemCount - 1;
  if (m_curSel < 0 && m_itemCount > 0)
    m_curSel = 0;
  if (TableParts* parts = Parts(m_table)) {
    parts->model->Reset();
    parts->view->viewport()->update();
  }
}

void CTableCtl::SetCurSel(int item)
{
  if (!IsItemTable())
    return;
  // -1 is accepted and clears the selection; anything beyond the items is moved to the nearest
  // allowed value.
  item = m_itemCount > 0 ? std::clamp(item, -1, m_itemCount - 1) : -1;
  const int old = m_curSel;
  m_curSel = item;
  if (TableParts* parts = Parts(m_table)) {
    if (item >= 0) {
      const QModelIndex index = parts->model->index(item / m_itemColumns, item % m_itemColumns);
      parts->view->setCurrentIndex(index);
      parts->view->scrollTo(index);
    }
    // Both cells are repainted, as the old one has to lose its selected look. RedrawItem ignores
    // an index of -1 or one past the items.
    RedrawItem(old);
    RedrawItem(item);
  }
}

RECT CTableCtl::GetItemRect(int item) const
{
  if (!IsItemTable() || item < 0 || item >= m_itemCount)
    return RECT{0, 0, 0, 0};
  return GetCellRect(item / m_itemColumns, item % m_itemColumns);
}

int CTableCtl::ItemFromPoint(POINT pt) const
{
  TableParts* parts = Parts(m_table);
  if (!parts || !IsItemTable())
    return -1;
  auto* host = static_cast<QWidget*>(GetWidget());
  // The point comes in the coordinates of the control's window and has to be moved into the
  // viewport's, the reverse of the step in GetCellRect.
  const QPoint at = parts->view->viewport()->mapFrom(host, QPoint(pt.x, pt.y));
  const QModelIndex index = parts->view->indexAt(at);
  if (!index.isValid())
    return -1;
  const int item = index.row() * m_itemColumns + index.column();
  return item < m_itemCount ? item : -1;
}

void CTableCtl::RedrawItem(int item)
{
  TableParts* parts = Parts(m_table);
  if (!parts || !IsItemTable() || item < 0 || item >= m_itemCount)
    return;
  parts->view->viewport()->update(parts->view->visualRect(parts->model->index(item / m_itemColumns, item % m_itemColumns)));
}

bool CTableCtl::DrawItemCell(HDC hdc, const RECT& rect, int row, int column)
{
  const int item = row * m_itemColumns + column;
  if (item >= m_itemCount)
    return true;  // the white of a cell without an item
  UINT state = 0;
  if (item == m_curSel) {
    state |= TBLIS_SELECTED;
    TableParts* parts = Parts(m_table);
    // The focus state is added only to the selected item, and only while the view holds the
    // keyboard focus.
    if (parts && parts->view->hasFocus())
      state |= TBLIS_FOCUS;
  }
  DrawItem(hdc, item, rect, state);
  return true;
}

void CTableCtl::SendItemNotice(UINT code, int item)
{
  CWnd* parent = GetParent();
  if (!parent)
    return;
  NMTABLEITEM notice{};
  notice.hdr.hwndFrom = GetSafeHwnd();
  notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  notice.hdr.code = code;
  notice.item = item;
  parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&notice));
}

void CTableCtl::OnSelChange(int item)
{
  SetCurSel(item);
  // Sends the selection as SetCurSel left it, which may differ from the item passed in when that
  // was out of range.
  SendItemNotice(TBLN_SELCHANGE, m_curSel);
}

void CTableCtl::OnDoubleClick(int item) { SendItemNotice(TBLN_DBLCLK, item); }

void CTableCtl::OnDrag(int from, int to)
{
  // Only the selection follows the drag here, without a notice to the parent; the full repaint
  // covers items whose contents were rearranged.
  SetCurSel(to);
  RedrawRows();
}

void CTableCtl::ClickItem(int item)
{
  if (!IsItemTable() || item < 0 || item >= m_itemCount)
    return;
  // The change is reported before the choice, so the parent already knows the new selection when
  // the second notice arrives. Clicking the selected item again sends the second notice alone.
  if (item != m_curSel)
    OnSelChange(item);
  SendItemNotice(TBLN_ITEMCHOSEN, item);
}

void CTableCtl::DoubleClickItem(int item)
{
  if (!IsItemTable() || item < 0 || item >= m_itemCount)
    return;
  OnDoubleClick(item);
}

bool CTableCtl::PressKey(UINT key)
{
  if (!IsItemTable() || m_itemCount <= 0)
    return false;
  // Without a selection the keys count from item 0: right then selects item 1, while left is
  // clamped to 0 and selects that.
  const int cur = std::max(0, m_curSel);
  int page = m_itemColumns;
  if (TableParts* parts = Parts(m_table)) {
    const int rowHeight = std::max(1, parts->view->verticalHeader()->defaultSectionSize());
    // A page is the number of whole rows in view, at least one, times the columns: a viewport of
    // 100 pixels with rows of 30 and 4 columns moves by 12 items, which keeps the column.
    page = m_itemColumns * std::max(1, parts->view->viewport()->height() / rowHeight);
  }
  int next = cur;
  switch (key) {
    case VK_LEFT: next = cur - 1; break;
    case VK_RIGHT: next = cur + 1; break;
    case VK_UP: next = cur - m_itemColumns; break;
    case VK_DOWN: next = cur + m_itemColumns; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = m_itemCount - 1; break;
    case VK_PRIOR: next = cur - page; break;
    case VK_NEXT: next = cur + page; break;
    case VK_RETURN:
      // Enter is consumed even when nothing is selected, but then sends no notice.
      if (m_curSel >= 0)
        SendItemNotice(TBLN_ITEMCHOSEN, m_curSel);
      return true;
    default: return false;
  }
  // A move past either end stops at the first or last item: down from item 5 of 7 in 4 columns
  // aims at 9 and lands on 6.
  next = std::clamp(next, 0, m_itemCount - 1);
  if (next != m_curSel)
    OnSelChange(next);
  // Also true when the selection stayed put, so that the view does not act on the same key with
  // its own cursor movement.
  return true;
}

}  // namespace vkc
