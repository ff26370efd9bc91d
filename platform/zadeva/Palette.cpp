/*
 * Draws a grid of coloured cells and lets the user pick one by mouse or keyboard. CVKPalette holds
 * the colours, count, spacing, selection and caret; the inner widget keeps a pointer back to it
 * and works out the grid anew for each paint, click and key. Picks from both inputs meet in
 * ClickCell, which updates the selection and then notifies a window with WM_COMMAND. Count and
 * spacing arrive as messages, colours through SetColors.
 */
#include "zadeva/Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "afx/WndQt.h"

class PaletteWidget : public QWidget {
 public:
  PaletteWidget(CVKPalette* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
  {
    setFocusPolicy(Qt::StrongFocus);
  }
  // Columns and the size of a cell for the count.
  void Grid(int* columns, int* cell) const
  {
    // An empty palette is laid out as one cell, because CellRect divides by the number of columns.
    const int n = std::max(1, m_owner->m_count), gap = m_owner->m_gap, border = m_owner->m_border;
    const int w = std::max(1, width() - 2 * border), h = std::max(1, height() - 2 * border);
    // the largest square cell for which every cell fits
    int best = 1, bestColumns = n;
    // Tries each number of columns and keeps the one with the largest cell. Ten cells in 200 by
    // 100 pixels without gaps get 5 columns and 2 rows of 40 pixels; 4 columns would need 3 rows
    // of 33. On a tie the smaller number of columns stays, and if nothing exceeds one pixel the
    // cells form a single row.
    for (int c = 1; c <= n; ++c) {
      const int rows = (n + c - 1) / c;
      const int size = std::min((w - (c - 1) * gap) / c, (h - (rows - 1) * gap) / rows);
      if (size > best) {
        best = size;
        bestColumns = c;
      }
    }
    *columns = bestColumns;
    *cell = best;
  }
  QRect CellRect(int i) const
  {
    int columns, cell;
    Grid(&columns, &cell);
    const int gap = m_owner->m_gap, border = m_owner->m_border;
    return QRect(border + (i % columns) * (cell + gap), border + (i / columns) * (cell + gap), cell, cell);
  }
  // Each cell is widened by a pixel on every side, so a click just beside it still counts; where
  // two widened cells overlap, the lower index wins. -1 means no cell.
  int CellAt(QPoint p) const
  {
    for (int i = 0; i < m_owner->m_count; ++i)
      if (CellRect(i).adjusted(-1, -1, 1, 1).contains(p))
        return i;
    return -1;
  }

 protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    for (int i = 0; i < m_owner->m_count; ++i) {
      const QRect r = CellRect(i);
      const COLORREF c = m_owner->GetColor(i);
      // A COLORREF has red in its lowest byte, so 0x0000FF is drawn pure red.
      p.fillRect(r, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
      p.setPen(Qt::darkGray);
      // drawRect with a thin pen reaches one pixel past the given width and height, hence the -1.
      p.drawRect(r.adjusted(0, 0, -1, -1));
      if (i == m_owner->m_selection) {
        p.setPen(QPen(Qt::black, 2));
        // The selection frame is drawn around the cell, so it needs a gap or border to show fully.
        p.drawRect(r.adjusted(-2, -2, 1, 1));
      }
      if (i == m_owner->m_caret && hasFocus()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(r.adjusted(-3, -3, 2, 2));
      }
    }
  }
  void mousePressEvent(QMouseEvent* e) override
  {
    const int i = CellAt(e->position().toPoint());
    if (i >= 0)
      m_owner->ClickCell(i);
  }
  void keyPressEvent(QKeyEvent* e) override
  {
    int columns, cell;
    Grid(&columns, &cell);
    int caret = m_owner->m_caret;
    switch (e->key()) {
      case Qt::Key_Left: --caret; break;
      case Qt::Key_Right: ++caret; break;
      case Qt::Key_Up: caret -= columns; break;
      case Qt::Key_Down: caret += columns; break;
      case Qt::Key_Space:
      // Picks the caret's cell again without moving, which notifies the parent once more.
      case Qt::Key_Return: m_owner->ClickCell(caret); return;
      default: QWidget::keyPressEvent(e); return;
    }
    // A step off either end is dropped: with 5 columns and 10 cells, Down from cell 7 gives 12 and
    // nothing happens. Left from the start of a row goes to the end of the row above.
    if (caret >= 0 && caret < m_owner->m_count) {
      m_owner->m_caret = caret;
      m_owner->ClickCell(caret);
    }
  }

 private:
  CVKPalette* m_owner;
};

BOOL CVKPalette::Create(CWnd* parent, const RECT& rect, UINT id)
{
  if (!CWnd::Create("VK_Palette2", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id))
    return FALSE;
  QWidget* host = lxafx::WidgetOf(this);
  if (!host)
    return FALSE;
  auto* layout = host->layout() ? host->layout() : new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* w = new PaletteWidget(this, host);
  layout->addWidget(w);
  host->setMinimumSize(rect.right - rect.left, rect.bottom - rect.top);
  // inside a placeholder control: it holds the palette at its size
  if (QWidget* place = host->parentWidget(); place && !place->layout()) {
    auto* l = new QVBoxLayout(place);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(host);
    place->setMinimumSize(host->minimumSize());
  }
  // The host's layout makes the host the parent, and thereby the owner, of the inner widget; this
  // pointer serves only to request repaints.
  m_widget = w;
  return TRUE;
}

void CVKPalette::SetColors(const std::vector<COLORREF>& colors)
{
  m_colors = colors;
  if (m_widget)
    static_cast<QWidget*>(m_widget)->update();
}

COLORREF CVKPalette::GetColor(int index) const
{
  // An index without a colour gives white, so a count larger than the colour list draws white
  // cells.
  return index >= 0 && index < static_cast<int>(m_colors.size()) ? m_colors[static_cast<size_t>(index)] : 0xFFFFFF;
}

// Sends no notification, unlike ClickCell. An index out of range clears the selection but leaves
// the caret where it was.
void CVKPalette::SetSelection(int index)
{
  m_selection = index >= 0 && index < m_count ? index : -1;
  if (m_selection >= 0)
    m_caret = m_selection;
  if (m_widget)
    static_cast<QWidget*>(m_widget)->update();
}

void CVKPalette::ClickCell(int index)
{
  if (index < 0 || index >= m_count)
    return;
  // The selection is stored before the message goes out, so the receiver already finds the new
  // one. The message is sent even when the same cell is picked again.
  SetSelection(index);
  if (CWnd* parent = m_notify ? m_notify : GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), VKPN_SELCHANGE),
                        reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

LRESULT CVKPalette::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == VKPM_SETSPACING) {
    // The low word is the gap and the high word the border: 0x00050002 means a gap of 2 and a
    // border of 5.
    m_gap = static_cast<int>(lParam & 0xFFFF);
    m_border = static_cast<int>((lParam >> 16) & 0xFFFF);
    if (m_widget)
      static_cast<QWidget*>(m_widget)->update();
    return 0;
  }
  if (message == VKPM_SETCOUNT) {
    m_count = std::max(0, static_cast<int>(wParam));
    // A shrinking count can drop the selection without a notification, while the caret moves to
    // the last remaining cell, or to 0 when none is left.
    if (m_selection >= m_count)
      m_selection = -1;
    m_caret = std::min(m_caret, std::max(0, m_count - 1));
    if (m_widget)
      static_cast<QWidget*>(m_widget)->update();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
