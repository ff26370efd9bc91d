/*
 * Implements a script editor for Basic as a tree of Qt widgets behind an interface that uses
 * standard C++ types and void pointers. A shell widget stacks a toolbar over a splitter, which
 * holds the text view, an optional second view on the same document, and tabbed debug panes.
 * Shared state sits in Impl: the nested widgets keep a pointer back to it, update it on edits,
 * clicks and focus changes, and reach the host through the callbacks of the EditorWindow.
 * Breakpoints are stored on the document's blocks, while the error line and the next statement are
 * plain line numbers, counted from 1 with 0 for none. Text crosses the interface as UTF-8 with CR
 * LF line ends and is held inside with plain LF.
 */
#include "basiceditor/EditorWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <set>

namespace basic {

namespace {

// The lowest byte is red, then green, then blue, the reverse of the usual RRGGBB notation. So
// 0x800000 gives QColor(0, 0, 128), a dark blue, and 0x00FFFF gives QColor(255, 255, 0), yellow.
QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The position in this table is the colour's index throughout: 0 goes into the palettes, 1 to 3
// are read by the highlighter, and 4 is the background behind the error line. Reordering the
// entries means changing those uses too.
const uint32_t kDefaults[EditorWindow::kColorCount] = {
    0x000000,  // text: black
    0x800000,  // keywords: dark blue
    0x008000,  // comments: green
    0x000080,  // strings and numbers: dark red
    0x00FFFF,  // the error line: yellow
};

// Entries must be lower case, because the highlighter lowers a word before it looks it up.
const char* kKeywords[] = {
    "and", "as", "boolean", "byref", "byte", "byval", "call", "case", "const", "currency", "date", "dim", "do",
    "double", "each", "else", "elseif", "empty", "end", "eqv", "erase", "error", "exit", "false", "for",
    "function", "get", "global", "gosub", "goto", "if", "imp", "in", "integer", "is", "let", "like", "long",
    "loop", "me", "mod", "new", "next", "not", "nothing", "null", "object", "on", "option", "optional", "or",
    "paramarray", "preserve", "private", "property", "public", "redim", "resume", "select", "set", "single",
    "static", "step", "stop", "string", "sub", "then", "to", "true", "type", "typeof", "until", "variant",
    "wend", "while", "with", "xor", "explicit", "base", "compare", "text", "binary"};

// Breakpoints live on the text blocks, so they move with their lines.
struct LineMark : QTextBlockUserData {
  // The block owns its mark once setUserData has taken it, so a mark dies with its line. A block
  // without a mark and one whose flag is false both count as having no breakpoint.
  bool breakpoint = false;
};

// Colours one line at a time and carries no state from block to block, since neither a string nor
// a comment runs past the end of its line here. It keeps a pointer to the caller's colour array,
// not a copy: the array must outlive it, and a changed colour shows after the next rehighlight.
class Highlighter : public QSyntaxHighlighter {
public:
  Highlighter(QTextDocument* doc, const QColor* colors) : QSyntaxHighlighter(doc), colors_(colors)
  {
    for (const char* k : kKeywords) keywords_.insert(QString::fromLatin1(k));
  }

protected:
  void highlightBlock(const QString& text) override
  {
    QTextCharFormat kw, comment, literal;
    kw.setForeground(colors_[1]);
    comment.setForeground(colors_[2]);
    literal.setForeground(colors_[3]);
    int i = 0, n = int(text.size());
    while (i < n) {
      QChar c = text[i];
      // An apostrophe inside a string never gets here, because the string branch below consumes
      // the whole literal in one go. One found at this point therefore starts a comment that takes
      // the rest of the line.
      if (c == '\'') {
        setFormat(i, n - i, comment);
        return;
      }
      if (c == '"') {
        int j = i + 1;
        while (j < n) {
          if (text[j] == '"') {
            // A doubled quote stands for one quote within the string, so both are stepped over. In
            // "a""b" the scan passes the pair at 2 and 3, stops at the quote at 5 and colours 6
            // characters. A string left open is coloured to the end of the line.
            if (j + 1 < n && text[j + 1] == '"') { j += 2; continue; }
            ++j;
            break;
          }
          ++j;
        }
        setFormat(i, j - i, literal);
        i = j;
        continue;
      }
      // Letters and dots that follow a digit belong to the number, so 1.5E3 or 10x is coloured as
      // one piece. The test comes before the word branch, yet a name such as x1 stays a word, as
      // that branch takes its digits along.
      if (c.isDigit()) {
        int j = i;
        while (j < n && (text[j].isLetterOrNumber() || text[j] == '.')) ++j;
        setFormat(i, j - i, literal);
        i = j;
        continue;
      }
      if (c.isLetter() || c == '_') {
        int j = i;
        while (j < n && (text[j].isLetterOrNumber() || text[j] == '_')) ++j;
        QString word = text.mid(i, j - i).toLower();
        // Being a whole word is not enough: a space or the end of the line must follow. So "Rem
        // note" is a comment, while "remark" is an ordinary word and "rem:" is passed over like a
        // name.
        if (word == "rem" && (j >= n || text[j] == ' ')) {
          setFormat(i, n - i, comment);
          return;
        }
        if (keywords_.count(word)) setFormat(i, j - i, kw);
        i = j;
        continue;
      }
      ++i;
    }
  }

private:
  const QColor* colors_;
  std::set<QString> keywords_;
};

class Edit;

// A thin child widget of the text view that hands its painting and its clicks back to the view,
// because the block geometry is known there.
class Margin : public QWidget {
public:
  explicit Margin(Edit* edit);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

private:
  Edit* edit_;
};

class Edit : public QPlainTextEdit {
public:
  explicit Edit(EditorWindow::Impl* owner);
  // Room for four digits plus 22 pixels for the markers and gaps. With digits 8 pixels wide this
  // is 54, and PaintMargin then has 34 pixels for the number, from 18 to 52. Both places have to
  // agree on these offsets.
  int MarginWidth() const { return fontMetrics().horizontalAdvance(QLatin1Char('9')) * 4 + 22; }
  void PaintMargin(QPaintEvent* e);
  void MarginClick(int y);
  QTextBlock FirstVisible() const { return firstVisibleBlock(); }
  // Block geometry is in document coordinates; adding contentOffset turns it into viewport
  // coordinates, which is what the margin, the click test and LineTop work with. The Qt functions
  // used are protected, hence this public wrapper.
  QRectF BlockRect(const QTextBlock& b) const { return blockBoundingGeometry(b).translated(contentOffset()); }

