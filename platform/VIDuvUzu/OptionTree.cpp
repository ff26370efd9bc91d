// The property-tree control over a Qt widget that paints the rows itself;
// the editors of activated rows are Qt widgets placed on the value area.
#include "VIDuvUzu/OptionTree.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QSpinBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/OwnerDraw.h"
#include "vazudur2/Gdi.h"
#include "win/messages.h"

namespace vkpi {

// --- Library settings ------------------------------------------------------------
namespace {
// Program-wide state behind the free functions below. logPerInch stays above zero and pageUnits
// stays 1 or 2, because the setters drop other values.
struct LibrarySettings {
  bool initialized = false;
  const void* imageFunctions = nullptr;
  std::string subkey;
  int logPerInch = 1000;
  int pageUnits = 1;
  std::vector<COLORREF> palette;
};
// The static local is built on the first call, so a caller that runs during static initialization
// still finds it ready.
LibrarySettings& Settings()
{
  static LibrarySettings s;
  return s;
}
// Handed out by GetPalette as long as no palette has been set.
const COLORREF kStandardColors[16] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),   RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

// A COLORREF keeps red in its low byte, unlike Qt's packed colours, so the three parts are passed
// one by one.
QColor ToQt(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
}  // namespace

// A logPerInch of zero or less is refused before anything is stored, so a failed call leaves the
// earlier settings as they were. A null subkey is kept as an empty text; the palette and the page
// units are not touched.
bool InitVKPILib(const void* imageFunctions, const char* subkey, int logPerInch)
{
  if (logPerInch <= 0)
    return false;
  LibrarySettings& s = Settings();
  s.imageFunctions = imageFunctions;
  s.subkey = subkey ? subkey : "";
  s.logPerInch = logPerInch;
  s.initialized = true;
  return true;
}
bool IsVKPILibInitialized() { return Settings().initialized; }
void SetLogPerInch(int logPerInch)
{
  if (logPerInch > 0)
    Settings().logPerInch = logPerInch;
}
int GetLogPerInch() { return Settings().logPerInch; }
void SetPageUnits(int units)
{
  if (units == 1 || units == 2)
    Settings().pageUnits = units;
}
int GetPageUnits() { return Settings().pageUnits; }
// The old palette is dropped first, so null colours or a count of zero or less bring back the
// standard colours. The colours are copied, and the caller's array may go away afterwards.
void SetPalette(const COLORREF* colors, int count)
{
  Settings().palette.clear();
  if (colors && count > 0)
    Settings().palette.assign(colors, colors + count);
}
// Returns a copy that is never empty: the colours that were set, or else the sixteen standard
// ones.
std::vector<COLORREF> GetPalette()
{
  if (!Settings().palette.empty())
    return Settings().palette;
  return std::vector<COLORREF>(std::begin(kStandardColors), std::end(kStandardColors));
}

// --- The widgets ------------------------------------------------------------------
namespace {
constexpr int kIndent = 12;
constexpr int kInfoHeight = 48;
constexpr int kSwatchWidth = 30;
}  // namespace

class TreeCanvas;

// The Qt side of a tree. Both widgets belong to Qt parents and can be destroyed without the tree
// being told; the QPointers then turn null, which is why users test them before use.
struct OptionTreeImpl {
  QPointer<TreeCanvas> canvas;
  QPointer<QWidget> editor;
  // Pixels of rows hidden above the top edge; GetItemRect starts counting at minus this value.
  int scroll = 0;
  // While false, RefreshItems returns at once, so many rows can be inserted without a repaint for
  // each.
  bool redraw = true;
};

// Single point through which the canvas, the editor watch and the free helper functions reach
// members of the tree and its rows.
struct TreeAccess {
  static OptionTreeImpl* Impl(COptionTree* t) { return t->m_impl; }
  static void SetActive(COptionTree* t, COptionTreeItem* item) { t->m_active = item; }
  static void TakeValue(COptionTreeItem* item) { item->TakeEditorValue(); }
  static void Begin(COptionTreeItem* item) { item->BeginEditor(); }
};

namespace {

// Ends the edit of the tree's activated row from an editor's event: Enter,
// Tab and a focus change commit; Esc restores the old value first.
class EditorWatch : public QObject {
 public:
  // The parent is the editor being watched, so the watch and its pending timers go away together
  // with that editor.
  EditorWatch(COptionTree* tree, COptionTreeItem* item, QObject* parent, bool multiLine)
      : QObject(parent), m_tree(tree), m_item(item), m_multiLine(multiLine)
  {
  }
  // Returning true swallows the key, so the editor never sees it. Focus changes are passed on and
  // merely schedule the commit.
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      // Must come before the plain Enter test below, which would otherwise commit the text instead
      // of breaking the line.
      if (enter && m_multiLine && (key->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Enter starts a new line of a multi-line text.
        if (auto* text = qobject_cast<QPlainTextEdit*>(m_tree ? static_cast<QWidget*>(TreeAccess::Impl(m_tree)->editor) : nullptr))
          text->insertPlainText("\n");
        return true;
      }
      if (enter || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        Finish(false);
        return true;  // never inserted into the text
      }
      if (key->key() == Qt::Key_Escape) {
        Finish(true);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      auto* focus = static_cast<QFocusEvent*>(event);
      // A popup such as a combo box's list takes the focus for a moment; the edit goes on, so this
      // is no reason to commit.
      if (focus->reason() != Qt::PopupFocusReason) {
        QWidget* now = QApplication::focusWidget();
        auto* editor = m_tree ? static_cast<QWidget*>(TreeAccess::Impl(m_tree)->editor) : nullptr;
        // Focus moving to a child of the editor keeps the edit open. The commit waits for the
        // event loop, because it hides the editor and may notify the owner while Qt is still
        // delivering the focus event.
        if (!editor || !now || (now != editor && !editor->isAncestorOf(now)))
          QTimer::singleShot(0, this, [this] { Finish(false); });
      }
    }
    (void)watched;
    return QObject::eventFilter(watched, event);
  }
  // Ends the edit once. The row pointer is first only compared with the activated row and is used
  // after they match, so a late timer for a row that is no longer active does nothing.
  void Finish(bool restore)
  {
    if (!m_tree || !m_item || m_tree->GetActivatedItem() != m_item)
      return;
    COptionTree* tree = m_tree;
    COptionTreeItem* item = m_item;
    // Cleared before the commit, since hiding the editor raises another focus event; the Finish it
    // schedules then returns at once.
    m_tree = nullptr;
    if (restore)
      tree->CancelActiveItem();
    else
      item->CommitChanges();
  }

