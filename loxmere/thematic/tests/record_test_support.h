// Test support of the symbol, prism, pin, territory and grid-based records:
// a body read or written by a record's serializer, the framed round trip,
// and two documents' style tables for copies between documents.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "thematic/ThematicFile.h"
#include "thematic_test_support.h"

namespace lxtest {

using BodyFn = void (*)(CArchive&, MapTypeData**);

// Reads a body; `left` gets the number of bytes the body did not use.
template <class T>
std::unique_ptr<T> LoadBody(BodyFn fn, const Bytes& bytes, size_t* left = nullptr)
{
  MapTypeData* slot = nullptr;
  size_t rest = 0;
  try {
    rest = LoadBytes(bytes, [&](CArchive& ar) { fn(ar, &slot); });
  } catch (...) {
    DestroyMapTypeData(slot);
    throw;
  }
  if (left)
    *left = rest;
  return std::unique_ptr<T>(static_cast<T*>(slot));
}

inline Bytes StoreBody(BodyFn fn, MapTypeData* record)
{
  return StoreBytes([&](CArchive& ar) { fn(ar, &record); });
}

// A record read through the frame of the layer records.
inline RecordPtr ReadFramed(const Bytes& bytes, int layerMapType, size_t* left)
{
  MapTypeData* r = nullptr;
  *left = LoadBytes(bytes, [&](CArchive& ar) { r = SerializeMapTypeData(ar, nullptr, layerMapType); });
  return RecordPtr(r);
}

// Written with its frame (BYTE 1, WORD type code), read back through the
// frame and written again: the same record type and the same bytes.
inline void ExpectFramedRoundTrip(MapTypeData* record)
{
  Bytes first = StoreBytes([&](CArchive& ar) { SerializeMapTypeData(ar, record, 0); });
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(1, first[0]);
  EXPECT_EQ(record->typeId, first[1] | first[2] << 8);
  size_t left = 1;
  RecordPtr back = ReadFramed(first, 0, &left);
  EXPECT_EQ(0u, left);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(record->typeId, back->typeId);
  EXPECT_EQ(first, StoreBytes([&](CArchive& ar) { SerializeMapTypeData(ar, back.get(), 0); }))
      << record->typeId;
}

// Gives the grid rows x columns nodes, each set (row * 100 + column).
template <class Grid>
void FillGrid(Grid& grid, int rows, int columns)
{
  grid.Allocate(rows, columns);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      grid.SetNode(r, c, r * 100.0 + c);
}

// Two documents' tables: entries 0 and 1 of each kind in the source, one
// other entry in the target, so that source entry 1 merged first lands as
// target entry 1.
struct TwoDocumentStyles {
  TwoDocumentStyles()
  {
    for (const char* name : {"Dash", "Dots"}) {
      vkc::LINEITEM l;
      std::strcpy(l.name, name);
      l.type = 3;
      l.count = 1;
      l.values[0] = name[1];
      srcLines.Add(l);
    }
    vkc::LINEITEM ownLine;
    std::strcpy(ownLine.name, "Own");
    dstLines.Add(ownLine);
    for (WORD row : {0x1111, 0x2222}) {
      vkc::PATITEM p;
      for (WORD& r : p.rows)
        r = row;
      srcFills.Add(p);
    }
    vkc::PATITEM ownFill;
    for (WORD& r : ownFill.rows)
      r = 0x7777;
    dstFills.Add(ownFill);
    for (const char* face : {"Arial", "Courier"}) {
      vkc::FONTITEM f;
      std::strcpy(f.face, face);
      srcFonts.Add(f);
    }
    vkc::FONTITEM ownFont;
    std::strcpy(ownFont.face, "Times");
    dstFonts.Add(ownFont);
    src = MapDocStyles{&srcLines, &srcFills, &srcFonts};
    dst = MapDocStyles{&dstLines, &dstFills, &dstFonts};
  }

  vkc::CLineStyleTable srcLines, dstLines;
  vkc::CFillPatternTable srcFills, dstFills;
  vkc::CFontTable srcFonts, dstFonts;
  MapDocStyles src, dst;
};

}  // namespace lxtest
