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
#include "platform/VoDivUze3/tests/ArchiveBytes.h"
#include "shell/tests/message_test_support.h"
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

inline void Put8(Bytes& b, unsigned v) { b.push_back(static_cast<unsigned char>(v & 0xFF)); }
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// LINEBUNDLE: colour, style, width, real width (12 bytes).
inline void PutLine(Bytes& b, DWORD color, int style, int width, float real = 0.0f)
{
  Put32(b, color);
  Put16(b, static_cast<unsigned>(style) & 0xFFFF);
  Put16(b, static_cast<unsigned>(width) & 0xFFFF);
  PutFloat(b, real);
}

// FILLBUNDLE: fg, bg, mode, pattern, scale, and the cover mode from 600 on.
inline void PutFill(Bytes& b, int version, DWORD fg, DWORD bg, int mode, int pattern,
                    float scale, int cover)
{
  Put32(b, fg);
  Put32(b, bg);
  Put16(b, static_cast<unsigned>(mode) & 0xFFFF);
  Put16(b, static_cast<unsigned>(pattern) & 0xFFFF);
  PutFloat(b, scale);
  if (version >= 600)
    Put16(b, static_cast<unsigned>(cover) & 0xFFFF);
}

// FONTBUNDLE: flags, font, height, colour, reserved, background (24 bytes).
inline void PutFont(Bytes& b, unsigned flags, int font, double height, DWORD color, DWORD bk)
{
  Put16(b, flags);
  Put16(b, static_cast<unsigned>(font) & 0xFFFF);
  PutDouble(b, height);
  Put32(b, color);
  Put32(b, 0);
  Put32(b, bk);
}

// MARKERBUNDLE: font, symbol, size, fill, reserved, line (24 bytes).
inline void PutMarker(Bytes& b, int font, int symbol, double size, DWORD fill, DWORD line)
{
  Put16(b, static_cast<unsigned>(font) & 0xFFFF);
  Put16(b, static_cast<unsigned>(symbol) & 0xFFFF);
  PutDouble(b, size);
  Put32(b, fill);
  Put32(b, 0);
  Put32(b, line);
}

// LINEENDSTYLE inline: start, end, scale.
inline void PutEnds(Bytes& b, int start, int end, double scale)
{
  Put8(b, start);
  Put8(b, end);
  PutDouble(b, scale);
}

// Short string: WORD length and the characters.
inline void PutShort(Bytes& b, const std::string& s)
{
  Put16(b, static_cast<unsigned>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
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

// Runs the body and tells whether it raised the internal error (the user
// exception that follows message 5000).
inline bool ThrowsInternalError(const std::function<void()>& f)
{
  try {
    f();
  } catch (CException* e) {
    bool user = e->IsKindOf(RUNTIME_CLASS(CUserException));
    e->Delete();
    return user;
  }
  return false;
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
