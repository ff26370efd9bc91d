// Texts of the program's string table by id.
#pragma once

// The text of string-table entry `id`, or null when the table has no such
// entry. The text lives as long as the program.
const char* LoadStringText(int id);
