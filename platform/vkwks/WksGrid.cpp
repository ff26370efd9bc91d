// The "VKWorksheet" grid window: a scroll area over the window's sheet that
// paints only the visible cells, with row and column headers, selection by
// mouse and keys, header resizing and in-cell editing. A window of the
// windowing layer that sits inside another (a view) gets a grid filling it;
// hidden sheet windows without a parent get none.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vkwks/WksColumns.h"
#include "vkwks/WksWindows.h"

namespace vkwks {
namespace {

// In pixels and fixed, unlike the column widths, which the sheet holds in twips. Every horizontal
// position in the viewport is counted from here.
constexpr int kRowHeaderWidth = 56;

// Draws one Window and turns input into changes of its sheet. The scroll position, active cell and
// selection live in the Window, not here, so the Grid functions at the end of the file can change
// them from outside and then ask for a sync or a repaint. Cell positions are not stored: painting,
// hit testing and the editor each add up column widths and row heights from leftCol and topRow,
// and must do so in the same way to agree.
class GridWidget : public QAbstractScrollArea {
 public:
  GridWidget(Window* w, QWidget* parent) : QAbstractScrollArea(parent), m_w(w)
  {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The bars count rows and columns, not pixels, so a bar's value is directly the first row or
    // column shown.
    verticalScrollBar()->setRange(0, kMaxRow);
    horizontalScrollBar()->setRange(0, kMaxCol);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
      m_w->topRow = v;
      viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
      m_w->leftCol = v;
      viewport()->update();
    });
  }

  // The sheet belongs to the box, which several windows can share. That is why edits and resizes
  // repaint every window in box->windows.
  Sheet& S() const { return m_w->box->sheet; }
  // A twip is 1/1440 inch, so 960 twips at 96 dpi give 64 pixels. The minimum of 1 makes sure that
  // loops adding up sizes move forward even over a column of width 0.
  int Px(int twips) const { return std::max(1, static_cast<int>(std::lround(twips * logicalDpiX() / 1440.0))); }
  int PxY(int twips) const { return std::max(1, static_cast<int>(std::lround(twips * logicalDpiY() / 1440.0))); }
  int HeaderHeight() const { return PxY(S().DefaultRowHeight()); }

  // Cell under a viewport point: -1 in the row for the column header, -1 in
  // the column for the row header; false outside every cell and header.
  bool CellAt(QPoint p, int* row, int* col, bool* colEdge = nullptr, bool* rowEdge = nullptr) const
  {
    *row = *col = -2;
    // Both start at -2, meaning nothing found. Each axis is then searched on its own, and the
    // point counts only if both were found.
    int x = kRowHeaderWidth, y = HeaderHeight();
    if (p.x() < kRowHeaderWidth)
      *col = -1;
    else
      for (int c = m_w->leftCol; c <= kMaxCol && x <= width(); ++c) {
        int wpx = Px(S().ColumnWidth(c));
        // The edge is tested before the cell, so a border belongs to the column on its left, also
        // for the two pixels beyond it. With column 0 at 56 and 64 pixels wide, the border is at
        // 120, and x = 121 gives the edge of column 0 although it lies in column 1.
        if (colEdge && p.y() < HeaderHeight() && std::abs(p.x() - (x + wpx)) <= 2) {
          *colEdge = true;
          *col = c;
          break;
        }
        if (p.x() < x + wpx) {
          *col = c;
          break;
        }
        x += wpx;
      }
    if (p.y() < HeaderHeight())
      *row = -1;
    else
      for (int r = m_w->topRow; r <= kMaxRow && y <= height(); ++r) {
        int hpx = PxY(S().RowHeight(r));
        if (rowEdge && p.x() < kRowHeaderWidth && std::abs(p.y() - (y + hpx)) <= 2) {
          *rowEdge = true;
          *row = r;
          break;
        }
        if (p.y() < y + hpx) {
          *row = r;
          break;
        }
        y += hpx;
      }
    return *row != -2 && *col != -2;
  }

