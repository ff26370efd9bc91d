// The worksheet engine's binary interface: the records exchanged with the
// engine module (libvkwks.so) and its 78-entry function table, filled by the
// module's "wksInitialize". Sheets are addressed by windows: every window
// given to the engine shows one sheet; windows attached to one sheet share
// its cells, formats and undo. Rows and columns are 0-based; as a range's
// first row and column -1,-1 is the whole sheet, -1 in the row alone entire
// columns, -1 in the column alone entire rows. Results are nonzero on
// success, else wksGetLastError gives the code (WKSERR_*).
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/types.h"

// Cell value types
#define WKS_EMPTY 0
#define WKS_NUMBER 1
#define WKS_TEXT 2

// Format sources of a cell
#define WKS_SOURCE_DEFAULT 0
#define WKS_SOURCE_COLUMN 1
#define WKS_SOURCE_ROW 2
#define WKS_SOURCE_CELL 3

// Modes of wksInsertCells and wksDeleteCells
#define WKS_INSERT_DOWN 1
#define WKS_INSERT_RIGHT 2
#define WKS_DELETE_CLEAR 3
#define WKS_DELETE_UP 4
#define WKS_DELETE_LEFT 5

// Codes of wksGetLastError
#define WKSERR_NONE 0
#define WKSERR_ARGUMENT 1     // an argument out of its range
#define WKSERR_NOT_SHEET 2    // the window shows no sheet of this engine
#define WKSERR_MEMORY 3       // out of memory
#define WKSERR_BUFFER 4       // the buffer cannot hold the value
#define WKSERR_NO_ACTION 5    // nothing to undo or redo, or no open action
#define WKSERR_FORMAT 6       // unknown file format or a malformed file
#define WKSERR_FILE 7         // the file cannot be read or written
#define WKSERR_CANCELLED 8    // cancelled by the user
#define WKSERR_FULL 9         // the change would push cells off the sheet

// Hit-test areas of wksHitTest
#define WKS_HIT_NOWHERE 0
#define WKS_HIT_CELL 9
#define WKS_HIT_COLUMN_HEADER 10
#define WKS_HIT_ROW_HEADER 11
#define WKS_HIT_CORNER 12
#define WKS_HIT_COLUMN_EDGE 13
#define WKS_HIT_ROW_EDGE 14
#define WKS_HIT_VSCROLL 15
#define WKS_HIT_HSCROLL 16
#define WKS_HIT_SIZE_BOX 17

// Engine notifications (the library's notification callback receives them)
#define WKSN_BEGIN_COLUMN_WIDTH 115
#define WKSN_BEGIN_ROW_HEIGHT 116
#define WKSN_BEGIN_ENTRY 117
#define WKSN_END_COLUMN_WIDTH 120
#define WKSN_END_ROW_HEIGHT 121
#define WKSN_END_ENTRY 122
#define WKSN_UNDO_MEMORY 125
#define WKSN_PROGRESS 126
#define WKSN_FORMAT_LOSS 128
#define WKSN_QUESTION 129
#define WKSN_WINDOW_IN_USE 131
#define WKSN_MODIFIED 134

// Built-in file format codes the engine reads and writes in memory
#define WKS_FORMAT_SYLK 2
#define WKS_FORMAT_CLIPTEXT 13

#pragma pack(push, 1)
// The cell format record (24 bytes).
struct WksFormat {
  uint8_t numericType;  // 0 General, 1 Fixed, 2 Exponential, 3 Currency, 4 Date/Time
  uint8_t digits;       // 0..18
  uint16_t flags;       // bit 0 thousands separator; other bits carried
  int16_t alignment;    // 0 General, 1 Left, 2 Center, 3 Right
  uint8_t unused6[2];
  int32_t attribute;
  int32_t backColor;  // 0x00BBGGRR, -1 none
  uint8_t engineData[4];
  uint8_t dateFormat;  // 0..13
  uint8_t timeFormat;  // 0..7
  uint8_t unused22[2];
};
#pragma pack(pop)
static_assert(sizeof(WksFormat) == 24, "the cell format record is 24 bytes");
static_assert(offsetof(WksFormat, backColor) == 12 && offsetof(WksFormat, dateFormat) == 20);

// The format a new sheet has as its default.
WksFormat WksDefaultFormat();

