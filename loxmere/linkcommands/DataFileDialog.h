// The data-file dialog: the worksheet engine's readable formats in the
// program's preferred order, the database types while the data-access
// library is present, several files at once in a small answer buffer, and
// the "ForceOptions" flag kept in map.ini.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "worksheet/WksFileDialogs.h"

class CDataFileDialog : public CWksFileDialog {
 public:
  // title: "Open Data File", "Merge Data File", "Open Location File", or
  // "Save As" for the save form (the same filter without database types).
  CDataFileDialog(CWnd* parent, const char* title);
  ~CDataFileDialog() override;

  // The engine's format codes in the order the dialog lists them.
  std::vector<int> ListedFormats() const;
  bool GetForceOptions() const { return m_forceOptions; }
  void SetForceOptions(bool on) { m_forceOptions = on; }
  // The answer did not fit the dialog's buffer.
  bool TooManyFiles() const { return m_tooMany; }

  // The bytes of the answer buffer: a folder and its names, or one path.
  static constexpr size_t kAnswerBuffer = 266;

 protected:
  bool BuildFilter(std::string& out) override;
  int InitialFilterIndex() override;
  int Finish(bool ok) override;

 private:
  bool WithDatabases() const;
  bool m_forceOptions = false;
  bool m_tooMany = false;
};

// "Access" (".MDB") 0, "Paradox" (".DB") 1 by the path's extension while
// the data-access library is present; -1 otherwise.
int DatabaseTypeIndex(const char* path);
bool IsXlsFileName(const char* path);
// The dialog at the path (its name the initial file, its folder the initial
// folder; none: the current folder). False when cancelled; a selection too
// large for the dialog reports 5096. path becomes the first file chosen and
// format its extension's (-3 when unknown).
bool RunDataFileDialog(CDataFileDialog& dialog, std::string& path, int* format);
// The folder of the path, with its trailing separator, as setting "datFile".
void RememberDataFolder(const std::string& path);
// The "datFile" folder joined with the file name of the path (the path as
// it is when no folder is remembered): where the data-file dialog starts.
std::string DataFolderStart(const char* path);

class LXWksDoc;
// "Open Data File" at the path: a worksheet with one reference for the
// caller (null: cancelled or unreadable). Several files are merged one
// below the other into a new worksheet; a file an open worksheet shows is
// that worksheet; any other is read into a new one. path becomes the file
// read (the last one merged). With a connection pair given, a database
// file's table comes into a new worksheet with its connection in the pair
// and its name in `table` (the pair held before is closed first; any other
// file closes it too); without one a database file is refused.
LXWksDoc* OpenDataFileAsWorksheet(CWnd* parent, std::string& path, int32_t* connection = nullptr,
                                  std::string* table = nullptr);
// The data-file choice of the map sheets' Data page: the dialog in the
// "datFile" folder; the worksheet chosen replaces the one held (its
// reference released); the folder is remembered.
bool OpenDataFileDialog(CWnd* parent, std::string& path, LXWksDoc** worksheet);
// The same with a connection pair for a database file's table (see
// OpenDataFileAsWorksheet).
bool OpenDataFileDialog(CWnd* parent, std::string& path, LXWksDoc** worksheet, int32_t* connection,
                        std::string* table);