  int VisibleRows() const
  {
    // A partly shown last row counts too, and the result is at least 1 even when the window is
    // lower than the header.
    int y = HeaderHeight(), n = 0;
    for (int r = m_w->topRow; r <= kMaxRow && y < viewport()->height(); ++r, ++n)
      y += PxY(S().RowHeight(r));
    return std::max(1, n);
  }
  int VisibleCols() const
  {
    int x = kRowHeaderWidth, n = 0;
    for (int c = m_w->leftCol; c <= kMaxCol && x < viewport()->width(); ++c, ++n)
      x += Px(S().ColumnWidth(c));
    return std::max(1, n);
  }

  void ScrollToActive()
  {
    // the active cell ends before the last, partly shown line; a window of
    // one line shows the active cell in it
    int rows = VisibleRows(), cols = VisibleCols();
    // With topRow 0 and 10 rows showing, active row 9 is the partly shown one: topRow becomes 9 -
    // 8 = 1, which puts row 9 second to last.
    if (m_w->activeRow < m_w->topRow)
      m_w->topRow = m_w->activeRow;
    else if (m_w->activeRow >= m_w->topRow + rows - 1)
      m_w->topRow = std::max(0, m_w->activeRow - std::max(rows - 2, 0));
    if (m_w->activeCol < m_w->leftCol)
      m_w->leftCol = m_w->activeCol;
    else if (m_w->activeCol >= m_w->leftCol + cols - 1)
      m_w->leftCol = std::max(0, m_w->activeCol - std::max(cols - 2, 0));
    SyncBars();
  }

  void SyncBars()
  {
    // Here the position goes from the window to the bars. The blockers keep valueChanged from
    // sending it back through the constructor's lambdas, so the repaint they would have asked for
    // is requested at the end.
    QSignalBlocker b1(verticalScrollBar()), b2(horizontalScrollBar());
    verticalScrollBar()->setValue(m_w->topRow);
    horizontalScrollBar()->setValue(m_w->leftCol);
    verticalScrollBar()->setPageStep(VisibleRows());
    horizontalScrollBar()->setPageStep(VisibleCols());
    viewport()->update();
  }

  bool Selected(int row, int col) const
  {
    // A negative first row or column means that the range is not limited on that axis, as for
    // whole columns and rows picked by their headers.
    for (const WksRange& r : m_w->selection)
      if ((r.firstRow < 0 || (row >= r.firstRow && row <= r.lastRow)) &&
          (r.firstCol < 0 || (col >= r.firstCol && col <= r.lastCol)))
        return true;
    return false;
  }

  // Closes the editor and, with keep, stores its text in the cell where the edit began. Does
  // nothing when no editor is open, so callers need not check.
  void CommitEdit(bool keep)
  {
    if (!m_editor)
      return;
    QPointer<QLineEdit> editor = m_editor;
    // Cleared before hide(), because hiding a focused editor makes it lose the focus. The FocusOut
    // then no longer matches m_editor in eventFilter and does not commit a second time.
    m_editor = nullptr;
    std::string text = editor->text().toStdString();
    editor->hide();
    // This can run inside the editor's own key or focus event, so the object has to outlive the
    // call.
    editor->deleteLater();
    setFocus();
    if (!keep)
      return;
    HWND h = m_w->hwnd;
    // The change is wrapped in one undoable action, opened and closed either by the host through
    // the two notifications or by the sheet itself, never by both.
    bool viaHost = HostHasCallback();
    if (viaHost)
      Notify(h, WKSN_BEGIN_ENTRY, nullptr);  // the host opens the undoable action
    else
      S().BeginAction("Entry");
    double v;
    bool ok;
    if (text.empty())
      ok = S().SetEmpty(m_editRow, m_editCol);
    else if (ParseNumber(text, &v))
      ok = S().SetNumber(m_editRow, m_editCol, v);
    else
      ok = S().SetText(m_editRow, m_editCol, text);
    // The end notification passes the result to the host by pointer, as EndAction does by
    // argument.
    int32_t success = ok ? 1 : 0;
    if (viaHost)
      Notify(h, WKSN_END_ENTRY, &success);
    else
      S().EndAction(ok);
    for (Window* other : m_w->box->windows)
      if (other->redraw)
        GridRepaint(*other);
  }

