/*
 * Keeps an ordered list of named spectra and reads and writes it as text: a heading, the version
 * 1, then for each entry its name in brackets, a node count and the node lines. Entries are
 * addressed by position, so inserting and removing shift the indices behind. Names compare without
 * regard to case, and spectra by ColorMap::Differs, which ignores data limits. Loading replaces
 * the list up to the first damaged entry; the raw lines from there on are kept and written back
 * after the entries. Startup loading sets the path that reading and writing use when given none.
 */
#include "thematic/ColorSpectrumTable.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "afx/Controls.h"
#include "base/DataFiles.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "thematic/TextFiles.h"

CColorSpecTable g_colorSpectra;
CString g_colorSpectrumIniPath;

NamedColorMap::NamedColorMap(const char* entryName, const ColorMap& map) : spectrum(map) { SetName(entryName); }

void NamedColorMap::SetName(const char* entryName) { StrCopyTerminated(name, entryName ? entryName : "", int(sizeof name)); }

void CColorSpecTable::CheckIndex(int index) const
{
  if (index < 0 || index >= GetSize()) {
    SET_ERRLOC();
    ThrowError(-1);
  }
}

void CColorSpecTable::GetEntry(int index, NamedColorMap& entry) const
{
  CheckIndex(index);
  std::memcpy(entry.name, m_entries[size_t(index)].name, sizeof entry.name);
  entry.spectrum.Copy(m_entries[size_t(index)].spectrum);
}

void CColorSpecTable::GetName(int index, char* buffer, int length) const
{
  CheckIndex(index);
  StrCopyTerminated(buffer, m_entries[size_t(index)].name, length);
}

// The pointer reaches into the stored entry, so it holds only until the table changes; copy the
// name to keep it longer.
const char* CColorSpecTable::GetNamePtr(int index) const
{
  CheckIndex(index);
  return m_entries[size_t(index)].name;
}

const ColorMap& CColorSpecTable::GetSpectrum(int index) const
{
  CheckIndex(index);
  return m_entries[size_t(index)].spectrum;
}

// The flags add conditions: with both set, name and spectrum must match in the same entry. The
// first match wins, and with no flag set that is entry 0 of a table that is not empty.
int CColorSpecTable::Find(const NamedColorMap& entry, int flags) const
{
  for (int i = 0; i < GetSize(); ++i) {
    const NamedColorMap& e = m_entries[size_t(i)];
    if ((flags & FIND_NAME) && strcasecmp(e.name, entry.name) != 0)
      continue;
    if ((flags & FIND_SPECTRUM) && e.spectrum.Differs(entry.spectrum))
      continue;
    return i;
  }
  return -1;
}

const ColorMap* CColorSpecTable::LoadByName(const char* name) const
{
  for (const NamedColorMap& e : m_entries)
    if (strcasecmp(e.name, name ? name : "") == 0)
      return &e.spectrum;
  return nullptr;
}

void CColorSpecTable::RemoveAt(int index)
{
  CheckIndex(index);
  m_entries.erase(m_entries.begin() + index);
}

// An index past the end appends: 9 in a table of 5 becomes 5. Without force, an identical spectrum
// already present is returned instead, whatever its name, so the result can differ from the index
// asked for.
int CColorSpecTable::InsertSpectrum(int index, const NamedColorMap& entry, bool force)
{
  if (index < 0) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  if (index > GetSize())
    index = GetSize();
  if (!force) {
    int same = Find(entry, FIND_SPECTRUM);
    if (same >= 0)
      return same;
  }
  m_entries.insert(m_entries.begin() + index, entry);
  return index;
}

// Without force the spectrum is compared before the name. A quiet call answers a clash with the
// index of the existing entry, which after a name match may hold a different spectrum; otherwise
// the clash is reported and -1 returned.
int CColorSpecTable::AddSpectrum(bool quiet, const NamedColorMap& entry, bool force)
{
  if (!force) {
    int same = Find(entry, FIND_SPECTRUM);
    if (same >= 0) {
      if (quiet)
        return same;
      SET_ERRLOC();
      ReportError(5216, m_entries[size_t(same)].name);
      return -1;
    }
    int named = Find(entry, FIND_NAME);
    if (named >= 0) {
      if (quiet)
        return named;
      SET_ERRLOC();
      ReportError(5217);
      return -1;
    }
  }
  return InsertSpectrum(GetSize(), entry, true);
}

// Both passes skip the entry itself, so it can keep its name or its spectrum. They finish before
// anything is written, so a refusal leaves the table unchanged.
int CColorSpecTable::ReplaceAt(int index, const NamedColorMap& entry)
{
  CheckIndex(index);
  for (int i = 0; i < GetSize(); ++i) {
    if (i == index)
      continue;
    if (!m_entries[size_t(i)].spectrum.Differs(entry.spectrum)) {
      SET_ERRLOC();
      ReportError(5216, m_entries[size_t(i)].name);
      return -1;
    }
  }
  for (int i = 0; i < GetSize(); ++i) {
    if (i != index && strcasecmp(m_entries[size_t(i)].name, entry.name) == 0) {
      SET_ERRLOC();
      ReportError(5217);
      return -1;
    }
  }
  NamedColorMap& target = m_entries[size_t(index)];
  std::memcpy(target.name, entry.name, sizeof target.name);
  target.name[sizeof target.name - 1] = 0;
  target.spectrum.Copy(entry.spectrum);
  return index;
}

void CColorSpecTable::FillListBox(CListBox* list) const
{
  if (!list)
    return;
  list->ResetContent();
  for (int i = 0; i < GetSize(); ++i) {
    int item = list->AddString(m_entries[size_t(i)].name);
    // A sorting list box can place items in another order than the table, so each item carries its
    // table index.
    list->SetItemData(item, DWORD_PTR(i));
  }
}

