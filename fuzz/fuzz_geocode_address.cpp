// Fuzz target of the address parser: the input is one address cell, parsed
// as a whole address and as a street alone, then standardised and cut
// after its street type as a geocoding run does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "geocoding/GeoCoding.h"
// the parser and its helpers, built into this target
#include "loxmere/geocoding/GeoCoding.cpp"
#include "loxmere/geocoding/GeoFiles.cpp"
#include "loxmere/base/UsStates.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static CGeocoder* rules = [] {
    auto* g = new CGeocoder;
    g->ParseAbbreviationText("!SUB\nST STREET\nAV AVENUE\n N NORTH\n!REMOVE\n#\n!TRUNCATION\n APT \n", false);
    return g;
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  for (bool streetOnly : {false, true}) {
    GeocodeRecord r;
    ParseAddress(text.c_str(), &r, streetOnly);
    if (!r.streetName.empty()) {
      rules->StandardizeStreet(r.streetName, true);
      CutAfterStreetType(r.streetName);
    }
    if (!r.firstStreet.empty()) rules->StandardizeStreet(r.firstStreet, true);
    SetStateField(r.state, &r);
    std::string state = r.city;
    IsStateName(state);
  }
  return 0;
}
