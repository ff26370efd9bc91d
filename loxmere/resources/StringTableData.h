// The program's string table as generated at build time from strings/*.txt:
// one entry per id, sorted by id ascending.
#pragma once

#include <cstddef>

struct StringTableEntry {
    int id;
    const char* text;
};

extern const StringTableEntry g_stringTableEntries[];
extern const std::size_t g_stringTableCount;