 private:
  COptionTree* m_tree;
  COptionTreeItem* m_item;
  bool m_multiLine;
};

}  // namespace

// Paints the rows, turns mouse and keyboard input into calls on the tree, and hosts the editors as
// child widgets. It holds no row state: positions, focus and scrolling are read from the tree each
// time.
class TreeCanvas : public QWidget {
 public:
  explicit TreeCanvas(COptionTree* tree, QWidget* parent) : QWidget(parent), m_tree(tree)
  {
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background with this set, so paintEvent has to cover the whole
    // widget; it fills it with white first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
  }
  // Called by the tree's destructor. The canvas belongs to the host widget and may still get
  // events afterwards; they find a null tree and do nothing with it.
  void Forget() { m_tree = nullptr; }
  // The y where the rows end. The info window, when shown, takes the lowest kInfoHeight pixels: a
  // canvas 300 high leaves 252 for rows.
  int RowsBottom() const
  {
    return height() - ((m_tree && (m_tree->GetTreeOptions() & OT_OPTIONS_SHOWINFOWINDOW)) ? kInfoHeight : 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 255));
    if (!m_tree)
      return;
    OptionTreeImpl* impl = TreeAccess::Impl(m_tree);
    const int bottom = RowsBottom();
    // Keeps a partly visible last row from painting into the info window.
    p.setClipRect(0, 0, width(), bottom);
    const QFontMetrics fm(font());
    for (COptionTreeItem* item : m_tree->GetShownItems()) {
      const RECT ir = item->GetItemRect();
      // Rows scrolled out above or lying below the edge are skipped before any drawing is done for
      // them.
      if (ir.bottom <= 0 || ir.top >= bottom)
        continue;
      const QRect row(ir.left, ir.top, ir.right - ir.left, ir.bottom - ir.top);
      // Counts the ancestors: 0 for a section, 1 for a row directly below it.
      int depth = 0;
      for (COptionTreeItem* up = item->GetParent(); up; up = up->GetParent())
        ++depth;
      const bool section = item->GetParent() == nullptr;
      const bool focused = m_tree->GetFocusedItem() == item;
      if (section) {
        p.fillRect(row, QColor(225, 225, 225));
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        const QRect box(row.left() + 3, row.center().y() - 4, 9, 9);
        p.setPen(QColor(96, 96, 96));
        p.drawRect(box);
        p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
        // The horizontal stroke alone is a minus; the vertical one added here makes it a plus for
        // a collapsed section.
        if (!item->IsExpanded())
          p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
        p.setPen(focused && hasFocus() ? QColor(0, 0, 160) : QColor(0, 0, 0));
        p.drawText(row.adjusted(18, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromUtf8(item->GetLabelText().GetString()));
        p.setFont(font());
        continue;
      }
      const int labelWidth = m_tree->GetLabelWidth();
      const QRect label(row.left(), row.top(), labelWidth, row.height());
      if (focused)
        p.fillRect(label, hasFocus() ? QColor(0, 84, 166) : QColor(200, 200, 200));
      p.setPen(focused && hasFocus() ? QColor(255, 255, 255) : ToQt(item->GetTextColor()));
      // A row directly below a section (depth 1) starts at 4, one level deeper at 16. The text is
      // cut with an ellipsis at the remaining width, which leaves 2 pixels at the right.
      p.drawText(label.adjusted(4 + depth * kIndent - kIndent, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                 fm.elidedText(QString::fromUtf8(item->GetLabelText().GetString()), Qt::ElideRight,
                               label.width() - 6 - depth * kIndent + kIndent));
      p.setPen(QColor(210, 210, 210));
      p.drawLine(row.left(), row.bottom(), row.right(), row.bottom());
      p.drawLine(label.right(), row.top(), label.right(), row.bottom());
      // The editor lies over the value area of this row, so the value is not painted beneath it.
      if (item->IsActivated() && impl->editor)
        continue;
      const RECT vr = item->GetValueRect();
      // One pixel less in height leaves the grid line at the row's bottom untouched.
      const QRect value(vr.left, vr.top, vr.right - vr.left, vr.bottom - vr.top - 1);
      int textLeft = value.left() + 3;
      if (item->DrawsAttribute() && value.width() > 0 && value.height() > 0)
        textLeft = DrawValue(p, item, value);
      const CString text = item->GetValueText();
      if (!text.IsEmpty()) {
        p.setPen(ToQt(item->GetTextColor()));
        const QRect tr(textLeft, value.top(), value.right() - textLeft, value.height());
        // A row higher than the default is taken as multi-line: its text starts at the top and
        // wraps instead of being centred on one line.
        const bool multi = item->GetItemHeight() > COptionTree::GetDefaultItemHeight();
        p.drawText(tr, (multi ? Qt::AlignTop : Qt::AlignVCenter) | Qt::AlignLeft | (multi ? Qt::TextWordWrap : 0),
                   QString::fromUtf8(text.GetString()));
      }
    }
    p.setClipping(false);
    if (m_tree->GetTreeOptions() & OT_OPTIONS_SHOWINFOWINDOW) {
      const QRect info(0, bottom, width(), height() - bottom);
      p.fillRect(info, QColor(240, 240, 240));
      p.setPen(QColor(160, 160, 160));
      p.drawLine(info.topLeft(), info.topRight());
      if (COptionTreeItem* item = m_tree->GetFocusedItem()) {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(QColor(0, 0, 0));
        p.drawText(info.adjusted(4, 3, -4, 0), Qt::AlignTop | Qt::AlignLeft,
                   QString::fromUtf8(item->GetLabelText().GetString()));
        p.setFont(font());
        p.drawText(info.adjusted(4, 3 + fm.height(), -4, -2), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap,
                   QString::fromUtf8(item->GetInfoText().GetString()));
      }
    }
  }

  // The row's own drawing through a memory device context of the value
  // area; the text then starts right of a swatch.
  int DrawValue(QPainter& p, COptionTreeItem* item, const QRect& value)
  {
    // Without a device context or a bitmap the picture is skipped, but the text position is still
    // returned and the row still shows its text.
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = dc ? CreateSizedDIBSection(dc, value.width(), value.height(), 32, nullptr, &bits) : nullptr;
    if (bitmap && bits) {
      // 0xFF in every byte is white in 32-bit pixels, so whatever DrawAttribute leaves unpainted
      // matches the canvas.
      std::memset(bits, 0xFF, static_cast<size_t>(DibRowBytes(value.width(), 32)) * value.height());
      HGDIOBJ old = SelectObject(dc, bitmap);
      item->DrawAttribute(dc, RECT{0, 0, value.width(), value.height()});
      // The bitmap must be out of the device context before it is deleted below.
      SelectObject(dc, old);
      // The image only refers to the bitmap's bits, so it has to be drawn before DeleteObject
      // frees them.
      QImage image(static_cast<const uchar*>(bits), value.width(), value.height(),
                   static_cast<qsizetype>(DibRowBytes(value.width(), 32)), QImage::Format_RGB32);
      // Flipped top to bottom because the bitmap's rows are stored from the bottom up, while
      // QImage reads them from the top down.
      p.drawImage(value.topLeft(), image.mirrored(false, true));
    }
    if (bitmap)
      DeleteObject(bitmap);
    if (dc)
      DeleteDC(dc);
    // A swatch starts 3 pixels in and is 30 wide, so it ends at 33; text at 36 leaves a gap of 3.
    // With no text the position is not used for drawing.
    return item->GetValueText().IsEmpty() ? value.left() : value.left() + kSwatchWidth + 6;
  }

  // A press focuses the row, which commits an edit open in another row. Sections then only expand
  // or collapse; other rows open their editor when the press is right of the label column.
  void mousePressEvent(QMouseEvent* event) override
  {
    if (!m_tree || event->button() != Qt::LeftButton)
      return;
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    COptionTreeItem* item = m_tree->FindItem(POINT{at.x(), at.y()});
    if (!item)
      return;
    m_tree->SetFocusedItem(item);
    if (!item->GetParent()) {
      // The expand box is painted from x 3 to 12, so a press left of 16 counts as one on the box.
      if (at.x() < 16 || event->type() == QEvent::MouseButtonDblClick)
        item->Expand(!item->IsExpanded());
      return;
    }
    if (at.x() >= m_tree->GetLabelWidth())
      m_tree->ActivateItem(item);
  }
  // Qt sends a double click in place of the second press, so mousePressEvent does not see it. This
  // toggles a section from anywhere on its row.
  void mouseDoubleClickEvent(QMouseEvent* event) override
  {
    if (!m_tree || event->button() != Qt::LeftButton)
      return;
    const QPoint at = event->position().toPoint();
    COptionTreeItem* item = m_tree->FindItem(POINT{at.x(), at.y()});
    if (item && !item->GetParent())
      item->Expand(!item->IsExpanded());
  }
  void keyPressEvent(QKeyEvent* event) override
  {
    if (!m_tree) {
      QWidget::keyPressEvent(event);
      return;
    }
    std::vector<COptionTreeItem*> shown = m_tree->GetShownItems();
    COptionTreeItem* focused = m_tree->GetFocusedItem();
    const auto at = std::find(shown.begin(), shown.end(), focused);
    // -1 when the focused row is absent or hidden. Down then goes to row 0, and Up is held at row
    // 0 by the max.
    const int index = at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
    switch (event->key()) {
      case Qt::Key_Down:
        if (!shown.empty())
          m_tree->SetFocusedItem(shown[std::min<int>(index + 1, static_cast<int>(shown.size()) - 1)]);
        return;
      case Qt::Key_Up:
        if (!shown.empty())
          m_tree->SetFocusedItem(shown[std::max(index - 1, 0)]);
        return;
      case Qt::Key_Home:
        if (!shown.empty())
          m_tree->SetFocusedItem(shown.front());
        return;
      case Qt::Key_End:
        if (!shown.empty())
          m_tree->SetFocusedItem(shown.back());
        return;
      case Qt::Key_Right:
        if (focused && !focused->GetParent() && !focused->IsExpanded())
          focused->Expand(true);
        return;
      case Qt::Key_Left:
        // On a section, Left collapses it; on a deeper row it moves the focus to the parent, so a
        // second Left can collapse a section from there.
        if (focused && !focused->GetParent())
          focused->Expand(false);
        else if (focused)
          m_tree->SetFocusedItem(focused->GetParent());
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
      case Qt::Key_F2:
        // The same keys open the editor on a row with a parent and toggle a section, which has no
        // editor to open.
        if (focused && focused->GetParent())
          m_tree->ActivateItem(focused);
        else if (focused)
          focused->Expand(!focused->IsExpanded());
        return;
      default:
        QWidget::keyPressEvent(event);
    }
  }
  // Scrolls by a quarter of the wheel angle: an ordinary notch of 120 moves 30 pixels, and turning
  // away from the user moves towards the top.
  void wheelEvent(QWheelEvent* event) override
  {
    if (!m_tree)
      return;
    OptionTreeImpl* impl = TreeAccess::Impl(m_tree);
    const auto shown = m_tree->GetShownItems();
    int total = 0;
    for (COptionTreeItem* item : shown)
      total += item->GetItemHeight();
    // The farthest useful scroll: 400 pixels of rows in a space of 300 give 100. When everything
    // fits it is 0, which also resets a scroll left from a longer list.
    const int room = std::max(0, total - RowsBottom());
    impl->scroll = std::clamp(impl->scroll - event->angleDelta().y() / 4, 0, room);
    m_tree->RefreshItems();
  }
  void resizeEvent(QResizeEvent*) override
  {
    if (m_tree)
      m_tree->RefreshItems();
  }
  // The colours of the focused row depend on hasFocus(), so gaining or losing the focus needs a
  // repaint.
  void focusInEvent(QFocusEvent*) override { update(); }
  void focusOutEvent(QFocusEvent*) override { update(); }

 private:
  COptionTree* m_tree;
};

// --- COptionTreeItem -------------------------------------------------------------
COptionTreeItem::COptionTreeItem() = default;

// A row owns its children and deletes them with it. The tree is told last, so that it drops its
// pointers to this row.
COptionTreeItem::~COptionTreeItem()
{
  for (COptionTreeItem* child : m_children) {
    // Cut before the delete: the child's destructor calls Forget, which would otherwise erase it
    // from m_children while this loop walks over it.
    child->m_parent = nullptr;
    delete child;
  }
  m_children.clear();
  if (m_tree)
    m_tree->Forget(this);
}

void COptionTreeItem::DrawAttribute(HDC, const RECT&) {}

// Opens the editor unless the row is read-only or in no tree. BeginEditor itself has to mark the
// row as activated.
void COptionTreeItem::OnActivate()
{
  if (m_tree && !m_readOnly)
    BeginEditor();
}

void COptionTreeItem::CleanDestroyWindow() {}

void COptionTreeItem::OnDeSelect() { m_activated = false; }

// A height of zero or less stands for the default height.
int COptionTreeItem::GetItemHeight() const { return m_height > 0 ? m_height : COptionTree::GetDefaultItemHeight(); }

// Grey for a read-only row and for rows of a disabled tree window. A tree whose window does not
// exist yet counts as enabled.
COLORREF COptionTreeItem::GetTextColor() const
{
  const bool enabled = !m_tree || !m_tree->GetSafeHwnd() || m_tree->IsWindowEnabled();
  return m_readOnly || !enabled ? RGB(128, 128, 128) : RGB(0, 0, 0);
}

COLORREF COptionTreeItem::GetBackgroundColor() const { return RGB(255, 255, 255); }

// Does nothing when the state is already as asked, so OnExpand runs for real changes only.
void COptionTreeItem::Expand(bool expand)
{
  if (m_expanded == expand)
    return;
  // The edit of a direct child is committed while its row is still shown; after the collapse its
  // editor would have no row to lie on.
  if (!expand && m_tree && m_tree->GetActivatedItem() && m_tree->GetActivatedItem()->GetParent() == this)
    m_tree->CommitActiveItem();
  m_expanded = expand;
  OnExpand(expand);
  if (m_tree)
    m_tree->RefreshItems();
}

COptionTreeItem* COptionTreeItem::GetChild(int index) const
{
  return index >= 0 && index < GetChildCount() ? m_children[index] : nullptr;
}

// The position is not stored but added up over the shown rows above: with heights of 20 and a
// scroll of 30, the third row starts at 10. A hidden row, or a tree without a canvas, gives an
// empty rectangle.
RECT COptionTreeItem::GetItemRect() const
{
  RECT r{0, 0, 0, 0};
  if (!m_tree || !m_tree->m_impl || !m_tree->m_impl->canvas)
    return r;
  TreeCanvas* canvas = m_tree->m_impl->canvas;
  int y = -m_tree->m_impl->scroll;
  for (COptionTreeItem* item : m_tree->GetShownItems()) {
    if (item == this)
      return RECT{0, y, canvas->width(), y + item->GetItemHeight()};
    y += item->GetItemHeight();
  }
  return r;
}

// The part right of the label column. The empty rectangle of a hidden row is returned unchanged,
// so callers can still recognize it.
RECT COptionTreeItem::GetValueRect() const
{
  RECT r = GetItemRect();
  if (r.bottom > r.top && m_tree)
    r.left = m_tree->GetLabelWidth();
  return r;
}

// Puts the old value back without ending an edit or notifying the owner. An owner that rejects a
// value calls this from within the change notification.
void COptionTreeItem::RevertValue()
{
  RestoreOldValue();
  if (m_tree)
    m_tree->RefreshItems(this);
}

// Ends the edit in a fixed order: take the editor's value, remove the editor, clear the active
// state, then compare and notify. The tree is kept in a local because the notification may delete
// this row.
void COptionTreeItem::CommitChanges()
{
  COptionTree* tree = m_tree;
  if (m_activated && tree && tree->m_impl) {
    OptionTreeImpl* impl = tree->m_impl;
    // Must run while the editor still exists. After CancelActiveItem there is none, so the
    // restored value stays as it is.
    TakeEditorValue();
    if (impl->editor) {
      QWidget* editor = impl->editor;
      // Cleared before hide(), so that focus events raised by hiding find no editor in the tree.
      impl->editor = nullptr;
      editor->hide();
      editor->deleteLater();
    }
  }
  // Both marks of activity are gone before the owner is notified, so a nested commit finds no
  // active row and the value is not taken twice.
  m_activated = false;
  if (tree && tree->m_active == this)
    tree->m_active = nullptr;
  OnCommit();
  const bool changed = ValueChanged();
  if (tree) {
    // Hiding the editor can leave the focus nowhere; the canvas then takes it and the arrow keys
    // go on working. A widget that already has the focus keeps it.
    if (tree->m_impl && tree->m_impl->canvas && QApplication::focusWidget() == nullptr)
      tree->m_impl->canvas->setFocus();
    // The owner may check the value (and put the old one back) or rebuild
    // the tree for this notification; a row that still exists afterwards
    // keeps what it then holds as its old value.
    if (changed) {
      tree->m_notifying = this;
      tree->SendNotify(OT_NOTIFY_ITEMCHANGED, this);
      // Deleting the row sets m_notifying to null through Forget or DeleteAllItems. Only the
      // pointer is compared, so no member of a deleted row is touched.
      if (tree->m_notifying == this)
        StoreOldValue();
      tree->m_notifying = nullptr;
    }
    tree->RefreshItems();
  }
}

// Places an editor on the row's value area and watches it.
static void PlaceEditor(COptionTreeItem* item, QWidget* editor, bool multiLine)
{
  COptionTree* tree = item->GetTree();
  OptionTreeImpl* impl = TreeAccess::Impl(tree);
  // The tree has one editor slot. An editor still in it is removed with deleteLater, since one of
  // its own events may be running.
  if (impl->editor) {
    impl->editor->hide();
    impl->editor->deleteLater();
  }
  impl->editor = editor;
  const RECT vr = item->GetValueRect();
  // The minimum of 20 by 10 keeps the editor usable when the label column leaves little room. The
  // last pixel of height is left to the grid line.
  editor->setGeometry(vr.left, vr.top, std::max<int>(20, vr.right - vr.left), std::max<int>(10, vr.bottom - vr.top - 1));
  auto* watch = new EditorWatch(tree, item, editor, multiLine);
  editor->installEventFilter(watch);
  // A spin box holds its text in a line edit of its own, so that child is watched as well and
  // Enter or Esc arriving there ends the edit.
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
    if (auto* line = spin->findChild<QLineEdit*>())
      line->installEventFilter(watch);
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // Picking an entry commits at once, without Enter. The timer lets the combo box finish its own
    // signal first, and the watch as context cancels it if the editor goes away.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), watch,
                     [watch](int) { QTimer::singleShot(0, watch, [watch] { watch->Finish(false); }); });
  }
  editor->show();
  editor->setFocus(Qt::OtherFocusReason);
}

