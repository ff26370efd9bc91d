// Map documents of the older file families, opened as current documents.
//
// Both families carry a 92-byte header whose 16-bit word at offset 80 tells
// the layout: 791, 2352 and 4135 are memory images of a 16-bit program (a
// directory of blocks, records inside blocks linked by segment:offset
// references); 10640, 10641 and 16697 are read front to back (settings,
// map frame, style tables, then every layer with its objects). Nothing is
// ever written in these layouts.
//
// Every size, count, reference and chain of a file is checked: a record
// that leaves its block or segment, a count past its data, a chain that
// runs in a circle or a block the directory does not list refuses the file
// with one message (5017 "File is corrupted", 5000 "Internal Error", 5001
// when memory runs out, 5127 for an image that cannot be converted); a
// failed load leaves a document the caller discards.
#pragma once

#include <cstddef>

#include "win/types.h"

class CPlotDoc;
class CLegacyDocReader;

// The version words of the older files.
enum : WORD {
  kOldDocVersion791 = 791,
  kOldDocVersion2352 = 2352,
  kOldDocVersion4135 = 4135,
  kOldDocVersion10640 = 10640,
  kOldDocVersion10641 = 10641,
  kOldDocVersion16697 = 16697,
};
constexpr int kOldDocHeaderSize = 92;
// The file version of a map converted from an older family.
constexpr DWORD kConvertedFileVersion = 255;

// One of the six version words above.
bool IsOldDocumentVersion(WORD version);
// Directory family (791, 2352, 4135).
bool IsOldDirectoryFamily(WORD version);

// Builds the document from the file the reader is on (positioned anywhere):
// true when the whole document was read. A failure has been reported once.
// The caller sets the reader's scale factor (family A: g_logPerInch / 1000)
// and its file name.
bool ReadOldMapDocument(CPlotDoc* doc, CLegacyDocReader* reader);

// Opens a file of an older family into a new, empty document (the document
// file's older-format hook). A file whose version word is none of the six is
// refused with message 5025. On success the document is unmodified.
bool OpenOldMapDocument(CPlotDoc* doc, const char* path);
// The same over bytes in memory (name stands for the path).
bool OpenOldMapDocumentFromBytes(CPlotDoc* doc, const BYTE* data, size_t size, const char* name);
