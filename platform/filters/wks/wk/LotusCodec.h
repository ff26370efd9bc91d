// Worksheet files of the Lotus record form: .wks (1-2-3 release 1A), .wk1
// (release 2), .wrk and .wr1 (Symphony), and the release 3 and 4 form
// (.wk3, .wk4: cells addressed by row, sheet and column, numbers as 80-bit
// extended reals or small integers; several sheets). Records of a 16-bit type and
// length; cells of numbers, integers, labels and formula results, dates as
// numbers in a date format. Texts beyond ASCII are read and written as the
// multi-byte set's Unicode group (0x14 and two bytes), other bytes above
// 127 as code page 850.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/SheetTable.h"

namespace wkcodec {

enum class LotusKind { Wks, Wk1, Wrk, Wr1, Wk3, Wk4 };

// The kind an extension names (without the dot, any case); Wk1 for others.
LotusKind KindOfExtension(const std::string& extension);
// The version word of the kind's first record.
uint16_t VersionOf(LotusKind kind);

// False with one message for a file that is not a readable worksheet of
// this form; kind (may be null) gets the kind its first record names.
bool ReadLotus(const std::string& path, wkstable::Workbook& book, std::string& error, LotusKind* kind = nullptr);
bool ReadLotusBytes(const uint8_t* data, size_t size, wkstable::Workbook& book, std::string& error,
                    LotusKind* kind = nullptr);
// Whether the bytes begin as a file of this form does.
bool LooksLikeLotus(const uint8_t* data, size_t size);
// The first sheet of the workbook (every sheet, at most 256, for .wk3 and
// .wk4, whose dates become plain numbers); false with a message when it
// does not fit the kind (rows, 256 columns, labels of 240 bytes) or the file cannot
// be written (an existing file is then left as it was).
bool WriteLotus(const std::string& path, const wkstable::Workbook& book, LotusKind kind, std::string& error);
bool BuildLotus(const wkstable::Sheet& sheet, LotusKind kind, std::vector<uint8_t>& out, std::string& error);

}  // namespace wkcodec
