/*
 * Cuts text into lines, reads and replaces whole files, and resolves paths written with
 * backslashes or in another letter case. The functions share no state: a caller reads a file into
 * a string and passes that string to one of the two line splitters. Path functions convert
 * separators first, so the later steps deal with "/" alone. File failures come back as a code,
 * false or an empty string.
 */
#include "geocoding/GeoFiles.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <strings.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Empty lines are kept, but a break at the very end adds no extra one. 300 characters and a LF
// give lines of 255 and 45.
std::vector<std::string> SplitListLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  bool any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      any = false;
      continue;
    }
    line += c;
    any = true;
    // At exactly 255 characters with a break next, the push is left to that break; pushing here
    // too would add an empty line.
    if (line.size() == 255) {
      // The buffer is full: the line break, when it follows, belongs to it.
      if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) continue;
      lines.push_back(line);
      line.clear();
      any = false;
    }
  }
  if (any) lines.push_back(line);
  return lines;
}

std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t e = text.find_first_of("\r\n", i);
    if (e == std::string::npos) e = text.size();
    lines.emplace_back(text, i, e - i);
    i = e;
    if (i < text.size()) i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
  }
  return lines;
}

// After kReadShort the text holds whatever was read before the error.
int ReadWholeTextFile(const std::string& path, std::string* text) {
  text->clear();
  std::error_code ec;
  if (!fs::exists(path, ec)) return kReadMissing;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return kReadCannotOpen;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  return bad ? kReadShort : kReadOk;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& data) {
  if (path.empty()) return false;
  fs::path target(path);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // The temporary file sits in the target's folder because rename cannot cross file systems.
  std::string tmpl = (dir / (".~" + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(name.data());
    return false;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The call stands before "&& ok" so that it runs even after a failed write; closing can also
  // report a late write error.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) {
    std::error_code ec;
    // mkstemp creates a file private to its owner, so the old file's mode is copied, or 0644 set
    // when that cannot be read.
    fs::perms keep = fs::status(target, ec).permissions();
    if (!ec) fs::permissions(name.data(), keep, ec);
    else fs::permissions(name.data(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::others_read, ec);
    ok = std::rename(name.data(), path.c_str()) == 0;
  }
  if (!ok) unlink(name.data());
  return ok;
}

std::string ToPlatformPath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string WithTrailingSeparator(std::string folder) {
  folder = ToPlatformPath(std::move(folder));
  // An empty folder stays empty; a lone "/" would mean the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string FindPathCaseBlind(const std::string& given) {
  std::string path = ToPlatformPath(given);
  if (path.empty()) return {};
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  // Walk the components, taking each as it stands or else the first entry of
  // its folder that equals it without regard to case.
  fs::path p(path);
  fs::path built = p.has_root_path() ? p.root_path() : fs::path();
  for (const fs::path& part : p.relative_path()) {
    std::string name = part.string();
    // A path ending in "/" yields an empty last component.
    if (name.empty()) continue;
    fs::path next = built.empty() ? fs::path(name) : built / name;
    if (name == "." || name == ".." || fs::exists(next, ec)) {
      built = next;
      continue;
    }
    fs::path folder = built.empty() ? fs::path(".") : built;
    bool found = false;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::string entry = it->path().filename().string();
      // The entry's own spelling goes into the result, so "data/a.str" can return "Data/A.STR".
      if (strcasecmp(entry.c_str(), name.c_str()) == 0) {
        built = built.empty() ? fs::path(entry) : built / entry;
        found = true;
        break;
      }
    }
    if (!found) return {};
  }
  return built.string();
}

bool PathExistsCaseBlind(const std::string& path, std::string* found) {
  std::string f = FindPathCaseBlind(path);
  if (found) *found = f;
  return !f.empty();
}
