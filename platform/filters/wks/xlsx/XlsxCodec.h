// Workbooks of the .xlsx form (an archive of XML parts): read with libzip and
// expat, written with libxlsxwriter. Numbers, texts (shared or inline),
// booleans (1 and 0), error marks (their text) and dates (numbers in a date
// style, or ISO texts) are read; formulas give their stored results.
#pragma once

#include <string>

#include "table/SheetTable.h"

namespace xlsxcodec {

// False with one message in error for a file that is not a readable workbook.
bool ReadXlsx(const std::string& path, wkstable::Workbook& book, std::string& error);
// Reads from memory (the same checks).
bool ReadXlsxBytes(const void* data, size_t size, wkstable::Workbook& book, std::string& error);
// Writes every sheet; false with a message when the file cannot be written
// (an existing file is then left as it was).
bool WriteXlsx(const std::string& path, const wkstable::Workbook& book, std::string& error);

// Whether the file is an archive holding a workbook part.
bool LooksLikeXlsx(const std::string& path);

// Whether a number format code shows a date or a time (quoted texts,
// escaped characters and bracketed colours are skipped).
bool IsDateFormatCode(const std::string& code);
bool IsBuiltinDateFormat(int id);

}  // namespace xlsxcodec
