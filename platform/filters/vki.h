/* The interface between the mapping program and its import filters.
 *
 * An import filter is a shared library loaded at run time. It exports one
 * function, VKI_INFO, that the program calls with a VKI_INFO_RECORD holding
 * the interface version; the filter answers nonzero when it speaks that
 * version and fills its own entries of the VKI_ENTRIES table. The program
 * then calls `initialise`, fills its callbacks into the table and calls
 * `run` once or twice per file; the filter calls `record` once per object.
 *
 * The layout is the program's own 64-bit form: records are plain C structs
 * and every pointer has its natural width. The comment on each field gives
 * the byte position of the same field in the classic 32-bit record layout,
 * so that both can be read side by side.
 *
 * Plain C: no C++ or toolkit types. Text is UTF-8; doubles are map
 * coordinates in the file's own system, y up. */
#ifndef LOXMERE_VKI_H
#define LOXMERE_VKI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VKI_VERSION 5

/* ---- Records of the calls -------------------------------------------- */

/* Argument of VKI_INFO: {version, 0, 0}. */
typedef struct VKI_INFO_RECORD {
  uint16_t version; /* 0 */
  uint16_t zero1;   /* 2 */
  uint16_t zero2;   /* 4 */
} VKI_INFO_RECORD;

/* Argument of `initialise`: the first word is the version. */
typedef struct VKI_OPEN_RECORD {
  uint16_t version; /* 0 */
} VKI_OPEN_RECORD;

/* Argument of `query`: version set to 5 by the caller; the filter answers
 * its file type code. */
typedef struct VKI_QUERY_RECORD {
  uint16_t version;  /* 0 */
  uint16_t fileType; /* 8 */
} VKI_QUERY_RECORD;

/* File type codes the program knows. */
enum {
  VKI_FILE_IMAGE_108 = 108,
  VKI_FILE_IMAGE_109 = 109,
  VKI_FILE_IMAGE_114 = 114,
  VKI_FILE_ZLEVELS = 116,
  VKI_FILE_GEOREFERENCED_IMAGE = 120,
  VKI_FILE_IMAGE_132 = 132,
  VKI_FILE_IMAGE_144 = 144
};

/* Run flags. */
enum {
  VKI_RUN_EXTENT_PASS = 0x0703,
  VKI_RUN_OBJECT_PASS = 0x0302,
  VKI_RUN_METAFILE_MEMORY = 0x0603,
  VKI_RUN_IMAGE_LOAD = 0x0403,
  VKI_RUN_ASK_OPTIONS = 0x0040, /* the filter may show its own options */
  VKI_RUN_IMAGE_OPTIONS = 0x0004
};

/* Results of `run`. */
enum { VKI_RESULT_OK = 1, VKI_RESULT_WRONG_FORMAT = 5 };

struct VKI_ENTRIES;

typedef struct VKI_RUN_RECORD {
  uint16_t flags;              /* 0 */
  const char* path;            /* 4: empty for the memory run */
  struct VKI_ENTRIES* entries; /* 8 */
  void* state;                 /* 12: handed back to every callback */
  uint32_t reserved;           /* 16: 0 */
  const char* options;         /* 20: the caller's option string */
} VKI_RUN_RECORD;

/* Progress record handed to the progress callback. */
typedef struct VKI_PROGRESS_RECORD {
  double fraction; /* 16: 0 to 1 */
  int32_t cancel;  /* 36: set to 1 by the program when the user cancels */
} VKI_PROGRESS_RECORD;

/* ---- Record parts ------------------------------------------------------ */

/* Record types */
enum {
  VKI_REC_HEADER = 0,
  VKI_REC_POINT = 1,
  VKI_REC_POLYLINE = 2,
  VKI_REC_POLYGON = 3,
  VKI_REC_TEXT = 4,
  VKI_REC_ELLIPSE = 5,
  VKI_REC_ARC = 6,
  VKI_REC_PIE = 8,
  VKI_REC_CHORD = 9,
  VKI_REC_RECTANGLE = 10,
  VKI_REC_ROUNDRECT = 11,
  VKI_REC_IMAGE = 12,
  VKI_REC_LAYER_NAME = 13,
  VKI_REC_ZLEVEL = 14,
  VKI_REC_METAFILE = 15,
  VKI_REC_FAULT = 17,
  VKI_REC_END = 16000
};

