// The export context over the image library's export devices, with a
// writer of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "afx/Exceptions.h"
#include "view/DrawingContexts.h"
#include "testsupport/InternalError.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

struct Seen {
  std::vector<std::pair<int, UINT>> escapes;  // code, drawing records before it
  int finished = 0;
  std::string file;
  COLORREF centre = 0;
  bool answer = true;
};
// The library creates the writer through MakeWriter, so the tests get no pointer to it and read
// its results here. A test that reads them assigns a fresh Seen first.
Seen g_seen;

class TestWriter : public ImaExportWriter {
 public:
  int Escape(int code, const void* record, UINT drawingRecords) override {
    g_seen.escapes.emplace_back(code, drawingRecords);
    // Code 5 reads the record as a double and returns it as an int, which proves that both the
    // record and the answer get through. Other codes leave the record unread.
    return code == 5 ? static_cast<int>(*static_cast<const double*>(record)) : 1;
  }
  int GetOutputCaps(int code) const override { return code == IMA_CAP_EXPORT_FLAGS ? 0x100 : 0; }
  bool Finish(HENHMETAFILE drawing, const IMAEXPFILE& file) override {
    ++g_seen.finished;
    g_seen.file = file.szFileName;
    // The writer plays the drawing as recorded
    CDibGDC dib(40, 40, 32);
    dib.FillDib(kWhite);
    EXPECT_TRUE(dib.PlayRecording(drawing));
    g_seen.centre = dib.GetDibPixel(20, 20);
    return g_seen.answer;
  }
};

// Returning null refuses the file; a name containing "refused" triggers that.
ImaExportWriter* MakeWriter(const IMAEXPORTDATA*, const IMAEXPFILE* file) {
  if (std::strstr(file->szFileName, "refused")) return nullptr;
  return new TestWriter;
}

int Format() {
  // The static registers the format once, on first use, and all tests share the index whatever
  // order they run in.
  static int index = RegisterExportFormat({999, "Test files (*.tst)", "tst", MakeWriter});
  return index;
}

IMAEXPFILE File(const char* name) {
  IMAEXPFILE f{};
  // The structure starts zeroed and the last byte is never written, so a long name is cut but
  // still terminated.
  std::strncpy(f.szFileName, name, sizeof f.szFileName - 1);
  f.nFormat = Format();
  return f;
}

TEST(ExportGDC, DrawingAndAttributesReachTheWriterInOrder) {
  g_seen = Seen{};
  IMAEXPFILE file = File("/tmp/map.tst");
  {
    CExportGDC gdc;
    gdc.Open(nullptr, &file, Format(), nullptr, nullptr);
    ASSERT_NE(gdc.GetHGDC(), nullptr);
    EXPECT_EQ(gdc.GetGDCType(), GDC_EXPORT);
    EXPECT_EQ(gdc.GetFileName(), "/tmp/map.tst");
    EXPECT_EQ(gdc.GetOutputCaps(IMA_CAP_EXPORT_FLAGS), 0x100);
    double value = 42;
    EXPECT_EQ(g_imaFnTab.ExportEscape(gdc.GetHGDC(), 5, &value), 42);
    gdc.SetFillStyle(IMA_FS_SOLID);
    gdc.SetFillColor(RGB(0, 0, 255));
    gdc.SetLineStyle(IMA_LS_NULL);
    gdc.CGDC::Rectangle(10, 10, 30, 30);
    g_imaFnTab.ExportEscape(gdc.GetHGDC(), 11, "x");
    // Nothing is finished while the context is open; leaving the block triggers it.
    EXPECT_EQ(g_seen.finished, 0);
  }  // closed with the context
  EXPECT_EQ(g_seen.finished, 1);
  EXPECT_EQ(g_seen.file, "/tmp/map.tst");
  // The rectangle covers 10 to 30 both ways, so the pixel at (20, 20) that Finish samples must be
  // blue.
  EXPECT_EQ(g_seen.centre, RGB(0, 0, 255));
  ASSERT_EQ(g_seen.escapes.size(), 2u);
  EXPECT_EQ(g_seen.escapes[0], std::make_pair(5, 0u));
  // The four are the fill style, the fill colour, the line style and the rectangle. The first
  // escape came before them and saw 0.
  EXPECT_EQ(g_seen.escapes[1], std::make_pair(11, 4u));  // after four drawing records
}

TEST(ExportGDC, CloseAnswersWhatTheWriterDid) {
  g_seen = Seen{};
  g_seen.answer = false;
  IMAEXPFILE file = File("/tmp/bad.tst");
  CExportGDC gdc;
  int progressArg = 0;
  gdc.Open(nullptr, &file, Format(), [](CProgressGDC*, void*) { return true; }, &progressArg);
  ASSERT_NE(gdc.GetHGDC(), nullptr);
  EXPECT_EQ(gdc.m_progressArg, &progressArg);
  EXPECT_FALSE(gdc.Close());
  EXPECT_EQ(gdc.GetHGDC(), nullptr);
  EXPECT_FALSE(gdc.Close());  // nothing open any more
  // Still one: the second Close never reached the writer.
  EXPECT_EQ(g_seen.finished, 1);
  EXPECT_EQ(g_imaFnTab.ExportEscape(nullptr, 5, nullptr), 0);
}

TEST(ExportGDC, FormatsThatCannotBeOpened) {
  IMAEXPFILE file = File("/tmp/map.tst");
  CExportGDC unknown;
  // An index beyond the registered formats leaves the context without a handle but keeps the file
  // name; a negative one throws, as checked below.
  unknown.Open(nullptr, &file, Format() + 100, nullptr, nullptr);
  EXPECT_EQ(unknown.GetHGDC(), nullptr);
  EXPECT_EQ(unknown.GetFileName(), "/tmp/map.tst");
  IMAEXPFILE refused = File("/tmp/refused.tst");
  CExportGDC no;
  no.Open(nullptr, &refused, Format(), nullptr, nullptr);
  EXPECT_EQ(no.GetHGDC(), nullptr);
  CExportGDC negative;
  LX_EXPECT_THROW(negative.Open(nullptr, &file, -1, nullptr, nullptr), CUserException);
}

TEST(ExportGDC, FormatsByIndexAndByExtension) {
  int f = Format();
  const ImaExportFormat* fmt = g_imaFnTab.GetExportFormat(f);
  ASSERT_NE(fmt, nullptr);
  EXPECT_EQ(fmt->code, 999);
  EXPECT_EQ(g_imaFnTab.GetExportFormat(-1), nullptr);
  // The extension matches regardless of case.
  EXPECT_EQ(g_imaFnTab.FindExportFormat("/maps/World.TST"), f);
  EXPECT_EQ(g_imaFnTab.FindExportFormat("/maps/world.xyz"), -3);
  // The dot belongs to a directory name, so the file has no extension and gets the same -3 as an
  // unknown one.
  EXPECT_EQ(g_imaFnTab.FindExportFormat("/maps.tst/world"), -3);
  EXPECT_EQ(g_imaFnTab.FindExportFormat(nullptr), -3);
}

}  // namespace
