// The image library's export-file dialog and the export of triangles as
// polygons through the library's export writers.
#pragma once

#include "vazudur2/Gdc.h"
#include "win/win.h"

// Kinds of formats the export-file dialog offers (its first option word).
enum : int { IMA_EXPFILE_ALL = 0, IMA_EXPFILE_VECTOR = 1 };

// Asks for the file to export to: a save dialog with the title, listing
// the registered export formats (kinds: IMA_EXPFILE_VECTOR the formats
// that keep shapes as coordinates, any other value every format), starting
// at the record's name and, when it names a format, that format. With
// confirmOverwrite set, choosing an existing file asks before it is
// replaced. options is kept for the formats' own option pages (0: none).
// 1 when a file was chosen (the record then holds its name, format index
// and the default extension applied), 0 when cancelled.
int ImaExportFileDialog(HWND owner, const char* title, IMAEXPFILE* file, int kinds, int confirmOverwrite,
                        int options);

// Whether a registered format writes shapes as coordinates (shapefile,
// MIF/MID, interchange text, BNA, DXF).
bool IsVectorExportFormat(int formatIndex);

// Writes triangles as closed three-point polygons named "Triangle 1",
// "Triangle 2" ... into the file through its format's export writer (the
// record's format index, or from its extension when negative); the
// vertices are output coordinates as they are. False when the format
// cannot be found or written.
bool ImaExportTriangles(const IMAPOINT* corners, int triangleCount, const IMAEXPFILE& file);
