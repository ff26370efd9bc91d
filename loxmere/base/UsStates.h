// The U.S. state table: the 50 states, the District of Columbia and five
// territories, each with its two-letter code, name and two-digit numeric
// state code. Geocoding and pin maps read states through it.
#pragma once

struct StateNameRow {
  char code[3];
  char name[30];
};
struct StateCodeRow {
  char code[3];
  char numeric[3];
};
constexpr int kStateCount = 56;
// Sorted by name.
extern const StateNameRow g_stateNameTable[kStateCount];
// Sorted by numeric code.
extern const StateCodeRow g_stateCodeTable[kStateCount];

// One of the 50 states or the District of Columbia (not a territory).
bool IsFiftyOneState(const StateNameRow& row);
// The row of a name or a two-letter code, compared without case; null when
// unknown. fiftyOneOnly: a territory counts as unknown.
const StateNameRow* FindStateByName(const char* name, bool fiftyOneOnly = false);
const StateNameRow* FindStateByCode(const char* code, bool fiftyOneOnly = false);
// The row of a two-digit numeric state code (its first two characters).
const StateCodeRow* FindStateByNumericCode(const char* numeric);
