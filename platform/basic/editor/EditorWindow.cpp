#include "basiceditor/EditorWindow.h"

#include <QApplication>
#include <QImage>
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
#include <set>

namespace basic {

namespace {

QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

const uint32_t kDefaults[EditorWindow::kColorCount] = {
    0x000000,  // text: black
    0x800000,  // keywords: dark blue
    0x008000,  // comments: green
    0x000080,  // strings and numbers: dark red
    0x00FFFF,  // the error line: yellow
};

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
  bool breakpoint = false;
};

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
      if (c == '\'') {
        setFormat(i, n - i, comment);
        return;
      }
      if (c == '"') {
        int j = i + 1;
        while (j < n) {
          if (text[j] == '"') {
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
  int MarginWidth() const { return fontMetrics().horizontalAdvance(QLatin1Char('9')) * 4 + 22; }
  void PaintMargin(QPaintEvent* e);
  void MarginClick(int y);
  QTextBlock FirstVisible() const { return firstVisibleBlock(); }
  QRectF BlockRect(const QTextBlock& b) const { return blockBoundingGeometry(b).translated(contentOffset()); }

protected:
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

}  // namespace

struct EditorWindow::Impl {
  EditorWindow* self = nullptr;
  Edit* edit = nullptr;
  Highlighter* highlighter = nullptr;
  QColor colors[kColorCount];
  uint32_t colorRefs[kColorCount];
  int errorLine = 0;
  int nextLine = 0;
  bool settingText = false;
  std::vector<int> lastBreakpoints;
  QPointer<QWidget> placed;
  bool placedIn = false;
  int tabWidth = 4;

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
        s.cursor.clearSelection();
        sels.append(s);
      }
    }
    edit->setExtraSelections(sels);
    edit->margin_->update();
  }

  std::vector<int> CurrentBreakpoints() const
  {
    std::vector<int> out;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
      auto* m = static_cast<LineMark*>(b.userData());
      if (m && m->breakpoint) out.push_back(b.blockNumber() + 1);
    }
    return out;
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

Margin::Margin(Edit* edit) : QWidget(edit), edit_(edit) {}
QSize Margin::sizeHint() const { return QSize(edit_->MarginWidth(), 0); }
void Margin::paintEvent(QPaintEvent* e) { edit_->PaintMargin(e); }
void Margin::mousePressEvent(QMouseEvent* e) { edit_->MarginClick(int(e->position().y())); }

Edit::Edit(EditorWindow::Impl* owner) : owner_(owner)
{
  margin_ = new Margin(this);
  QFont f(QStringLiteral("Monospace"));
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSize(10);
  setFont(f);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
  setViewportMargins(MarginWidth(), 0, 0, 0);
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) {
    if (dy) margin_->scroll(0, dy);
    else margin_->update(0, r.y(), margin_->width(), r.height());
  });
  connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int) {
    if (owner_->settingText) return;
    if (owner_->errorLine) {
      owner_->errorLine = 0;
      owner_->UpdateSelections();
    }
  });
  connect(document(), &QTextDocument::blockCountChanged, this, [this](int) {
    if (!owner_->settingText) owner_->ReportBreakpoints();
  });
}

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
      p.drawText(QRect(18, top, w - 20, h), Qt::AlignRight | Qt::AlignVCenter, QString::number(line));
    }
    b = b.next();
    top += int(blockBoundingRect(b.isValid() ? b : document()->lastBlock()).height());
  }
}

void Edit::MarginClick(int y)
{
  for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
    QRectF r = BlockRect(b);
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
  d->edit = new Edit(d.get());
  d->highlighter = new Highlighter(d->edit->document(), d->colors);
  QPalette pal = d->edit->palette();
  pal.setColor(QPalette::Text, d->colors[0]);
  d->edit->setPalette(pal);
}

EditorWindow::~EditorWindow()
{
  // the edit went with its parent when that was destroyed first
  if (d->placed.isNull() && d->placedIn) return;
  delete d->edit;
}

