#include "afx/Shell.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QThread>
#include <QUrl>
#include <cerrno>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

#include "afx/Wnd.h"

namespace {
AfxShellOpenHook& Hook()
{
  static AfxShellOpenHook hook;
  return hook;
}
// The desktop's opener ("xdg-open") for a URL. It ends at once with an
// error when nothing on the desktop can show the URL (no browser, no
// program for the file), which it says on its standard error only; it is
// given a short while to do so. An opener still running after that is
// showing the URL (a browser it started); it is left to end by itself.
// Without a desktop (off screen) nothing can show it.
INT_PTR DesktopOpen(const QUrl& url)
{
  AfxEnsureWindowSystem();
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal")
    return QDesktopServices::openUrl(url) ? 33 : SE_ERR_NOASSOC;
  std::string argument = url.toEncoded().toStdString();
  char program[] = "xdg-open";
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
    return SE_ERR_NOASSOC;
  for (int waited = 0; waited < 1500; waited += 20) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 33 : SE_ERR_NOASSOC;
    if (done < 0 && errno != EINTR)
      return 33;
    QThread::msleep(20);
  }
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 33;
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
  return DesktopOpen(u);
}

INT_PTR AfxShellOpenFile(const char* path)
{
  struct stat st;
  if (!path || !*path || stat(path, &st) != 0)
    return SE_ERR_FNF;
  if (Hook())
    return Hook()((std::string("file://") + path).c_str());
  return DesktopOpen(QUrl::fromLocalFile(QString::fromUtf8(path)));
}