  // With replace, the typed character becomes the whole content; otherwise editing starts from
  // what the cell holds.
  void StartEdit(const QString& initial, bool replace)
  {
    if (m_editor)
      return;
    // The cell is remembered here because CommitEdit must write to it even if the active cell has
    // changed by then.
    m_editRow = m_w->activeRow;
    m_editCol = m_w->activeCol;
    // Must come before CellRect, which gives a correct place only for cells from topRow and
    // leftCol on.
    ScrollToActive();
    QRect r = CellRect(m_editRow, m_editCol);
    m_editor = new QLineEdit(viewport());
    m_editor->setFrame(false);
    m_editor->setGeometry(r.adjusted(1, 1, 0, 0));
    m_editor->setText(replace ? initial : QString::fromStdString(S().GetType(m_editRow, m_editCol) == WKS_TEXT
                                                                    ? S().GetText(m_editRow, m_editCol)
                                                                    : S().DisplayText(m_editRow, m_editCol)));
    m_editor->installEventFilter(this);
    // Delete, Ctrl+C and the other keys of the program's commands edit the
    // cell's text while the editor is open
    m_editor->setProperty("lxOwnKeys", true);
    m_editor->show();
    m_editor->setFocus();
  }

  // In viewport coordinates. For a cell above topRow or left of leftCol the loops add nothing, so
  // the result would lie at the first shown line; callers scroll or check first.
  QRect CellRect(int row, int col) const
  {
    int x = kRowHeaderWidth, y = HeaderHeight();
    for (int c = m_w->leftCol; c < col; ++c)
      x += Px(S().ColumnWidth(c));
    for (int r = m_w->topRow; r < row; ++r)
      y += PxY(S().RowHeight(r));
    return QRect(x, y, Px(S().ColumnWidth(col)), PxY(S().RowHeight(row)));
  }

