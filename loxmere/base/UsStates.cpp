/*
 * Finds states and territories by name, two-letter code or numeric code in two constant tables and
 * returns pointers to their rows, or null. The searches by name and by numeric code are binary and
 * depend on the order of their tables. The search by two-letter code scans the name table instead,
 * because its codes are not in order. Where a caller can exclude territories, the filter is
 * applied after the match.
 */
#include "base/UsStates.h"

#include <cctype>
#include <cstring>

// A changed row must keep the order that CompareNoCaseAscii sees, in which a space sorts before
// letters: "Virgin Islands" therefore precedes "Virginia". The codes beside the names do not
// ascend, AL standing before AK.
const StateNameRow g_stateNameTable[kStateCount] = {
    {"AL", "Alabama"},        {"AK", "Alaska"},
    {"AS", "American Samoa"}, {"AZ", "Arizona"},
    {"AR", "Arkansas"},       {"CA", "California"},
    {"CO", "Colorado"},       {"CT", "Connecticut"},
    {"DE", "Delaware"},       {"DC", "District of Columbia"},
    {"FL", "Florida"},        {"GA", "Georgia"},
    {"GU", "Guam"},           {"HI", "Hawaii"},
    {"ID", "Idaho"},          {"IL", "Illinois"},
    {"IN", "Indiana"},        {"IA", "Iowa"},
    {"KS", "Kansas"},         {"KY", "Kentucky"},
    {"LA", "Louisiana"},      {"ME", "Maine"},
    {"MD", "Maryland"},       {"MA", "Massachusetts"},
    {"MI", "Michigan"},       {"MN", "Minnesota"},
    {"MS", "Mississippi"},    {"MO", "Missouri"},
    {"MT", "Montana"},        {"NE", "Nebraska"},
    {"NV", "Nevada"},         {"NH", "New Hampshire"},
    {"NJ", "New Jersey"},     {"NM", "New Mexico"},
    {"NY", "New York"},       {"NC", "North Carolina"},
    {"ND", "North Dakota"},   {"MP", "Northern Mariana Islands"},
    {"OH", "Ohio"},           {"OK", "Oklahoma"},
    {"OR", "Oregon"},         {"PA", "Pennsylvania"},
    {"PR", "Puerto Rico"},    {"RI", "Rhode Island"},
    {"SC", "South Carolina"}, {"SD", "South Dakota"},
    {"TN", "Tennessee"},      {"TX", "Texas"},
    {"UT", "Utah"},           {"VT", "Vermont"},
    {"VI", "Virgin Islands"}, {"VA", "Virginia"},
    {"WA", "Washington"},     {"WV", "West Virginia"},
    {"WI", "Wisconsin"},      {"WY", "Wyoming"},
};

// The numbers have gaps, such as 03, 07 and 14, so they cannot serve as indexes. Two fixed digits
// with a leading zero make text order equal numeric order, which the strncmp search relies on.
const StateCodeRow g_stateCodeTable[kStateCount] = {
    {"AL", "01"}, {"AK", "02"}, {"AZ", "04"}, {"AR", "05"}, {"CA", "06"}, {"CO", "08"}, {"CT", "09"},
    {"DE", "10"}, {"DC", "11"}, {"FL", "12"}, {"GA", "13"}, {"HI", "15"}, {"ID", "16"}, {"IL", "17"},
    {"IN", "18"}, {"IA", "19"}, {"KS", "20"}, {"KY", "21"}, {"LA", "22"}, {"ME", "23"}, {"MD", "24"},
    {"MA", "25"}, {"MI", "26"}, {"MN", "27"}, {"MS", "28"}, {"MO", "29"}, {"MT", "30"}, {"NE", "31"},
    {"NV", "32"}, {"NH", "33"}, {"NJ", "34"}, {"NM", "35"}, {"NY", "36"}, {"NC", "37"}, {"ND", "38"},
    {"OH", "39"}, {"OK", "40"}, {"OR", "41"}, {"PA", "42"}, {"RI", "44"}, {"SC", "45"}, {"SD", "46"},
    {"TN", "47"}, {"TX", "48"}, {"UT", "49"}, {"VT", "50"}, {"VA", "51"}, {"WA", "53"}, {"WV", "54"},
    {"WI", "55"}, {"WY", "56"}, {"AS", "60"}, {"GU", "66"}, {"MP", "69"}, {"PR", "72"}, {"VI", "78"},
};

namespace {

// The 5 rows that are territories, not one of the 50 states or DC.
bool IsTerritory(const char* code)
{
  // A territory added to the tables needs its code here as well, or it passes as one of the 51.
  static const char* const kTerritories[] = {"AS", "GU", "MP", "PR", "VI"};
  for (const char* t : kTerritories)
    if (std::strcmp(t, code) == 0)
      return true;
  return false;
}

int CompareNoCaseAscii(const char* a, const char* b)
{
  for (;; ++a, ++b) {
    // The cast is needed because toupper is undefined for a negative char.
    const int ca = std::toupper(static_cast<unsigned char>(*a));
    const int cb = std::toupper(static_cast<unsigned char>(*b));
    // A string that ends first meets a letter with 0 and sorts lower; two zeros end the loop as
    // equal. The binary search uses the sign of the result.
    if (ca != cb || !ca)
      return ca - cb;
  }
}

}  // namespace

bool IsFiftyOneState(const StateNameRow& row)
{
  return !IsTerritory(row.code);
}

const StateNameRow* FindStateByName(const char* name, bool fiftyOneOnly)
{
  if (!name)
    return nullptr;
  int lo = 0, hi = kStateCount - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareNoCaseAscii(name, g_stateNameTable[mid].name);
    // A filtered territory ends the search: "guam" with fiftyOneOnly finds its row and still gives
    // null.
    if (c == 0)
      return !fiftyOneOnly || IsFiftyOneState(g_stateNameTable[mid]) ? &g_stateNameTable[mid] : nullptr;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

const StateNameRow* FindStateByCode(const char* code, bool fiftyOneOnly)
{
  if (!code || std::strlen(code) != 2)
    return nullptr;
  for (const StateNameRow& row : g_stateNameTable)
    if (CompareNoCaseAscii(code, row.code) == 0)
      return !fiftyOneOnly || IsFiftyOneState(row) ? &row : nullptr;
  return nullptr;
}

const StateCodeRow* FindStateByNumericCode(const char* numeric)
{
  // This proves that two characters are there to compare. A lone "6" is refused, so the leading
  // zero is required.
  if (!numeric || !numeric[0] || !numeric[1])
    return nullptr;
  int lo = 0, hi = kStateCount - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    // Characters after the second are ignored, so "06075" finds California: the probes meet 31,
    // 17, 09 and 04 before 06.
    const int c = std::strncmp(numeric, g_stateCodeTable[mid].numeric, 2);
    if (c == 0)
      return &g_stateCodeTable[mid];
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}
