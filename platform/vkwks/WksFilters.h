// The engine's table formats and the filters that read and write them
// (WksFilters.cpp). Internal to the engine module.
#pragma once

#include <string>
#include <vector>

#include "vkwks/WksEngine.h"
#include "vkwks/WksSheet.h"

namespace vkwks {

// The built-in records, indexed by code (index 0 unused).
const std::vector<WksFormatInfo>& BuiltInFormats();
// The record of a built-in or registered code; false when unknown.
bool FindFormatInfo(int code, WksFormatInfo* info);
// Every code in the engine's order: 1 to 18, then the registered ones.
std::vector<int> FormatCodes();
// A new code (1000 and up) for a record, -1 when it names no extension or
// no library.
int RegisterFormat(const WksFormatInfo& info);
void ForgetRegisteredFormats();

// Reads a file (path) or a block of memory (data, size) into a sheet
// through the format's import library. On failure error holds a WKSERR_*
// code and message what went wrong.
bool ReadThroughFilter(Sheet& into, const WksFormatInfo& info, const char* path, const void* data, size_t size,
                       const char* options, WksFileProgressFn progress, void* progressData, std::string* message,
                       int* error);
// Writes a block of a sheet to a file (path), or with a null path to a
// malloc'd block of memory, through the format's export library.
bool WriteThroughFilter(const Sheet& from, const WksRange& block, const WksFormatInfo& info, const char* path,
                        const char* options, WksFileProgressFn progress, void* progressData, void** outData,
                        size_t* outSize, std::string* message, int* error);

}  // namespace vkwks

namespace vkwks {
// The engine's own lossless file (WksNative.cpp).
bool IsNativeFile(const char* data, size_t size);
std::string WriteNative(const Sheet& sheet);
bool ReadNative(Sheet& sheet, const char* data, size_t size, std::string* why);
}  // namespace vkwks