  // The margin follows the font's size.
  void UpdateMargin()
  {
    // The viewport gives up a strip on its left, and the margin widget is then laid over exactly
    // that strip. Both use MarginWidth, so this has to run again whenever the font changes, or the
    // numbers would overlap the text.
    setViewportMargins(MarginWidth(), 0, 0, 0);
    QRect cr = contentsRect();
    margin_->setGeometry(QRect(cr.left(), cr.top(), MarginWidth(), cr.height()));
    margin_->update();
  }

protected:
  void focusInEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override
  {
    QPlainTextEdit::resizeEvent(e);
    QRect cr = contentsRect();
    margin_->setGeometry(QRect(cr.left(), cr.top(), MarginWidth(), cr.height()));
  }

public:
  EditorWindow::Impl* owner_;
  Margin* margin_;
};

// The window around the text: keys sent to it go on to the text (or to
// the Immediate pane while that has the focus).
class Shell : public QWidget {
public:
  explicit Shell(EditorWindow::Impl* owner) : owner_(owner) {}

protected:
  bool event(QEvent* e) override
  {
    // Ctrl keys are the host's commands: they come as keys to the window
    // rather than working the shortcuts of the windows around it (Ctrl+W
    // would close the document window)
    if (e->type() == QEvent::ShortcutOverride) {
      // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead of
      // triggering a shortcut. Ctrl together with Alt is left out, since AltGr can arrive as that
      // pair and is needed for typing characters.
      auto* ke = static_cast<QKeyEvent*>(e);
      const Qt::KeyboardModifiers m = ke->modifiers();
      if ((m & Qt::ControlModifier) && !(m & Qt::AltModifier) && ke->key() != Qt::Key_Control) {
        e->accept();
        return true;
      }
    }
    return QWidget::event(e);
  }
  void keyPressEvent(QKeyEvent* e) override { Forward(e); }
  void keyReleaseEvent(QKeyEvent* e) override { Forward(e); }

private:
  void Forward(QKeyEvent* e);
  EditorWindow::Impl* owner_;
  // True while a copied key is on its way to the text. Without it, a key the text ignores would
  // climb back to this widget and be sent down again without end.
  bool forwarding_ = false;
};

// The Immediate pane: Enter on a line runs it.
class ImmediateEdit : public QPlainTextEdit {
public:
  explicit ImmediateEdit(EditorWindow::Impl* owner) : owner_(owner) {}

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

private:
  EditorWindow::Impl* owner_;
};

}  // namespace

// The state shared by the nested widgets and the public methods. The widgets are owned through
// Qt's parent chain below the shell, so the raw pointers here are not deleted one by one. Impl has
// to outlive the shell, since the widgets reach back into it.
struct EditorWindow::Impl {
  EditorWindow* self = nullptr;
  Shell* shell = nullptr;
  QToolBar* toolbar = nullptr;
  QSplitter* splitter = nullptr;
  QTabWidget* panes = nullptr;
  ImmediateEdit* immediate = nullptr;
  QTreeWidget* watch = nullptr;
  QListWidget* lists[2] = {nullptr, nullptr};  // Stack, Loaded
  // The same widgets as immediate, watch and lists, indexed by pane number so that LayoutPanes can
  // treat them alike.
  QWidget* paneWidgets[kPaneCount] = {};
  bool paneShown[kPaneCount] = {};
  std::vector<std::pair<int, QAction*>> buttons;
  // Remembers which text had the focus last, and stays as it is when the focus leaves both. That
  // lets keys sent to the shell, and the edit commands, find their target while neither text is
  // focused.
  bool immediateHasKeys = false;
  Edit* edit = nullptr;
  Edit* upper = nullptr;  // the split's second view
  Highlighter* highlighter = nullptr;
  // The same colours twice: QColor for painting, and the packed number that GetColor gives back.
  // SetColor keeps the two in step.
  QColor colors[kColorCount];
  uint32_t colorRefs[kColorCount];
  int errorLine = 0;
  int nextLine = 0;
  // Set while SetText replaces the content, so the document's signals are not taken for the user's
  // edits, which would clear the error line or report breakpoints.
  bool settingText = false;
  // The list the host is taken to know already. ReportBreakpoints compares against it, so an edit
  // that moves no breakpoint causes no call.
  std::vector<int> lastBreakpoints;
  // Becomes null by itself when a parent destroys the shell. Together with placedIn it tells
  // "destroyed by the parent" from "never placed", which the destructor needs to know.
  QPointer<QWidget> placed;
  bool placedIn = false;
  int tabWidth = 4;

  // Rebuilds the selection list from scratch, so with errorLine at 0, or past the end of the text,
  // an empty list goes in and the old mark disappears.
  void UpdateSelections()
  {
    QList<QTextEdit::ExtraSelection> sels;
    if (errorLine > 0) {
      QTextBlock b = edit->document()->findBlockByNumber(errorLine - 1);
      if (b.isValid()) {
        QTextEdit::ExtraSelection s;
        s.format.setBackground(colors[4]);
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
        s.cursor = QTextCursor(b);
        // FullWidthSelection paints the whole width of the line if the cursor has a position but
        // no selection.
        s.cursor.clearSelection();
        sels.append(s);
      }
    }
    edit->setExtraSelections(sels);
    edit->margin_->update();
  }

  // Line numbers are read from the blocks at the time of the call, so they are right after lines
  // were inserted or removed. The result is in ascending order and free of duplicates.
  std::vector<int> CurrentBreakpoints() const
  {
    std::vector<int> out;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
      auto* m = static_cast<LineMark*>(b.userData());
      if (m && m->breakpoint) out.push_back(b.blockNumber() + 1);
    }
    return out;
  }

  // Both conditions matter: the flag may still be set when the pane is not shown, and keys must
  // not go into a hidden text.
  QWidget* KeyTarget() const
  {
    if (immediateHasKeys && paneShown[kImmediatePane]) return immediate;
    return edit;
  }

