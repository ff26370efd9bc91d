// The program's table of named colour spectra, read at start-up from
// ColorSpectrum.ini and written back when the user makes changes
// permanent.
//
// ColorSpectrum.ini (text): "[ColorSpectrums]", the version 1, then per
// entry "[" name "]", the node count and the node lines of the ".clr" form.
// Data limits and reference ranges are not stored (entries have 0..1).
#pragma once

#include <string>
#include <vector>

#include "afx/CString.h"
#include "thematic/ColorMap.h"

class CListBox;

struct NamedColorMap {
  char name[30] = {};  // at most 29 characters
  ColorMap spectrum;

  NamedColorMap() = default;
  NamedColorMap(const char* entryName, const ColorMap& map);
  void SetName(const char* entryName);
};

class CColorSpecTable {
 public:
  enum : int { FIND_NAME = 1, FIND_SPECTRUM = 2 };

  int GetSize() const { return int(m_entries.size()); }
  // An index outside the table is the internal error (command abandoned).
  void GetEntry(int index, NamedColorMap& entry) const;
  void GetName(int index, char* buffer, int length) const;
  const ColorMap& GetSpectrum(int index) const;
  const char* GetNamePtr(int index) const;
  // The first index whose entry matches by name (FIND_NAME, ignoring case)
  // and / or by content (FIND_SPECTRUM, not ColorMap::Differs), else -1.
  int Find(const NamedColorMap& entry, int flags) const;
  // The spectrum of the first entry of that name, ignoring case; null.
  const ColorMap* LoadByName(const char* name) const;
  void RemoveAt(int index);
  // A negative index is the internal error; beyond the size: the end.
  // Without force an identical entry's index is returned instead.
  int InsertSpectrum(int index, const NamedColorMap& entry, bool force);
  // Appends; without force an identical entry or a same-named one gives
  // its index when quiet, else 5216 / 5217 and -1.
  int AddSpectrum(bool quiet, const NamedColorMap& entry, bool force);
  // Overwrites entry index; 5216 / 5217 and -1 when another entry is
  // identical or has the name.
  int ReplaceAt(int index, const NamedColorMap& entry);
  // One item per entry, in order, with the entry's index as item data.
  void FillListBox(CListBox* list) const;
  void RemoveAll() { m_entries.clear(); m_unreadTail.clear(); }

  // Reads the file (null: the kept path). True when the whole file was
  // read. A bad entry stops the read after its message with the entries
  // before it in the table; the entries from the bad one on are kept as
  // they stand in the file and written after the table by WriteIni, so that
  // saving the table never loses them.
  bool LoadIni(const char* path = nullptr);
  bool LoadIniText(const std::string& text, const char* path);
  bool LoadIniLines(const std::vector<std::string>& lines, const char* path);
  // Writes the file (null: the kept path); false after 5012 / 5014.
  bool WriteIni(const char* path = nullptr) const;
  std::string FormatIni() const;
  // Whether the last read stopped at a bad entry (its lines are kept).
  bool HasUnreadEntries() const { return !m_unreadTail.empty(); }

 private:
  void CheckIndex(int index) const;
  std::vector<NamedColorMap> m_entries;
  std::vector<std::string> m_unreadTail;
};

extern CColorSpecTable g_colorSpectra;
// The full path of the ColorSpectrum.ini that was read.
extern CString g_colorSpectrumIniPath;

// Start-up: finds ColorSpectrum.ini through the data-file search, keeps its
// path and reads it. False with 5015 when it is nowhere (start-up ends);
// a file that cannot be read whole reports its own messages and gives true,
// since its named spectra are all that is missing then.
bool LoadColorSpectrumTable();
