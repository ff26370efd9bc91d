// The legend entries of pin maps: one row per class in columns, or, for
// symbols taken from the data, one row per distinct symbol (" (etc.)" when
// several rows use it); and the symbol of a row from its symbol column.
#pragma once

#include <string>

#include "VoDivUze3/Attrib.h"

class CWksDoc;
class PinMapData;
class PlotLayer;
struct LegendLayout;

// "Default Symbols:n" (the built-in symbols) or "<face>:n" (n less 32 for a
// font); false leaves the marker as it was.
bool ParseSymbolText(const std::string& text, MARKERBUNDLE* marker);
// The index of a face in the system's font list (compared without case; the
// font found last is tried first), -1 when the system has no such font; the
// list's own spelling into listFace.
int FindSymbolFont(const std::string& face, std::string* listFace = nullptr);
// The row's symbol column: a number 0..254 is the code (less 32 for a font),
// a text is parsed; anything else leaves the marker.
void SetSymbolFromData(CWksDoc* data, const PinMapData& record, int row, MARKERBUNDLE* marker);

bool BuildPinMapLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont);
// The distinct symbols of the data's accepted rows, sorted by their texts.
bool BuildPinSymbolLegend(PlotLayer* layer, LegendLayout* layout, const FONTBUNDLE* itemFont, int rowHeight,
                          int markerSize, int cell, const PinMapData& record);
