#include "afx/Shell.h"

#include <QDesktopServices>
#include <QUrl>
#include <string>
#include <sys/stat.h>

#include "afx/Wnd.h"

namespace {
AfxShellOpenHook& Hook()
{
  static AfxShellOpenHook hook;
  return hook;
}
}  // namespace

AfxShellOpenHook AfxSetShellOpenHook(AfxShellOpenHook hook)
{
  AfxShellOpenHook old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

INT_PTR AfxShellOpenUrl(const char* url)
{
  if (!url || !*url)
    return SE_ERR_NOASSOC;
  if (Hook())
    return Hook()(url);
  const QUrl u = QUrl::fromEncoded(QByteArray(url), QUrl::StrictMode);
  if (!u.isValid() || u.scheme().isEmpty())
    return SE_ERR_NOASSOC;
  AfxEnsureWindowSystem();
  return QDesktopServices::openUrl(u) ? 33 : SE_ERR_NOASSOC;
}

INT_PTR AfxShellOpenFile(const char* path)
{
  struct stat st;
  if (!path || !*path || stat(path, &st) != 0)
    return SE_ERR_FNF;
  if (Hook())
    return Hook()((std::string("file://") + path).c_str());
  AfxEnsureWindowSystem();
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path))) ? 33 : SE_ERR_NOASSOC;
}
