// Hand-made map document files of any version, written from the archive
// format piece by piece: a document of one layer named "Roads", with the
// fields the file tests look at set by a FixtureLayout.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "testsupport/ArchiveBytes.h"
#include "win/win.h"

namespace lxtest::docfile {

using FileBytes = lxtest::Bytes;
using lxtest::Put16;
using lxtest::Put32;
using lxtest::Put8;
using lxtest::PutDouble;
using lxtest::PutFloat;

// ---------------------------------------------------------------------------
// Pieces of hand-made files, written from the archive format.

inline void PutInt(FileBytes& b, int v) { Put32(b, static_cast<unsigned long>(static_cast<unsigned>(v))); }
inline void PutStr(FileBytes& b, const std::string& s)  // archive string, short form
{
  Put8(b, static_cast<unsigned>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
inline void PutShortStr(FileBytes& b, const std::string& s) { lxtest::PutShort(b, s); }  // WORD length string
inline void PutRect(FileBytes& b, int l, int t, int r, int bt)
{
  PutInt(b, l);
  PutInt(b, t);
  PutInt(b, r);
  PutInt(b, bt);
}
inline void PutGRect(FileBytes& b, double l, double t, double r, double bt)
{
  PutDouble(b, l);
  PutDouble(b, t);
  PutDouble(b, r);
  PutDouble(b, bt);
}
// The attribute records of the fixtures: default styles (solid, built-in symbols).
inline void PutLineB(FileBytes& b, unsigned color = 0) { lxtest::PutLine(b, color, 0, 0); }
inline void PutFillB(FileBytes& b, int version, unsigned fg = 0, unsigned bg = 0xFFFFFF)
{
  lxtest::PutFill(b, version, fg, bg, 2, 0xFFFE /* solid */, 1.0f, 2);
}
inline void PutFontB(FileBytes& b, double height = 12.0) { lxtest::PutFont(b, 0, 0, height, 0, 0xFFFFFF); }
inline void PutMarkerB(FileBytes& b) { lxtest::PutMarker(b, 0xFFFF /* built-in symbols */, 3, 200.0, 0, 0); }
inline void PutLabelF(FileBytes& b)
{
  Put8(b, 0);
  Put8(b, 2);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
}
inline void PutFontTable(FileBytes& b, const char* face)
{
  Put16(b, 1);
  char field[32] = {};
  std::strncpy(field, face, 31);
  b.insert(b.end(), field, field + 32);
  Put16(b, 0);
  Put16(b, 0x22);
}
inline void PutProjection(FileBytes& b, int type)
{
  PutInt(b, type);
  for (int i = 0; i < 12; ++i)
    PutDouble(b, i == 0 ? 1.0 : 0.0);
  Put8(b, 0), PutInt(b, 0), Put8(b, 0), PutDouble(b, 0), Put8(b, 0), Put8(b, 0);
  PutInt(b, 47), PutDouble(b, 6378137.0), PutDouble(b, 1.0 / 298.257223563);
  PutInt(b, 0);
  PutInt(b, 0), Put8(b, 0), PutInt(b, 0);
  for (int i = 0; i < 10; ++i)
    PutDouble(b, 0);
  PutInt(b, 0);
}
inline void PutGraticuleAxis(FileBytes& b)
{
  Put16(b, 0);
  PutDouble(b, 0), PutDouble(b, 0), PutDouble(b, 0);
  PutInt(b, 1), PutInt(b, 50);
  PutLineB(b);
  PutFontB(b);
  PutLabelF(b);
}
inline void PutTickGroup(FileBytes& b)
{
  PutInt(b, 0);
  PutLineB(b);
  Put8(b, 0), PutInt(b, 0), PutInt(b, 0), PutInt(b, 0), Put8(b, 0);
  PutFontB(b);
  PutLabelF(b);
}
inline void PutCollarAxis(FileBytes& b)
{
  Put8(b, 0), PutDouble(b, 0), Put8(b, 0), PutInt(b, 0), PutInt(b, 0);
  PutTickGroup(b);
  PutTickGroup(b);
}

// What the hand-made file holds that the tests look at.
struct FixtureLayout {
  int version = 704;
  DWORD logPerInch = 0;  // 0: the current g_logPerInch (files from 500)
  RECT page{-4250000, -5500000, 4250000, 5500000};
  WORD pageUnits = 1;
  WORD coordUnits = 4;
  WORD graticuleFlags = 0x1;
  int layerCount = 1;  // written count (more than the layers present: damaged)
  WORD dataColumns = 2;
  WORD listOpenGuard = 0xABCD;
  WORD listCloseGuard = 0xABCE;
  bool pie = false;  // the layer is a pie map of one slice
  // Entries of the layer's display list, each an identifier and an object
  // (ObjectEntry, ReferenceEntry): none by default.
  std::vector<FileBytes> entries;
  // Two insets written by hand (700 and later): "North" of the layer
  // (identifier 77) and of a layer that is not in the file, then "East"
  // without layers.
  bool insets = false;
};

// While the layer list is read the archive numbers: 1 the layer list, 2 the
// class PlotLayer, 3 the layer, 4 its display list; the first text of the
// display list then makes 5 the class DL_Text and 6 the text itself.
inline constexpr unsigned kTagLayerList = 1, kTagLayer = 3, kTagDisplayList = 4, kTagTextClass = 5,
                   kTagFirstText = 6;

// A free text (or ID label, by the kind byte) as an entry of a display list
// of a file of version 500 or later: the class as new (first time) or known.
inline FileBytes TextEntry(unsigned id, unsigned kind = 3, bool newClass = true)
{
  FileBytes b;
  Put32(b, id);
  if (newClass) {
    Put16(b, 0xFFFF), Put16(b, 1), Put16(b, 7);
    const char* cls = "DL_Text";
    b.insert(b.end(), cls, cls + 7);
  } else {
    Put16(b, 0x8000 | kTagTextClass);
  }
  Put8(b, kind), Put8(b, 0);  // kind, flags
  PutRect(b, 0, 0, 1000, 500);
  Put32(b, 0);  // list identifier
  Put8(b, 0);   // no transform
  PutStr(b, ""), PutStr(b, ""), PutStr(b, "");  // attributes, hyperlink
  PutDouble(b, 100), PutDouble(b, 200);         // anchor
  PutDouble(b, 0);                              // width
  PutDouble(b, 0), PutDouble(b, 0), PutDouble(b, 0), PutDouble(b, 0);  // box
  Put16(b, 0), Put16(b, 0), PutDouble(b, 12), Put32(b, 0), Put32(b, 0), Put32(b, 0xFFFFFF);  // font
  Put16(b, 0);                                  // label flags
  PutStr(b, "Oak");
  PutDouble(b, 1000000 / 72.0), Put32(b, 0);    // page units per point, owner
  return b;
}

// An entry that refers to an object read before in the stream (0: null).
inline FileBytes ReferenceEntry(unsigned id, unsigned tag)
{
  FileBytes b;
  Put32(b, id);
  Put16(b, tag);
  return b;
}

// The pie record's body (one slice): diameters before 700, radii from 700.
inline void PutPieRecord(FileBytes& b, int v)
{
  Put16(b, 0);  // flags
  PutInt(b, 1);
  if (v >= 703)
    PutInt(b, 0);
  if (v < 700)
    PutInt(b, 400), PutInt(b, 1000);  // smallest and largest diameters
  PutDouble(b, 1.5), PutDouble(b, 99.5);
  Put16(b, 0), PutInt(b, 0), PutInt(b, 0);
  PutLineB(b);
  PutFontB(b);
  PutFillB(b, v);
  PutInt(b, 50), PutInt(b, 100);
  PutLineB(b);
  Put8(b, 0), Put8(b, 0), PutDouble(b, 1.0);
  if (v >= 700)
    PutInt(b, 20);
  PutInt(b, 3);  // the slice's column
  PutFillB(b, v, 0xFF0000);
  PutDouble(b, 0), PutDouble(b, 1000);
  if (v >= 700)
    PutInt(b, 150), PutInt(b, 600);  // radii
}

// A document file of one layer named "Roads" (map type 1080, no record),
// laid out for the version as the format gives it.
inline FileBytes MakeFile(const FixtureLayout& s)
{
  const int v = s.version;
  FileBytes b;
  Put16(b, 10642);
  Put32(b, static_cast<unsigned>(v));
  Put8(b, 7), Put8(b, 4), Put8(b, 170), Put8(b, 0);
  if (v >= 500)
    Put32(b, s.logPerInch ? s.logPerInch : static_cast<unsigned>(g_logPerInch));
  PutFontTable(b, "Times New Roman");
  Put16(b, 0);  // line styles
  Put16(b, 0);  // fill patterns
  PutLineB(b, 0x0000FF);
  PutFillB(b, v, 0x00FF00);
  PutFontB(b, 14.0);
  PutMarkerB(b);
  PutLabelF(b);
  Put16(b, 7);  // reserved
  PutRect(b, s.page.left, s.page.top, s.page.right, s.page.bottom);
  Put16(b, s.pageUnits), Put16(b, s.coordUnits), Put16(b, 2), Put16(b, 3);
  Put8(b, 1), Put8(b, 0);  // landscape, add regions
  // Map frame: flags, bounds, page-space map rectangle, map rectangle.
  Put16(b, 1);
  PutRect(b, 100, 200, 300, 400);
  PutGRect(b, -2000, -1000, 2000, 1000);
  PutGRect(b, 10, 50, 50, 30);
  if (v >= 500) {
    PutGRect(b, -2000, -1000, 2000, 1000);
    PutInt(b, 2);
    PutDouble(b, -2000), PutDouble(b, -1000), PutDouble(b, 2000), PutDouble(b, 1000);
  } else {
    PutGRect(b, 20, 40, 30, 35);  // the outline in map units
  }
  PutProjection(b, -1);
  // Graticule.
  Put16(b, s.graticuleFlags);
  PutRect(b, 0, 0, 0, 0);
  if (v >= 500) {
    PutInt(b, 5), PutInt(b, 6);
    PutFillB(b, v, 0xE6E6E6);
  }
  PutGraticuleAxis(b);
  PutGraticuleAxis(b);
  if (v >= 600) {
    Put8(b, 1), Put8(b, 0), PutInt(b, 0);
    PutGRect(b, 0, 0, 0, 0);
    PutLineB(b);
    PutFillB(b, v);
    PutCollarAxis(b);
    PutCollarAxis(b);
  }
  if (v >= 260) {
    PutDouble(b, 11), PutDouble(b, 12);      // page origin
    PutDouble(b, 13), PutDouble(b, 14);      // map origin
    PutDouble(b, 100), PutDouble(b, -100);  // map-to-page scale
    PutDouble(b, 1), PutDouble(b, 1);        // pending rescale
  }
  if (v >= 700)
    PutDouble(b, 25000);
  if (v >= 500) {
    Put16(b, 17), PutInt(b, 4), PutInt(b, 5), Put8(b, 1), Put8(b, 0);
    for (int i = 0; i < 2; ++i) {
      PutInt(b, 0), PutInt(b, 1000), PutInt(b, 8), PutInt(b, static_cast<int>(0x8FFFFFFF));
      Put8(b, i == 0 ? 1 : 0), Put8(b, 1);
    }
  } else {
    Put16(b, 17);
    Put16(b, 1 | 2), Put16(b, 8), Put16(b, 4);  // x: snap, show position
    Put16(b, 0), Put16(b, 10), Put16(b, 0xFFFF);  // y: grid divisions -1
  }
  if (v >= 700 && !s.insets)
    Put32(b, 0);  // no insets
  if (v >= 700 && s.insets) {
    Put32(b, 2);
    for (int i = 0; i < 2; ++i) {
      // The frame: the shape header, then the rectangle's record.
      Put8(b, 4), Put8(b, 0x40);
      PutRect(b, 1000 + i, 2000, 3000, 4000);  // integer bounds
      Put32(b, 0);                             // no list
      Put8(b, 1);                              // its own transform: scale 0.5, moved
      PutDouble(b, 0.5), PutDouble(b, 0), PutDouble(b, 0), PutDouble(b, 0.5);
      PutDouble(b, 500), PutDouble(b, 1000);
      PutStr(b, ""), PutStr(b, ""), PutStr(b, "");
      Put16(b, 0);  // options
      PutLineB(b, 0x0000FF);
      PutFillB(b, v, 0xFFFFFF);
      PutDouble(b, 1000), PutDouble(b, 2000), PutDouble(b, 5000), PutDouble(b, 6000);
      PutDouble(b, 125), PutDouble(b, 1.7976931348623157e308);
      Put32(b, 0), Put32(b, 0);  // no ID labels
      PutDouble(b, 0), PutDouble(b, 0), PutDouble(b, 0), PutDouble(b, 0);
      PutInt(b, -1);
      if (v >= 701)
        Put16(b, i == 0 ? 0x5 : 0x2);  // visible and selected; hidden and expanded
      PutStr(b, i == 0 ? "North" : "East");
      PutDouble(b, 2), PutDouble(b, 0), PutDouble(b, 0), PutDouble(b, 2), PutDouble(b, 10), PutDouble(b, 20);
      PutDouble(b, 1.5);
      PutInt(b, 7), PutInt(b, -8);
      if (i == 0)
        PutInt(b, 2), Put32(b, 77), Put32(b, 4242);
      else
        PutInt(b, 0);
    }
  }
  // Layer list.
  Put16(b, s.listOpenGuard);
  Put32(b, 1), Put32(b, 77), Put32(b, 0);  // document, active layer, no graticule layer
  Put16(b, static_cast<unsigned>(s.layerCount));
  Put16(b, 0xFFFF), Put16(b, 1), Put16(b, 9);
  const char* cls = "PlotLayer";
  b.insert(b.end(), cls, cls + 9);
  Put32(b, 2);  // owner
  Put16(b, s.pie ? 1083 : 1080);
  PutStr(b, "Roads");
  Put16(b, 0x01 | 0x08);
  PutRect(b, 10, 20, 30, 40);
  if (v >= 257)
    PutDouble(b, 5), PutDouble(b, 50);
  if (s.pie) {
    if (v >= 500)
      Put8(b, 1), Put16(b, 102);
    else
      Put32(b, 1);
    PutPieRecord(b, v);
  } else if (v >= 500) {
    Put8(b, 0);  // no record
  } else {
    Put32(b, 0);
  }
  if (v >= 500)
    Put8(b, 0);  // no posted data
  else
    Put32(b, 0);
  Put16(b, s.dataColumns);
  for (int i = 0; i < s.dataColumns; ++i)
    Put16(b, 4u + static_cast<unsigned>(i));
  PutInt(b, 9);
  PutInt(b, 1), PutInt(b, 2), PutInt(b, 3);
  if (v >= 603)
    PutStr(b, "pins.dat"), PutStr(b, "Sheet2");
  PutShortStr(b, "/data/roads.dat");
  PutShortStr(b, "Sheet1");
  // Display list.
  Put16(b, 0xABCD), Put32(b, 0), Put32(b, 0xFFFFFFFF), Put16(b, 1), Put32(b, 77);
  Put16(b, static_cast<unsigned>(s.entries.size()));
  for (const FileBytes& entry : s.entries)
    b.insert(b.end(), entry.begin(), entry.end());
  Put16(b, 0xABCE);
  if (v >= 500) {
    Put16(b, 0x0105);
    PutStr(b, "Legend of Roads");
    PutFillB(b, v);
    PutLineB(b);
    PutFontB(b);
    PutFontB(b);
    PutLabelF(b);
    Put32(b, 4);
    if (v >= 600)
      Put32(b, 2);
    PutInt(b, 1), Put32(b, 77);  // legend layers: itself
    Put16(b, 1), PutStr(b, "roads.vkb");
  }
  if (v >= 703)
    PutStr(b, "0123456789abcdef0123456789abcdef");
  Put32(b, 77);  // layer identifier
  Put16(b, s.listCloseGuard);
  Put32(b, 0);  // embedded items
  return b;
}

}  // namespace lxtest::docfile
