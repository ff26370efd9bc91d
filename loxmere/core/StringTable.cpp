/*
 * Finds a text by binary search, so the table must be sorted by ascending id; the equality test
 * rejects a neighbouring id.
 */
#include "core/StringTable.h"

#include "resources/StringTableData.h"

#include <algorithm>

const char* LoadStringText(int id)
{
    const StringTableEntry* first = g_stringTableEntries;
    const StringTableEntry* last = g_stringTableEntries + g_stringTableCount;
    const StringTableEntry* it = std::lower_bound(
        first, last, id, [](const StringTableEntry& e, int key) { return e.id < key; });
    return (it != last && it->id == id) ? it->text : nullptr;
}
