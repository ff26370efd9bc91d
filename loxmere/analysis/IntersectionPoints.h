// Crossings between the outlines of different objects.
#pragma once

#include <functional>
#include <vector>

#include "geom/Rect.h"

// One object's outline: its rings as consecutive vertices (a curve: one ring).
struct OutlineRecord {
  std::vector<GPOINT> points;
  std::vector<int> ringCounts;
};

// A place where outlines meet, with the outlines (indices) met there in the
// order they were met.
struct CrossingRecord {
  std::vector<int> sources;
  double x = 0, y = 0;
};

// Inserts a crossing of outlines a and b into the list ordered by y then x
// (1e-6 tolerance); a crossing within 1e-6 of one held only adds the sources
// it lacks. true when a new crossing was inserted.
bool AddCrossing(std::vector<CrossingRecord>& crossings, const GPOINT& p, int a, int b);

// Every crossing between segments of different outlines, merged within 1e-6,
// with the same result and source order as testing every pair of records
// (i before j), segment by segment; a grid index keeps the work near linear.
// progress(done, total) returning false cancels: the answer is then false.
bool FindCrossings(const std::vector<OutlineRecord>& outlines, std::vector<CrossingRecord>& crossings,
                   const std::function<bool(int, int)>& progress = {});

// --- on map objects -------------------------------------------------------
#include "analysis/SetOpIdOptions.h"

#include "VoDivUze3/Attrib.h"
#include "afx/CString.h"
class PlotLayer;

// Everything one run of the intersection-points command needs. The record
// owns its texts and its copy of the symbol; the run writes the layer it
// made into TargetLayer and the next index into IndexStartVal.
class IntersectionPointsParams {
 public:
  IntersectionPointsParams(PlotLayer* targetLayer, const MARKERBUNDLE* symbol, int idMethod, int indexStartVal,
                           BYTE createPID, BYTE createSID, BYTE createAttrib1, BYTE createAttrib2,
                           const char* pidPrefix, const char* sidPrefix, const char* attrib1Prefix,
                           const char* attrib2Prefix, const char* pidSuffix, const char* sidSuffix,
                           const char* attrib1Suffix, const char* attrib2Suffix, BYTE keepOrgObj);
  virtual ~IntersectionPointsParams() = default;
  IntersectionPointsParams(const IntersectionPointsParams&) = delete;
  IntersectionPointsParams& operator=(const IntersectionPointsParams&) = delete;
  // The command on the selection of the active layer; true when points were
  // made.
  bool Run();

  int IDMethod = 0;
  int IndexStartVal = 0;
  BYTE CreatePID = 0, CreateSID = 0, CreateAttrib1 = 0, CreateAttrib2 = 0;
  CString PIDPrefix, SIDPrefix, Attrib1Prefix, Attrib2Prefix;
  CString PIDSuffix, SIDSuffix, Attrib1Suffix, Attrib2Suffix;
  MARKERBUNDLE Symbol{};
  PlotLayer* TargetLayer = nullptr;
  BYTE KeepOrgObj = 0;
};

// A point at every crossing of the outlines of two different selected areas
// or curves of the active layer, on the target layer (null: a new layer,
// removed again when nothing is made), one undo transaction "Creation".
// Identifier method 2 names the crossing's sources ("Intersection of A and
// B"). true when points were made.
bool CreateIntersectionPoints(PlotLayer* targetLayer, const MARKERBUNDLE* marker, const SetOpIdOptions& ids,
                              bool keepOriginals);
