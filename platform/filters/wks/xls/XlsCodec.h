// Workbooks of the .xls form: read with FreeXL (BIFF5 and BIFF8), written
// by our own writer as BIFF8 (Unicode texts in the shared string table) or
// BIFF5 (texts in the Windows Latin 1 code page, at most 255 characters),
// in a compound file of 512-byte sectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/SheetTable.h"

namespace xlscodec {

enum class BiffVersion { Biff5, Biff8 };

// False with one message for a file that is not a readable workbook.
bool ReadXls(const std::string& path, wkstable::Workbook& book, std::string& error);
// False with a message when a sheet does not fit the form (more rows or
// columns than it holds, a text too long) or the file cannot be written; an
// existing file is then left as it was.
bool WriteXls(const std::string& path, const wkstable::Workbook& book, BiffVersion version, std::string& error);

// Checks a file before FreeXL reads it: the compound file's header, tables,
// chains and directory, then the workbook stream's records and the lengths
// of their texts. False with one message for anything out of bounds.
bool CheckWorkbookBytes(const std::vector<uint8_t>& bytes, std::string& error);

// The pieces of the writer, for its tests.
bool BuildWorkbookStream(const wkstable::Workbook& book, BiffVersion version, std::vector<uint8_t>& stream,
                         std::string& error);
std::vector<uint8_t> BuildCompoundFile(const std::string& streamName, std::vector<uint8_t> stream);
// UTF-8 to UTF-16 units (malformed bytes become U+FFFD) and to the Latin 1
// code page (characters outside it become "?").
std::u16string Utf16(const std::string& utf8);
std::string Cp1252(const std::string& utf8);

}  // namespace xlscodec