// --- Check -------------------------------------------------------------------------
void COptionTreeCheckButton::SetCheckText(const char* checked, const char* unchecked)
{
  m_checked = checked ? checked : "";
  m_unchecked = unchecked ? unchecked : "";
}

// There is no editor here: the row is marked active just long enough for CommitChanges to treat it
// like the other rows, compare with the old state and notify.
void COptionTreeCheckButton::OnActivate()
{
  if (m_readOnly || !m_tree)
    return;
  // A click turns the check over and commits at once.
  m_check = !m_check;
  m_activated = true;
  TreeAccess::SetActive(m_tree, this);
  CommitChanges();
}

bool COptionTreeCheckButton::ValueChanged()
{
  return m_check != m_old;
}

// --- Colour ------------------------------------------------------------------------
void COptionTreeItemVKColor::DrawAttribute(HDC dc, const RECT& rect)
{
  // The swatch keeps 3 pixels free at the left, top and bottom; kSwatchWidth also sets where
  // DrawValue starts the text.
  const RECT swatch{rect.left + 3, rect.top + 3, rect.left + 3 + kSwatchWidth, rect.bottom - 3};
  vkc::FillRectColor(dc, swatch, m_color);
  vkc::FrameRectColor(dc, swatch, RGB(0, 0, 0));
}

CString COptionTreeItemVKColor::GetValueText() const
{
  CString text;
  text.Format("RGB(%d, %d, %d)", GetRValue(m_color), GetGValue(m_color), GetBValue(m_color));
  return text;
}

void COptionTreeItemVKColor::OnActivate() { COptionTreeItem::OnActivate(); }

bool COptionTreeItemVKColor::ValueChanged()
{
  return m_color != m_old;
}

static QIcon SwatchIcon(COLORREF color)
{
  QPixmap pm(16, 12);
  pm.fill(ToQt(color));
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.drawRect(0, 0, 15, 11);
  return QIcon(pm);
}

// Offers the palette as a combo box. Each entry carries its colour as data, so taking the value
// back does not depend on the entry's text or position.
void COptionTreeItemVKColor::BeginEditor()
{
  auto* combo = new QComboBox(TreeAccess::Impl(m_tree)->canvas);
  std::vector<COLORREF> colors = GetPalette();
  // A colour outside the palette is put in front. The current colour is thus always in the list,
  // and opening the editor does not change it.
  if (std::find(colors.begin(), colors.end(), m_color) == colors.end())
    colors.insert(colors.begin(), m_color);
  for (COLORREF c : colors) {
    CString name;
    name.Format("RGB(%d, %d, %d)", GetRValue(c), GetGValue(c), GetBValue(c));
    combo->addItem(SwatchIcon(c), QString::fromUtf8(name.GetString()), QVariant::fromValue<uint>(c));
  }
  combo->setCurrentIndex(static_cast<int>(std::find(colors.begin(), colors.end(), m_color) - colors.begin()));
  m_activated = true;
  TreeAccess::SetActive(m_tree, this);
  PlaceEditor(this, combo, false);
}

void COptionTreeItemVKColor::TakeEditorValue()
{
  // The cast gives null when there is no editor or one of another kind; the colour then stays as
  // it is.
  if (auto* combo = qobject_cast<QComboBox*>(TreeAccess::Impl(m_tree)->editor.data()))
    if (combo->currentIndex() >= 0)
      m_color = combo->currentData().toUInt();
}

// --- Combo -------------------------------------------------------------------------
int COptionTreeItemComboBox::AddString(const char* text)
{
  Entry e{text ? text : "", 0};
  if (!m_sorted) {
    m_entries.push_back(e);
    return GetCount() - 1;
  }
  // upper_bound puts an equal text behind the ones already there, so duplicates stay in the order
  // they were added.
  auto at = std::upper_bound(m_entries.begin(), m_entries.end(), e, [](const Entry& a, const Entry& b) {
    return strcasecmp(a.text.GetString(), b.text.GetString()) < 0;
  });
  const int index = static_cast<int>(at - m_entries.begin());
  m_entries.insert(at, e);
  // Keeps the same entry selected: with entry 2 selected, an insertion at 1 moves the selection to
  // 3. No selection, -1, is below any index and stays.
  if (m_sel >= index)
    ++m_sel;
  return index;
}

// The selection is cleared too, as its index would otherwise point into a list that no longer
// exists.
void COptionTreeItemComboBox::ResetContent()
{
  m_entries.clear();
  m_sel = -1;
}

CString COptionTreeItemComboBox::GetLBText(int index) const
{
  return index >= 0 && index < GetCount() ? m_entries[index].text : CString();
}

// Compares the whole text without regard to case and returns the first match, or -1. A null text
// is searched for as an empty one.
int COptionTreeItemComboBox::FindStringExact(const char* text) const
{
  for (int i = 0; i < GetCount(); ++i)
    if (strcasecmp(m_entries[i].text.GetString(), text ? text : "") == 0)
      return i;
  return -1;
}

void COptionTreeItemComboBox::SetItemData(int index, DWORD_PTR data)
{
  if (index >= 0 && index < GetCount())
    m_entries[index].data = data;
}

DWORD_PTR COptionTreeItemComboBox::GetItemData(int index) const
{
  return index >= 0 && index < GetCount() ? m_entries[index].data : 0;
}

