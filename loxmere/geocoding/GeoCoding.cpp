/*
 * Splits a typed address line into the fields of a GeocodeRecord and brings street names to a
 * standard spelling. ParseAddress reads a house number or two crossing streets from the front,
 * then state, ZIP and city backwards from the end; a failed parse leaves -3 in resultCode.
 * CGeocoder keeps sorted, case-blind lists of removals, substitutions and truncations, which
 * ParseAbbreviationText fills and StandardizeStreet applies in that order. With empty lists
 * StandardizeStreet only changes case and trims blanks. The state and road class helpers check
 * words against tables for these steps.
 */
#include "geocoding/GeoCoding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "geocoding/GeoFiles.h"

// ---------------------------------------------------------------------------
// Tables



const RoadClassRow g_roadClassTable[kRoadClassCount] = {
    {"AL", "Alley"},         {"ARC", "Arcade"},        {"AV", "Avenue"},        {"BLVD", "Boulevard"},
    {"BR", "Bridge"},        {"BYP", "Bypass"},        {"CSWY", "Causeway"},    {"CTR", "Center"},
    {"CIR", "Circle"},       {"CT", "Court"},          {"CV", "Cove"},          {"CRES", "Crescent"},
    {"XING", "Crossing"},    {"DR", "Drive"},          {"EXWY", "Expressway"},  {"FWY", "Freeway"},
    {"HWY", "Highway"},      {"LN", "Lane"},           {"LP", "Loop"},          {"MTWY", "Motorway"},
    {"OVPS", "Overpass"},    {"PKY", "Parkway"},       {"PKE", "Pike"},         {"PL", "Place"},
    {"PLZ", "Plaza"},        {"PT", "Point"},          {"RMP", "Ramp"},         {"RD", "Road"},
    {"RT", "Route"},         {"SKWY", "Skyway"},       {"SPR", "Spur"},         {"SQ", "Square"},
    {"STHWY", "State Highway"}, {"ST", "Street"},      {"TER", "Terrace"},      {"THFR", "Thoroughfare"},
    {"THWY", "Throughway"},  {"TRCE", "Trace"},        {"TFWY", "Trafficway"},  {"TRL", "Trail"},
    {"TUNL", "Tunel"},       {"TPKE", "Turnpike"},     {"WK", "Walk"},          {"WKWY", "Walkway"},
    {"WY", "Way"},           {"OTH", "All Others"},
};

// ---------------------------------------------------------------------------
// Text helpers

namespace {

// The cast to unsigned char is required: toupper is undefined for negative values other than EOF,
// which a plain char above 127 can give.
inline char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An empty string counts as blank too, so the callers that test this also keep empty entries out
// of their lists.
bool IsAllBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return IsBlank(c); });
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Sorted, unique, case-blind insert into a list of texts.
bool InsertUnique(std::vector<std::string>& list, const std::string& text) {
  // The binary search works only while the list is sorted by CompareNoCase, so additions must use
  // that same order. An entry differing only in case is refused and the stored spelling stays.
  auto it = std::lower_bound(list.begin(), list.end(), text,
                             [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
  if (it != list.end() && CompareNoCase(*it, text) == 0) return false;
  list.insert(it, text);
  return true;
}

bool RemoveNoCase(std::vector<std::string>& list, const std::string& text) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (CompareNoCase(*it, text) == 0) {
      list.erase(it);
      // Returning at once matters, since erase has invalidated the iterator.
      return true;
    }
  return false;
}

// Sorted by the replaced text; the replaced text occurs once.
bool InsertPair(std::vector<StringPair>& list, StringPair pair) {
  auto it = std::lower_bound(list.begin(), list.end(), pair.first, [](const StringPair& a, const std::string& b) {
    return CompareNoCase(a.first, b) < 0;
  });
  // A second pair for the same replaced text is refused, not merged: to change a replacement, the
  // old pair has to be deleted first.
  if (it != list.end() && CompareNoCase(it->first, pair.first) == 0) return false;
  list.insert(it, std::move(pair));
  return true;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  // An empty search text would match at every position and the loop would never end.
  if (what.empty()) return;
  size_t pos = 0;
  while ((pos = text.find(what, pos)) != std::string::npos) {
    text.replace(pos, what.size(), with);
    // Stepping over the inserted text keeps it from being searched again. With an empty
    // replacement, text joined by the cut is not matched from before the cut: taking "AB" out of
    // "AABB" leaves "AB".
    pos += with.size();
  }
}

}  // namespace

int CompareNoCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int d = static_cast<unsigned char>(Up(a[i])) - static_cast<unsigned char>(Up(b[i]));
    if (d) return d;
  }
  // When one text is the start of the other, the shorter sorts first, so "ST" comes before
  // "STREET".
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int CompareNoCaseN(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    int d = static_cast<unsigned char>(Up(a[i])) - static_cast<unsigned char>(Up(b[i]));
    // Stops at the terminator they share, so neither text is read past its end; if only one has
    // ended, d is already nonzero.
    if (d || !a[i]) return d;
  }
  return 0;
}

std::string ToUpper(std::string s) {
  for (char& c : s) c = Up(c);
  return s;
}

// ---------------------------------------------------------------------------
// Rule set

CGeocoder::CGeocoder() = default;
CGeocoder::~CGeocoder() = default;

// Replaces the three rule lists and the header, but leaves the street types alone. Marker lines,
// matched case-blind, switch the section that the following lines belong to. With forEditing the
// pairs stay as plain words and the header is kept; otherwise the pairs are padded with blanks for
// StandardizeStreet.
void CGeocoder::ParseAbbreviationText(const std::string& text, bool forEditing) {
  m_header.clear();
  m_truncations.clear();
  m_removals.clear();
  m_substitutions.clear();
  enum { kNone, kSub, kRemove, kTruncation } section = kNone;
  for (const std::string& line : SplitListLines(text)) {
    if (line.empty()) continue;
    if (CompareNoCase(line, "!SUB") == 0) {
      section = kSub;
      continue;
    }
    if (CompareNoCase(line, "!REMOVE") == 0) {
      section = kRemove;
      continue;
    }
    if (CompareNoCase(line, "!TRUNCATION") == 0) {
      section = kTruncation;
      continue;
    }
    switch (section) {
      case kNone:
        // Lines before the first marker are kept only for editing; otherwise they are dropped.
        if (forEditing) m_header += line + "\n";
        break;
      case kSub: {
        size_t cut = line.find_first_of(" \t");
        if (cut == std::string::npos) break;
        // The replacement comes first on the line, then the text it replaces: "ST STREET" turns
        // STREET into ST. A line starting with a blank has no replacement word, so its text is
        // replaced by a single blank.
        std::string replacement = cut == 0 ? std::string(" ") : ToUpper(line.substr(0, cut));
        std::string replaced = ToUpper(Trim(line.substr(cut)));
        if (replaced.empty() || replaced == replacement) break;
        if (!forEditing) {
          // The blanks on both sides limit a match to whole words, so " STREET " does not hit
          // STREETER. A blank replacement is not padded, as it already separates the neighbouring
          // words.
          replaced = " " + replaced + " ";
          if (replacement != " ") replacement = " " + replacement + " ";
        }
        InsertPair(m_substitutions, {replaced, replacement});
        break;
      }
      case kRemove:
        // The line is stored untrimmed, so blanks inside an entry's edges take part in the later
        // match.
        if (!IsAllBlank(line)) InsertUnique(m_removals, ToUpper(line));
        break;
      case kTruncation:
        if (!IsAllBlank(line)) InsertUnique(m_truncations, ToUpper(line));
        break;
    }
  }
}

// Stored in the case given, unlike the rule lists, which are upper-cased.
void CGeocoder::AddStreetType(const std::string& text) { InsertUnique(m_streetTypes, text); }

void CGeocoder::AddAbbreviationItems(bool addPair, const std::string& replaced, const std::string& replacement,
                                     bool addRemoval, const std::string& removal, bool addTruncation,
                                     const std::string& truncation) {
  if (addPair && !replaced.empty()) {
    // The pair is stored without padding blanks, the form ParseAbbreviationText gives with
    // forEditing. An empty replacement becomes one blank, as it does there.
    StringPair p{ToUpper(replaced), replacement.empty() ? std::string(" ") : ToUpper(replacement)};
    if (p.first != p.second) InsertPair(m_substitutions, p);
  }
  if (addRemoval && !IsAllBlank(removal)) InsertUnique(m_removals, ToUpper(removal));
  if (addTruncation && !IsAllBlank(truncation)) InsertUnique(m_truncations, ToUpper(truncation));
}