/* Flags of the common head */
enum { VKI_HAS_IDS = 0x02, VKI_HAS_LINE = 0x08, VKI_HAS_FILL = 0x10 };

/* Header flags (typeFlags of the header record) */
enum {
  VKI_HDR_EXTENT = 0x10,
  VKI_HDR_PROJECTION = 0x20,
  VKI_HDR_GEOREFERENCE = 0x40,
  VKI_HDR_DATUM = 0x80
};

typedef struct VKI_HEAD {
  int32_t type;       /* 0 */
  int32_t position;   /* 4: byte position of the record in the file */
  int32_t flags;      /* 8 */
  uint16_t typeFlags; /* 12 */
} VKI_HEAD;

/* Identifier block: primary and secondary ID. */
typedef struct VKI_IDS {
  char primary[80];   /* 0 */
  char secondary[80]; /* 80 */
} VKI_IDS;

/* Content types of attribute values */
enum { VKI_ATTR_UNSTATED = 0, VKI_ATTR_TEXT = 1, VKI_ATTR_REAL = 2, VKI_ATTR_INTEGER = 3, VKI_ATTR_BOOLEAN = 4 };

typedef struct VKI_ATTRIBUTE {
  const char* name;
  const char* value;
  int32_t type;
} VKI_ATTRIBUTE;

/* A list of named values. A last item named "Layer" names the object's
 * layer. */
typedef struct VKI_ATTRIBUTE_LIST {
  int32_t count;
  const VKI_ATTRIBUTE* items;
} VKI_ATTRIBUTE_LIST;

/* Line attributes */
typedef struct VKI_LINE {
  uint8_t flags;            /* 0: bit 0 a composite style is given */
  uint8_t pad1;             /* 1 */
  uint8_t blue, green, red; /* 2, 3, 4 */
  int32_t style;            /* 8: -1 none given, 0 to 5 the stock styles */
  double width;             /* 16: map units */
  int32_t dashCount;        /* 24: 0 to 10 */
  float dashes[10];         /* 28: map units */
  const void* composite;    /* 68 */
} VKI_LINE;

/* Fill attributes */
typedef struct VKI_FILL {
  uint8_t foreground[3];  /* 2: blue, green, red */
  uint8_t background[3];  /* 5: blue, green, red */
  int32_t mode;           /* 8 */
  int32_t kind;           /* 12: 0, 2..7, 8 pattern bitmap; others plain */
  const void* patternDib; /* 16: packed DIB of an 8 x 8 pattern (kind 8) */
} VKI_FILL;

typedef struct VKI_RECT {
  double left, top, right, bottom;
} VKI_RECT;

/* The georeference block of the header (its 696 bytes): how the source
 * space of an image (pixels, 0, 0 at the top left corner) lies on the map.
 * Bit 0 of flags: control points are given; bit 1: only the frame's six
 * affine parameters, x' = a0 x + a1 y + a2, y' = a3 x + a4 y + a5. */
enum { VKI_GEOREF_CONTROL_POINTS = 0x01, VKI_GEOREF_FRAME = 0x02, VKI_MAX_CONTROL_POINTS = 15 };

typedef struct VKI_CONTROL_POINT {
  double sourceX, sourceY; /* source space */
  double mapX, mapY;       /* map coordinates */
} VKI_CONTROL_POINT;

typedef struct VKI_GEOREFERENCE {
  uint8_t flags;                                     /* 0 */
  uint8_t pad1[7];
  int32_t count;                                     /* 8: control points */
  int32_t pad2;
  VKI_CONTROL_POINT points[VKI_MAX_CONTROL_POINTS]; /* 16 */
  uint8_t pad3[24];
  double affine[6];                                  /* 520 */
  uint8_t reserved[128];
} VKI_GEOREFERENCE;

