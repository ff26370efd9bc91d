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
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "vazudur2/Gdi.h"
#include "win/messages.h"

namespace vkc {

class TableCtlAccess {
 public:
  static const std::vector<std::vector<std::string>>& Cells(const CTableCtl& c) { return c.m_cells; }
  static const std::vector<CTableCtl::Column>& Columns(const CTableCtl& c) { return c.m_columns; }
};

namespace {

UINT KeysOf(Qt::KeyboardModifiers m)
{
  return (m & Qt::ControlModifier ? MK_CONTROL : 0u) | (m & Qt::ShiftModifier ? MK_SHIFT : 0u);
}

// Keeps the keys held at the last mouse press over the cells or headings.
class KeyWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
      keys = KeysOf(static_cast<QMouseEvent*>(event)->modifiers());
    return QObject::eventFilter(watched, event);
  }
  UINT keys = 0;
};

class TableModel : public QAbstractTableModel {
 public:
  explicit TableModel(CTableCtl* ctrl) : m_ctrl(ctrl) {}
  int rowCount(const QModelIndex& parent) const override
  {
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
    beginResetModel();
    endResetModel();
  }
  void Changed(int row)
  {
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
      if (bitmap && bits) {
        // Start from white so that a drawing leaving parts out shows the cell.
        std::memset(bits, 0xFF, static_cast<size_t>(DibRowBytes(r.width(), 32)) * r.height());
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT cell{0, 0, r.width(), r.height()};
        const bool drawn = m_ctrl->DrawCell(dc, cell, index.row(), index.column());
        SelectObject(dc, old);
        if (drawn) {
          // Bottom-up rows of 32-bit pixels.
          QImage image(static_cast<const uchar*>(bits), r.width(), r.height(),
                       static_cast<qsizetype>(DibRowBytes(r.width(), 32)), QImage::Format_RGB32);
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

struct TableParts {
  QTableView* view = nullptr;
  KeyWatch* keys = nullptr;
  TableModel* model = nullptr;
  CellDelegate* delegate = nullptr;
};

TableParts* Parts(void* p) { return static_cast<TableParts*>(p); }

}  // namespace

CTableCtl::CTableCtl() = default;

CTableCtl::~CTableCtl()
{
  if (TableParts* parts = Parts(m_table)) {
    if (parts->model)
      parts->model->Forget();
    if (parts->delegate)
      parts->delegate->Forget();
    delete parts;
  }
  DestroyWindow();
}

bool CTableCtl::AttachTable()
{
  auto* host = static_cast<QWidget*>(GetWidget());
  if (!host || m_table)
    return host != nullptr;
  auto* parts = new TableParts;
  parts->view = new QTableView(host);
  parts->model = new TableModel(this);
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
  parts->keys = new KeyWatch(parts->view);
  parts->view->viewport()->installEventFilter(parts->keys);
  parts->view->horizontalHeader()->viewport()->installEventFilter(parts->keys);
  KeyWatch* keys = parts->keys;
  QObject::connect(parts->view, &QTableView::clicked, parts->view,
                   [this, keys](const QModelIndex& index) { NotifyClick(index.row(), index.column(), keys->keys); });
  QObject::connect(parts->view->horizontalHeader(), &QHeaderView::sectionClicked, parts->view,
                   [this, keys](int column) { NotifyClick(-1, column, keys->keys); });
  m_table = parts;
  for (int c = 0; c < GetColumnCount(); ++c)
    parts->view->horizontalHeader()->resizeSection(c, GetColumnPixels(c));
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

int CTableCtl::UnitsToPixels(int units) const
{
  auto* host = static_cast<QWidget*>(GetWidget());
  const int average = host ? QFontMetrics(host->font()).averageCharWidth() : 6;
  return units * std::max(1, average) / 4;
}

int CTableCtl::InsertColumn(int column, const char* heading, int width)
{
  column = std::clamp(column, 0, GetColumnCount());
  m_columns.insert(m_columns.begin() + column, Column{heading ? heading : "", width});
  for (auto& row : m_cells)
    row.insert(row.begin() + column, std::string());
  if (TableParts* parts = Parts(m_table)) {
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
  const QPoint topLeft = parts->view->viewport()->mapTo(host, r.topLeft());
  return RECT{topLeft.x(), topLeft.y(), topLeft.x() + r.width(), topLeft.y() + r.height()};
}

void CTableCtl::RedrawRows(int row)
{
  if (TableParts* parts = Parts(m_table)) {
    parts->model->Changed(row);
    parts->view->viewport()->update();
  }
}

void CTableCtl::NotifyClick(int row, int column, UINT keys)
{
  CWnd* parent = GetParent();
  if (!parent)
    return;
  NMTABLECELL notice{};
  notice.hdr.hwndFrom = GetSafeHwnd();
  notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  notice.hdr.code = row < 0 ? TCN_COLUMNCLICK : TCN_CELLCLICK;
  notice.row = row;
  notice.column = column;
  notice.keys = keys;
  parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&notice));
}

}  // namespace vkc