void EditorWindow::PlaceIn(void* parentWidget)
{
  auto* parent = static_cast<QWidget*>(parentWidget);
  if (!parent) return;
  auto* layout = qobject_cast<QVBoxLayout*>(parent->layout());
  if (!layout && !parent->layout()) {
    layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  d->edit->setParent(parent);
  if (layout) layout->addWidget(d->edit);
  d->placed = d->edit;
  d->placedIn = true;
  d->edit->show();
}

void EditorWindow::SetTabWidth(int width)
{
  if (width < 1 || width > 8) return;
  d->tabWidth = width;
  d->edit->setTabStopDistance(d->edit->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * width);
}

int EditorWindow::TabWidth() const { return d->tabWidth; }

void* EditorWindow::Widget() const { return static_cast<QWidget*>(d->edit); }
void EditorWindow::Resize(int width, int height) { d->edit->resize(width, height); }
void EditorWindow::Show() { d->edit->show(); }

void EditorWindow::SetText(const std::string& text)
{
  QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  d->settingText = true;
  d->edit->setPlainText(t);
  d->settingText = false;
  d->errorLine = 0;
  d->nextLine = 0;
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
  if (!s.empty() && s.back() != '\n') s += "\r\n";
  return s;
}

bool EditorWindow::IsModified() const { return d->edit->document()->isModified(); }
void EditorWindow::SetModified(bool modified) { d->edit->document()->setModified(modified); }

uint32_t EditorWindow::GetColor(int index) const
{
  return index >= 0 && index < kColorCount ? d->colorRefs[index] : 0;
}

void EditorWindow::SetColor(int index, uint32_t colorref)
{
  if (index < 0 || index >= kColorCount) return;
  d->colorRefs[index] = colorref & 0xFFFFFF;
  d->colors[index] = FromColorRef(colorref);
  if (index == 0) {
    QPalette pal = d->edit->palette();
    pal.setColor(QPalette::Text, d->colors[0]);
    d->edit->setPalette(pal);
  }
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
  QTextBlock b = d->edit->document()->findBlockByNumber(std::max(0, line - 1));
  if (!b.isValid()) return;
  QTextCursor c(b);
  // columns count characters; a character outside the basic plane takes two units
  int units = 0;
  QString text = b.text();
  for (int k = 1; k < column && units < text.size(); ++k) units += text[units].isHighSurrogate() ? 2 : 1;
  c.setPosition(b.position() + std::min(units, int(text.size())));
  d->edit->setTextCursor(c);
  d->edit->ensureCursorVisible();
}

void EditorWindow::SetNextStatementLine(int line)
{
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
    b.setUserData(m);
  }
  m->breakpoint = !m->breakpoint;
  d->ReportBreakpoints();
}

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
  d->lastBreakpoints = d->CurrentBreakpoints();
  d->edit->margin_->update();
}

std::vector<int> EditorWindow::Breakpoints() const { return d->CurrentBreakpoints(); }

int EditorWindow::MarginWidth() const { return d->edit->MarginWidth(); }

int EditorWindow::LineTop(int line) const
{
  QTextBlock b = d->edit->document()->findBlockByNumber(line - 1);
  if (!b.isValid()) return -1;
  return int(d->edit->BlockRect(b).top()) + d->edit->contentsRect().top();
}

int EditorWindow::LineHeight() const { return d->edit->fontMetrics().height(); }

bool EditorWindow::SavePicture(const std::string& path) const
{
  QImage img(d->edit->size(), QImage::Format_RGB32);
  img.fill(Qt::white);
  d->edit->render(&img);
  return img.save(QString::fromStdString(path), "PNG");
}

bool EditorWindow::PrintToPdf(const std::string& path, const std::string& title) const
{
  QPdfWriter writer(QString::fromStdString(path));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(300);
  writer.setTitle(QString::fromStdString(title));
  std::unique_ptr<QTextDocument> doc(d->edit->document()->clone());
  QFont f = d->edit->font();
  doc->setDefaultFont(f);
  QPainter p;
  if (!p.begin(&writer)) return false;
  const QRect page = p.viewport();
  const int header = page.height() / 20;
  doc->setPageSize(QSizeF(page.width(), page.height() - header));
  // the highlighter's colours go with the clone's blocks' layouts
  for (QTextBlock src = d->edit->document()->begin(), dst = doc->begin(); src.isValid() && dst.isValid();
       src = src.next(), dst = dst.next())
    dst.layout()->setFormats(src.layout()->formats());
  int pages = doc->pageCount();
  for (int i = 0; i < pages; ++i) {
    if (i) writer.newPage();
    p.save();
    p.drawText(QRect(0, 0, page.width(), header), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(title));
    p.drawText(QRect(0, 0, page.width(), header), Qt::AlignRight | Qt::AlignVCenter, QString::number(i + 1));
    p.translate(0, header - i * (page.height() - header));
    doc->drawContents(&p, QRectF(0, i * (page.height() - header), page.width(), page.height() - header));
    p.restore();
  }
  return p.end();
}

bool PrintScriptToPdf(const std::string& text, const std::string& pdfPath, const std::string& title)
{
  std::unique_ptr<QApplication> app;
  if (!QCoreApplication::instance()) {
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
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