bool CColorSpecTable::LoadIni(const char* path)
{
  CString file(path && *path ? path : static_cast<const char*>(g_colorSpectrumIniPath));
  std::vector<std::string> lines;
  if (!ReadTextFileLines(file, lines)) {
    SET_ERRLOC();
    return ReportError(5015, static_cast<const char*>(file));
  }
  return LoadIniLines(lines, file);
}

bool CColorSpecTable::LoadIniText(const std::string& text, const char* path)
{
  std::vector<std::string> lines;
  SplitTextLines(text, lines);
  return LoadIniLines(lines, path);
}

bool CColorSpecTable::LoadIniLines(const std::vector<std::string>& lines, const char* path)
{
  char word[160] = {};
  // The cut to 159 characters and the scan width fit the 160-byte buffer with its terminator.
  if (lines.empty() || std::sscanf(lines[0].substr(0, 159).c_str(), "%159s", word) != 1 ||
      strcasecmp(word, "[ColorSpectrums]") != 0) {
    SET_ERRLOC();
    return ReportError(5025, path, ".ini");
  }
  int version = 0;
  if (lines.size() < 2 || std::sscanf(lines[1].substr(0, 159).c_str(), "%d", &version) != 1) {
    SET_ERRLOC();
    return ReportError(5025, path, ".ini");
  }
  if (version != 1) {
    SET_ERRLOC();
    return ReportError(5073);
  }
  // The heading and version are checked before this point, so a file refused for either leaves the
  // old entries in place; later failures do not bring them back.
  m_entries.clear();
  m_unreadTail.clear();
  size_t i = 2;
  // Keeps the text from the damaged entry's name line to the end, so that FormatIni can write it
  // out again. Entries read before it stay in the table.
  auto fail = [&](size_t entryLine, int id, long lineNo) {
    m_unreadTail.assign(lines.begin() + long(entryLine), lines.end());
    SET_ERRLOC();
    if (id == 5180)
      return ReportError(id, lineNo, path);
    if (id == 5185)
      return ReportError(id, lineNo);
    return ReportError(id);
  };
  while (i < lines.size()) {
    const std::string& line = lines[i];
    // Lines between entries that do not open with a bracket are skipped and not kept.
    if (line.empty() || line[0] != '[') {
      ++i;
      continue;
    }
    const size_t entryLine = i;
    std::string name = line.substr(1);
    // The last bracket closes the name, so "[A[1]]" gives "A[1]"; without one, the rest of the
    // line is the name.
    size_t close = name.rfind(']');
    if (close != std::string::npos)
      name.resize(close);
    NamedColorMap entry;
    entry.SetName(name.c_str());
    ++i;
    int count = 0;
    // Reported line numbers count from 1; when the file ends here, its last line is named.
    if (i >= lines.size() || std::sscanf(lines[i].substr(0, 159).c_str(), "%d", &count) != 1 || count < 0)
      return fail(entryLine, 5180, long(i < lines.size() ? i + 1 : lines.size()));
    std::vector<ColorNode> nodes;
    for (int k = 0; k < count; ++k) {
      ++i;
      if (i >= lines.size())
        return fail(entryLine, 5180, long(lines.size()));
      ColorNode node;
      if (!ParseSpectrumNodeLine(lines[i].c_str(), node))
        return fail(entryLine, 5180, long(i + 1));
      // Equal positions pass, as they form a sharp step; only a decrease is refused.
      if (!nodes.empty() && node.position < nodes.back().position)
        return fail(entryLine, 5185, long(i + 1));
      nodes.push_back(node);
    }
    // an entry that is no spectrum (fewer than two nodes, no anchors) is
    // refused as the ".clr" reader refuses it
    if (!IsValidSpectrum(nodes.data(), int(nodes.size())))
      return fail(entryLine, 5186, 0);
    // The loop ends on the last node line. With the name at index 2, the count at 3 and three
    // nodes at 4 to 6, this moves to 7.
    ++i;
    entry.spectrum.CopyNodes(nodes.data(), int(nodes.size()));
    // Not forced: an entry whose spectrum equals an earlier one is left out, even under another
    // name.
    InsertSpectrum(GetSize(), entry, false);
  }
  return true;
}

std::string CColorSpecTable::FormatIni() const
{
  std::string text = "[ColorSpectrums]\n1\n";
  char head[64];
  for (const NamedColorMap& e : m_entries) {
    // A spectrum can keep its count after its node block was handed to the undo journal, so the
    // block is tested before the count is used.
    const int n = e.spectrum.GetNodes() ? e.spectrum.GetCount() : 0;
    std::snprintf(head, sizeof head, "[%s]\n%d\n", e.name, n);
    text += head;
    for (int k = 0; k < n; ++k)
      text += FormatSpectrumNodeLine(e.spectrum.GetNodes()[k]);
  }
  // The kept lines follow all the entries, including those added since loading, so the next load
  // reads these first and stops at the same damaged entry.
  for (const std::string& l : m_unreadTail) {
    text += l;
    text += '\n';
  }
  return text;
}

bool CColorSpecTable::WriteIni(const char* path) const
{
  CString file(path && *path ? path : static_cast<const char*>(g_colorSpectrumIniPath));
  return WriteTextFileReporting(file, FormatIni());
}

bool LoadColorSpectrumTable()
{
  CString path;
  if (!FindDataFileString("ColorSpectrum.ini", path, true)) {
    SET_ERRLOC();
    ReportError(5015, "ColorSpectrum.ini");
    return false;
  }
  // Set before loading, because LoadIni with a null path reads it. The result says that the file
  // was found; LoadIni reports damaged contents itself.
  g_colorSpectrumIniPath = path;
  g_colorSpectra.LoadIni(nullptr);
  return true;
}