// The page layout of wksPaginate (80 bytes; lengths in tenths of a
// millimetre from the printable area's top left corner). The device
// contexts are the print job's identifiers.
#define WKS_LAYOUT_GRIDLINES 0x1000
#define WKS_LAYOUT_ROW_HEADINGS 0x2000
#define WKS_LAYOUT_COLUMN_HEADINGS 0x4000
#define WKS_LAYOUT_COLOUR 0x8000
#define WKS_LAYOUT_TEXT_AS_GRAPHICS 0x10000
#define WKS_LAYOUT_ONLY 0x80000000u
struct WksPageLayout {
  uint32_t outputDC;
  uint32_t spoolDC;
  int32_t areaLeft, areaTop, areaRight, areaBottom;
  int32_t scaleX, scaleY;  // percent
  uint32_t flags;
  int32_t firstRow, firstColumn;
  int32_t lastRow;
  int32_t rowsLeft, columnsLeft;
  int32_t usedLeft, usedTop, usedRight, usedBottom;  // out
  int32_t pageRows, pageColumns;                      // out
};
static_assert(sizeof(WksPageLayout) == 80, "the page layout is 80 bytes");

struct WksRange {
  int firstRow;
  int firstCol;
  int lastRow;
  int lastCol;
};

// Information record of "wksGetInfo".
struct WksInfoRecord {
  uint16_t version;
  uint16_t zero;
  uint32_t engineVersion;  // filled by the engine
};

using WksNotifyFn = LRESULT (*)(HWND window, int code, void* data);
using WksErrorFn = int (*)(const void* errorRecord);

// Initialisation record of "wksInitialize" (the fields of the engine's
// 28-byte record, in order, with native pointers).
struct WksInitRecord {
  uint16_t version;  // at most 7
  uint16_t padding;
  HINSTANCE resourceInstance;
  const char* applicationName;
  uint32_t reserved;
  WksErrorFn errorCallback;
  WksNotifyFn notifyCallback;
  uint32_t engineFlags;
};

// Data of notification 125: may the coming change keep undo data?
struct WksUndoMemoryRecord {
  int32_t result;   // out: 1 keep undo, 2 go on without undo, 3 cancel
  int32_t size;     // out: the undo memory granted
  int32_t minimumSize;
  int32_t first;
  int32_t last;
};

// Data of notification 126: progress of a long engine operation.
struct WksProgressRecord {
  int32_t done;
  int32_t total;
  int32_t cancel;  // set by the callback to stop the operation
  const char* description;
  const char* title;  // of the progress window; null: the host's own
  int32_t hidden;     // nonzero: counted and cancellable, no window shown
};

// A file format the engine knows: the 180-byte format record. Texts are
// zero-ended. The libraries are named as "<NAME>.DLL" and found as
// lib<name>.so beside the engine (wsi/WsiKit.h).
struct WksFormatInfo {
  char description[40];    // 0: shown in dialogs, part of the option sections' names
  char extension[16];      // 40: default extension without the dot
  int32_t flags;           // 56: WKS_FORMAT_CLIPBOARD_ONLY
  char importLibrary[20];  // 60: "" cannot be read
  char pasteNames[40];     // 80: comma-separated clipboard names it pastes from
  char exportLibrary[20];  // 120: "" cannot be written
  char copyName[40];       // 140: clipboard name it is copied under ("" none)
};
static_assert(sizeof(WksFormatInfo) == 180, "the format record is 180 bytes");
#define WKS_FORMAT_CLIPBOARD_ONLY 1

// Format codes of the engine's table
#define WKS_FORMAT_DAT 1
#define WKS_FORMAT_CSV 3
#define WKS_FORMAT_TEXT 4
#define WKS_FORMAT_EXCEL 5
#define WKS_FORMAT_WK1 6
#define WKS_FORMAT_WKS 9
#define WKS_FORMAT_WR1 11
#define WKS_FORMAT_BNA 12
#define WKS_FORMAT_BLN 14
#define WKS_FORMAT_INTERNAL 15  // the engine's own form on the clipboard (lossless)
#define WKS_FORMAT_NATIVE 16    // the engine's own file (lossless)
#define WKS_FORMAT_DBF 17
#define WKS_FORMAT_XLSX 18

// Progress of a file read or write: 0 to 1; answers 0 to cancel.
using WksFileProgressFn = int (*)(void* data, double fraction);