  bool eventFilter(QObject* o, QEvent* e) override
  {
    if (o == m_editor && e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      // Taken before the line edit sees them: Enter stores the text and moves down, Tab stores it
      // and moves right. Returning true stops the key there.
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Tab) {
        bool tab = k->key() == Qt::Key_Tab;
        CommitEdit(true);
        Move(tab ? 0 : 1, tab ? 1 : 0, false);
        return true;
      }
      if (k->key() == Qt::Key_Escape) {
        CommitEdit(false);
        return true;
      }
    }
    // Losing the focus stores the text, as Enter does. m_committing stops a nested FocusOut from
    // starting another commit while this one runs.
    if (o == m_editor && e->type() == QEvent::FocusOut && m_editor && !m_committing) {
      m_committing = true;
      CommitEdit(true);
      m_committing = false;
    }
    return QAbstractScrollArea::eventFilter(o, e);
  }

  // Without extend, the active cell moves and the selection is dropped. With extend, the active
  // cell stays and the selection becomes the rectangle between the anchor and a moving cursor.
  void Move(int dr, int dc, bool extend)
  {
    // Callers may pass steps that overshoot, such as a page near the last row; the clamp stops
    // them at the border of the sheet.
    int row = std::clamp(m_w->activeRow + dr, 0, kMaxRow), col = std::clamp(m_w->activeCol + dc, 0, kMaxCol);
    if (extend) {
      if (!m_extending) {
        m_anchorRow = m_w->activeRow;
        m_anchorCol = m_w->activeCol;
        m_extending = true;
      }
      // With active row 4 and no selection, Shift+Down sets the cursor to 5 and selects rows 4 to
      // 5. The next one starts from the cursor and selects 4 to 6, and Shift+Up then shrinks it to
      // 4 to 5 again.
      m_cursorRow = std::clamp((m_w->selection.empty() ? m_w->activeRow : m_cursorRow) + dr, 0, kMaxRow);
      m_cursorCol = std::clamp((m_w->selection.empty() ? m_w->activeCol : m_cursorCol) + dc, 0, kMaxCol);
      m_w->selection = {WksRange{std::min(m_anchorRow, m_cursorRow), std::min(m_anchorCol, m_cursorCol),
                                 std::max(m_anchorRow, m_cursorRow), std::max(m_anchorCol, m_cursorCol)}};
      viewport()->update();
      return;
    }
    m_extending = false;
    m_w->selection.clear();
    m_w->activeRow = row;
    m_w->activeCol = col;
    ScrollToActive();
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override
  {
    bool shift = e->modifiers() & Qt::ShiftModifier, ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
      case Qt::Key_Up: Move(-1, 0, shift); return;
      case Qt::Key_Down:
      case Qt::Key_Return:
      // Shift extends only with the arrow key; Shift+Enter moves down like Enter.
      case Qt::Key_Enter: Move(1, 0, shift && e->key() == Qt::Key_Down); return;
      case Qt::Key_Left: Move(0, -1, shift); return;
      case Qt::Key_Right:
      case Qt::Key_Tab: Move(0, 1, shift && e->key() == Qt::Key_Right); return;
      // One row less than shows, so with 10 visible rows a page moves the active cell by 9.
      case Qt::Key_PageDown: Move(VisibleRows() - 1, 0, shift); return;
      case Qt::Key_PageUp: Move(-(VisibleRows() - 1), 0, shift); return;
      case Qt::Key_Home:
        if (ctrl)
          Move(-m_w->activeRow, -m_w->activeCol, shift);
        else
          Move(0, -m_w->activeCol, shift);
        return;
      case Qt::Key_F2: StartEdit(QString(), false); return;
      default: break;
    }
    QString text = e->text();
    // A printable key opens the editor with that character in place of the old content. Ctrl
    // combinations are left out so that they can pass on as commands.
    if (!ctrl && !text.isEmpty() && text[0].isPrint()) {
      StartEdit(text, true);
      return;
    }
    e->ignore();  // commands (Delete, Ctrl+Z ...) go on to the view's window
  }

  void mousePressEvent(QMouseEvent* e) override
  {
    setFocus();
    // setFocus may already have closed the editor through its FocusOut, in which case this returns
    // at once.
    CommitEdit(true);
    int row, col;
    bool colEdge = false, rowEdge = false;
    if (!CellAt(e->pos(), &row, &col, &colEdge, &rowEdge))
      return;
    // A press on a header border starts a resize and leaves selection and active cell alone. The
    // starting position and size are kept in pixels.
    if (colEdge || rowEdge) {
      m_resizing = colEdge ? 1 : 2;
      m_resizeIndex = colEdge ? col : row;
      m_resizeStart = colEdge ? e->pos().x() : e->pos().y();
      m_resizeSize = colEdge ? Px(S().ColumnWidth(col)) : PxY(S().RowHeight(row));
      // With a host, the action opens here and ends at the release of the button. Without one,
      // mouseReleaseEvent both opens and closes it.
      if (HostHasCallback())
        Notify(m_w->hwnd, colEdge ? WKSN_BEGIN_COLUMN_WIDTH : WKSN_BEGIN_ROW_HEIGHT, nullptr);
      return;
    }
    m_extending = false;
    // The -1 of a header hit becomes the first row or column of the range, which Selected reads as
    // no limit on that axis.
    if (row == -1 && col == -1)
      m_w->selection = {WksRange{-1, -1, kMaxRow, kMaxCol}};
    else if (row == -1)
      m_w->selection = {WksRange{-1, col, kMaxRow, col}};
    else if (col == -1)
      m_w->selection = {WksRange{row, -1, row, kMaxCol}};
    else {
      // Ctrl adds a one-cell range to the selection; a plain click leaves it empty, with just the
      // active cell.
      if (e->modifiers() & Qt::ControlModifier)
        m_w->selection.push_back(WksRange{row, col, row, col});
      else
        m_w->selection.clear();
      m_w->activeRow = row;
      m_w->activeCol = col;
      m_anchorRow = row;
      m_anchorCol = col;
      m_dragging = true;
    }
    // A header has no cell of its own, so the missing index comes from the first line shown. A
    // click on the header of column 3 with topRow 10 makes row 10, column 3 active.
    if (row == -1 || col == -1) {
      m_w->activeRow = row > m_w->topRow ? row : m_w->topRow;
      m_w->activeCol = col > m_w->leftCol ? col : m_w->leftCol;
    }
    viewport()->update();
  }

  void mouseMoveEvent(QMouseEvent* e) override
  {
    if (m_resizing) {
      int pos = m_resizing == 1 ? e->pos().x() : e->pos().y();
      // A column 64 pixels wide, gripped at x = 120 and dragged to 150, gets 64 + 150 - 120 = 94
      // pixels. The sheet is not changed until the button is released.
      m_resizePx = std::max(0, m_resizeSize + pos - m_resizeStart);
      return;
    }
    int row, col;
    // Mouse tracking delivers moves without a button down, so m_dragging is needed. It is also
    // tested first because row and col are set only by CellAt.
    if (!m_dragging || !CellAt(e->pos(), &row, &col) || row < 0 || col < 0)
      return;
    // Small moves inside the anchor cell do not turn a click into a selection.
    if (row != m_anchorRow || col != m_anchorCol) {
      m_w->selection = {WksRange{std::min(m_anchorRow, row), std::min(m_anchorCol, col), std::max(m_anchorRow, row),
                                 std::max(m_anchorCol, col)}};
      viewport()->update();
    }
  }

  void mouseReleaseEvent(QMouseEvent* e) override
  {
    m_dragging = false;
    // the right button's release goes on to the window holding the grid
    // (its context menu)
    if (e->button() == Qt::RightButton && !m_resizing) {
      e->ignore();
      return;
    }
    if (!m_resizing)
      return;
    // Read before m_resizing is cleared, as the rest of the method depends on it.
    bool column = m_resizing == 1;
    m_resizing = 0;
    bool viaHost = HostHasCallback();
    if (!viaHost)
      S().BeginAction(column ? "Column Width" : "Row Height");
    double dpi = column ? logicalDpiX() : logicalDpiY();
    // The reverse of Px and PxY: 94 pixels at 96 dpi become 1410 twips.
    int twips = static_cast<int>(std::lround(m_resizePx * 1440.0 / dpi));
    bool ok = column ? S().SetColumnWidth(m_resizeIndex, twips) : S().SetRowHeight(m_resizeIndex, twips);
    int32_t success = ok ? 1 : 0;
    if (viaHost)
      Notify(m_w->hwnd, column ? WKSN_END_COLUMN_WIDTH : WKSN_END_ROW_HEIGHT, &success);
    else
      S().EndAction(ok);
    for (Window* other : m_w->box->windows)
      GridRepaint(*other);
  }

  void mouseDoubleClickEvent(QMouseEvent* e) override
  {
    int row, col;
    // Headers are left out. The edit opens in the active cell, which the first press of the double
    // click has set.
    if (CellAt(e->pos(), &row, &col) && row >= 0 && col >= 0)
      StartEdit(QString(), false);
  }

  void wheelEvent(QWheelEvent* e) override
  {
    // A usual wheel notch is 120 units, so it scrolls 3 rows; turning the wheel away from the user
    // is positive and scrolls up.
    int steps = -e->angleDelta().y() / 40;
    m_w->topRow = std::clamp(m_w->topRow + steps, 0, kMaxRow);
    SyncBars();
  }

  void resizeEvent(QResizeEvent* e) override
  {
    QAbstractScrollArea::resizeEvent(e);
    // The page steps depend on how many rows and columns fit, so they are worked out again.
    SyncBars();
  }

  // The order matters: cells first, then the headers over them, then the frame of the active cell
  // on top.
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    p.fillRect(area, Qt::white);
    const int hh = HeaderHeight();
    const QColor grid(210, 210, 210), header(236, 236, 236), selection(200, 220, 255);
    const QFontMetrics fm(font());
    // columns and rows that show
    std::vector<std::pair<int, int>> cols, rows;  // index, left or top
    // Collecting the shown columns and rows with their positions once lets the cells and the
    // headers be drawn from the same numbers.
    for (int c = m_w->leftCol, x = kRowHeaderWidth; c <= kMaxCol && x < area.width(); ++c) {
      cols.emplace_back(c, x);
      x += Px(S().ColumnWidth(c));
    }
    for (int r = m_w->topRow, y = hh; r <= kMaxRow && y < area.height(); ++r) {
      rows.emplace_back(r, y);
      y += PxY(S().RowHeight(r));
    }
    for (const auto& [r, y] : rows) {
      int h = PxY(S().RowHeight(r));
      for (const auto& [c, x] : cols) {
        int w = Px(S().ColumnWidth(c));
        QRect cell(x, y, w, h);
        WksFormat f = S().CellFormat(r, c);
        // The selection color hides the cell's own background. A backColor of -1 means none;
        // otherwise red is in the lowest byte, so 255 is pure red.
        if (Selected(r, c))
          p.fillRect(cell, selection);
        else if (f.backColor != -1)
          p.fillRect(cell, QColor(f.backColor & 0xFF, (f.backColor >> 8) & 0xFF, (f.backColor >> 16) & 0xFF));
        p.setPen(grid);
        // Each cell draws just its right and bottom lines; the cells before it supply the other
        // two.
        p.drawLine(cell.topRight(), cell.bottomRight());
        p.drawLine(cell.bottomLeft(), cell.bottomRight());
        int type = S().GetType(r, c);
        if (type == WKS_EMPTY)
          continue;
        const QString text = QString::fromStdString(S().DisplayText(r, c));
        // 1 is left, 2 centered and 3 right. With any other value, numbers go to the right and the
        // rest to the left.
        int align = f.alignment == 1 ? 1 : f.alignment == 2 ? 2 : f.alignment == 3 ? 3 : (type == WKS_NUMBER ? 3 : 1);
        p.setPen(Qt::black);
        const int inner = w - 6, tw = fm.horizontalAdvance(text);
        // Centers the text's full height: with h = 20, ascent 12 and descent 4 the baseline is at
        // y + 14, which leaves 2 pixels above and below.
        const int baseline = y + (h + fm.ascent() - fm.descent()) / 2;
        if (tw <= inner) {  // the common case: no clipping, no layout
          int tx = align == 3 ? x + 3 + inner - tw : align == 2 ? x + 3 + (inner - tw) / 2 : x + 3;
          p.drawText(tx, baseline, text);
        } else {
          // Text that is too wide starts at the left whatever its alignment and is cut at the
          // cell, not run into the next one. save and restore keep the clip from affecting later
          // cells.
          p.save();
          p.setClipRect(cell.adjusted(2, 0, -2, 0));
          p.drawText(x + 3, baseline, text);
          p.restore();
        }
      }
    }
    // headers
    p.fillRect(QRect(0, 0, area.width(), hh), header);
    p.fillRect(QRect(0, 0, kRowHeaderWidth, area.height()), header);
    p.setPen(Qt::darkGray);
    for (const auto& [c, x] : cols) {
      int w = Px(S().ColumnWidth(c));
      char letters[8];
      ColumnName(c, letters);
      p.drawRect(QRect(x, 0, w, hh - 1));
      p.setPen(Qt::black);
      p.drawText(QRect(x, 0, w, hh), Qt::AlignCenter, letters);
      p.setPen(Qt::darkGray);
    }
    for (const auto& [r, y] : rows) {
      int h = PxY(S().RowHeight(r));
      p.drawRect(QRect(0, y, kRowHeaderWidth - 1, h));
      p.setPen(Qt::black);
      p.drawText(QRect(0, y, kRowHeaderWidth - 4, h), Qt::AlignRight | Qt::AlignVCenter, QString::number(r + 1));
      p.setPen(Qt::darkGray);
    }
    // the active cell
    if (m_w->activeRow >= m_w->topRow && m_w->activeCol >= m_w->leftCol) {
      QRect a = CellRect(m_w->activeRow, m_w->activeCol);
      if (a.top() < area.height() && a.left() < area.width()) {
        p.setPen(QPen(Qt::black, 2));
        p.drawRect(a.adjusted(1, 1, -1, -1));
      }
    }
  }

 private:
  Window* m_w;
  // A QPointer, so it turns null if Qt destroys the editor together with the viewport.
  QPointer<QLineEdit> m_editor;
  int m_editRow = 0, m_editCol = 0;
  bool m_committing = false;
  bool m_dragging = false, m_extending = false;
  // The anchor is the fixed corner of a selection made by dragging or with Shift; the cursor is
  // the corner that the keys move.
  int m_anchorRow = 0, m_anchorCol = 0, m_cursorRow = 0, m_cursorCol = 0;
  // m_resizing is 0 for none, 1 for a column and 2 for a row. The start, size and px values are in
  // pixels.
  int m_resizing = 0, m_resizeIndex = 0, m_resizeStart = 0, m_resizeSize = 0, m_resizePx = 0;
};