// An index outside the list clears the selection instead of being refused; the return value shows
// which of the two happened.
int COptionTreeItemComboBox::SetCurSel(int index)
{
  m_sel = index >= 0 && index < GetCount() ? index : -1;
  return m_sel;
}

void COptionTreeItemComboBox::OnActivate() { COptionTreeItem::OnActivate(); }

bool COptionTreeItemComboBox::ValueChanged()
{
  return m_sel != m_old;
}

void COptionTreeItemComboBox::BeginEditor()
{
  auto* combo = new QComboBox(TreeAccess::Impl(m_tree)->canvas);
  for (const Entry& e : m_entries)
    combo->addItem(QString::fromUtf8(e.text.GetString()));
  combo->setCurrentIndex(m_sel);
  // Turns a drop height in pixels into a number of rows: 100 pixels with a font 18 high give 100 /
  // 20 = 5. At least one row is shown.
  if (m_dropHeight > 0)
    combo->setMaxVisibleItems(std::max(1, m_dropHeight / std::max(1, QFontMetrics(combo->font()).height() + 2)));
  m_activated = true;
  TreeAccess::SetActive(m_tree, this);
  PlaceEditor(this, combo, false);
}

void COptionTreeItemComboBox::TakeEditorValue()
{
  // Entries were added in the order of m_entries, so the combo box's index is also the row's. An
  // index of -1 clears the selection.
  if (auto* combo = qobject_cast<QComboBox*>(TreeAccess::Impl(m_tree)->editor.data()))
    SetCurSel(combo->currentIndex());
}

// --- Edit --------------------------------------------------------------------------
bool COptionTreeItemEdit::CreateEditItem(DWORD options, DWORD)
{
  m_options = options;
  return true;
}

// Reads the whole text as a number: "12" followed by blanks gives 12, while "12px" fails. On
// failure value is left alone, so a caller can set a default beforehand.
bool COptionTreeItemEdit::GetEditDouble(double& value) const
{
  const char* text = m_text.GetString();
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // strtod stops where it began when it finds no number, as with an empty text.
  if (end == text)
    return false;
  while (*end == ' ')
    ++end;
  // strtod also accepts "inf" and "nan", and an overflow such as "1e999" gives infinity; the
  // finite test turns them down.
  if (*end || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

void COptionTreeItemEdit::SetEditDouble(double value)
{
  char buffer[64];
  // Ten significant digits without trailing zeros: 0.5 is kept as "0.5" and a third as
  // "0.3333333333".
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  m_text = buffer;
}

void COptionTreeItemEdit::OnActivate() { COptionTreeItem::OnActivate(); }

bool COptionTreeItemEdit::ValueChanged()
{
  return std::strcmp(m_text.GetString(), m_old.GetString()) != 0;
}

void COptionTreeItemEdit::BeginEditor()
{
  QWidget* parent = TreeAccess::Impl(m_tree)->canvas;
  QWidget* editor;
  // The same option chooses the widget here and the Ctrl+Enter handling in the watch at the end,
  // so the two have to agree.
  if (m_options & OT_EDIT_MULTILINE) {
    auto* text = new QPlainTextEdit(parent);
    text->setPlainText(QString::fromUtf8(m_text.GetString()));
    text->moveCursor(QTextCursor::End);
    editor = text;
  } else {
    auto* line = new QLineEdit(parent);
    line->setText(QString::fromUtf8(m_text.GetString()));
    // With everything selected, typing replaces the old text.
    line->selectAll();
    editor = line;
  }
  m_activated = true;
  TreeAccess::SetActive(m_tree, this);
  PlaceEditor(this, editor, (m_options & OT_EDIT_MULTILINE) != 0);
}

// BeginEditor may have placed either kind of widget, so both are tried. When there is no editor
// both casts give null and the text stays.
void COptionTreeItemEdit::TakeEditorValue()
{
  QWidget* editor = TreeAccess::Impl(m_tree)->editor;
  if (auto* line = qobject_cast<QLineEdit*>(editor))
    m_text = line->text().toUtf8().constData();
  else if (auto* text = qobject_cast<QPlainTextEdit*>(editor))
    m_text = text->toPlainText().toUtf8().constData();
}

// --- Spinner -----------------------------------------------------------------------
void COptionTreeItemSpinner::SetRange(double min, double max, double step)
{
  m_min = min;
  m_max = max;
  // A step of zero or less would leave the arrows without effect, so it becomes 1.
  m_step = step > 0 ? step : 1;
}

void COptionTreeItemSpinner::SetEditPage(bool page, bool flag)
{
  m_page = page;
  m_pageFlag = flag;
}

// Page length of one logical unit: at 1000 units per inch this is 0.001 inch, or 0.00254 when page
// units 2 ask for centimetres.
double COptionTreeItemSpinner::PagePerLogical()
{
  const double perInch = 1.0 / std::max(1, GetLogPerInch());
  return GetPageUnits() == 2 ? perInch * 2.54 : perInch;
}

void COptionTreeItemSpinner::BeginEditor()
{
  auto* spin = new QDoubleSpinBox(TreeAccess::Impl(m_tree)->canvas);
  const double factor = m_page ? PagePerLogical() : 1.0;
  // The step chooses the decimals: 0.05 gives three, 0.25 gives two, and 1 or more gives one.
  spin->setDecimals(m_step < 0.1 ? 3 : m_step < 1 ? 2 : 1);
  // The range is checked by the section on commit: typed values outside it
  // reach it as typed.
  spin->setRange(-1e12, 1e12);
  spin->setSingleStep(m_step);
  double value = 0;
  // When the row's text is not a number, the spin box keeps its initial value.
  if (GetEditDouble(value))
    spin->setValue(value);
  (void)factor;
  m_activated = true;
  TreeAccess::SetActive(m_tree, this);
  PlaceEditor(this, spin, false);
}

void COptionTreeItemSpinner::TakeEditorValue()
{
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(TreeAccess::Impl(m_tree)->editor.data())) {
    // Digits typed just before the commit may not have been turned into a value yet; this makes
    // the spin box read its text first.
    spin->interpretText();
    SetEditDouble(spin->value());
  }
}

// --- Fill --------------------------------------------------------------------------
CString COptionTreeItemVKFill::PatternName(int pattern)
{
  static const char* const kNames[] = {"None", "Solid", "Horizontal", "Vertical", "Diagonal down",
                                       "Diagonal up", "Cross", "Diagonal cross"};
  // Maps -1 to -8 onto the indexes 0 to 7: -3 gives index 2, "Horizontal". Other numbers are shown
  // as "Pattern n" instead of reading outside the table.
  if (pattern <= -1 && pattern >= -8)
    return kNames[-pattern - 1];
  CString text;
  text.Format("Pattern %d", pattern);
  return text;
}

void COptionTreeItemVKFill::DrawAttribute(HDC dc, const RECT& rect)
{
  const RECT swatch{rect.left + 3, rect.top + 3, rect.left + 3 + kSwatchWidth, rect.bottom - 3};
  // Pattern -1 is "None", so just the frame is drawn and the inside keeps the background.
  if (m_fill.pattern == -1) {
    vkc::FrameRectColor(dc, swatch, RGB(0, 0, 0));
    return;
  }
  vkc::DrawFillSwatch(dc, swatch, m_fill, nullptr);
}

CString COptionTreeItemVKFill::GetValueText() const { return PatternName(m_fill.pattern); }

void COptionTreeItemVKFill::OnActivate() { COptionTreeItem::OnActivate(); }

bool COptionTreeItemVKFill::ValueChanged()
{
  // The old fill is compared member by member, so a change of colour, background mode, scale or
  // cover counts as well as one of the pattern.
  return m_fill.pattern != m_old.pattern || m_fill.fgColor != m_old.fgColor || m_fill.bgColor != m_old.bgColor ||
         m_fill.bkMode != m_old.bkMode || m_fill.scale != m_old.scale || m_fill.cover != m_old.cover;
}

void COptionTreeItemVKFill::BeginEditor()
{
  auto* combo = new QComboBox(TreeAccess::Impl(m_tree)->canvas);
  int current = -1;
  // Each entry carries its pattern number as data, because the positions run upwards from 0 while
  // the numbers run down from -1.
  for (int pattern = -1; pattern >= -8; --pattern) {
    combo->addItem(QString::fromUtf8(PatternName(pattern).GetString()), pattern);
    if (pattern == m_fill.pattern)
      current = combo->count() - 1;
  }
  // A pattern without a name gets an entry of its own at the end, so that opening the editor and
  // committing keeps it.
  if (current < 0) {
    combo->addItem(QString::fromUtf8(PatternName(m_fill.pattern).GetString()), int(m_fill.pattern));
    current = combo->count() - 1;
  }
  combo->setCurrentIndex(current);
  m_activated = true;
  TreeAccess::SetActive(m_tree, this);
  PlaceEditor(this, combo, false);
}

void COptionTreeItemVKFill::TakeEditorValue()
{
  if (auto* combo = qobject_cast<QComboBox*>(TreeAccess::Impl(m_tree)->editor.data()))
    if (combo->currentIndex() >= 0)
      m_fill.pattern = static_cast<SHORT>(combo->currentData().toInt());
}

// --- Line --------------------------------------------------------------------------
void COptionTreeItemVKLine::SetLine(const LINEBUNDLE& line, const LINEENDSTYLE* ends)
{
  m_line = line;
  // Null ends leave the ones already held, so a caller can change the line alone.
  if (ends)
    m_ends = *ends;
}

void COptionTreeItemVKLine::DrawAttribute(HDC dc, const RECT& rect)
{
  const RECT swatch{rect.left + 3, rect.top + 2, rect.left + 3 + kSwatchWidth, rect.bottom - 2};
  vkc::DrawLineSwatch(dc, swatch, m_line, nullptr, nullptr);
}

CString COptionTreeItemVKLine::GetValueText() const
{
  // The table must have a name for each built-in style: a larger kBuiltInStyles without a new name
  // here would leave a null pointer to be returned.
  static const char* const kNames[kBuiltInStyles] = {"Solid", "Dash", "Dot", "Dash dot", "Dash dot dot", "None"};
  if (m_line.style >= 0 && m_line.style < kBuiltInStyles)
    return kNames[m_line.style];
  CString text;
  text.Format("Style %d", m_line.style);
  return text;
}

void COptionTreeItemVKLine::OnActivate() { COptionTreeItem::OnActivate(); }

bool COptionTreeItemVKLine::ValueChanged()
{
  return m_line.style != m_old.style || m_line.color != m_old.color || m_line.width != m_old.width;
}

void COptionTreeItemVKLine::BeginEditor()
{
  auto* combo = new QComboBox(TreeAccess::Impl(m_tree)->canvas);
  int current = -1;
  for (int style = 0; style < kBuiltInStyles; ++style) {
    LINEBUNDLE l = m_line;
    l.style = static_cast<SHORT>(style);
    // A temporary row that is in no tree, used just to get the name of the style from
    // GetValueText.
    COptionTreeItemVKLine probe;
    probe.SetLine(l);
    combo->addItem(QString::fromUtf8(probe.GetValueText().GetString()), style);
    // The built-in styles are added in order from 0, so the style number is also the entry's
    // position.
    if (style == m_line.style)
      current = style;
  }
  // A style outside the built-in ones is appended under its own number, so it can stay selected.
  if (current < 0) {
    combo->addItem(QString::fromUtf8(GetValueText().GetString()), int(m_line.style));
    current = combo->count() - 1;
  }
  combo->setCurrentIndex(current);
  m_activated = true;
  TreeAccess::SetActive(m_tree, this);
  PlaceEditor(this, combo, false);
}

void COptionTreeItemVKLine::TakeEditorValue()
{
  if (auto* combo = qobject_cast<QComboBox*>(TreeAccess::Impl(m_tree)->editor.data()))
    if (combo->currentIndex() >= 0)
      m_line.style = static_cast<SHORT>(combo->currentData().toInt());
}

// --- Symbol ------------------------------------------------------------------------
bool COptionTreeItemVKSymbol::CreateSymbolWindow()
{
  SetDrawsAttribute(true);
  return m_tree != nullptr;
}

// Compares font, symbol, size and both colours, although the editor below changes the symbol
// number alone; the rest may be set by other code.
bool COptionTreeItemVKSymbol::ValueChanged()
{
  return m_marker.font != m_oldMarker.font || m_marker.symbol != m_oldMarker.symbol ||
         m_marker.size != m_oldMarker.size || m_marker.fillColor != m_oldMarker.fillColor ||
         m_marker.lineColor != m_oldMarker.lineColor;
}

void COptionTreeItemVKSymbol::BeginEditor()
{
  auto* spin = new QSpinBox(TreeAccess::Impl(m_tree)->canvas);
  // The spin box holds its value to 0 to 255, so a committed symbol number lies in that range.
  spin->setRange(0, 255);
  spin->setValue(m_marker.symbol);
  m_activated = true;
  TreeAccess::SetActive(m_tree, this);
  PlaceEditor(this, spin, false);
}

void COptionTreeItemVKSymbol::TakeEditorValue()
{
  if (auto* spin = qobject_cast<QSpinBox*>(TreeAccess::Impl(m_tree)->editor.data())) {
    spin->interpretText();
    m_marker.symbol = static_cast<SHORT>(spin->value());
  }
}

// --- Field -------------------------------------------------------------------------
namespace {

// The field's line edit: the keys, the focus and the context menu go to its
// row as the row's messages.
class FieldEdit : public QLineEdit {
 public:
  // Besides the row pointer it keeps a weak pointer to the row's token, which Item() checks before
  // giving the row out.
  FieldEdit(COptionTreeItemField* item, QWidget* parent) : QLineEdit(parent), m_item(item), m_life(item->LifeToken())
  {
    // Posted and not called directly, so the repaint happens after the line edit has finished its
    // change.
    connect(this, &QLineEdit::textChanged, this, [this] { Post(OT_FIELD_REPAINT); });
  }
  void Forget() { m_item = nullptr; }
  // Null after Forget or once the row's token has expired. Code here asks it anew for each use
  // instead of keeping the row pointer.
  COptionTreeItemField* Item() const { return m_life.expired() ? nullptr : m_item; }
  // Hands the message to the row once the present event is done.
  void Post(UINT message)
  {
    QPointer<FieldEdit> self(this);
    // Both ends are checked again when the timer fires, since the edit or the row may have gone in
    // the meantime.
    QTimer::singleShot(0, this, [self, message] {
      if (self && self->Item())
        self->Item()->OnFieldMessage(message);
    });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override
  {
    const int key = event->key();
    // Enter and both Tab keys commit through a posted message, so the window is not taken down
    // while its own key event is running.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
      Post(OT_FIELD_COMMIT);
      return;  // never inserted
    }
    if (key == Qt::Key_Escape && Item() && Item()->GetTree()) {
      // The old value back, then the commit (nothing changed).
      Item()->GetTree()->CancelActiveItem();
      return;
    }
    // The printable test lets through keys such as the arrows, which carry no printable text.
    if (Item() && !Item()->IsEditable() && !event->text().isEmpty() && event->text().at(0).isPrint())
      return;  // a field that is not editable takes no characters
    QLineEdit::keyPressEvent(event);
  }
  bool event(QEvent* event) override
  {
    // Tab would move the focus before keyPressEvent saw it.
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        keyPressEvent(key);
        return true;
      }
    }
    return QLineEdit::event(event);
  }
  void focusOutEvent(QFocusEvent* event) override
  {
    QLineEdit::focusOutEvent(event);
    // The field stays open while a popup such as a menu has the focus and while the row is
    // browsing, when a dialog may have taken it.
    if (!Item() || event->reason() == Qt::PopupFocusReason || Item()->IsBrowsing())
      return;
    QWidget* now = QApplication::focusWidget();
    // Focus going to the surrounding field window, as on a press of the button strip, is still
    // inside the field and does not commit.
    if (now != this && now != parentWidget())
      Post(OT_FIELD_COMMIT);
  }
  // Replaces the line edit's standard menu: the row gets the position in screen coordinates and
  // decides what to show.
  void contextMenuEvent(QContextMenuEvent* event) override
  {
    if (Item())
      Item()->OnFieldContextMenu(event->globalPos().x(), event->globalPos().y());
  }

 private:
  COptionTreeItemField* m_item;
  // Covers a row deleted without Forget being called: DeleteAllItems clears the active row first,
  // after which FieldOf no longer finds the window.
  std::weak_ptr<int> m_life;
};