// Import of a block of memory or a file into a sheet at a cell. The file is
// read into a sheet of its own first: a failed or cancelled read changes
// nothing.
struct WksImportRequest {
  int32_t row;
  int32_t col;
  const char* path;  // files
  const void* data;  // memory
  size_t size;
  int32_t format;    // in; out: the format read
  const char* options;
  // in: nonzero replaces the whole sheet (cells, formats, sizes) by the file
  int32_t replaceSheet = 0;
  WksFileProgressFn progress = nullptr;  // may be null
  void* progressData = nullptr;
  char* message = nullptr;  // out (may be null): what went wrong, zero-ended
  int32_t messageSize = 0;
  // out: the block read (rows and cols 0 when the file held no cells)
  int32_t firstRow = 0, firstCol = 0, rows = 0, cols = 0;
};
// Export of a block of a sheet to a file or memory.
struct WksExportRequest {
  WksRange range;
  const char* path;  // files
  int32_t format;
  const char* options;
  void* data;        // out (memory): a block of malloc'd bytes, freed by the caller with free()
  size_t size;       // out (memory)
  WksFileProgressFn progress = nullptr;  // may be null
  void* progressData = nullptr;
  char* message = nullptr;  // out (may be null): what went wrong, zero-ended
  int32_t messageSize = 0;
  // nonzero: the bytes become a file of this format (a file export asks the
  // host before cell formats the format cannot keep are lost)
  int32_t toFile = 0;
};

struct WksEngineTable {
  // identity
  BOOL (*wksTerminate)(void* instance);
  UINT (*wksGetSheetId)(HWND sheet);
  int (*wksGetLastError)(HWND sheet);
  BOOL (*wksSetModified)(HWND sheet, BOOL modified);
  BOOL (*wksIsModified)(HWND sheet);
  int (*wksHitTest)(HWND window, int screenX, int screenY);
  int (*wksEnumSheets)(void* instance, HWND* sheets, int capacity);
  int (*wksEnumSheetWindows)(HWND sheet, HWND* windows, int capacity);
  BOOL (*wksAttachWindow)(HWND sheet, HWND window);
  // cells
  int (*wksGetCell)(HWND sheet, int row, int col, void* buffer, int size);
  BOOL (*wksSetCell)(HWND sheet, int row, int col, const void* data, int type);
  int (*wksGetCellType)(HWND sheet, int row, int col);
  int (*wksGetCellTextLength)(HWND sheet, int row, int col);
  BOOL (*wksGetCellText)(HWND sheet, int row, int col, char* buffer, int size);
  // formats
  BOOL (*wksGetCellFormat)(HWND sheet, int row, int col, WksFormat* format);
  BOOL (*wksSetCellFormat)(HWND sheet, int row, int col, const WksFormat* format);
  BOOL (*wksGetRowFormat)(HWND sheet, int row, WksFormat* format);
  BOOL (*wksSetRowFormat)(HWND sheet, int row, const WksFormat* format);
  BOOL (*wksGetColumnFormat)(HWND sheet, int col, WksFormat* format);
  BOOL (*wksSetColumnFormat)(HWND sheet, int col, const WksFormat* format);
  BOOL (*wksGetDefaultFormat)(HWND sheet, WksFormat* format);
  BOOL (*wksSetDefaultFormat)(HWND sheet, const WksFormat* format);
  BOOL (*wksRowHasFormat)(HWND sheet, int row);
  BOOL (*wksColumnHasFormat)(HWND sheet, int col);
  int (*wksGetCellFormatSource)(HWND sheet, int row, int col);
  // sizes (twips)
  int (*wksGetColumnWidth)(HWND sheet, int col);
  BOOL (*wksSetColumnWidth)(HWND sheet, int col, int twips);
  int (*wksGetRowHeight)(HWND sheet, int row);
  BOOL (*wksSetRowHeight)(HWND sheet, int row, int twips);
  int (*wksGetDefaultColumnWidth)(HWND sheet);
  BOOL (*wksSetDefaultColumnWidth)(HWND sheet, int twips);
  int (*wksGetDefaultRowHeight)(HWND sheet);
  BOOL (*wksSetDefaultRowHeight)(HWND sheet, int twips);
  // extents
  BOOL (*wksGetUsedRange)(HWND sheet, int* firstRow, int* firstCol, int* lastRow, int* lastCol);
  BOOL (*wksGetColumnExtent)(HWND sheet, int col, int* firstRow, int* lastRow);
  // actions
  BOOL (*wksBeginAction)(HWND sheet, const char* name);
  BOOL (*wksEndAction)(HWND sheet, BOOL success);
  BOOL (*wksGetUndoName)(HWND sheet, char* buffer, int size);
  BOOL (*wksGetRedoName)(HWND sheet, char* buffer, int size);
  BOOL (*wksUndo)(HWND sheet);
  BOOL (*wksRedo)(HWND sheet);
  // structure
  BOOL (*wksInsertCells)(HWND sheet, const WksRange* range, int mode);
  BOOL (*wksDeleteCells)(HWND sheet, const WksRange* range, int mode);
  BOOL (*wksInsertRows)(HWND sheet, int firstRow, int count);
  BOOL (*wksDeleteRows)(HWND sheet, int firstRow, int count);
  BOOL (*wksInsertColumns)(HWND sheet, int firstCol, int count);
  BOOL (*wksDeleteColumns)(HWND sheet, int firstCol, int count);
  BOOL (*wksClearSheet)(HWND sheet);
  // files
  BOOL (*wksGetPath)(HWND sheet, char* buffer, int size);
  BOOL (*wksSetPath)(HWND sheet, const char* path);
  int (*wksGetFileFormat)(HWND sheet);
  BOOL (*wksSetFileFormat)(HWND sheet, int format);
  BOOL (*wksGetFormatInfo)(int format, WksFormatInfo* info);
  int (*wksGetFormatList)(int* formats, int capacity);
  BOOL (*wksImportFile)(HWND sheet, const WksImportRequest* request);
  BOOL (*wksImportData)(HWND sheet, const WksImportRequest* request);
  BOOL (*wksExportFile)(HWND sheet, WksExportRequest* request);
  BOOL (*wksExportData)(HWND sheet, WksExportRequest* request);
  // windows
  BOOL (*wksGetActiveCell)(HWND window, int* row, int* col);
  BOOL (*wksSetActiveCell)(HWND window, int row, int col);
  BOOL (*wksScrollToActiveCell)(HWND window);
  BOOL (*wksGetScrollPosition)(HWND window, int* topRow, int* leftCol);
  int (*wksGetSelectionCount)(HWND window);
  BOOL (*wksGetSelection)(HWND window, int index, int* firstRow, int* firstCol, int* lastRow, int* lastCol);
  BOOL (*wksClearSelection)(HWND window);
  BOOL (*wksAddSelection)(HWND window, const WksRange* range);
  BOOL (*wksGetRedraw)(HWND window);
  BOOL (*wksSetRedraw)(HWND window, BOOL redraw);
  BOOL (*wksPaginate)(HWND sheet, void* pageLayout);
  // other
  BOOL (*wksGetSheetName)(HWND sheet, char* buffer, int size);
  int (*wksRegisterFilter)(const WksFormatInfo* filter);
  BOOL (*wksTextToNumber)(HWND sheet, const WksRange* range);
  BOOL (*wksNumberToText)(HWND sheet, const WksRange* range, BOOL fixedWidth, int digits, BOOL leadingZeros);
  BOOL (*wksReleaseWindow)(HWND window);  // the window no longer shows its sheet
  BOOL (*wksSetSheetName)(HWND sheet, const char* name);
  BOOL (*wksSortRange)(HWND sheet, const WksRange* range, const int* keyColumns, const BOOL* descending, int keys);
  BOOL (*wksColumnHasWidth)(HWND sheet, int col);
  BOOL (*wksRowHasHeight)(HWND sheet, int row);
};
static_assert(sizeof(WksEngineTable) == 78 * sizeof(void*), "the engine table has 78 entries");

