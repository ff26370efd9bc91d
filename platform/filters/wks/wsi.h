/* The worksheet filter interface: how the worksheet engine and the worksheet
 * library talk to the filter libraries that read and write table files.
 *
 * A worksheet filter is a shared library (lib<name>.so beside the program;
 * the format records name it "<NAME>.DLL", see WsiKit.h) loaded at run time.
 * It exports one function, WSI_INFO, that the caller calls with a
 * WSI_INFO_RECORD holding the interface version; the filter answers nonzero
 * when it speaks that version and fills its entries of the WSI_ENTRIES
 * table. The caller then opens the filter (entry 0) with a WSI_OPEN_RECORD,
 * hands it requests (entry 3) and closes it (entry 1).
 *
 * Requests: WSI_REQ_TEST (does the file belong to this filter?), WSI_REQ_READ
 * (cells of a file or a memory block into a sheet), WSI_REQ_QUERY (the
 * records of a file, such as the sheets of a workbook, through the record
 * callback), WSI_REQ_WRITE (a block of a sheet into a file or memory).
 * Cells travel through WSI_CELLS: on a read the filter hands each cell to
 * put*, on a write it takes each cell with getCell. Rows and columns are
 * 0-based and relative: on a read to the first cell of the file, on a write
 * to the first cell of the block being written.
 *
 * Records are plain C structs whose pointers have their natural width; the
 * comment on a field gives its byte position in the classic 32-bit record
 * where one exists. Every struct that may grow begins with its size: a
 * filter uses a member only when the size given covers it. Members are only
 * ever added at the end.
 *
 * Text is UTF-8.
 *
 * The engine's format table (platform/vkwks/WksFilters.cpp) names these
 * libraries: 1, 3, 4 WSIDAT32 / WSWDAT (text), 2 WSISYLK / WSWSYLK, 5
 * WSIXLS / WSWXLS (.xls workbooks), 6 to 11 WSIWK / WSWWK (the Lotus family,
 * one library), 12 WSIBNA / WSWBNA, 14 WSIBLN / WSWBLN, 16 VKWKS (the
 * engine's own file), 17 WSIDBF / WSWDBF, 18 WSIXLSX / WSWXLSX. A workbook
 * filter answers the query of the options "CountSheetsAndStop=1" and
 * "PickSheetAndStop=1" with one WSI_REC_SHEET record (the sheet to read,
 * WSI_SHEET_SEVERAL set when the file holds more than one) and reads the
 * sheet named by "Sheet=" (the first without it). */
#ifndef LOXMERE_WSI_H
#define LOXMERE_WSI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WSI_VERSION 7

/* ---- Results of the requests -------------------------------------------- */
enum {
  WSI_OK = 1,           /* done */
  WSI_WRONG_FORMAT = 5, /* the file is not one this filter takes */
  WSI_FAILED = 7,       /* damaged file, or the file cannot be read or written */
  WSI_CANCELLED = 8,    /* the user (or a callback answering 0) stopped it */
  WSI_NO_MEMORY = 9,    /* out of memory, or a count beyond what the filter holds */
  WSI_UNSUPPORTED = 10  /* a request kind the filter does not serve */
};

/* ---- Kinds of requests --------------------------------------------------- */
enum {
  WSI_REQ_TEST = 1,  /* answer WSI_OK when the file is this filter's, WSI_WRONG_FORMAT when not */
  WSI_REQ_READ = 2,  /* read cells through request->record->cells */
  WSI_REQ_QUERY = 3, /* report records through request->record->record */
  WSI_REQ_WRITE = 4  /* write the block of request->record->cells */
};

/* ---- Records of the calls ------------------------------------------------ */

/* Argument of WSI_INFO: {version, 0, 0}. */
typedef struct WSI_INFO_RECORD {
  uint16_t version; /* 0 */
  uint16_t zero1;   /* 2 */
  uint16_t zero2;   /* 4 */
} WSI_INFO_RECORD;

/* The error callback of the caller: level 0 error, 1 warning; the text says
 * what went wrong. Answers 0 when the caller wants the filter to stop. */
typedef int (*WSI_ERROR_FN)(void* caller, int level, const char* text);

/* Argument of the open entry. */
typedef struct WSI_OPEN_RECORD {
  uint16_t version;          /* 0: WSI_VERSION */
  void* resourceInstance;    /* 4 */
  const char* applicationName; /* 8 */
  const char* iniPath;       /* 12: the caller's ini file, "" when none */
  WSI_ERROR_FN errorCallback; /* 16: may be null */
  void* errorCaller;         /* handed back to errorCallback */
  void* ownerWindow;         /* 20: null without a user */
} WSI_OPEN_RECORD;

/* ---- Records a query reports ---------------------------------------------- */
enum { WSI_REC_SHEET = 6 };

/* Head of every record the record callback receives. */
typedef struct WSI_RECORD_HEAD {
  int32_t kind; /* 0: WSI_REC_* */
} WSI_RECORD_HEAD;

/* A sheet of the file (kind 6). */
enum { WSI_SHEET_SEVERAL = 0x01 }; /* flags bit 0: the file holds several sheets */
typedef struct WSI_SHEET_RECORD {
  int32_t kind;      /* 0: WSI_REC_SHEET */
  int32_t index;     /* 4: 0-based position of the sheet in the file */
  int32_t count;     /* 8: number of sheets in the file */
  int32_t rows;      /* 12: rows used, -1 not known */
  int32_t cols;      /* 16: columns used, -1 not known */
  uint8_t reserved[32]; /* 20 */
  uint8_t flags;     /* 52: WSI_SHEET_* */
  uint8_t pad;       /* 53 */
  char name[256];    /* 54: zero-ended */
} WSI_SHEET_RECORD;