// The field's window: the edit and the button strip at its right.
class FieldWindow : public QWidget {
 public:
  FieldWindow(COptionTreeItemField* item, QWidget* parent) : QWidget(parent), m_row(item), m_life(item->LifeToken())
  {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_edit = new FieldEdit(item, this);
    m_edit->setFrame(true);
    // Giving the focus to the window hands it on to the line edit.
    setFocusProxy(m_edit);
  }
  // The edit is a child and is destroyed later, by QWidget's destructor, so it still exists here
  // and can be told to drop the row.
  ~FieldWindow() override { m_edit->Forget(); }
  void Forget()
  {
    m_row = nullptr;
    m_edit->Forget();
  }
  COptionTreeItemField* Item() const { return m_life.expired() ? nullptr : m_row; }
  FieldEdit* Edit() const { return m_edit; }
  // The button area in window coordinates, 2 pixels narrower than the space that resizeEvent
  // leaves free beside the edit.
  QRect Strip() const
  {
    return QRect(width() - COptionTreeItemField::kStripWidth, 0, COptionTreeItemField::kStripWidth - 2, height());
  }

 protected:
  void resizeEvent(QResizeEvent*) override
  {
    m_edit->setGeometry(0, 0, std::max(0, width() - COptionTreeItemField::kStripWidth), height());
  }
  void paintEvent(QPaintEvent*) override
  {
    // Painted off screen, then copied: the button face, the push button,
    // the picture at 2 right and 3 below the button's corner.
    QPixmap buffer(size());
    buffer.fill(palette().color(QPalette::Button));
    {
      QPainter p(&buffer);
      const QRect strip = Strip();
      const bool pressed = Item() && Item()->IsPressed();
      // Light edges at the top and left with dark ones opposite look raised. A pressed button
      // swaps them and moves the picture by one pixel.
      p.setPen(pressed ? QColor(64, 64, 64) : QColor(255, 255, 255));
      p.drawLine(strip.topLeft(), strip.topRight());
      p.drawLine(strip.topLeft(), strip.bottomLeft());
      p.setPen(pressed ? QColor(255, 255, 255) : QColor(64, 64, 64));
      p.drawLine(strip.bottomLeft(), strip.bottomRight());
      p.drawLine(strip.topRight(), strip.bottomRight());
      DrawPicture(p, strip.left() + 2 + (pressed ? 1 : 0), strip.top() + 3 + (pressed ? 1 : 0));
    }
    QPainter(this).drawPixmap(0, 0, buffer);
  }
  // A folder with a page in front of it, 16 by 15.
  static void DrawPicture(QPainter& p, int x, int y)
  {
    p.fillRect(x + 1, y + 3, 13, 10, QColor(255, 255, 0));
    p.setPen(QColor(128, 128, 0));
    p.drawRect(x + 1, y + 3, 13, 10);
    p.drawLine(x + 1, y + 3, x + 3, y + 1);
    p.drawLine(x + 3, y + 1, x + 6, y + 1);
    p.drawLine(x + 6, y + 1, x + 7, y + 3);
    p.fillRect(x + 5, y + 6, 6, 8, QColor(255, 255, 255));
    p.setPen(QColor(0, 0, 0));
    p.drawRect(x + 5, y + 6, 6, 8);
  }
  // Shows the button pressed, then lets the row browse from inside this handler. A press outside
  // the strip only clears the pressed state.
  void mousePressEvent(QMouseEvent* event) override
  {
    if (!Item() || event->button() != Qt::LeftButton)
      return;
    Item()->SetPressed(false);
    if (Strip().contains(event->position().toPoint())) {
      Item()->SetPressed(true);
      // Painted at once and not through update(), because OnBrowse may keep this handler busy and
      // the pressed look would come too late.
      repaint();
      // Browsing may end the edit and destroy this window; after that neither its members nor
      // update() may be used.
      QPointer<FieldWindow> self(this);
      Item()->OnBrowse();
      if (!self)
        return;
    }
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override
  {
    if (Item() && event->button() == Qt::LeftButton)
      Item()->SetPressed(false);
    update();
  }
  void focusInEvent(QFocusEvent*) override
  {
    if (Item())
      Item()->SetEditing(true);
    m_edit->setFocus(Qt::OtherFocusReason);
  }

 private:
  COptionTreeItemField* m_row;
  std::weak_ptr<int> m_life;
  FieldEdit* m_edit;
};

// The row's window while the row is being edited, otherwise null. The methods below rely on this
// to choose between the live editor and the stored text.
FieldWindow* FieldOf(const COptionTreeItemField* item)
{
  COptionTree* tree = item->GetTree();
  if (!tree || tree->GetActivatedItem() != item)
    return nullptr;
  // The widget arrives as a void pointer made from a QWidget pointer, so it has to be cast back to
  // exactly that type before dynamic_cast can test for a field window.
  return dynamic_cast<FieldWindow*>(static_cast<QWidget*>(tree->GetEditorWidget()));
}

}  // namespace