// Finds the widget by comparing the handle with the number in its "lxwnd" property, going through
// all widgets of the application. Gives null without an application or a match.
QWidget* WidgetOfHandle(HWND hwnd)
{
  if (!qApp)
    return nullptr;
  const quintptr key = reinterpret_cast<quintptr>(hwnd);
  for (QWidget* w : QApplication::allWidgets()) {
    QVariant v = w->property("lxwnd");
    if (v.isValid() && v.value<quintptr>() == key)
      return w;
  }
  return nullptr;
}

// The cast relies on w.grid being null or set by GridAttach. Callers test for null, since a window
// may have no grid.
GridWidget* G(Window& w) { return static_cast<GridWidget*>(w.grid); }

}  // namespace

void GridAttach(Window& w)
{
  QWidget* host = WidgetOfHandle(w.hwnd);
  if (!host || !host->parentWidget())
    return;  // a hidden sheet window: no grid
  // The host is the parent, so Qt deletes the grid along with it.
  auto* grid = new GridWidget(&w, host);
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid);
  // Focus given to the host goes on to the grid, which handles the keys.
  host->setFocusProxy(grid);
  w.grid = grid;
  // The lambda keeps the handle, not a reference to w, so it does not depend on the Window still
  // existing when the host is destroyed.
  HWND h = w.hwnd;
  QObject::connect(host, &QObject::destroyed, [h] { ReleaseWindow(h); });
  grid->show();
}

