// The list files of the rule set: found through the data-file search, read
// whole, saved through a temporary file.
#include "base/DataFiles.h"
#include "core/Messages.h"
#include "geocoding/GeoCoding.h"
#include "geocoding/GeoFiles.h"

bool CGeocoder::LoadAbbreviations(const char* fileName, bool forEditing) {
  CString path;
  if (!FindDataFileString(fileName, path, true)) {
    // When the search finds nothing, the four lists are emptied, so no rules of an earlier file
    // stay in force.
    m_header.clear();
    m_truncations.clear();
    m_removals.clear();
    m_substitutions.clear();
    SET_ERRLOC();
    return ReportError(5015, fileName);
  }
  return LoadAbbreviationFile(path.GetString(), forEditing);
}

bool CGeocoder::LoadAbbreviationFile(const std::string& path, bool forEditing) {
  m_abbrevPath = path;
  std::string text;
  int status = ReadWholeTextFile(path, &text);
  // Parsing comes before the status checks, so the parser also runs on whatever text a failed read
  // left.
  ParseAbbreviationText(text, forEditing);
  if (status == kReadMissing) {
    SET_ERRLOC();
    return ReportError(5015, path.c_str());
  }
  if (status == kReadCannotOpen) {
    SET_ERRLOC();
    return ReportError(5012, path.c_str());
  }
  if (status == kReadShort) {
    SET_ERRLOC();
    return ReportError(5013, path.c_str());
  }
  return true;
}

bool CGeocoder::SaveAbbreviations() {
  // A text file: CR LF ends every line.
  std::string out;
  // In memory the header breaks its lines with LF alone, so "A\nB" goes out as "A\r\nB".
  for (char c : m_header) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  out += "!SUB\r\n";
  // A pair is written second part first: {"ST", "STREET"} becomes the line "STREET ST".
  for (const StringPair& p : m_substitutions) out += p.second + " " + p.first + "\r\n";
  out += "!REMOVE\r\n";
  for (const std::string& r : m_removals) out += r + "\r\n";
  out += "!TRUNCATION\r\n";
  for (const std::string& t : m_truncations)
    if (!t.empty()) out += t + "\r\n";
  if (!ReplaceFileAtomically(m_abbrevPath, out)) {
    SET_ERRLOC();
    return ReportError(5012, m_abbrevPath.c_str());
  }
  return true;
}

bool CGeocoder::LoadStreetTypes() {
  m_streetTypes.clear();
  // A path found once is kept, so later loads and saves use the same file. A failure returns false
  // without a message and leaves the list empty.
  if (m_streetTypePath.empty()) {
    CString path;
    if (!FindDataFileString("STREETTYPE.ABB", path, true)) return false;
    m_streetTypePath = path.GetString();
  }
  std::string text;
  if (ReadWholeTextFile(m_streetTypePath, &text) != kReadOk) return false;
  bool inSub = false;
  for (const std::string& line : SplitListLines(text)) {
    if (line.empty()) continue;
    // Lines up to and including the "!SUB" marker are skipped; without the marker no type is
    // loaded.
    if (!inSub) {
      inSub = CompareNoCase(line, "!SUB") == 0;
      continue;
    }
    m_streetTypes.push_back(line);
  }
  return true;
}

bool CGeocoder::SaveStreetTypes() {
  // With no file found by an earlier load, the list goes to the user's data folder, and that path
  // is used from then on.
  if (m_streetTypePath.empty()) {
    CString path = GetUserDataFilePath("STREETTYPE.ABB");
    m_streetTypePath = path.GetString();
  }
  std::string out = "!SUB\r\n";
  for (const std::string& t : m_streetTypes) out += t + "\r\n";
  if (!ReplaceFileAtomically(m_streetTypePath, out)) {
    SET_ERRLOC();
    return ReportError(5012, m_streetTypePath.c_str());
  }
  return true;
}

