// Fuzz target of the abbreviation list reader: the input is a list file,
// read for use and for editing; the rules read are then applied to the
// text of the file's first line, and the edited lists are written out again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "geocoding/GeoCoding.h"
#include "loxmere/geocoding/GeoCoding.cpp"
#include "loxmere/geocoding/GeoFiles.cpp"
#include "loxmere/base/UsStates.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  std::string text(reinterpret_cast<const char*>(data), size);
  CGeocoder use, edit;
  use.ParseAbbreviationText(text, false);
  edit.ParseAbbreviationText(text, true);
  std::string street = text.substr(0, text.find_first_of("\r\n"));
  if (street.size() > 300) street.resize(300);
  use.StandardizeStreet(street, true);
  CutAfterStreetType(street);
  for (const StringPair& p : edit.m_substitutions) edit.DeleteAbbreviationItems(true, p.first, p.second, false, "", false, "");
  edit.AddAbbreviationItems(true, street, "X", true, street, true, street);
  return 0;
}
