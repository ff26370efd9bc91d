// The parameter record of the proportional symbol map (type code 104) and
// its stored form.
#pragma once

#include "VoDivUze3/Attrib.h"
#include "thematic/MapTypeData.h"
#include "thematic/SharedRecords.h"

class SymbolMapData : public MapTypeData {
 public:
  SymbolMapData();
  ~SymbolMapData() override;

  void CopyFrom(const SymbolMapData& source);
  void CopyFromRecord(const MapTypeData& source) override;
  // A copy for another document: its new blocks announced to the undo
  // journal and its bundles re-indexed into the target document's tables.
  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;

  VariableSpec variable;
  BYTE flags = 0;
  int minSize = 0;
  int maxSize = 0;
  int originX = 0;  // the symbol's anchor inside its box, percent
  int originY = 0;
  WORD offsetType = 0;
  int offsetX = 0;
  int offsetY = 0;
  MARKERBUNDLE symbol;
  int angle = 0;
  int angleColumn = 0;
  int minAngle = 0;
  int maxAngle = 0;
  double angleDataMin = 0.0;
  double angleDataMax = 0.0;
  COLORREF negativeFillColor = 0;
  COLORREF negativeEdgeColor = 0;
};

// Stored body (version 704):
//   variable, flags BYTE, minSize, maxSize DWORD, negativeFillColor,
//   negativeEdgeColor COLORREF, originX, originY DWORD, offsetType WORD,
//   offsetX, offsetY DWORD, symbol MARKERBUNDLE, angle, angleColumn,
//   minAngle, maxAngle DWORD, angleDataMin, angleDataMax double.
// Before 700 the flags, column, minSize, maxSize and user limits come first
// and the variable's options are taken from flags 2, 4 and 0x20; before 600
// there are no angle fields and flag 8 is cleared; before 500 there is no
// offset type (5).
void SerializeSymbolMapData(CArchive& ar, MapTypeData** slot);