  // Brings the tabs in line with paneShown and is the one place that adds or removes them. Panes
  // already in the wanted state are left alone, so calling it again is harmless.
  void LayoutPanes()
  {
    const char* names[kPaneCount] = {"Immediate", "Watch", "Stack", "Loaded"};
    bool any = false;
    for (int i = 0; i < kPaneCount; ++i) {
      const int at = panes->indexOf(paneWidgets[i]);
      if (paneShown[i] && at < 0) {
        // The tab's place is the number of shown panes before it, which keeps the fixed order
        // whatever the order of opening. With Immediate and Stack open, showing Watch (i = 1)
        // counts one and puts it between them.
        int pos = 0;
        for (int j = 0; j < i; ++j)
          if (paneShown[j]) ++pos;
        panes->insertTab(pos, paneWidgets[i], QString::fromLatin1(names[i]));
      } else if (!paneShown[i] && at >= 0) {
        // removeTab takes the page out without deleting it, so the pane keeps its content and can
        // be inserted again later.
        panes->removeTab(at);
      }
      any = any || paneShown[i];
    }
    panes->setVisible(any);
    // Runs the pending layout now, so that positions asked for straight after, such as by LineTop,
    // already reflect the change.
    shell->layout()->activate();
  }

  void ReportBreakpoints()
  {
    std::vector<int> now = CurrentBreakpoints();
    if (now != lastBreakpoints) {
      lastBreakpoints = now;
      if (self->onBreakpointsChanged) self->onBreakpointsChanged(now);
    }
    edit->margin_->update();
  }
};

namespace {

void Shell::Forward(QKeyEvent* e)
{
  // a forwarded key the text did not want comes back up here: it goes on to the parents
  if (forwarding_) {
    e->ignore();
    return;
  }
  forwarding_ = true;
  // The copy keeps the event's type, which is how one function serves both key presses and
  // releases.
  QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
  QApplication::sendEvent(owner_->KeyTarget(), &copy);
  forwarding_ = false;
  // The original takes over the copy's outcome, so Qt knows whether the key was used or still has
  // to be offered to the parents.
  e->setAccepted(copy.isAccepted());
}

void ImmediateEdit::keyPressEvent(QKeyEvent* e)
{
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
    QPlainTextEdit::keyPressEvent(e);
    return;
  }
  // the line the caret is on runs; its answer goes under it
  QTextCursor c = textCursor();
  // The text is taken before the host runs it, because the callback may itself write into this
  // pane.
  const QString line = c.block().text();
  c.movePosition(QTextCursor::EndOfBlock);
  std::string answer;
  if (!line.trimmed().isEmpty() && owner_->self->onImmediateLine) {
    const QByteArray u = line.toUtf8();
    answer = owner_->self->onImmediateLine(std::string(u.constData(), size_t(u.size())));
  }
  // The line break goes in even for a blank line or an empty answer, so Enter still moves on. For
  // the line "? 1+1" with the answer "2", the pane then holds both lines and the caret stands on a
  // new empty line below them.
  c.insertText(QStringLiteral("\n"));
  if (!answer.empty()) {
    QString a = QString::fromUtf8(answer.data(), qsizetype(answer.size()));
    if (!a.endsWith('\n')) a += '\n';
    c.insertText(a);
  }
  setTextCursor(c);
  ensureCursorVisible();
}

void Edit::focusInEvent(QFocusEvent* e)
{
  owner_->immediateHasKeys = false;
  QPlainTextEdit::focusInEvent(e);
}

void ImmediateEdit::focusInEvent(QFocusEvent* e)
{
  owner_->immediateHasKeys = true;
  QPlainTextEdit::focusInEvent(e);
}

Margin::Margin(Edit* edit) : QWidget(edit), edit_(edit) {}
QSize Margin::sizeHint() const { return QSize(edit_->MarginWidth(), 0); }
void Margin::paintEvent(QPaintEvent* e) { edit_->PaintMargin(e); }
void Margin::mousePressEvent(QMouseEvent* e) { edit_->MarginClick(int(e->position().y())); }

Edit::Edit(EditorWindow::Impl* owner) : owner_(owner)
{
  // The margin has to exist before the calls below, since setting the viewport margins can lead to
  // a resizeEvent, which uses margin_.
  margin_ = new Margin(this);
  QFont f(QStringLiteral("Monospace"));
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSize(10);
  setFont(f);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
  setViewportMargins(MarginWidth(), 0, 0, 0);
  // A nonzero dy means the text was scrolled, and the margin moves its pixels by the same amount.
  // Otherwise just the rows that changed in the text are repainted.
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) {
    if (dy) margin_->scroll(0, dy);
    else margin_->update(0, r.y(), margin_->width(), r.height());
  });
  // This and the next two connections go to the document the view was created with. The split's
  // second view gets the shared document afterwards, so its handlers are not attached to that one
  // and each change is handled once.
  connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int) {
    if (owner_->settingText) return;
    if (owner_->errorLine) {
      owner_->errorLine = 0;
      owner_->UpdateSelections();
    }
  });
  // Breakpoints move when lines are added or removed, and this signal is the cue to compare them.
  // Typing within a line does not come through here.
  connect(document(), &QTextDocument::blockCountChanged, this, [this](int) {
    if (!owner_->settingText) owner_->ReportBreakpoints();
  });
  connect(document(), &QTextDocument::modificationChanged, this, [this](bool modified) {
    if (owner_->self->onModifiedChanged) owner_->self->onModifiedChanged(modified);
  });
}

