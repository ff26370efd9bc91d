// The worksheet library: start-up and shutdown (loading the worksheet
// engine, checking its version, filling its table), the library-wide state
// kept while it runs, engine actions and notifications.
#pragma once

#include <string>
#include <vector>

#include "vkwks/WksEngine.h"
#include "win/types.h"

class CWnd;
struct ErrorRecord;
class WksHost;

using WksErrorCallback = int (*)(const ErrorRecord* record);
using WksNotifyCallbackFn = LRESULT (*)(HWND window, int code, void* data);
struct WksHelpRequest;
using WksHelpCallbackFn = BOOL (*)(const WksHelpRequest* request);

struct WksGuid {
  uint32_t data1;
  uint16_t data2, data3;
  uint8_t data4[8];
  bool IsNull() const;
};

// The start-up block the host fills and hands to WksStartup.
struct WksStartupParams {
  WksStartupParams();
  uint16_t version;
  HINSTANCE resourceInstance;
  HWND mainWindow;
  const char* engineFileName;
  const char* applicationName;
  const char* helpFile;
  uint32_t reserved;
  const char* iniFile;
  WksErrorCallback errorCallback;
  WksNotifyCallbackFn notifyCallback;
  WksHelpCallbackFn helpCallback;
  uint32_t engineFlags;
  WksHost* host;
  const char* progId;
  const char* versionedProgId;
  WksGuid typeLibrary;
  WksGuid worksheetClass;
};

// The library-wide state from start-up until shutdown.
struct WksLibraryState {
  void* module = nullptr;    // the engine module
  void* instance = nullptr;  // the engine instance (nonzero while started)
  WksEngineTable engine{};
  WksPermuteRowsFn permuteRows = nullptr;  // the engine's row rearrangement, when it has one
  WksSetScrollPositionFn setScrollPosition = nullptr;  // the engine's scrolling, when it has one
  WksGetChangeStampFn changeStamp = nullptr;  // the sheets' change stamps, when the engine keeps them
  HINSTANCE resourceInstance = nullptr;
  HWND mainWindow = nullptr;
  std::string engineFileName, applicationName, helpFile, iniFile, progId, versionedProgId;
  uint32_t reserved = 0, engineFlags = 0;
  uint16_t version = 7;
  WksErrorCallback errorCallback = nullptr;
  WksNotifyCallbackFn notifyCallback = nullptr;
  WksHelpCallbackFn helpCallback = nullptr;
  WksHost* host = nullptr;
  WksGuid typeLibrary{}, worksheetClass{};
  std::string registryRoot;
  int pixelsPerInchX = 96, pixelsPerInchY = 96;
  int maxRow = 0, maxCol = 0;  // largest row and column index of a sheet
  bool dateTimeSupport = false, davere2 = false;
  // remembered dialog state reset at start-up
  uint32_t statisticsChoices = 0x20174;
  std::string transformHistory;
  int transformFlag = 0;
  // the clipboard sheet and its format table
  CWnd* clipboardWindow = nullptr;
  struct ClipFormat {
    int engineFormat;
    unsigned clipboardFormat;
  };
  std::vector<ClipFormat> clipFormats;
  unsigned markerFormat = 0;
};
extern WksLibraryState g_wks;

// The default identifiers of the type library and the worksheet class.
extern const WksGuid kWksDefaultTypeLibrary;
extern const WksGuid kWksDefaultWorksheetClass;

// Start-up: the engine instance, 0 on failure (reported; nothing stays loaded).
void* WksStartup(const WksStartupParams& params);
void WksShutdown(void* instance);
bool LoadWksEngine(const WksStartupParams& params);
void* BindWksEngine(const WksStartupParams& params);
void UnloadWksEngine();  // unloads the engine module once; later calls do nothing
bool RegisterWorksheetFilters();
bool IsWksStarted();

// The clipboard sheet (created at start-up, destroyed at shutdown).
bool CreateWksClipboardWindow();
void DestroyWksClipboardWindow();

// --- actions and notifications -------------------------------------------
// wksBeginAction with the name of string-table entry id (at most 39
// characters; "Changes" when missing).
BOOL BeginWksAction(HWND sheet, int nameId);
LRESULT WksNotifyCallback(HWND window, int code, void* data);
LRESULT SendWksNotification(HWND window, int code, void* data);
// Physical memory available to undo data (tests replace it; 0: the system's).
void SetWksAvailableMemoryForTests(long long bytes);

// Library notification codes
enum {
  WKSN_LIB_PROGRESS = 10000,
  WKSN_CELLS_CHANGED = 10001,
  WKSN_CELLS_COPIED = 10009,
  WKSN_CELLS_CUT = 10010,
  WKSN_CELLS_CLEARED = 10011,
  WKSN_CELLS_DELETED = 10012,
  WKSN_CELLS_INSERTED = 10013,
  WKSN_PASTED = 10014,
  WKSN_PASTED_SPECIAL = 10015,
};