void GridDetach(Window& w)
{
  if (GridWidget* g = G(w)) {
    // Cleared first so that the other Grid functions treat the window as having no grid while the
    // widget still waits for its deletion.
    w.grid = nullptr;
    g->deleteLater();
  }
}

void GridRepaint(Window& w)
{
  if (GridWidget* g = G(w); g && w.redraw)
    g->viewport()->update();
}

// For code that has set topRow or leftCol itself: brings the scroll bars into line with them.
void GridScrolled(Window& w)
{
  if (GridWidget* g = G(w)) {
    g->SyncBars();
    if (w.redraw)
      g->viewport()->update();
  }
}

void GridScrollToActive(Window& w)
{
  if (GridWidget* g = G(w))
    g->ScrollToActive();
}

int GridHitTest(Window& w, int screenX, int screenY)
{
  GridWidget* g = G(w);
  if (!g)
    return WKS_HIT_NOWHERE;
  QPoint local = g->mapFromGlobal(QPoint(screenX, screenY));
  if (!g->rect().contains(local))
    return WKS_HIT_NOWHERE;
  QRect vp = g->viewport()->geometry();
  if (!vp.contains(local)) {
    // A point in the grid but outside the viewport is on a scroll bar, or in the corner between
    // the two.
    bool right = local.x() >= vp.right(), below = local.y() >= vp.bottom();
    if (right && below)
      return WKS_HIT_SIZE_BOX;
    return right ? WKS_HIT_VSCROLL : WKS_HIT_HSCROLL;
  }
  // CellAt counts from the viewport's corner, not the widget's.
  QPoint p = local - vp.topLeft();
  int row, col;
  bool colEdge = false, rowEdge = false;
  if (!g->CellAt(p, &row, &col, &colEdge, &rowEdge))
    return WKS_HIT_NOWHERE;
  // Edges are tested before the headers, because a hit on an edge also has -1 for its row or
  // column and would pass for a plain header.
  if (colEdge)
    return WKS_HIT_COLUMN_EDGE;
  if (rowEdge)
    return WKS_HIT_ROW_EDGE;
  if (row == -1 && col == -1)
    return WKS_HIT_CORNER;
  if (row == -1)
    return WKS_HIT_COLUMN_HEADER;
  if (col == -1)
    return WKS_HIT_ROW_HEADER;
  return WKS_HIT_CELL;
}

// Gives 0 for both without a grid; with one, each is at least 1.
void GridPageSize(Window& w, int* rows, int* cols)
{
  GridWidget* g = G(w);
  *rows = g ? g->VisibleRows() : 0;
  *cols = g ? g->VisibleCols() : 0;
}

}  // namespace vkwks