// Paints from the first visible block down to the bottom of the area to be redrawn. Both markers
// can stand on one line; the arrow is drawn second and so lies over the dot.
void Edit::PaintMargin(QPaintEvent* e)
{
  QPainter p(margin_);
  p.fillRect(e->rect(), QColor(0xEE, 0xEE, 0xEE));
  p.setRenderHint(QPainter::Antialiasing, true);
  QTextBlock b = firstVisibleBlock();
  int top = int(BlockRect(b).top());
  int h = fontMetrics().height();
  int w = MarginWidth();
  while (b.isValid() && top <= e->rect().bottom()) {
    int line = b.blockNumber() + 1;
    if (b.isVisible()) {
      auto* m = static_cast<LineMark*>(b.userData());
      if (m && m->breakpoint) {
        p.setBrush(QColor(0xC0, 0x00, 0x00));
        p.setPen(Qt::NoPen);
        // The dot shrinks with small fonts and stops at 12 pixels. A font height of 14 gives a dot
        // of 10 and one of 20 gives 12, centred in the line either way.
        int d = std::min(h - 4, 12);
        p.drawEllipse(QRect(3, top + (h - d) / 2, d, d));
      }
      if (line == owner_->nextLine) {
        QPainterPath arrow;
        int y = top + h / 2;
        arrow.moveTo(2, y - 3);
        arrow.lineTo(9, y - 3);
        arrow.lineTo(9, y - 6);
        arrow.lineTo(16, y);
        arrow.lineTo(9, y + 6);
        arrow.lineTo(9, y + 3);
        arrow.lineTo(2, y + 3);
        arrow.closeSubpath();
        p.setPen(QColor(0x40, 0x40, 0x00));
        p.setBrush(QColor(0xFF, 0xFF, 0x00));
        p.drawPath(arrow);
      }
      p.setPen(QColor(0x80, 0x80, 0x80));
      // The number starts at 18, to the right of the dot (3 to 15) and the arrow (2 to 16), so the
      // markers do not cover it.
      p.drawText(QRect(18, top, w - 20, h), Qt::AlignRight | Qt::AlignVCenter, QString::number(line));
    }
    b = b.next();
    top += int(blockBoundingRect(b.isValid() ? b : document()->lastBlock()).height());
  }
}

// The margin and the viewport share the same top, so the click's y can be compared with the block
// rectangles directly. A click below the last line matches no block and changes nothing.
void Edit::MarginClick(int y)
{
  for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
    QRectF r = BlockRect(b);
    // The top edge counts and the bottom edge does not, so a click on the border of two lines
    // belongs to the lower one alone.
    if (y >= r.top() && y < r.bottom()) {
      owner_->self->ToggleBreakpoint(b.blockNumber() + 1);
      return;
    }
    if (r.top() > height()) return;
  }
}

}  // namespace

uint32_t EditorWindow::DefaultColor(int index)
{
  return index >= 0 && index < kColorCount ? kDefaults[index] : 0;
}

EditorWindow::EditorWindow() : d(std::make_unique<Impl>())
{
  d->self = this;
  for (int i = 0; i < kColorCount; ++i) {
    d->colorRefs[i] = kDefaults[i];
    d->colors[i] = FromColorRef(kDefaults[i]);
  }
  // The shell starts without a parent. Until PlaceIn gives it one, the destructor is what frees
  // it.
  d->shell = new Shell(d.get());
  auto* layout = new QVBoxLayout(d->shell);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  d->toolbar = new QToolBar(d->shell);
  d->toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  d->toolbar->setFocusPolicy(Qt::NoFocus);
  d->toolbar->hide();
  layout->addWidget(d->toolbar);
  d->splitter = new QSplitter(Qt::Vertical, d->shell);
  d->splitter->setChildrenCollapsible(false);
  layout->addWidget(d->splitter, 1);
  d->edit = new Edit(d.get());
  d->splitter->addWidget(d->edit);
  d->panes = new QTabWidget(d->splitter);
  d->splitter->addWidget(d->panes);
  d->splitter->setStretchFactor(0, 3);
  d->splitter->setStretchFactor(1, 1);
  d->immediate = new ImmediateEdit(d.get());
  d->immediate->setLineWrapMode(QPlainTextEdit::NoWrap);
  d->immediate->setFont(d->edit->font());
  d->watch = new QTreeWidget;
  d->watch->setColumnCount(3);
  d->watch->setHeaderLabels({QStringLiteral("Expression"), QStringLiteral("Value"), QStringLiteral("Type")});
  d->watch->setRootIsDecorated(false);
  d->lists[0] = new QListWidget;
  d->lists[1] = new QListWidget;
  d->paneWidgets[kImmediatePane] = d->immediate;
  d->paneWidgets[kWatchPane] = d->watch;
  d->paneWidgets[kStackPane] = d->lists[0];
  d->paneWidgets[kLoadedPane] = d->lists[1];
  // As children of the tab widget the panes are destroyed with the shell even if they were never
  // shown as tabs. They are hidden so they do not float over the tab area meanwhile.
  for (QWidget* w : d->paneWidgets) w->setParent(d->panes), w->hide();
  d->panes->hide();
  d->shell->setFocusProxy(d->edit);
  // The highlighter is attached to the document, not to a view, so a second view on the same
  // document shows the same colours. It reads the array in Impl directly.
  d->highlighter = new Highlighter(d->edit->document(), d->colors);
  QPalette pal = d->edit->palette();
  // Ordinary text gets no format from the highlighter, so its colour has to come from the palette.
  pal.setColor(QPalette::Text, d->colors[0]);
  d->edit->setPalette(pal);
}

EditorWindow::~EditorWindow()
{
  // the window went with its parent when that was destroyed first
  if (d->placed.isNull() && d->placedIn) return;
  delete d->shell;
}

