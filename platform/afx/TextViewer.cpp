/*
 * Shows a file in a text browser inside a top-level widget, which the first ShowFile makes and
 * later calls use again. The browser is not kept in a member but found by its object name under
 * the window's widget, so the getters ask it directly and return an empty string when there is
 * none.
 */
#include "afx/TextViewer.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "afx/Shell.h"
#include "afx/WndQt.h"

namespace {
QTextBrowser* BrowserOf(const CWnd* wnd)
{
  QWidget* w = lxafx::WidgetOf(wnd);
  return w ? w->findChild<QTextBrowser*>("lxviewer") : nullptr;
}

// Goes by the suffix alone, in any case: INDEX.HTM counts, whatever the file holds.
bool IsWebPage(const QString& path)
{
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == "htm" || suffix == "html";
}
}  // namespace

CTextViewerWnd::~CTextViewerWnd() = default;

BOOL CTextViewerWnd::ShowFile(const char* path, const char* title, CWnd* owner)
{
  const QString file = QString::fromUtf8(path ? path : "");
  // Opened before the window is made or changed, so that a failure leaves everything as it was.
  QFile in(file);
  if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
    return FALSE;
  const QByteArray bytes = in.readAll();
  QTextBrowser* browser = BrowserOf(this);
  if (!browser) {
    AfxEnsureWindowSystem();
    QWidget* parent = owner ? lxafx::WidgetOf(owner) : nullptr;
    // The owner's top-level window becomes the parent, so Qt deletes the viewer along with it.
    auto* w = new QWidget(parent ? parent->window() : nullptr, Qt::Window);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    browser = new QTextBrowser(w);
    browser->setObjectName("lxviewer");
    browser->setReadOnly(true);
    // other files in the window, addresses of the web and mail on the desktop
    browser->setOpenLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [browser](const QUrl& link) {
      // A relative link is taken from the page now shown: b.html in /docs/a.html leads to
      // /docs/b.html.
      const QUrl target = browser->source().resolved(link);
      if (target.isLocalFile() && QFileInfo(target.toLocalFile()).isFile())
        browser->setSource(target);
      else
        AfxShellOpenUrl(target.toEncoded().constData());
    });
    layout->addWidget(browser);
    w->resize(720, 560);
    AttachWidget(w, "AfxTextViewer", WS_VISIBLE, 0, true);
  }
  QWidget* w = lxafx::WidgetOf(this);
  w->setWindowTitle(QString::fromUtf8(title ? title : ""));
  const QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
  if (IsWebPage(file)) {
    // The browser loads the page itself from the URL, which also gives relative links and pictures
    // their base.
    browser->setSource(url, QTextDocument::HtmlResource);
  } else {
    // Bytes that are not valid UTF-8 appear as replacement characters.
    browser->setPlainText(QString::fromUtf8(bytes));
  }
  browser->setProperty("lxfile", url);
  w->show();
  w->raise();
  w->activateWindow();
  return TRUE;
}

CString CTextViewerWnd::GetFile() const
{
  QTextBrowser* browser = BrowserOf(this);
  if (!browser)
    return CString();
  // After a followed link the source names the page now shown, while the property still names the
  // file given to ShowFile.
  const QUrl source = browser->source().isValid() ? browser->source() : browser->property("lxfile").toUrl();
  return CString(source.toLocalFile().toUtf8().constData());
}

CString CTextViewerWnd::GetShownText() const
{
  QTextBrowser* browser = BrowserOf(this);
  return browser ? CString(browser->toPlainText().toUtf8().constData()) : CString();
}
