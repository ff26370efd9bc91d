// Street map layers: every polyline of a county street file becomes a curve
// of the active layer, styled by its road class, labelled with two chosen
// identifier texts and given two attribute texts and a hyperlink.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "geocoding/GeoCoding.h"
#include "geocoding/StreetFile.h"

class CPlotDoc;

struct RoadClassStyle {
  char code[6] = {};
  char name[20] = {};
  LINEBUNDLE line;
  FONTBUNDLE font;
};

// The 46 road classes in table order: each with its line and font from the
// profile, else the document's default line and font (height 0.2).
void LoadStreetMapStyles(CPlotDoc* doc, std::vector<RoadClassStyle>* styles);
// Every class's line ("Road" + i) and font ("Font" + i) into the profile's
// section "Street Map", where LoadStreetMapStyles reads them.
void SaveStreetMapStyles(const std::vector<RoadClassStyle>& styles);
// The first 45 sorted by code without regard to case (a code repeated kept
// once); "All Others" stays last.
void SortStreetMapStyles(std::vector<RoadClassStyle>* styles);
// Binary search of the sorted classes by the first five characters of the
// code; not found: the last record (All Others).
const RoadClassStyle& FindRoadClassStyle(const std::vector<RoadClassStyle>& styles, const char* type);
// The five field texts of a polyline for the choices (0 name, 1 type, 2 odd
// range, 3 even range, 4 odd ZIP, 5 even ZIP, else empty) and its odd and
// even ZIP codes.
void FormatStreetIDFields(const StreetNameRecord& record, int polyline, const int choices[5], std::string fields[5],
                          std::string* oddZip, std::string* evenZip);

// Builds the curves of the street file into the active layer of the current
// document: all of them, or with subset only those of the ZIP codes listed
// (first strings of the pairs). Nothing reaches the layer unless the whole
// file was read; false after the message of the failure (or when cancelled).
bool BuildStreetMapLayer(const std::string& path, bool append, const int choices[5],
                         const std::vector<RoadClassStyle>& styles, bool subset,
                         const std::vector<StringPair>& subsetZips);
// The import of a street file: with show options the street map options
// dialog (613) first (Cancel: false), its choices kept for the next import;
// without, the kept choices (at first 0, 1, 2, 3, 4) and the whole county.
// The result of the build.
bool ImportStreetFile(const std::string& path, bool append, bool showOptions = false);