void EditorWindow::PlaceIn(void* parentWidget)
{
  // The pointer must have been a QWidget pointer before it became void, as nothing can check it
  // here. A parent without a layout gets a vertical one; if it has some other kind, the shell
  // becomes a plain child that this layout does not size.
  auto* parent = static_cast<QWidget*>(parentWidget);
  if (!parent) return;
  auto* layout = qobject_cast<QVBoxLayout*>(parent->layout());
  if (!layout && !parent->layout()) {
    layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  d->shell->setParent(parent);
  if (layout) layout->addWidget(d->shell);
  d->placed = d->shell;
  d->placedIn = true;
  d->shell->show();
}

void EditorWindow::SetTabWidth(int width)
{
  // Widths outside 1 to 8 are ignored and the old one stays. The distance is worked out in pixels
  // from the current font, so SetFont and SetSplit call this again with the stored width.
  if (width < 1 || width > 8) return;
  d->tabWidth = width;
  for (Edit* e : {d->edit, d->upper})
    if (e) e->setTabStopDistance(e->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * width);
}

void EditorWindow::SetSplit(bool on)
{
  if (on == (d->upper != nullptr)) return;
  if (!on) {
    // The document belongs to the first view, so the text, the breakpoints and the undo history
    // survive the closing of the second.
    delete d->upper;
    d->upper = nullptr;
    d->shell->layout()->activate();
    return;
  }
  d->upper = new Edit(d.get());
  // Both views share one document, so an edit or a breakpoint made in either appears in both.
  // Font, colours, margin and tab stops belong to the view and are set up separately below.
  d->upper->setDocument(d->edit->document());
  d->upper->setLineWrapMode(QPlainTextEdit::NoWrap);
  d->upper->setFont(d->edit->font());
  d->upper->setPalette(d->edit->palette());
  d->upper->UpdateMargin();
  d->splitter->insertWidget(0, d->upper);
  d->splitter->setStretchFactor(0, 1);
  SetTabWidth(d->tabWidth);
  d->upper->show();
  d->shell->layout()->activate();
}

bool EditorWindow::IsSplit() const { return d->upper != nullptr; }
void* EditorWindow::SplitWidget() const { return static_cast<QWidget*>(d->upper); }

int EditorWindow::TabWidth() const { return d->tabWidth; }

// The cast to QWidget comes before the one to void, because whoever receives the pointer can only
// cast it back to the type it had last.
void* EditorWindow::Widget() const { return static_cast<QWidget*>(d->shell); }
void* EditorWindow::TextWidget() const { return static_cast<QWidget*>(d->edit); }
void EditorWindow::Focus() { d->KeyTarget()->setFocus(); }
void EditorWindow::Resize(int width, int height) { d->shell->resize(width, height); }
void EditorWindow::Show() { d->shell->show(); }

void EditorWindow::SetText(const std::string& text)
{
  QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
  // The pairs have to go first. If single CRs were replaced before them, each CR LF would become
  // two line breaks.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  d->settingText = true;
  d->edit->setPlainText(t);
  d->settingText = false;
  d->errorLine = 0;
  d->nextLine = 0;
  // The old blocks took their marks with them, and the host gets no onBreakpointsChanged call for
  // it. Breakpoints for the new text have to be set after this method, not before.
  d->lastBreakpoints.clear();
  d->edit->document()->setModified(false);
  d->UpdateSelections();
}

std::string EditorWindow::Text() const
{
  QString t = d->edit->toPlainText();
  t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  QByteArray u = t.toUtf8();
  std::string s(u.constData(), size_t(u.size()));
  // Non-empty text comes back with a line end at its close, so "a" and "a" with a line break both
  // give "a" plus CR LF. Empty text stays empty.
  if (!s.empty() && s.back() != '\n') s += "\r\n";
  return s;
}

bool EditorWindow::IsEmpty() const { return d->edit->document()->isEmpty(); }
bool EditorWindow::IsModified() const { return d->edit->document()->isModified(); }
void EditorWindow::SetModified(bool modified) { d->edit->document()->setModified(modified); }

uint32_t EditorWindow::GetColor(int index) const
{
  return index >= 0 && index < kColorCount ? d->colorRefs[index] : 0;
}

void EditorWindow::SetColor(int index, uint32_t colorref)
{
  if (index < 0 || index >= kColorCount) return;
  // The top byte is dropped, so GetColor returns 24 bits whatever was passed in.
  d->colorRefs[index] = colorref & 0xFFFFFF;
  d->colors[index] = FromColorRef(colorref);
  if (index == 0) {
    QPalette pal = d->edit->palette();
    pal.setColor(QPalette::Text, d->colors[0]);
    d->edit->setPalette(pal);
    if (d->upper) d->upper->setPalette(pal);
  }
  // The highlighter sees the new value through its pointer, but lines already formatted keep the
  // old colour until they are done again.
  d->highlighter->rehighlight();
  d->UpdateSelections();
}

void EditorWindow::ResetColors()
{
  for (int i = 0; i < kColorCount; ++i) SetColor(i, kDefaults[i]);
}

void EditorWindow::ShowError(int line, int column)
{
  d->errorLine = line;
  SetCaret(line, column);
  d->UpdateSelections();
}

void EditorWindow::ClearError()
{
  d->errorLine = 0;
  d->UpdateSelections();
}

int EditorWindow::ErrorLine() const { return d->errorLine; }

int EditorWindow::CaretLine() const { return d->edit->textCursor().blockNumber() + 1; }
int EditorWindow::CaretColumn() const { return d->edit->textCursor().positionInBlock() + 1; }

void EditorWindow::SetCaret(int line, int column)
{
  // A line below 1 becomes the first line, while one past the end leaves the caret where it is.
  QTextBlock b = d->edit->document()->findBlockByNumber(std::max(0, line - 1));
  if (!b.isValid()) return;
  QTextCursor c(b);
  // columns count characters; a character outside the basic plane takes two units
  int units = 0;
  QString text = b.text();
  // If a line starts with a surrogate pair, column 2 gives units = 2, just behind the pair and not
  // in its middle. A column past the end stops at the end of the line.
  for (int k = 1; k < column && units < text.size(); ++k) units += text[units].isHighSurrogate() ? 2 : 1;
  c.setPosition(b.position() + std::min(units, int(text.size())));
  d->edit->setTextCursor(c);
  d->edit->ensureCursorVisible();
}

void EditorWindow::SetNextStatementLine(int line)
{
  // Zero or less takes the arrow away. For a real line the caret goes along, which scrolls the
  // line into view.
  d->nextLine = line;
  if (line > 0) {
    QTextBlock b = d->edit->document()->findBlockByNumber(line - 1);
    if (b.isValid()) {
      QTextCursor c(b);
      d->edit->setTextCursor(c);
      d->edit->ensureCursorVisible();
    }
  }
  d->edit->margin_->update();
}

int EditorWindow::NextStatementLine() const { return d->nextLine; }

void EditorWindow::ToggleBreakpoint(int line)
{
  QTextBlock b = d->edit->document()->findBlockByNumber(line - 1);
  if (!b.isValid()) return;
  auto* m = static_cast<LineMark*>(b.userData());
  if (!m) {
    m = new LineMark;
    // The block takes ownership of the mark here, so it must not be deleted elsewhere.
    b.setUserData(m);
  }
  m->breakpoint = !m->breakpoint;
  d->ReportBreakpoints();
}

// Replaces the whole set: lines not in the list lose their breakpoint. The host is not called
// back, since the change came from it.
void EditorWindow::SetBreakpoints(const std::vector<int>& lines)
{
  std::set<int> want(lines.begin(), lines.end());
  for (QTextBlock b = d->edit->document()->begin(); b.isValid(); b = b.next()) {
    bool on = want.count(b.blockNumber() + 1) > 0;
    auto* m = static_cast<LineMark*>(b.userData());
    if (!m && !on) continue;
    if (!m) {
      m = new LineMark;
      b.setUserData(m);
    }
    m->breakpoint = on;
  }
  // Read back from the text instead of copied from the argument, because lines past the end were
  // not set. With 10 lines, a request for 3 and 99 leaves just 3.
  d->lastBreakpoints = d->CurrentBreakpoints();
  d->edit->margin_->update();
}

std::vector<int> EditorWindow::Breakpoints() const { return d->CurrentBreakpoints(); }

int EditorWindow::MarginWidth() const { return d->edit->MarginWidth(); }

int EditorWindow::LineTop(int line) const
{
  QTextBlock b = d->edit->document()->findBlockByNumber(line - 1);
  if (!b.isValid()) return -1;
  // BlockRect counts from the top of the viewport, and contentsRect adds the frame. mapTo then
  // adds what lies above the text, such as the toolbar or the second view. A line scrolled off the
  // top can also give a negative result, so -1 alone does not prove that the line is absent.
  const int inEdit = int(d->edit->BlockRect(b).top()) + d->edit->contentsRect().top();
  return d->edit->mapTo(d->shell, QPoint(0, inEdit)).y();
}

int EditorWindow::LineHeight() const { return d->edit->fontMetrics().height(); }

bool EditorWindow::SavePicture(const std::string& path) const
{
  QImage img(d->shell->size(), QImage::Format_RGB32);
  img.fill(Qt::white);
  d->shell->render(&img);
  return img.save(QString::fromStdString(path), "PNG");
}

bool EditorWindow::PrintToPdf(const std::string& path, const std::string& title) const
{
  QPdfWriter writer(QString::fromStdString(path));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(300);
  writer.setTitle(QString::fromStdString(title));
  // The clone can be laid out for paper without disturbing the text on the screen.
  std::unique_ptr<QTextDocument> doc(d->edit->document()->clone());
  QFont f = d->edit->font();
  doc->setDefaultFont(f);
  QPainter p;
  if (!p.begin(&writer)) return false;
  const QRect page = p.viewport();
  const int header = page.height() / 20;
  // The text's page is shorter than the paper by the header, so the body leaves a twentieth of the
  // height free at the top.
  doc->setPageSize(QSizeF(page.width(), page.height() - header));
  // the highlighter's colours go with the clone's blocks' layouts
  for (QTextBlock src = d->edit->document()->begin(), dst = doc->begin(); src.isValid() && dst.isValid();
       src = src.next(), dst = dst.next())
    dst.layout()->setFormats(src.layout()->formats());
  int pages = doc->pageCount();
  for (int i = 0; i < pages; ++i) {
    // Starting the painter already opens the first page, so a new one is needed from the second
    // on.
    if (i) writer.newPage();
    p.save();
    p.drawText(QRect(0, 0, page.width(), header), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(title));
    p.drawText(QRect(0, 0, page.width(), header), Qt::AlignRight | Qt::AlignVCenter, QString::number(i + 1));
    // Moves the body of page i to just under the header. With a page height of 3400 the header is
    // 170 and the body 3230; for i = 1 the shift is -3060, so text at 3230 lands at 170. The save
    // and restore around it keep the next header unshifted.
    p.translate(0, header - i * (page.height() - header));
    doc->drawContents(&p, QRectF(0, i * (page.height() - header), page.width(), page.height() - header));
    p.restore();
  }
  return p.end();
}

// --- editing ------------------------------------------------------------------

// The edit commands work where the keys go: the text, or the Immediate
// pane while that has them.
namespace {
QPlainTextEdit* Keyed(const EditorWindow::Impl& d)
{
  return d.immediateHasKeys && d.paneShown[EditorWindow::kImmediatePane] ? static_cast<QPlainTextEdit*>(d.immediate)
                                                                         : static_cast<QPlainTextEdit*>(d.edit);
}
}  // namespace

bool EditorWindow::CanUndo() const { return Keyed(*d)->document()->isUndoAvailable(); }
bool EditorWindow::CanRedo() const { return Keyed(*d)->document()->isRedoAvailable(); }
void EditorWindow::Undo() { Keyed(*d)->undo(); }
void EditorWindow::Redo() { Keyed(*d)->redo(); }
bool EditorWindow::HasSelection() const { return Keyed(*d)->textCursor().hasSelection(); }

std::string EditorWindow::SelectedText() const
{
  QString t = Keyed(*d)->textCursor().selectedText();
  // Qt marks line breaks in a selection with U+2029 instead of LF, so that is the character to
  // replace.
  t.replace(QChar(0x2029), QStringLiteral("\r\n"));
  const QByteArray u = t.toUtf8();
  return std::string(u.constData(), size_t(u.size()));
}

bool EditorWindow::CanPaste() const { return Keyed(*d)->canPaste(); }
void EditorWindow::Cut() { Keyed(*d)->cut(); }
void EditorWindow::Copy() { Keyed(*d)->copy(); }
void EditorWindow::Paste() { Keyed(*d)->paste(); }

void EditorWindow::Clear()
{
  QPlainTextEdit* e = Keyed(*d);
  QTextCursor c = e->textCursor();
  // Unlike Cut, this leaves the clipboard alone. Without a selection nothing is removed.
  c.removeSelectedText();
  e->setTextCursor(c);
}

void EditorWindow::SelectAll() { Keyed(*d)->selectAll(); }

// Prefers the selection, and otherwise widens from the caret in both directions. With the caret
// behind "foo" in "foo.bar" the dot stops the right side and the result is "foo"; between two
// spaces it is empty. It looks at the script text even while the Immediate pane has the keys.
std::string EditorWindow::WordAtCaret() const
{
  QTextCursor c = d->edit->textCursor();
  if (c.hasSelection()) {
    QString t = c.selectedText();
    t.replace(QChar(0x2029), QStringLiteral("\r\n"));
    const QByteArray u = t.toUtf8();
    return std::string(u.constData(), size_t(u.size()));
  }
  const QString text = c.block().text();
  int from = c.positionInBlock(), to = from;
  auto word = [](QChar ch) { return ch.isLetterOrNumber() || ch == '_'; };
  while (from > 0 && word(text[from - 1])) --from;
  while (to < text.size() && word(text[to])) ++to;
  const QByteArray u = text.mid(from, to - from).toUtf8();
  return std::string(u.constData(), size_t(u.size()));
}

void EditorWindow::Select(int line, int column, int length)
{
  SetCaret(line, column);
  QTextCursor c = d->edit->textCursor();
  // The length counts cursor steps, so a surrogate pair is one and a line break is one too. A
  // negative length leaves just the caret.
  c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, std::max(0, length));
  d->edit->setTextCursor(c);
}