/* ---- Records ------------------------------------------------------------ */

typedef struct VKI_HEADER {
  VKI_HEAD head;                       /* 0 */
  const char* description;             /* 16 */
  VKI_RECT extent;                     /* 128: left, top, right, bottom */
  int32_t projectionType;              /* 160: -1 none, 0 lat/lon, others projected */
  double projectionParams[12];         /* 160 */
  int32_t ellipsoid;                   /* 160 */
  const char* projectionText;          /* 160: the file's own description (WKT, PROJ) */
  uint8_t georeference[696];           /* 560: bit 0 control points, bit 1 frame only */
  int32_t datumCode;                   /* 1256 */
  const void* datum;                   /* 1260 */
  const VKI_ATTRIBUTE_LIST* attributes; /* 1432: the attribute names */
} VKI_HEADER;

typedef struct VKI_POINT {
  VKI_HEAD head;                        /* 0 */
  VKI_IDS* ids;                         /* 32 */
  const VKI_ATTRIBUTE_LIST* attributes; /* 192 */
  VKI_LINE line;                        /* 200 */
  VKI_FILL fill;                        /* 272 */
  double x, y;                          /* 304, 312 */
} VKI_POINT;

typedef struct VKI_POLYLINE {
  VKI_HEAD head;                        /* 0 */
  VKI_IDS* ids;                         /* 32 */
  const VKI_ATTRIBUTE_LIST* attributes; /* 192 */
  VKI_LINE line;                        /* 200 */
  int32_t count;                        /* 300 */
  const double* vertices;               /* 304: x, y pairs */
} VKI_POLYLINE;

typedef struct VKI_POLYGON {
  VKI_HEAD head;                        /* 0 */
  VKI_IDS* ids;                         /* 32 */
  const VKI_ATTRIBUTE_LIST* attributes; /* 192 */
  VKI_LINE line;                        /* 200 */
  VKI_FILL fill;                        /* 272 */
  int32_t ringCount;                    /* 300 */
  const int32_t* ringCounts;            /* 304 */
  const double* vertices;               /* 308: every ring's x, y pairs */
} VKI_POLYGON;

typedef struct VKI_TEXT {
  VKI_HEAD head;                        /* 0: typeFlags bit 0 base line by two points */
  double x, y;                          /* 16, 24 anchor */
  double x2, y2;                        /* 32, 40 second base-line point */
  double height;                        /* 48 */
  double widthDivisor;                  /* 56 */
  double angle;                         /* 64 radians */
  char faceName[32];                    /* 72 */
  uint16_t fontFlags;                   /* 152 */
  uint16_t fontWord;                    /* 154 */
  uint8_t textColour[3];                /* 234: blue, green, red */
  uint8_t backColour[3];                /* 237 */
  uint16_t alignment;                   /* 256 */
  const char* text;                     /* 264 */
  const VKI_ATTRIBUTE_LIST* attributes; /* 428 */
} VKI_TEXT;

/* Ellipse (5), rectangle (10), rounded rectangle (11) */
typedef struct VKI_SHAPE {
  VKI_HEAD head;                        /* 0 */
  VKI_IDS* ids;                         /* 32 */
  const VKI_ATTRIBUTE_LIST* attributes; /* 192 */
  VKI_LINE line;                        /* 200 */
  VKI_FILL fill;                        /* 272 */
  VKI_RECT box;                         /* 304 (296 for rectangles): x1, y1, x2, y2 */
  double rotation;                      /* 336 (328) radians */
  double cornerRadius;                  /* 336: rounded rectangles, map units */
} VKI_SHAPE;