// Prepares the row and makes no widget; BeginEditor does that. Only the first call takes the text
// and options, and later calls succeed without changing them until CleanDestroyWindow resets
// m_created.
bool COptionTreeItemField::CreateFieldWindow(const char* text, DWORD options)
{
  if (!m_tree)
    return false;
  if (!m_created) {
    m_created = true;
    m_text = text ? text : "";
    m_options = options;
    m_old = m_text;
  }
  return true;
}

COptionTreeItemField::~COptionTreeItemField()
{
  // Done before the base destructor has the tree remove the editor. The window lives on until
  // deleteLater takes effect and must not use the row by then.
  if (FieldWindow* window = FieldOf(this))
    window->Forget();
}

// During an edit this is what the user has typed so far; otherwise it is the text taken at the
// last commit or set by code.
CString COptionTreeItemField::GetFieldText() const
{
  if (FieldWindow* window = FieldOf(this))
    return CString(window->Edit()->text().toUtf8().constData());
  return m_text;
}

// Writes the stored text and, during an edit, the visible one too, so that a later TakeEditorValue
// does not bring the former text back.
void COptionTreeItemField::SetFieldText(const char* text)
{
  m_text = text ? text : "";
  if (FieldWindow* window = FieldOf(this))
    window->Edit()->setText(QString::fromUtf8(m_text.GetString()));
}

bool COptionTreeItemField::HasFieldWindow() const { return FieldOf(this) != nullptr; }