void CGeocoder::DeleteAbbreviationItems(bool removePair, const std::string& replaced,
                                        const std::string& replacement, bool removeRemoval,
                                        const std::string& removal, bool removeTruncation,
                                        const std::string& truncation) {
  if (removePair && !replaced.empty()) {
    // Both halves must match before a pair is erased, so an empty replacement has to be turned
    // into the blank under which it was stored.
    std::string with = replacement.empty() ? std::string(" ") : replacement;
    for (auto it = m_substitutions.begin(); it != m_substitutions.end(); ++it)
      if (CompareNoCase(it->first, replaced) == 0 && CompareNoCase(it->second, with) == 0) {
        m_substitutions.erase(it);
        break;
      }
  }
  if (removeRemoval && !IsAllBlank(removal)) RemoveNoCase(m_removals, removal);
  if (removeTruncation && !IsAllBlank(truncation)) RemoveNoCase(m_truncations, truncation);
}

bool CGeocoder::StandardizeStreet(std::string& text, bool truncate) const {
  text = ToUpper(std::move(text));
  // Removals run before the padding and match anywhere, even inside a word.
  for (const std::string& r : m_removals) ReplaceAll(text, r, "");
  // The outer blanks let padded pairs match the first and last words too. With STREET to ST, "Main
  // Street" becomes " MAIN STREET ", then " MAIN ST ", and is trimmed to "MAIN ST".
  text = " " + text + " ";
  for (const StringPair& p : m_substitutions) {
    // Whole words: a replacement may end where the next word's blank begins,
    // so a match is searched again from the blank it left.
    if (p.first.empty()) continue;
    size_t pos = 0;
    while ((pos = text.find(p.first, pos)) != std::string::npos) {
      text.replace(pos, p.first.size(), p.second);
      pos += p.second.size();
      // Two neighbouring words share one blank: in " NORTH NORTH " the first match gives " N NORTH
      // ", and only by stepping back from 3 to 2 is the second NORTH found.
      if (pos > 0 && text[pos - 1] == ' ') --pos;
    }
  }
  if (truncate) {
    for (const std::string& t : m_truncations) {
      size_t pos = text.find(t);
      // Cuts from the entry's first occurrence to the end. An entry that begins with a blank can
      // match at position 0, and the text is then left whole.
      if (pos != std::string::npos && pos > 0) text.erase(pos);
    }
  }
  if (text.size() > 1) {
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) {
      text.clear();
    } else {
      size_t e = text.find_last_not_of(' ');
      text = text.substr(b, e - b + 1);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// States and road classes

bool IsStateName(std::string& text) {
  const StateNameRow* row = FindStateByName(text.c_str());
  if (!row) return false;
  // The caller's name is overwritten with the state code, but only on success; SetStateField
  // relies on this.
  text = row->code;
  return true;
}

bool IsStateAbbreviation(const char* text) { return FindStateByCode(text) != nullptr; }

bool FipsToStateAbbreviation(const char* code, char out[3]) {
  const StateCodeRow* row = FindStateByNumericCode(code);
  if (!row) return false;
  // Three bytes are the two letters and the terminator; out is untouched when the code is unknown.
  std::memcpy(out, row->code, 3);
  return true;
}

bool IsDirectionOrStreetType(const std::string& word) {
  static const char* const kDirections[] = {"N", "E", "S", "W", "NE", "SE", "NW", "SW"};
  for (const char* d : kDirections)
    if (CompareNoCase(word, d) == 0) return true;
  // The last table row, the catch-all OTH, is left out because it is not a street type anyone
  // would write.
  for (int i = 0; i < kRoadClassCount - 1; ++i)
    if (CompareNoCase(word, g_roadClassTable[i].code) == 0) return true;
  return false;
}

bool CutAfterStreetType(std::string& text) {
  // Word starts: after a blank or tab; the first word is never examined.
  std::vector<size_t> starts;
  for (size_t i = 1; i < text.size(); ++i)
    if (IsBlank(text[i - 1]) && !IsBlank(text[i])) starts.push_back(i);
  // Goes from the last word back to the first recognised one. "MAIN ST APT 4" is cut to "MAIN ST".
  for (size_t k = starts.size(); k-- > 0;) {
    size_t b = starts[k];
    size_t e = text.find_first_of(" \t", b);
    if (e == std::string::npos) e = text.size();
    std::string word = text.substr(b, e - b);
    if (!IsDirectionOrStreetType(word)) continue;
    // Nothing follows the last word, so there is nothing to cut. After HWY the rest is kept,
    // because it is usually the road's number, as in "STATE HWY 12".
    if (k + 1 == starts.size() || CompareNoCase(word, "HWY") == 0) return false;
    text.erase(e);
    return true;
  }
  return false;
}

void FilterStringPairs(const std::vector<StringPair>& pairs, bool bySecond, const std::string& text,
                       std::vector<StringPair>& out) {
  // The comparison is exact, including case, and matches are appended to whatever out already
  // holds.
  for (const StringPair& p : pairs)
    if ((bySecond ? p.second : p.first) == text) out.push_back(p);
}

// ---------------------------------------------------------------------------
// Parser

bool SetStateField(std::string text, GeocodeRecord* record) {
  // The text is taken by value since IsStateName rewrites it. A two-letter code is stored in the
  // case it was typed; a longer name is stored as its code.
  if (text.size() < 2) return false;
  if (text.size() == 2) {
    if (!IsStateAbbreviation(text.c_str())) return false;
  } else if (!IsStateName(text)) {
    return false;
  }
  record->state = text;
  return true;
}

bool ParseStreetPart(const char** cursor, const char* start, const char* end, GeocodeRecord* record) {
  const char* p = *cursor;
  while (p < end && IsBlank(*p)) ++p;
  // A street needs at least two characters, here and again before the comma below. On failure the
  // cursor does not move.
  if (p >= end - 1) {
    record->resultCode = -3;
    return false;
  }
  const char* q = p;
  while (q < end && *q != ',') ++q;
  if (q - p < 2) {
    record->resultCode = -3;
    return false;
  }
  record->streetName = ToUpper(std::string(p, q));
  // streetText runs from start, so it includes the house number that streetName lacks. The cursor
  // then rests on the comma, or at the end.
  record->streetText = ToUpper(std::string(start, q));
  *cursor = q;
  return true;
}

bool ParseAddress(const char* text, GeocodeRecord* record, bool streetOnly) {
  if (!text) text = "";
  const char* end = text + std::strlen(text);
  const char* s = text;
  while (s < end && IsBlank(*s)) ++s;
  const char* cursor = s;

  const char* d = s;
  while (d < end && IsDigit(*d)) ++d;
  // Digits count as a house number only when a space follows, so "12TH ST" goes to the other
  // branch.
  if (d > s && d < end && *d == ' ') {
    // House number, then an optional fraction.
    double number = 0;
    // Summing in a double keeps a long run of digits from overflowing an integer.
    for (const char* c = s; c < d; ++c) number = number * 10 + (*c - '0');
    const char* t = d;
    while (t < end && IsBlank(*t)) ++t;
    const char* f = t;
    while (f < end && IsDigit(*f)) ++f;
    const char* street = t;
    if (f > t && f < end && *f == '/') {
      const char* g = f + 1;
      while (g < end && IsDigit(*g)) ++g;
      // The fraction must stand as its own word. "12 1/2 MAIN ST" gives 12.5 and the street MAIN
      // ST, while in "12 1/2A" the "1/2A" stays in the street.
      bool tokenEnds = g == end || IsBlank(*g) || *g == ',';
      if (g > f + 1 && tokenEnds) {
        double num = 0, den = 0;
        for (const char* c = t; c < f; ++c) num = num * 10 + (*c - '0');
        for (const char* c = f + 1; c < g; ++c) den = den * 10 + (*c - '0');
        if (den != 0) number += num / den;  // a zero denominator adds nothing
        street = g;
        while (street < end && IsBlank(*street)) ++street;
      }
    }
    record->houseNumber = number;
    cursor = street;
    if (!ParseStreetPart(&cursor, s, end, record)) return false;
  } else {
    std::string upper = ToUpper(std::string(s, end));
    size_t sepPos = std::string::npos, sepLen = 0;
    size_t slash = upper.find('/');
    // A slash is preferred, then " & ", then " AND ". Something must stand before the separator,
    // otherwise the next kind is tried.
    if (slash != std::string::npos && slash >= 1) {
      sepPos = slash;
      sepLen = 1;
    } else {
      size_t amp = upper.find(" & ");
      if (amp != std::string::npos && amp >= 2) {
        sepPos = amp;
        sepLen = 3;
      } else {
        size_t andPos = upper.find(" AND ");
        if (andPos != std::string::npos && andPos >= 2) {
          sepPos = andPos;
          sepLen = 5;
        }
      }
    }
    if (sepPos != std::string::npos) {
      std::string first = upper.substr(0, sepPos);
      while (!first.empty() && IsBlank(first.back())) first.pop_back();
      record->firstStreetAsWritten = first;
      record->firstStreet = first;
      // Offsets found in the upper-cased copy fit the original text, as upper-casing changes no
      // lengths.
      const char* second = s + sepPos + sepLen;
      while (second < end && IsBlank(*second)) ++second;
      cursor = second;
      if (!ParseStreetPart(&cursor, second, end, record)) return false;
      record->houseNumber = 0;
      record->intersection = true;
    }
  }
  if (streetOnly) return true;

  // City, state and ZIP, read backwards down to the cursor.
  const char* lo = cursor;
  const char* e = end - 1;
  while (e >= lo && IsBlank(*e)) --e;
  bool stateFound = false, zipFound = false, cityFound = false;
  if (e >= lo) {
    // a. a state after the last digit or comma
    const char* k = e;
    while (k >= lo && !IsDigit(*k) && *k != ',') --k;
    // The distance of two leaves room for at least two characters after the digit or comma. In "12
    // MAIN ST, DENVER, CO" the state is CO, and e moves back before it.
    if (k >= lo && e - k >= 2) {
      const char* t = k + 1;
      while (t <= e && IsBlank(*t)) ++t;
      if (t <= e && SetStateField(std::string(t, e + 1), record)) {
        stateFound = true;
        e = t - 1;
      }
    }
    // b.
    while (e >= lo && (IsBlank(*e) || *e == ',')) --e;
    bool toCity = stateFound;
    if (!toCity) {
      // c. ZIP
      const char* z = e;
      while (z >= lo && IsDigit(*z)) --z;
      long digits = e - z;
      if (digits == 4) {
        const char* y = z;
        while (y >= lo && (IsBlank(*y) || *y == '+' || *y == '-')) --y;
        const char* x = y;
        while (x >= lo && IsDigit(*x)) --x;
        // Four final digits are accepted only as the end of a nine-digit ZIP: "80202-1234" is
        // stored as "802021234", without the separator.
        if (y - x != 5) {
          record->resultCode = -3;
          return false;
        }
        record->zip = std::string(x + 1, y + 1) + std::string(z + 1, e + 1);
        zipFound = true;
        e = x;
      } else if (digits == 5) {
        record->zip = std::string(z + 1, e + 1);
        zipFound = true;
        e = z;
      }
      // d.
      while (e >= lo && IsBlank(*e)) --e;
      // A comma directly before the ZIP means no state stands there, so what precedes it is left
      // for the city.
      if (e >= lo && *e == ',') {
        --e;
      } else {
        // e. a state after the previous comma
        const char* c = e;
        while (c >= lo && *c != ',') --c;
        if (c >= lo && e - c >= 2) {
          const char* t = c + 1;
          while (t <= e && IsBlank(*t)) ++t;
          if (t <= e && SetStateField(std::string(t, e + 1), record)) stateFound = true;
          e = t - 1;
          while (e >= lo && IsBlank(*e)) --e;
          if (e >= lo && *e == ',') --e;
        }
      }
    }
    // f. city
    const char* c = e;
    while (c >= lo && *c != ',') --c;
    // The city needs a comma in front of it within the range; without one it stays unset.
    if (c >= lo && e - c >= 2) {
      const char* t = c + 1;
      while (t <= e && IsBlank(*t)) ++t;
      if (t <= e) {
        record->city = std::string(t, e + 1);
        cityFound = true;
      }
    }
  }
  // A ZIP alone is enough to locate the address; without one, both state and city are needed.
  // Fields filled before a failure stay in the record.
  if (zipFound || (stateFound && cityFound)) return true;
  record->resultCode = -3;
  return false;
}