/* Arc (6), pie (8), chord (9) */
typedef struct VKI_ARC {
  VKI_HEAD head;                        /* 0 */
  VKI_IDS* ids;                         /* 32 */
  const VKI_ATTRIBUTE_LIST* attributes; /* 192 */
  VKI_LINE line;                        /* 200 */
  VKI_FILL fill;                        /* 272: pie and chord */
  VKI_RECT box;                         /* 304 the ellipse's bounding rectangle */
  double startX, startY;                /* 344, 352 */
  double endX, endY;                    /* 360, 368 */
} VKI_ARC;

typedef struct VKI_IMAGE {
  VKI_HEAD head;                        /* 0 */
  const void* image;                    /* 12: packed DIB */
  VKI_RECT frame;                       /* 16 */
  const void* second;                   /* 52 */
  const VKI_ATTRIBUTE_LIST* attributes; /* 224 */
  size_t imageSize;                     /* bytes of the packed DIB */
  size_t secondSize;                    /* bytes of the second DIB (a 1-bit mask) */
} VKI_IMAGE;

typedef struct VKI_LAYER_NAME {
  VKI_HEAD head;    /* 0 */
  const char* name; /* 16 */
} VKI_LAYER_NAME;

typedef struct VKI_ZLEVEL {
  VKI_HEAD head; /* 0 */
  double z;      /* 16 */
} VKI_ZLEVEL;

typedef struct VKI_METAFILE {
  VKI_HEAD head;                        /* 0 */
  const VKI_ATTRIBUTE_LIST* attributes; /* 192 */
  VKI_RECT frame;                       /* 200 */
  const void* bytes;                    /* 232 */
  size_t size;
  int32_t kind; /* 236: 1 Windows metafile, 2 enhanced metafile */
} VKI_METAFILE;

/* The record that made the file wrong, sent just before the run answers
 * VKI_RESULT_WRONG_FORMAT so that the program can name it; a program that
 * does not know the type ignores it, and the run's answer stays the same. */
enum { VKI_FAULT_LINE = 0x01 }; /* head.flags: number is a line of a text file */

typedef struct VKI_FAULT {
  VKI_HEAD head;      /* position: byte position of the damaged record */
  int32_t number;     /* the record's (or line's) number in the file, 1 for the first; 0 unknown */
  const char* reason; /* what is wrong with it (UTF-8), or null */
} VKI_FAULT;

/* ---- The entry table --------------------------------------------------- */

typedef struct VKI_ENTRIES {
  /* filled by the filter */
  void* (*initialise)(const VKI_OPEN_RECORD* open);                /* 0: null = failure */
  void (*terminate)(void* handle);                                 /* 4 */
  int (*query)(VKI_QUERY_RECORD* query, void* reserved);           /* 8 */
  int (*run)(void* handle, const VKI_RUN_RECORD* run);             /* 12 */
  int (*runMemory)(void* handle, const VKI_RUN_RECORD* run, const void* bytes, size_t size); /* 16 */
  /* filled by the program */
  int (*record)(const VKI_HEAD* record, void* state);       /* 20: 0 stops the filter */
  int (*lineStyle)(void* reserved, VKI_LINE* line);          /* 32 */
  int (*colour)(void* reserved, uint8_t* blueGreenRed);      /* 36 */
  int (*linePreview)(int code, void* dc, void* hdc, const VKI_RECT* rect, VKI_LINE* line); /* 52 */
  /* 56: chain nonzero forwards to the filter's own progress callback */
  int (*progress)(int code, void* state, void* chain, VKI_PROGRESS_RECORD* progress);
  void* importCall; /* 84 */
} VKI_ENTRIES;

/* The exported entry: nonzero when the filter speaks info->version. */
typedef int (*VKI_INFO_FN)(const VKI_INFO_RECORD* info, VKI_ENTRIES* entries);

#ifdef __cplusplus
}
static_assert(sizeof(VKI_GEOREFERENCE) == 696, "the georeference block fills its 696 bytes");
static_assert(offsetof(VKI_GEOREFERENCE, affine) == 520, "the affine parameters at 520");
#endif

#endif
