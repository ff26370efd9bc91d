// Test support of the thematic records: a stream context as a document load
// holds it (the file version, the stream's and the document's style tables,
// each with one font so that font 0 reads as font 0), and the pieces of
// hand-made record fixtures written from the archive layouts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attributes/AttribArchive.h"
#include "objects/DisplayObject.h"
#include "testsupport/ArchiveBytes.h"
#include "testsupport/InternalError.h"
#include "testsupport/MessageFixture.h"
#include "thematic/MapTypeData.h"
#include "thematic/SharedRecords.h"

namespace lxtest {

// Whether a variable holds these settings; the message names each that differs.
inline ::testing::AssertionResult VariableIs(const VariableSpec& v, unsigned options, unsigned column,
                                             double userMin, double userMax)
{
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  bool same = true;
  auto check = [&](const char* what, auto actual, auto expected) {
    if (actual == expected)
      return;
    if (same)
      result = ::testing::AssertionFailure();
    same = false;
    result << what << " " << actual << " (expected " << expected << ") ";
  };
  check("options", static_cast<unsigned>(v.options), options);
  check("column", static_cast<unsigned>(v.column), column);
  check("userMin", v.userMin, userMin);
  check("userMax", v.userMax, userMax);
  return result;
}

struct Node {
  double position;
  DWORD color;
};
// Colour spectrum: reference range, data range, count, nodes.
inline void PutSpectrum(Bytes& b, double refMin, double refMax, double dataMin, double dataMax,
                        const std::vector<Node>& nodes)
{
  PutDouble(b, refMin);
  PutDouble(b, refMax);
  PutDouble(b, dataMin);
  PutDouble(b, dataMax);
  Put32(b, static_cast<unsigned long>(nodes.size()));
  for (const Node& n : nodes) {
    PutDouble(b, n.position);
    Put32(b, n.color);
  }
}

// The stream contexts of a document load of a given file version.
class ThematicFixture : public MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    vkc::FONTITEM f;
    std::strcpy(f.face, "Arial");
    streamFonts.Add(f);
    docFonts.Add(f);
    attrib.streamLineStyles = &streamLines;
    attrib.streamFillPatterns = &streamFills;
    attrib.streamFonts = &streamFonts;
    attrib.docLineStyles = &docLines;
    attrib.docFillPatterns = &docFills;
    attrib.docFonts = &docFonts;
    attribScope = std::make_unique<CAttribStreamScope>(&attrib);
    objectScope = std::make_unique<CObjectStreamScope>(&objects);
  }
  void TearDown() override
  {
    objectScope.reset();
    attribScope.reset();
    MessageFixture::TearDown();
  }
  void SetVersion(int version)
  {
    attrib.fileVersion = version;
    objects.fileVersion = version;
  }

  vkc::CLineStyleTable streamLines, docLines;
  vkc::CFillPatternTable streamFills, docFills;
  vkc::CFontTable streamFonts, docFonts;
  CAttribStreamContext attrib;
  CObjectStreamContext objects;
  std::unique_ptr<CAttribStreamScope> attribScope;
  std::unique_ptr<CObjectStreamScope> objectScope;
};

// Owns a record in a test.
struct RecordDeleter {
  void operator()(MapTypeData* r) const { DestroyMapTypeData(r); }
};
using RecordPtr = std::unique_ptr<MapTypeData, RecordDeleter>;

}  // namespace lxtest