namespace {
QTextDocument::FindFlags FindFlagsOf(bool matchCase, bool wholeWord, bool up)
{
  QTextDocument::FindFlags f;
  if (matchCase) f |= QTextDocument::FindCaseSensitively;
  if (wholeWord) f |= QTextDocument::FindWholeWords;
  if (up) f |= QTextDocument::FindBackward;
  return f;
}
}  // namespace

bool EditorWindow::Find(const std::string& what, bool matchCase, bool wholeWord, bool up)
{
  if (what.empty()) return false;
  const QString q = QString::fromUtf8(what.data(), qsizetype(what.size()));
  QTextDocument* doc = d->edit->document();
  const QTextDocument::FindFlags flags = FindFlagsOf(matchCase, wholeWord, up);
  // The search starts behind the current selection, or before it when going up, so repeated calls
  // walk from match to match. If the text holds a single match, the second try below finds that
  // same one again and the result is still true.
  QTextCursor found = doc->find(q, d->edit->textCursor(), flags);
  if (found.isNull()) {
    // once round: from the other end
    QTextCursor start(doc);
    if (up) start.movePosition(QTextCursor::End);
    found = doc->find(q, start, flags);
  }
  if (found.isNull()) return false;
  d->edit->setTextCursor(found);
  d->edit->ensureCursorVisible();
  return true;
}