// The module's two exports, found by name.
using WksGetInfoFn = BOOL (*)(WksInfoRecord* info);
using WksInitializeFn = void* (*)(const WksInitRecord* init, WksEngineTable* table);
// An optional third export: rearranges the rows of a block at once, row
// order[i] (one entry per row of the block) going to the block's row i, with
// the cells' own formats; an open action keeps the block once.
using WksPermuteRowsFn = BOOL (*)(HWND sheet, const WksRange* block, const int* order);
// The change stamp of a window's sheet: a new one after every change of its
// cells, lines or contents, never one another sheet had (0: not a sheet).
// Callers keep what they read from a sheet as long as the stamp is the same.
using WksGetChangeStampFn = uint64_t (*)(HWND sheet);
// An optional fourth export: the resolver that turns the device-context
// identifiers of a page layout into something to draw on. A page layout that
// is to be drawn (WKS_LAYOUT_ONLY clear) needs it: the painter is the window
// system's painter (opaque here) of the page, its origin the printable
// area's top left corner, at the resolution given in pixels per inch.
struct WksPageDevice {
  void* painter;
  int dpiX, dpiY;
};
using WksPageDeviceFn = BOOL (*)(uint32_t deviceContext, WksPageDevice* device);
using WksSetPageDevicesFn = void (*)(WksPageDeviceFn resolver);
// An optional fifth export: sets the window's top visible row and left
// visible column.
using WksSetScrollPositionFn = BOOL (*)(HWND window, int topRow, int leftCol);
extern "C" {
BOOL wksGetInfo(WksInfoRecord* info);
void* wksInitialize(const WksInitRecord* init, WksEngineTable* table);
BOOL wksPermuteRows(HWND sheet, const WksRange* block, const int* order);
uint64_t wksGetChangeStamp(HWND sheet);
void wksSetPageDevices(WksPageDeviceFn resolver);
BOOL wksSetScrollPosition(HWND window, int topRow, int leftCol);
}
