// Dispersal of point objects that sit on or near one another, and the
// rearrangement of overlapping texts and ID labels: candidate places around
// the clock at growing distances, in four directions (text) or at random
// within the limit, the first free one taken, an optional lead from the old
// place to the new, every move in one undo transaction "Transform".
//
// Lengths are thousandths of a page inch; random places come from the
// program's 15-bit generator reseeded with 1 for every object, so a run
// repeats exactly.
#pragma once

#include "VoDivUze3/Attrib.h"
#include "geom/Rect.h"

struct DisperseOptions {
  int method = 0;                // 0 around the clock, 1 random positions
  double checkingDistance = 500;
  bool onlyOverlapped = false;   // else within the checking distance
  int angleIncrement = 60;       // degrees
  int distanceIncrement = 500;
  int maximumDistance = 1000;
  bool selectedOnly = false;
  bool createLead = false;
  bool leadAtBottom = true;
  bool useEdgeColour = false;
  LINEBUNDLE leadLine{};
  LINEENDSTYLE leadEnds{};
};

struct RearrangeTextOptions {
  int method = 0;  // 0 around the clock, 1 four directions, 2 random positions
  bool okToOverlapPoints = false;
  bool selectedOnly = false;
  int maximumDistance = 5000;
  int distanceIncrement = 500;
  int angleIncrement = 30;
  bool createLead = false;
  bool leadAtBottom = false;
  bool useTextColour = false;
  LINEBUNDLE leadLine{};
  LINEENDSTYLE leadEnds{};
};

// Rectangles conflict when they overlap by more than one unit both ways.
bool RectsConflict(const RECT& a, const RECT& b);

// The workers on the current document. true when the run ended (also when
// nothing had to move); the end-of-run messages unless non-interactive.
bool DispersePoints(const DisperseOptions& options);
bool RearrangeOverlappingText(const RearrangeTextOptions& options);

// The dialogs' checks of their values; false after the range message.
bool ValidateDisperseOptions(const DisperseOptions& options);
bool ValidateRearrangeTextOptions(const RearrangeTextOptions& options);