bool EditorWindow::ReplaceNext(const std::string& what, const std::string& with, bool matchCase, bool wholeWord)
{
  if (what.empty()) return false;
  QTextCursor c = d->edit->textCursor();
  const QString q = QString::fromUtf8(what.data(), qsizetype(what.size()));
  // Replaces only what is already selected and equal to the search text, so the first call usually
  // just finds a match and the next one replaces it. The return value says whether a further match
  // was found, not whether something was replaced.
  if (c.hasSelection() &&
      QString::compare(c.selectedText(), q, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) {
    c.insertText(QString::fromUtf8(with.data(), qsizetype(with.size())));
    d->edit->setTextCursor(c);
  }
  return Find(what, matchCase, wholeWord);
}

int EditorWindow::ReplaceAll(const std::string& what, const std::string& with, bool matchCase, bool wholeWord)
{
  if (what.empty()) return 0;
  const QString q = QString::fromUtf8(what.data(), qsizetype(what.size()));
  const QString r = QString::fromUtf8(with.data(), qsizetype(with.size()));
  QTextDocument* doc = d->edit->document();
  const QTextDocument::FindFlags flags = FindFlagsOf(matchCase, wholeWord, false);
  QTextCursor edit(doc);
  // One edit block around the loop makes all the replacements a single undo step.
  edit.beginEditBlock();
  int count = 0;
  QTextCursor at(doc);
  for (;;) {
    QTextCursor found = doc->find(q, at, flags);
    if (found.isNull()) break;
    found.insertText(r);
    // The search goes on behind the inserted text, so replacing "a" with "aa" comes to an end
    // instead of finding its own result again.
    at = found;
    ++count;
  }
  edit.endEditBlock();
  return count;
}

// --- the font -----------------------------------------------------------------

EditorWindow::FontDesc EditorWindow::Font() const
{
  const QFont f = d->edit->font();
  FontDesc desc;
  const QByteArray face = f.family().toUtf8();
  desc.face.assign(face.constData(), size_t(face.size()));
  // A font set in points reports no pixel size, so it is converted: 10 points at 96 dots per inch
  // are 13.33, rounded to 13.
  desc.pixelHeight = f.pixelSize() > 0 ? f.pixelSize() : int(std::lround(f.pointSizeF() * d->edit->logicalDpiY() / 72.0));
  desc.weight = f.bold() ? 700 : 400;
  desc.italic = f.italic();
  desc.underline = f.underline();
  desc.strikeOut = f.strikeOut();
  return desc;
}

void EditorWindow::SetFont(const FontDesc& desc)
{
  QFont f = d->edit->font();
  // An empty face or a height of zero or less keeps the current value. The style flags have no
  // such "unchanged" value and are always applied.
  if (!desc.face.empty()) f.setFamily(QString::fromUtf8(desc.face.data(), qsizetype(desc.face.size())));
  if (desc.pixelHeight > 0) f.setPixelSize(desc.pixelHeight);
  // The weight is reduced to bold or not: 600 counts as normal and Font then gives back 400.
  f.setBold(desc.weight >= 700);
  f.setItalic(desc.italic);
  f.setUnderline(desc.underline);
  f.setStrikeOut(desc.strikeOut);
  d->edit->setFont(f);
  d->immediate->setFont(f);
  if (d->upper) d->upper->setFont(f);
  // the margin and the tab stops follow the font's size
  d->edit->UpdateMargin();
  if (d->upper) d->upper->UpdateMargin();
  SetTabWidth(d->tabWidth);
}

// --- the toolbar --------------------------------------------------------------

void EditorWindow::SetToolbarButtons(const std::vector<ToolButton>& buttons)
{
  d->toolbar->clear();
  d->buttons.clear();
  for (const ToolButton& b : buttons) {
    // The part before the first line break is the label and the part after it the tooltip. Without
    // a line break no tooltip is set here.
    const QStringList parts = QString::fromUtf8(b.text.data(), qsizetype(b.text.size())).split('\n');
    QAction* a = d->toolbar->addAction(parts.value(0));
    if (parts.size() > 1) a->setToolTip(parts.value(1));
    // Copied by value because the handler outlives the loop and its button description.
    const int command = b.command;
    QObject::connect(a, &QAction::triggered, d->toolbar, [this, command]() {
      if (onCommand) onCommand(command);
      // The command may have changed what is possible now, so the buttons are checked again
      // straight after it.
      UpdateToolbar();
    });
    d->buttons.emplace_back(command, a);
  }
  UpdateToolbar();
}

void EditorWindow::ShowToolbar(bool on)
{
  d->toolbar->setVisible(on);
  d->shell->layout()->activate();  // the text moves at once
}
// Asks whether the toolbar was hidden on purpose. isVisible would also be false while the window
// around it has not been shown yet.
bool EditorWindow::ToolbarShown() const { return !d->toolbar->isHidden(); }
int EditorWindow::ToolbarHeight() const { return d->toolbar->isHidden() ? 0 : d->toolbar->sizeHint().height(); }

void EditorWindow::UpdateToolbar()
{
  // Without an isCommandEnabled callback the buttons are all enabled.
  for (auto& [command, action] : d->buttons) action->setEnabled(!isCommandEnabled || isCommandEnabled(command));
}

bool EditorWindow::IsToolbarButtonEnabled(int command) const
{
  for (const auto& [c, action] : d->buttons)
    if (c == command) return action->isEnabled();
  return false;
}

bool EditorWindow::PressToolbarButton(int command)
{
  for (auto& [c, action] : d->buttons) {
    if (c != command) continue;
    // Goes through the real button, so the click takes the same route as the user's and onCommand
    // has run by the time this returns. A hidden toolbar, a disabled button or an unknown command
    // gives false and runs nothing.
    auto* button = qobject_cast<QToolButton*>(d->toolbar->widgetForAction(action));
    if (!button || !button->isEnabled() || d->toolbar->isHidden()) return false;
    button->click();
    return true;
  }
  return false;
}

// --- the debug panes ----------------------------------------------------------

void EditorWindow::ShowPane(int pane, bool on, bool takeFocus)
{
  if (pane < 0 || pane >= kPaneCount) return;
  d->paneShown[pane] = on;
  d->LayoutPanes();
  if (on) d->panes->setCurrentWidget(d->paneWidgets[pane]);
  // Only the Immediate pane affects the focus. Showing it moves the keys there if asked to, while
  // hiding it gives them back to the text in any case, as a hidden pane cannot take them.
  if (pane == kImmediatePane && (takeFocus || !on)) {
    // Set directly and not left to focusInEvent, which may not arrive while the window is
    // inactive.
    d->immediateHasKeys = on;
    if (on) {
      d->immediate->moveCursor(QTextCursor::End);
      d->immediate->setFocus();
    } else {
      d->edit->setFocus();
    }
  }
}

bool EditorWindow::PaneShown(int pane) const { return pane >= 0 && pane < kPaneCount && d->paneShown[pane]; }

void EditorWindow::AppendImmediate(const std::string& line)
{
  QTextCursor c(d->immediate->document());
  c.movePosition(QTextCursor::End);
  // a line of its own, after what was typed last
  if (!c.block().text().isEmpty()) c.insertText(QStringLiteral("\n"));
  c.insertText(QString::fromUtf8(line.data(), qsizetype(line.size())) + QLatin1Char('\n'));
  d->immediate->setTextCursor(c);
  d->immediate->ensureCursorVisible();
}

std::string EditorWindow::ImmediateText() const
{
  const QByteArray u = d->immediate->toPlainText().toUtf8();
  return std::string(u.constData(), size_t(u.size()));
}

void EditorWindow::ClearImmediate() { d->immediate->clear(); }

void EditorWindow::SetWatches(const std::vector<WatchRow>& rows)
{
  d->watch->clear();
  for (const WatchRow& r : rows) {
    // Creating the item with the tree as its parent appends the row and hands over its ownership.
    auto* item = new QTreeWidgetItem(d->watch);
    item->setText(0, QString::fromUtf8(r.expression.c_str()));
    item->setText(1, QString::fromUtf8(r.value.c_str()));
    item->setText(2, QString::fromUtf8(r.type.c_str()));
  }
}

std::vector<EditorWindow::WatchRow> EditorWindow::Watches() const
{
  std::vector<WatchRow> rows;
  for (int i = 0; i < d->watch->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = d->watch->topLevelItem(i);
    rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString()});
  }
  return rows;
}

