// Address parsing and street name standardisation: the rule set read from
// the abbreviation list files (STREET.ABB, STREETTYPE.ABB), the address
// record of one worksheet row, the free-form address parser and the fixed
// tables of states and road classes.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "base/UsStates.h"

// A pair of texts: (replaced text, replacement) in the substitution list,
// (county code, county name) in a record's candidates, (ZIP, town) in a
// county's ZIP list.
struct StringPair {
  std::string first;
  std::string second;
};

// One address row of a geocoding run.
struct GeocodeRecord {
  int32_t row = 0;
  std::string streetText;      // upper case, house number included
  std::string streetName;      // upper case street part, standardised before lookup
  double houseNumber = -1;     // -1 none; 0 for an intersection
  std::string city;
  std::string state;           // two-letter code
  std::string zip;             // five or nine digits
  std::vector<StringPair> candidates;  // (county code, county name)
  double longitude = DBL_MAX;
  double latitude = DBL_MAX;
  int32_t resultCode = 0;
  std::string firstStreetAsWritten;
  std::string firstStreet;
  int32_t streetLookup = 0;       // 1 found, -2 not found, -5 read error, 0 not tried
  int32_t firstStreetLookup = 0;
  bool intersection = false;
};

// The address rule set.
class CGeocoder {
public:
  CGeocoder();
  virtual ~CGeocoder();

  // Finds the list file through the data-file search and reads it; padded
  // whole-word substitutions unless the lists are loaded for editing.
  bool LoadAbbreviations(const char* fileName, bool forEditing);
  bool LoadStreetAbbreviations(bool forEditing) { return LoadAbbreviations("STREET.ABB", forEditing); }
  // The same over a full path (the path becomes the abbreviation file path).
  bool LoadAbbreviationFile(const std::string& path, bool forEditing);
  // Reads list-file text (tests and the fuzz target); no file is involved.
  void ParseAbbreviationText(const std::string& text, bool forEditing);

  // Writes the lists to the abbreviation file path through a temporary file
  // that replaces the old file only when it was written whole.
  bool SaveAbbreviations();
  bool LoadStreetTypes();
  bool SaveStreetTypes();
  void AddStreetType(const std::string& text);

  void AddAbbreviationItems(bool addPair, const std::string& replaced, const std::string& replacement,
                            bool addRemoval, const std::string& removal, bool addTruncation,
                            const std::string& truncation);
  void DeleteAbbreviationItems(bool removePair, const std::string& replaced, const std::string& replacement,
                               bool removeRemoval, const std::string& removal, bool removeTruncation,
                               const std::string& truncation);

  bool StandardizeStreet(std::string& text, bool truncate) const;

  std::string m_header;
  std::vector<std::string> m_truncations;
  std::vector<std::string> m_removals;
  std::vector<StringPair> m_substitutions;
  std::string m_abbrevPath;
  std::string m_streetTypePath;
  std::vector<std::string> m_streetTypes;
};

// Parser and field helpers.
bool ParseAddress(const char* text, GeocodeRecord* record, bool streetOnly);
bool ParseStreetPart(const char** cursor, const char* start, const char* end, GeocodeRecord* record);
bool SetStateField(std::string text, GeocodeRecord* record);
bool IsStateName(std::string& text);
// (over a C string: the pin map's lookup of the same name takes a std::string)
bool IsStateAbbreviation(const char* text);
bool FipsToStateAbbreviation(const char* code, char out[3]);
bool IsDirectionOrStreetType(const std::string& word);
bool CutAfterStreetType(std::string& text);
void FilterStringPairs(const std::vector<StringPair>& pairs, bool bySecond, const std::string& text,
                       std::vector<StringPair>& out);

// Fixed tables.
struct RoadClassRow {
  char code[6];
  char name[20];
};
constexpr int kRoadClassCount = 46;
extern const RoadClassRow g_roadClassTable[kRoadClassCount];

// Case-blind comparisons of the geocoder (ASCII).
int CompareNoCase(const std::string& a, const std::string& b);
int CompareNoCaseN(const char* a, const char* b, size_t n);
std::string ToUpper(std::string s);