RECT COptionTreeItemField::GetButtonRect() const
{
  FieldWindow* window = FieldOf(this);
  if (!window)
    return RECT{0, 0, 0, 0};
  const QRect r = window->Strip();
  // Right and bottom lie one past the last pixel, as usual for a RECT; QRect's own right() would
  // be one less.
  return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void COptionTreeItemField::OnActivate()
{
  // The read-only state is not looked at here; ActivateItem already turns such rows away.
  if (m_tree)
    BeginEditor();
}

// Does the work of PlaceEditor itself, because the field's widgets handle their keys and focus and
// need no EditorWatch.
void COptionTreeItemField::BeginEditor()
{
  auto* window = new FieldWindow(this, TreeAccess::Impl(m_tree)->canvas);
  window->Edit()->setText(QString::fromUtf8(m_text.GetString()));
  window->Edit()->setCursorPosition(0);
  m_activated = true;
  TreeAccess::SetActive(m_tree, this);
  OptionTreeImpl* impl = TreeAccess::Impl(m_tree);
  // The row is already active here, but the slot can still hold an older editor; it has to go
  // before the new window takes its place.
  if (impl->editor) {
    impl->editor->hide();
    impl->editor->deleteLater();
  }
  impl->editor = window;
  // On the value area widened by 5 pixels to the left.
  const RECT vr = GetValueRect();
  // For a value area from 100 to 300 the window starts at 95 and is 205 wide, so its right edge
  // stays at 300.
  window->setGeometry(vr.left - 5, vr.top, std::max<int>(40, vr.right - vr.left + 5),
                      std::max<int>(10, vr.bottom - vr.top - 1));
  window->show();
  m_editing = true;
  window->Edit()->setFocus(Qt::OtherFocusReason);
}

void COptionTreeItemField::TakeEditorValue()
{
  if (FieldWindow* window = FieldOf(this))
    m_text = window->Edit()->text().toUtf8().constData();
}

// Runs for a cancelled edit too, since CancelActiveItem ends in CommitChanges; neither flag
// outlives the edit.
void COptionTreeItemField::OnCommit()
{
  m_editing = false;
  m_pressed = false;
}

// Clearing m_created lets the next CreateFieldWindow set text and options afresh.
void COptionTreeItemField::CleanDestroyWindow()
{
  if (FieldWindow* window = FieldOf(this))
    window->Forget();
  m_created = false;
}

void COptionTreeItemField::StoreOldValue() { m_old = GetFieldText(); }

void COptionTreeItemField::RestoreOldValue() { SetFieldText(m_old); }

// Makes the current text the old one while comparing, so a second call without an edit in between
// answers false. By the time CommitChanges asks, the editor is gone and the stored text is
// compared.
bool COptionTreeItemField::ValueChanged()
{
  const CString current = GetFieldText();
  const bool changed = std::strcmp(current.GetString(), m_old.GetString()) != 0;
  m_old = current;
  return changed;
}

// Receives what the field's widgets posted. The messages arrive after the event that caused them,
// so the state may have changed and is checked again.
void COptionTreeItemField::OnFieldMessage(UINT message)
{
  if (message == OT_FIELD_COMMIT) {
    m_editing = false;
    // Enter followed by the loss of focus posts two commits; the second finds the row no longer
    // activated and does nothing.
    if (m_activated)
      CommitChanges();
  } else if (message == OT_FIELD_REPAINT) {
    if (FieldWindow* window = FieldOf(this))
      window->repaint();
  }
}

bool COptionTreeItemField::EditCanUndo() const
{
  FieldWindow* window = FieldOf(this);
  return window && window->Edit()->isUndoAvailable();
}

bool COptionTreeItemField::EditHasSelection() const
{
  FieldWindow* window = FieldOf(this);
  return window && window->Edit()->hasSelectedText();
}

bool COptionTreeItemField::EditIsReadOnly() const
{
  FieldWindow* window = FieldOf(this);
  return window && window->Edit()->isReadOnly();
}

void COptionTreeItemField::EditSetReadOnly(bool readOnly)
{
  if (FieldWindow* window = FieldOf(this))
    window->Edit()->setReadOnly(readOnly);
}

void COptionTreeItemField::EditSetSel(int start, int end)
{
  if (FieldWindow* window = FieldOf(this)) {
    // A negative end means the end of the text: 2 and -1 on "abcdef" become 2 and 6, which selects
    // four characters. Qt takes a length, hence the subtraction.
    if (end < 0)
      end = static_cast<int>(window->Edit()->text().size());
    window->Edit()->setSelection(start, end - start);
  }
}

void COptionTreeItemField::EditUndo()
{
  if (FieldWindow* window = FieldOf(this))
    window->Edit()->undo();
}

void COptionTreeItemField::EditCut()
{
  if (FieldWindow* window = FieldOf(this))
    window->Edit()->cut();
}

void COptionTreeItemField::EditCopy()
{
  if (FieldWindow* window = FieldOf(this))
    window->Edit()->copy();
}

void COptionTreeItemField::EditPaste()
{
  if (FieldWindow* window = FieldOf(this))
    window->Edit()->paste();
}

void COptionTreeItemField::EditClear()
{
  if (FieldWindow* window = FieldOf(this))
    window->Edit()->del();
}

void COptionTreeItemField::EditSelectAll()
{
  if (FieldWindow* window = FieldOf(this))
    window->Edit()->selectAll();
}

bool COptionTreeItemField::ClipboardHasText()
{
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard && !clipboard->text().isEmpty();
}

void* COptionTreeItemField::GetFieldWidget() const { return static_cast<QWidget*>(FieldOf(this)); }

// Null unless the row is being edited, so callers have to ask again after a commit and not keep
// the pointer.
void* COptionTreeItemField::GetFieldEditWidget() const
{
  FieldWindow* window = FieldOf(this);
  return window ? static_cast<QWidget*>(window->Edit()) : nullptr;
}

// Sends key events straight to the open edit, either one special key or the characters of text.
// Esc takes effect during the call, but Enter and Tab post their commit, which happens when the
// event loop runs next.
void COptionTreeItemField::KeyInEdit(UINT vk, const char* text)
{
  FieldWindow* window = FieldOf(this);
  if (!window)
    return;
  QPointer<QWidget> edit(window->Edit());
  int key = 0;
  QString typed = text ? QString::fromUtf8(text) : QString();
  switch (vk) {
    case VK_RETURN:
      key = Qt::Key_Return;
      typed = "\r";
      break;
    case VK_TAB:
      key = Qt::Key_Tab;
      typed = "\t";
      break;
    case VK_ESCAPE:
      key = Qt::Key_Escape;
      break;
    case VK_BACK:
      key = Qt::Key_Backspace;
      break;
    default:
      break;
  }
  if (!key && typed.isEmpty())
    return;
  if (key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
    QApplication::sendEvent(edit, &press);
    // The press can lead to the edit being destroyed, so the release is sent only if it still
    // exists.
    if (edit) {
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
      QApplication::sendEvent(edit, &release);
    }
    return;
  }
  // One event per character, with the edit checked before each one, since an earlier character may
  // have ended it.
  for (const QChar c : typed) {
    if (!edit)
      return;
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}

// Sends a press and a release to the middle of the button strip. The press runs OnBrowse before it
// returns, so the window may be gone when the release is due.
void COptionTreeItemField::ClickButton()
{
  FieldWindow* window = FieldOf(this);
  if (!window)
    return;
  QPointer<QWidget> target(window);
  const QPoint at = window->Strip().center();
  QMouseEvent press(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  if (target) {
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  }
}

void COptionTreeItemField::ContextMenuInEdit()
{
  FieldWindow* window = FieldOf(this);
  if (!window)
    return;
  QWidget* edit = window->Edit();
  const QPoint at = edit->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
  QApplication::sendEvent(edit, &event);
}

// --- Preview -----------------------------------------------------------------------
bool COptionTreeItemPreview::CreatePreviewWindow()
{
  if (!m_tree)
    return false;
  m_created = true;
  m_shown = false;
  SetDrawsAttribute(true);
  return true;
}

// Does not mark the row as active in the tree, so there is no edit to commit; OnDeSelect hides the
// preview when the focus leaves the row.
void COptionTreeItemPreview::OnActivate()
{
  if (m_created)
    m_shown = true;
}

void COptionTreeItemPreview::OnDeSelect()
{
  m_shown = false;
  m_activated = false;
}

// --- Dialog button -----------------------------------------------------------------
bool COptionTreeItemVKDlgBtn::CreateDlgBtnWindow(const char* caption, DWORD_PTR data)
{
  m_caption = caption ? caption : "";
  m_data = data;
  return true;
}

// Activation is a press of the button: OnPress runs at once, and the row does not become the
// tree's active one.
void COptionTreeItemVKDlgBtn::OnActivate()
{
  if (!m_readOnly)
    OnPress();
}

// --- Sections ----------------------------------------------------------------------
CPISection::CPISection(const char* title, void* document) : m_document(document)
{
  SetLabelText(title);
}

CPISection::~CPISection() = default;

// Asks the tree to bring its rows up to date; nothing happens as long as the section is in no
// tree.
void CPISection::Update()
{
  if (m_tree)
    m_tree->RefreshItems(this);
}

bool CPISection::Create(COptionTree* tree)
{
  if (!tree)
    return false;
  // Inserted before Initialize, because AddItem and the other methods that add rows return null
  // while the section has no tree.
  tree->InsertItem(this, nullptr);
  Initialize();
  return true;
}

// Mode 1 puts the row after the anchor and mode 2 before it; otherwise it becomes the anchor's
// last child. A null anchor is the section itself, and then the row is always added inside it,
// whatever the mode.
bool CPISection::InsertRow(COptionTreeItem* item, COptionTreeItem* anchor, int mode)
{
  if (!m_tree || !item)
    return false;
  if (!anchor)
    anchor = this;
  if (mode == 1 && anchor != this)
    m_tree->InsertItemAfter(item, anchor);
  else if (mode == 2 && anchor != this)
    m_tree->InsertItemBefore(item, anchor);
  else
    m_tree->InsertItem(item, anchor);
  return true;
}

// What data holds depends on the kind: a text pointer for static and edit rows, a flag for a
// check, the colour itself, or a pointer to a fill or line, which is copied. Zero is accepted for
// each kind. An unknown kind gives null and adds nothing.
COptionTreeItem* CPISection::AddItem(int kind, UINT id, const char* label, const char* info, LPARAM data,
                                     COptionTreeItem* parent, int mode)
{
  if (!m_tree)
    return nullptr;
  COptionTreeItem* item = nullptr;
  switch (kind) {
    case OT_KIND_STATIC: {
      auto* s = new COptionTreeItemStatic;
      s->SetStaticText(data ? reinterpret_cast<const char*>(data) : "");
      item = s;
      break;
    }
    case OT_KIND_CHECK: {
      auto* c = new COptionTreeCheckButton;
      c->SetCheck(data != 0);
      // The initial value is stored as the old one, here and in the kinds below, so a commit
      // without a change does not notify the owner.
      c->StoreOldValue();
      item = c;
      break;
    }
    case OT_KIND_COLOR: {
      auto* c = new COptionTreeItemVKColor;
      c->SetColor(static_cast<COLORREF>(data));
      c->StoreOldValue();
      c->SetDrawsAttribute(true);
      item = c;
      break;
    }
    case OT_KIND_COMBO: {
      // data is not used for this kind; the entries and the selection are set through the row that
      // is returned.
      auto* c = new COptionTreeItemComboBox;
      item = c;
      break;
    }
    case OT_KIND_EDIT: {
      auto* e = new COptionTreeItemEdit;
      e->SetWindowText(data ? reinterpret_cast<const char*>(data) : "");
      e->StoreOldValue();
      item = e;
      break;
    }
    case OT_KIND_FILL: {
      auto* f = new COptionTreeItemVKFill;
      if (data)
        f->SetFill(*reinterpret_cast<const FILLBUNDLE*>(data));
      f->StoreOldValue();
      f->SetDrawsAttribute(true);
      item = f;
      break;
    }
    case OT_KIND_LINE: {
      auto* l = new COptionTreeItemVKLine;
      if (data)
        l->SetLine(*reinterpret_cast<const LINEBUNDLE*>(data));
      l->StoreOldValue();
      l->SetDrawsAttribute(true);
      item = l;
      break;
    }
    default:
      return nullptr;
  }
  item->SetItemType(kind);
  item->SetLabelText(label);
  item->SetInfoText(info);
  item->SetCtrlID(id);
  // Inserted last, so the refresh that follows already finds the type, the label and the id.
  InsertRow(item, parent, mode);
  return item;
}

COptionTreeItemSpinner* CPISection::AddSpinItem(UINT id, const char* label, const char* info, double value,
                                                double min, double max, double step)
{
  if (!m_tree)
    return nullptr;
  auto* s = new COptionTreeItemSpinner;
  s->SetItemType(OT_KIND_EDIT);
  s->SetRange(min, max, step);
  s->SetEditDouble(value);
  // Stored after the value is set, so the row starts out unchanged.
  s->StoreOldValue();
  s->SetLabelText(label);
  s->SetInfoText(info);
  s->SetCtrlID(id);
  InsertRow(s, nullptr, 0);
  return s;
}

// Value and limits are logical units and are scaled to page units, while the step is taken as
// given. At 1000 per inch, a value of 1500 becomes 1.5 inches, or 3.81 centimetres with page units
// 2.
COptionTreeItemSpinner* CPISection::AddPageSpinItem(UINT id, const char* label, const char* info, double value,
                                                    double min, double max, double step, bool flag)
{
  const double f = COptionTreeItemSpinner::PagePerLogical();
  COptionTreeItemSpinner* s = AddSpinItem(id, label, info, value * f, min * f, max * f, step);
  if (s) {
    s->SetEditPage(true, flag);
    // Page lengths show rounded to the spinner's step.
    double v = 0;
    if (s->GetEditDouble(v)) {
      char buffer[64];
      // Rounds to 0.0001 and then to four significant digits: 1.23456 becomes 1.2346 and is shown
      // as 1.235.
      std::snprintf(buffer, sizeof buffer, "%.4g", std::round(v / 0.0001) * 0.0001);
      s->SetWindowText(buffer);
      // Repeated because the text has just changed; otherwise the rounding alone would count as a
      // change by the user.
      s->StoreOldValue();
    }
  }
  return s;
}

CPISection* CPISection::AddSubSection(CPISection* sub)
{
  if (!m_tree || !sub)
    return nullptr;
  // The document and the place in the tree are both set before Initialize, which may use either of
  // them to add rows.
  sub->m_document = m_document;
  m_tree->InsertItem(sub, this);
  sub->Initialize();
  return sub;
}

// Searches downwards, looking at a child and everything below it before the next child. With a
// repeated id the first one met this way wins, and the starting row itself is not tested.
static COptionTreeItem* FindById(const COptionTreeItem* item, UINT id)
{
  for (int i = 0; i < item->GetChildCount(); ++i) {
    COptionTreeItem* child = item->GetChild(i);
    if (child->GetCtrlID() == id)
      return child;
    if (COptionTreeItem* deeper = FindById(child, id))
      return deeper;
  }
  return nullptr;
}

COptionTreeItem* CPISection::GetPropItem(UINT id) const { return FindById(this, id); }

// For use when the owner is told of a change. CommitChanges stores the old value only after that
// notification, so a rejected value can still be put back here.
bool CPISection::DV_MinMaxDouble(COptionTreeItem* item, double value, double min, double max, bool store)
{
  // NaN has its own test because it compares false with both limits and would pass as valid.
  if (value < min || value > max || std::isnan(value)) {
    char text[160];
    // For limits 0 and 4 this reads "Value must be >= 0 and <= 4".
    std::snprintf(text, sizeof text, "Value must be >= %G and <= %G", min, max);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    if (item)
      item->RevertValue();
    return false;
  }
  // With store false the value is accepted but the old one is left for the caller to update.
  if (store && item)
    item->StoreOldValue();
  return true;
}

// --- COptionTree -------------------------------------------------------------------
COptionTree::COptionTree() : m_impl(new OptionTreeImpl) {}

// The rows go first, while m_impl still exists for the clean-up; the canvas may outlive the tree
// and is told to forget it.
COptionTree::~COptionTree()
{
  DeleteAllItems();
  if (m_impl->canvas)
    m_impl->canvas->Forget();
  delete m_impl;
  m_impl = nullptr;
}

// Puts the canvas into the host widget of the window through a layout without margins, so it
// follows the window's size. On failure no canvas exists, and refreshing or finding rows does
// nothing.
BOOL COptionTree::Create(DWORD style, const RECT& rect, CWnd* parent, DWORD options, UINT id)
{
  m_options = options;
  if (!CWnd::Create(kOptionTreeClass, "", style | WS_CHILD, rect, parent, id))
    return FALSE;
  auto* host = static_cast<QWidget*>(GetWidget());
  if (!host)
    return FALSE;
  m_impl->canvas = new TreeCanvas(this, host);
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_impl->canvas);
  // Focus given to the window lands on the canvas, which handles the keys.
  host->setFocusProxy(m_impl->canvas);
  return TRUE;
}

void COptionTree::SetNotify(bool notify, CWnd* owner)
{
  m_notify = notify;
  m_notifyOwner = owner;
}

// Sends WM_NOTIFY to the owner that was set, or else to the parent window, and returns its answer.
// The answer is 0 when notification is off or nobody is there to receive it.
LRESULT COptionTree::SendNotify(UINT code, COptionTreeItem* item)
{
  if (!m_notify)
    return 0;
  CWnd* owner = m_notifyOwner ? m_notifyOwner : GetParent();
  if (!owner)
    return 0;
  // Lives on the stack and is valid only during SendMessage, so the receiver must not keep its
  // address.
  NMOPTIONTREE nm{};
  nm.hdr.hwndFrom = GetSafeHwnd();
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetSafeHwnd() ? GetDlgCtrlID() : 0);
  nm.hdr.code = code;
  nm.item = item;
  return owner->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

COptionTreeItem* COptionTree::GetSection(int index) const
{
  return index >= 0 && index < GetSectionCount() ? m_roots[index] : nullptr;
}

// Open edits are dropped without a commit and without notifying the owner.
void COptionTree::DeleteAllItems()
{
  if (m_impl && m_impl->editor) {
    m_impl->editor->hide();
    m_impl->editor->deleteLater();
    m_impl->editor = nullptr;
  }
  m_active = nullptr;
  m_focused = nullptr;
  m_notifying = nullptr;
  std::vector<COptionTreeItem*> roots;
  // The list is emptied before the rows are deleted, so code that asks the tree for its rows
  // meanwhile finds none and not half-deleted ones.
  roots.swap(m_roots);
  for (COptionTreeItem* item : roots) {
    item->CleanDestroyWindow();
    // A root without a tree does not call Forget from its destructor. Its children still do, and
    // then find nothing left to remove.
    item->m_tree = nullptr;
    delete item;
  }
  if (m_impl)
    m_impl->scroll = 0;
  RefreshItems();
}

void COptionTree::Adopt(COptionTreeItem* item, COptionTreeItem* parent)
{
  item->m_tree = this;
  item->m_parent = parent;
}

// The list that holds the row: its parent's children, or the roots for a row without a parent.
std::vector<COptionTreeItem*>& COptionTree::SiblingsOf(COptionTreeItem* item)
{
  return item->m_parent ? item->m_parent->m_children : m_roots;
}

// Appends the row as the parent's last child, or as a section for a null parent. From here on the
// tree owns it and deletes it.
COptionTreeItem* COptionTree::InsertItem(COptionTreeItem* item, COptionTreeItem* parent)
{
  if (!item)
    return nullptr;
  Adopt(item, parent);
  (parent ? parent->m_children : m_roots).push_back(item);
  RefreshItems();
  return item;
}

// The new row gets the anchor's parent and so its level. Without an anchor it is appended as a
// section. The anchor must already be in this tree, as its place is looked up among its siblings.
COptionTreeItem* COptionTree::InsertItemAfter(COptionTreeItem* item, COptionTreeItem* anchor)
{
  if (!item || !anchor)
    return InsertItem(item, nullptr);
  Adopt(item, anchor->m_parent);
  auto& siblings = SiblingsOf(anchor);
  // One past the anchor's place, so the row goes behind it; InsertItemBefore uses the place
  // itself.
  siblings.insert(std::find(siblings.begin(), siblings.end(), anchor) + 1, item);
  RefreshItems();
  return item;
}

COptionTreeItem* COptionTree::InsertItemBefore(COptionTreeItem* item, COptionTreeItem* anchor)
{
  if (!item || !anchor)
    return InsertItem(item, nullptr);
  Adopt(item, anchor->m_parent);
  auto& siblings = SiblingsOf(anchor);
  siblings.insert(std::find(siblings.begin(), siblings.end(), anchor), item);
  RefreshItems();
  return item;
}

// Called from a row's destructor. Every pointer the tree keeps to the row is cleared here, so a
// new member that points to a row has to be cleared here too.
void COptionTree::Forget(COptionTreeItem* item)
{
  if (m_notifying == item)
    m_notifying = nullptr;
  if (m_focused == item)
    m_focused = nullptr;
  if (m_active == item) {
    m_active = nullptr;
    // The editor of a deleted row goes without a commit, as there is no row left to take its
    // value.
    if (m_impl && m_impl->editor) {
      m_impl->editor->hide();
      m_impl->editor->deleteLater();
      m_impl->editor = nullptr;
    }
  }
  if (item->m_parent) {
    auto& c = item->m_parent->m_children;
    c.erase(std::remove(c.begin(), c.end(), item), c.end());
  } else {
    m_roots.erase(std::remove(m_roots.begin(), m_roots.end(), item), m_roots.end());
  }
}

// Brings the whole tree up to date whichever row is passed: moves the open editor to its row's
// present place, calls OnRefresh for the shown rows and schedules a repaint.
void COptionTree::RefreshItems(COptionTreeItem*)
{
  if (!m_impl || !m_impl->canvas || !m_impl->redraw)
    return;
  if (m_active && m_impl->editor) {
    // Scrolling, resizing or an inserted row may have moved the active row, and the editor has to
    // follow it.
    const RECT vr = m_active->GetValueRect();
    // A field's window reaches 5 pixels into the label column.
    const int widen = dynamic_cast<COptionTreeItemField*>(m_active) ? 5 : 0;
    m_impl->editor->setGeometry(vr.left - widen, vr.top, std::max<int>(20, vr.right - vr.left + widen),
                                std::max<int>(10, vr.bottom - vr.top - 1));
  }
  for (COptionTreeItem* item : GetShownItems())
    item->OnRefresh();
  m_impl->canvas->update();
}

// Lists a row before its children and skips the children of collapsed rows. That is the order from
// top to bottom which painting, hit tests, the arrow keys and GetItemRect share.
static void CollectShown(const std::vector<COptionTreeItem*>& items, std::vector<COptionTreeItem*>& out)
{
  for (COptionTreeItem* item : items) {
    out.push_back(item);
    if (item->IsExpanded()) {
      std::vector<COptionTreeItem*> children;
      for (int i = 0; i < item->GetChildCount(); ++i)
        children.push_back(item->GetChild(i));
      CollectShown(children, out);
    }
  }
}

std::vector<COptionTreeItem*> COptionTree::GetShownItems() const
{
  std::vector<COptionTreeItem*> out;
  CollectShown(m_roots, out);
  return out;
}

// A point in the info window finds no row, even where a row extends beneath it. Bottom and right
// are excluded, so a point on the border of two rows belongs to the lower one.
COptionTreeItem* COptionTree::FindItem(POINT point) const
{
  if (!m_impl || !m_impl->canvas || point.y >= m_impl->canvas->RowsBottom())
    return nullptr;
  for (COptionTreeItem* item : GetShownItems()) {
    const RECT r = item->GetItemRect();
    if (point.y >= r.top && point.y < r.bottom && point.x >= r.left && point.x < r.right)
      return item;
  }
  return nullptr;
}

// Commits an edit in another row before the focus moves; an edit in the same row goes on. A null
// item just clears the focus.
void COptionTree::SetFocusedItem(COptionTreeItem* item)
{
  if (item == m_focused)
    return;
  if (m_active && m_active != item)
    CommitActiveItem();
  if (m_focused)
    m_focused->OnDeSelect();
  m_focused = item;
  if (item) {
    item->OnSelect();
    // Keep the row in sight.
    if (m_impl && m_impl->canvas) {
      const RECT r = item->GetItemRect();
      const int bottom = m_impl->canvas->RowsBottom();
      // Scrolls by as much as is missing: a row whose top is at -10 lowers the scroll by 10, and
      // one ending at 320 above a limit of 300 raises it by 20.
      if (r.top < 0)
        m_impl->scroll += r.top;
      else if (r.bottom > bottom)
        m_impl->scroll += r.bottom - bottom;
      m_impl->scroll = std::max(0, m_impl->scroll);
    }
  }
  RefreshItems();
}

// Sections, read-only rows and null are ignored. Otherwise an edit in another row is committed
// first, so that at most one row is active.
void COptionTree::ActivateItem(COptionTreeItem* item)
{
  if (!item || item->IsReadOnly() || !item->GetParent())
    return;
  if (m_active && m_active != item)
    CommitActiveItem();
  if (m_focused != item) {
    m_focused = item;
    item->OnSelect();
  }
  // The row is already being edited; activating it again would replace its editor and lose what
  // was typed.
  if (m_active == item)
    return;
  item->OnActivate();
  RefreshItems();
}

void COptionTree::CommitActiveItem()
{
  if (m_active)
    m_active->CommitChanges();
}

// False when nothing is being edited. The order matters: editor away, old value back, then the
// commit, which finds no difference and so does not notify the owner.
bool COptionTree::CancelActiveItem()
{
  COptionTreeItem* item = m_active;
  if (!item)
    return false;
  // The editor's text is dropped; the row keeps its old value.
  if (m_impl->editor) {
    QWidget* editor = m_impl->editor;
    m_impl->editor = nullptr;
    editor->hide();
    editor->deleteLater();
  }
  item->RestoreOldValue();
  item->CommitChanges();
  return true;
}

void COptionTree::SetAllReadOnly()
{
  // Ends an open edit before the rows are locked; otherwise its editor would stay open over a
  // read-only row.
  CommitActiveItem();
  EnumItems(nullptr, [](COptionTree*, COptionTreeItem* item, LPARAM) {
    item->ReadOnly(true);
    // Any answer but 0 lets the enumeration go on to the next row.
    return 1;
  }, 0);
  RefreshItems();
}

// Visits the given row, or all sections for null, and everything below, collapsed rows included.
// An answer of 0 stops it and is returned; an empty tree gives 1. The callback must not delete the
// row it gets, because its children are read afterwards.
int COptionTree::EnumItems(COptionTreeItem* from, EnumItemsProc proc, LPARAM data)
{
  std::vector<COptionTreeItem*> stack;
  // Filled in reverse, since the stack hands out the last entry first; the first section is thus
  // visited first.
  if (from)
    stack.push_back(from);
  else
    stack.assign(m_roots.rbegin(), m_roots.rend());
  int answer = 1;
  while (!stack.empty() && answer != 0) {
    COptionTreeItem* item = stack.back();
    stack.pop_back();
    if (!item)
      continue;
    answer = proc(this, item, data);
    // Pushed from last to first for the same reason, so a row's children come in order and before
    // its next sibling.
    for (int i = item->GetChildCount() - 1; i >= 0; --i)
      stack.push_back(item->GetChild(i));
  }
  return answer;
}

// Turning redraw on again does one refresh that makes up for those skipped in between.
void COptionTree::SetRedraw(bool redraw)
{
  if (!m_impl)
    return;
  m_impl->redraw = redraw;
  if (redraw)
    RefreshItems();
}

const char* COptionTree::GetNormalFont() { return "Sans Serif"; }

// The pointer is converted to QWidget before it becomes void, and callers must cast it back to
// that same type.
void* COptionTree::GetEditorWidget() const { return m_impl ? static_cast<QWidget*>(m_impl->editor.data()) : nullptr; }

}  // namespace vkpi
