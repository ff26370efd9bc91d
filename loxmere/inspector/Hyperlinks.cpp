#include "inspector/Hyperlinks.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "base/Utilities.h"
#include "core/Messages.h"

namespace {
constexpr int kProgramRefused = 5341;
constexpr int kOpenFileQuestion = 5342;
constexpr int kFileMissing = 5015;

bool StartsWith(const char* text, const char* prefix)
{
  return ::strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Extensions of programs, scripts and launchers of the desktops and of
// other systems whose files travel with documents.
bool HasProgramExtension(const std::string& path)
{
  static const char* const kExtensions[] = {
      "sh",  "bash", "csh", "ksh", "zsh", "fish", "py",  "pyc", "pl",  "rb",  "php", "lua",  "tcl", "js",
      "jse", "mjs",  "vbs", "vbe", "wsf", "wsh",  "ps1", "psm1", "bat", "cmd", "com", "exe", "msi", "msp",
      "scr", "pif",  "cpl", "jar", "run", "bin",  "out", "appimage", "desktop", "deb", "rpm", "apk", "app",
      "command", "so", "dll", "elf", "ko", "reg", "lnk", "hta", "url", "action", "workflow"};
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return false;
  const std::string ext = path.substr(dot + 1);
  for (const char* e : kExtensions)
    if (::strcasecmp(ext.c_str(), e) == 0)
      return true;
  return false;
}

bool IsExistingPath(const std::string& path)
{
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string TargetOf(const char* text)
{
  const char* bar = std::strchr(text, '|');
  return bar ? std::string(text, bar) : std::string(text);
}

std::string PathOf(const std::string& target)
{
  if (StartsWith(target.c_str(), "file://"))
    return target.substr(7);
  if (StartsWith(target.c_str(), "file:"))
    return target.substr(5);
  return target;
}
}  // namespace

LinkKind ClassifyLinkTarget(const char* target)
{
  if (!target || !*target)
    return LinkKind::Empty;
  if (StartsWith(target, "mailto:"))
    return LinkKind::Mail;
  if (StartsWith(target, "http://") || StartsWith(target, "https://") || StartsWith(target, "ftp://") ||
      StartsWith(target, "www.") || StartsWith(target, "ftp."))
    return LinkKind::Web;
  // Any other scheme ("name:" before a slash, not a drive letter) is refused.
  const char* colon = std::strchr(target, ':');
  const char* slash = std::strchr(target, '/');
  if (colon && (!slash || colon < slash) && colon - target > 1 && !StartsWith(target, "file:"))
    return LinkKind::Refused;
  const std::string path = PathOf(target);
  if (path.empty())
    return LinkKind::Empty;
  if (HasProgramExtension(path))
    return LinkKind::Program;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
    return LinkKind::Program;
  return LinkKind::File;
}

int OpenHyperlink(const char* hyperlinkText)
{
  if (!hyperlinkText)
    return 0;
  const std::string target = TargetOf(hyperlinkText);
  switch (ClassifyLinkTarget(target.c_str())) {
    case LinkKind::Empty:
      return 0;
    case LinkKind::Web:
    case LinkKind::Mail:
      return ShellOpen(target.c_str());
    case LinkKind::Program:
    case LinkKind::Refused:
      SET_ERRLOC();
      ReportError(kProgramRefused, target.c_str());
      return 0;
    case LinkKind::File: {
      const std::string path = PathOf(target);
      if (!IsExistingPath(path)) {
        SET_ERRLOC();
        ReportError(kFileMissing, path.c_str());
        return 0;
      }
      if (AskYesNo(kOpenFileQuestion, path.c_str()) != 1)
        return 0;
      return ShellOpen(path.c_str());
    }
  }
  return 0;
}

std::string HyperlinkTipText(const char* hyperlinkText, bool* isWebAddress)
{
  const std::string text = hyperlinkText ? hyperlinkText : "";
  const size_t bar = text.find('|');
  const std::string target = bar == std::string::npos ? text : text.substr(0, bar);
  const std::string description = bar == std::string::npos ? text : text.substr(bar + 1);
  if (isWebAddress)
    *isWebAddress = ClassifyLinkTarget(target.c_str()) == LinkKind::Web || IsUrl(target.c_str());
  return " " + description + " ";
}

RECT HyperlinkTipLayout::Place(const RECT& client, POINT cursor, SIZE text)
{
  const int right = client.right - 1, bottom = client.bottom - 1;
  const int distance = offset < 0 ? -offset : offset;
  if (right - cursor.x < text.cx) {
    offset = -distance;
    rightAligned = true;
  } else if (cursor.x - client.left < text.cx) {
    offset = distance;
    rightAligned = false;
  }
  if (cursor.y - client.top < distance)
    topAligned = true;
  else if (bottom - cursor.y < distance)
    topAligned = false;
  const int x = cursor.x + offset;
  RECT box;
  box.left = rightAligned ? x - text.cx : x;
  box.right = rightAligned ? x : x + text.cx;
  box.top = topAligned ? cursor.y : cursor.y - text.cy;
  box.bottom = topAligned ? cursor.y + text.cy : cursor.y;
  // One pixel of margin on the side of the point.
  if (rightAligned)
    box.right += 1;
  else
    box.left -= 1;
  if (topAligned)
    box.top -= 1;
  else
    box.bottom += 1;
  return box;
}