/* Answer 1 to go on, 0 to stop the query. */
typedef int (*WSI_RECORD_FN)(const WSI_RECORD_HEAD* record, void* callerData);

/* ---- The cell exchange ----------------------------------------------------- */
enum { WSI_CELL_EMPTY = 0, WSI_CELL_NUMBER = 1, WSI_CELL_TEXT = 2 };

/* The part of a cell's format that travels through files. numericType: 0
 * General, 1 Fixed, 2 Exponential, 3 Currency, 4 Date/Time; digits 0..18;
 * flags bit 0 thousands separator; alignment 0 General, 1 Left, 2 Center,
 * 3 Right; dateFormat 0..13 and timeFormat 0..7 as the engine's cell format
 * (0 none). A number with numericType 4 is a date number: days from
 * 1899-12-30, the time as the fraction. */
typedef struct WSI_CELL_FORMAT {
  uint8_t numericType;
  uint8_t digits;
  uint16_t flags;
  int16_t alignment;
  uint8_t dateFormat;
  uint8_t timeFormat;
} WSI_CELL_FORMAT;

/* One cell as a writer takes it. text is valid until the next call of
 * getCell; it is not zero-ended (length counts its bytes). */
typedef struct WSI_CELL {
  int32_t type;         /* WSI_CELL_* */
  double number;        /* numbers */
  const char* text;     /* texts */
  size_t length;        /* texts */
  WSI_CELL_FORMAT format; /* the cell's effective format */
} WSI_CELL;

typedef struct WSI_CELLS {
  uint32_t size; /* sizeof(WSI_CELLS) of the caller */
  void* sheet;   /* handed back to every call */

  /* Reading: the filter hands the cells of the file. Each answers 1, or 0
   * when the filter must stop (cancelled, or out of memory: the filter
   * answers WSI_CANCELLED). A cell beyond the sheet's last row or column is
   * refused with 0. */
  int (*putNumber)(void* sheet, int32_t row, int32_t col, double value);
  int (*putText)(void* sheet, int32_t row, int32_t col, const char* text, size_t length);
  int (*putFormat)(void* sheet, int32_t row, int32_t col, const WSI_CELL_FORMAT* format);
  int (*putColumnWidth)(void* sheet, int32_t col, int32_t twips);
  int (*putSheetName)(void* sheet, const char* name);

  /* Writing: the block to write, rows and cols counted from 0 (an empty
   * sheet gives 0 and 0), and the calls that read it. */
  int32_t rows;
  int32_t cols;
  int (*getCell)(void* sheet, int32_t row, int32_t col, WSI_CELL* cell);
  /* The text of a cell as the sheet shows it (numbers through their format)
   * into buffer, zero-ended and cut to size; answers the full length. */
  int32_t (*getDisplayText)(void* sheet, int32_t row, int32_t col, char* buffer, int32_t size);
  int32_t (*getColumnWidth)(void* sheet, int32_t col); /* twips */
  int32_t (*getSheetName)(void* sheet, char* buffer, int32_t size);

  /* Both: progress from 0 to 1; answers 0 when the user cancelled. */
  int (*progress)(void* sheet, double fraction);
} WSI_CELLS;

/* The filter record of a request: what the caller lends the filter. */
typedef struct WSI_FILTER_RECORD {
  uint32_t size;        /* sizeof(WSI_FILTER_RECORD) of the caller */
  WSI_RECORD_FN record; /* query: called per record; may be null otherwise */
  WSI_CELLS* cells;     /* read and write; null for a test and a query */
  /* Lets the user pick one of count sheet names: the index, or -1 when
   * cancelled. Null without a user: the filter takes the first sheet. */
  int (*chooseSheet)(void* callerData, const char* const* names, int32_t count);
} WSI_FILTER_RECORD;

typedef struct WSI_REQUEST {
  uint16_t kind;              /* 0: WSI_REQ_* */
  void* owner;                /* 4: the owner window, null for a test */
  const char* path;           /* 8: the file; null for memory */
  WSI_FILTER_RECORD* record;  /* 12 */
  void* callerData;           /* 16: handed back to record and chooseSheet */
  const char* options;        /* 20: "Key=Value;Key=Value", "" when none */
  intptr_t zero;              /* 24: 0 */
  /* memory instead of a file: read from data/size; a write with a null path
   * answers a block of malloc'd bytes in outData/outSize, freed by the
   * caller with free() */
  const void* data;
  size_t size;
  void* outData;
  size_t outSize;
  /* Out: what went wrong, zero-ended, when the answer is not WSI_OK (may
   * be null). */
  char* message;
  uint32_t messageSize;
} WSI_REQUEST;

/* ---- The entry table --------------------------------------------------------- */
typedef struct WSI_ENTRIES {
  void* (*open)(const WSI_OPEN_RECORD* open);             /* 0: the filter handle, null = failure */
  void (*close)(void* handle);                            /* 1 */
  void* reserved2;                                        /* 2 */
  int (*request)(void* handle, WSI_REQUEST* request);     /* 3: WSI_OK or another result */
  void* reserved[4];
} WSI_ENTRIES;

/* The exported entry: nonzero when the filter speaks info->version. */
typedef int (*WSI_INFO_FN)(const WSI_INFO_RECORD* info, WSI_ENTRIES* entries);
#define WSI_INFO_NAME "WSI_INFO"

#ifdef __cplusplus
}
#endif

#endif
