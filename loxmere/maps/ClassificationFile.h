// Class files ".cls": a class table kept as a profile-style text file.
//
//   [Class Version]      Ver=1, Type=<kind 1-6>, Classes=<count>
//   [Class %d]           MinMax="%.14lG %.14lG", then by kind:
//                          1 Fill (fill text form)
//                          2, 6 Color (colour name)
//                          3 Marker (marker text form)
//                          4 Line, LineES, Offsets, ShapeBulge, Font,
//                            LeadLine, LeadES
//                          5 nothing more
//                        and Name in every kind.
//
// Tables are the class arrays of the records: kind 1 HatchClass (made by
// AllocFillClassArray), kind 2 and 6 ColorClass, kind 3 MarkerClass, kind 4
// FlowClass, kind 5 TerritoryClass (malloc blocks of default entries).
#pragma once

#include "win/types.h"

// A class of the colour class tables (kinds 2 and 6, the prism and vector
// maps' classes): its limits, its colour and its name.
struct ColorClass {
  double min = 0.0;
  double max = 0.0;
  COLORREF color = 0;
  char name[32] = {};
};

struct MapDocStyles;
class CWnd;

// Writes the table; with keepFolder (automation) no dialog opens and a name
// without an existing folder goes into the program's folder, else a save
// dialog opens on the name ("default.cls" without one). False after a
// message (5012, 5014: the file is not left behind) or a cancelled dialog.
bool SaveClassFile(CWnd* parent, int kind, const void* table, int classCount, const char* fileName,
                   bool keepFolder, const MapDocStyles* styles);

// Reads a class file into a new table of the requested kind (*table, for
// the caller to free); the number of classes, 0 after a message (5015,
// 5019) or a cancelled dialog, with *table untouched. A file whose Ver is
// not 1 or whose class count is outside 1..100 is refused (5019). A kind
// outside 1..6 gives the count without reading classes.
int LoadClassFile(CWnd* parent, const char* fileName, int kind, MapDocStyles* styles, void** table);

// The colour of a class section by the file's own kind: the fill's
// foreground, the named colour, the marker's or the line's colour.
bool ReadClassFileColor(const char* section, int fileKind, COLORREF* color, const char* file,
                        MapDocStyles* styles);

// Frees a table LoadClassFile made.
void FreeClassFileTable(int kind, void* table, int classCount);