void EditorWindow::SetPaneLines(int pane, const std::vector<std::string>& lines)
{
  if (pane != kStackPane && pane != kLoadedPane) return;
  // Maps the stack pane to 0 and the loaded pane to 1, which relies on their pane numbers
  // following each other.
  QListWidget* list = d->lists[pane - kStackPane];
  list->clear();
  for (const std::string& l : lines) list->addItem(QString::fromUtf8(l.c_str()));
}

std::vector<std::string> EditorWindow::PaneLines(int pane) const
{
  std::vector<std::string> out;
  if (pane != kStackPane && pane != kLoadedPane) return out;
  QListWidget* list = d->lists[pane - kStackPane];
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

bool PrintScriptToPdf(const std::string& text, const std::string& pdfPath, const std::string& title)
{
  // Declared before the window so that it is destroyed after it, since widgets must not outlive
  // the application object.
  std::unique_ptr<QApplication> app;
  // An application that already runs is used as it is. It has to be a QApplication, because the
  // editor is made of widgets.
  if (!QCoreApplication::instance()) {
    // With no display and no platform chosen by the environment, Qt's offscreen platform lets the
    // printing work on a machine without a screen. A platform already set in the environment is
    // respected.
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to these arguments for as long as it lives, so they are static
    // and not locals.
    static int argc = 1;
    static char name[] = "macrobench";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
  }
  EditorWindow window;
  window.SetText(text);
  return window.PrintToPdf(pdfPath, title);
}

}  // namespace basic
