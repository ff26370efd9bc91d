// The load context, the reader of older files, the logical resolution of old
// files and the archive helpers; the legend appearance record.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "afx/Archive.h"
#include "afx/Exceptions.h"
#include "afx/File.h"
#include "attributes/AttribArchive.h"
#include "document/LegendAppearance.h"
#include "document/LoadContext.h"
#include "document/tests/doc_test_support.h"
#include "objects/DisplayObject.h"
#include "testsupport/InternalError.h"

namespace {

using lxtest::DocFixture;

// Checks the load context and its binding, the scale lookup for old files, the archive helpers,
// the legacy reader, the legend record and the keeper of the legend's wrapper. Store runs a writer
// over a memory archive and returns the raw bytes; Load runs a reader over such bytes and turns a
// thrown archive exception into its cause, or -1 when nothing was thrown. Together they let a test
// pin down the exact byte layout and also feed in damaged input. The registry helpers write under
// the current user's key, where the scale lookup finds its values.
class LoadContextTest : public DocFixture {
 protected:
  // Writes with the function, returns the bytes.
  template <class Fn>
  std::vector<unsigned char> Store(Fn fn)
  {
    CMemFile file;
    {
      // The archive buffers its output, so Close has to flush it before the length is taken. The
      // inner block also ends the archive while its file still exists.
      CArchive ar(&file, CArchive::store);
      fn(ar);
      ar.Close();
    }
    std::vector<unsigned char> out(file.GetLength());
    // Writing left the position at the end; without the seek the read would get nothing.
    file.SeekToBegin();
    file.Read(out.data(), static_cast<unsigned>(out.size()));
    return out;
  }
  // Reads the bytes with the function; the archive exception's cause or -1.
  template <class Fn>
  int Load(std::vector<unsigned char> bytes, Fn fn)
  {
    // The memory file works on the caller's buffer instead of copying it. The bytes are taken by
    // value, so this buffer lives until both the file and the archive are gone.
    CMemFile file(bytes.data(), static_cast<unsigned>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
      fn(ar);
    } catch (CArchiveException* e) {
      // The cause is copied out first because Delete frees the exception, which belongs to whoever
      // catches it.
      int cause = e->m_cause;
      e->Delete();
      return cause;
    }
    return -1;
  }
  void SetDword(const char* key, const char* name, DWORD value)
  {
    HKEY k = nullptr;
    // The call opens the key if it exists already, so a test can set several values under one key.
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
  }
  void SetString(const char* key, const char* name, const std::string& value)
  {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    // REG_SZ data includes the terminating zero, hence the size plus one.
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
  }
};

TEST_F(LoadContextTest, CoordinateRounding)
{
  // Round takes halves away from zero, while Clamp drops the fraction: -2.5 becomes -3 with the
  // first and -2 with the second.
  EXPECT_EQ(RoundToCoordRange(-2.5), -3);
  EXPECT_EQ(RoundToCoordRange(2.5), 3);
  EXPECT_EQ(ClampToCoordRange(-2.5), -2);
  // Values beyond the range stop at its limits. A plain cast of 1e300 to int would be undefined.
  EXPECT_EQ(RoundToCoordRange(1e300), g_logSpaceMax);
  EXPECT_EQ(ClampToCoordRange(-1e300), g_logSpaceMin);
}

TEST_F(LoadContextTest, ScalingWithFactorOneLeavesEverythingAlone)
{
  CDocArchiveContext ctx("a.vkm");
  // No factor has been set yet, so even the extreme edges have to come back unchanged.
  RECT r{INT_MIN, -5, INT_MAX, 7};
  ctx.ScaleIntRect(&r);
  EXPECT_EQ(r.left, INT_MIN);
  EXPECT_EQ(r.right, INT_MAX);
  ctx.factor = 2.5;
  // The third edge gives 1000000000 * 2.5 = 2500000000, which is above the largest 32-bit int, so
  // it must stop at the range limit and not wrap round.
  RECT s{-1, 3, 1000000000, 5};
  ctx.ScaleIntRect(&s);
  EXPECT_EQ(s.left, -3);   // -2.5 rounded away from zero
  EXPECT_EQ(s.top, 8);     // 7.5
  EXPECT_EQ(s.right, g_logSpaceMax);
  GRECT g{1, 2, 3, 4};
  ctx.ScaleDoubleRect(&g);
  EXPECT_EQ(g.bottom, 10);
  EXPECT_STREQ(ctx.name.c_str(), "a.vkm");
  EXPECT_FALSE(ctx.clipboard);
  // The name alone decides this: "Clipboard" sets the flag, a file name such as "a.vkm" does not.
  EXPECT_TRUE(CDocArchiveContext("Clipboard").clipboard);
}

TEST_F(LoadContextTest, BindingMakesTheContextCurrentForTheTransfer)
{
  CDocArchiveContext ctx("/maps/world.vkm");
  ctx.fileVersion = 600;
  {
    // The block ends the binding's life early, so the null checks after it see what its destructor
    // leaves behind.
    CDocArchiveBinding bind(doc.get(), &ctx);
    EXPECT_EQ(doc->GetLoadContext(), &ctx);
    EXPECT_EQ(GetObjectStreamContext(), &ctx);
    CAttribStreamContext* a = GetAttribStreamContext();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->fileVersion, 600);
    // Comparing addresses shows that the attribute code works on the context's and the document's
    // own font tables, not on copies.
    EXPECT_EQ(a->streamFonts, &ctx.m_fonts);
    EXPECT_EQ(a->docFonts, &doc->m_fontTable);
    EXPECT_STREQ(doc->m_path.c_str(), "/maps/world.vkm");
  }
  EXPECT_EQ(doc->GetLoadContext(), nullptr);
  EXPECT_EQ(GetObjectStreamContext(), nullptr);
  EXPECT_EQ(GetAttribStreamContext(), nullptr);
}

TEST_F(LoadContextTest, LegacyLogPerInch)
{
  // No key: 1000.
  EXPECT_EQ(GetLegacyLogPerInch(4), 1000);
  // A LocalDir whose map.ini has no LogPerInch, and a Settings value.
  std::string folder = (dir / "old").string();
  std::filesystem::create_directories(folder);
  lxtest::WriteFile(std::filesystem::path(folder) / "map.ini", "[Loxmere]\r\nErrFlags=1\r\n");
  SetString("Software\\Veltmark\\Loxmere\\4", "LocalDir", folder);
  SetDword("Software\\Veltmark\\Loxmere\\4\\Settings", "LogPerInch", 2000000);
  EXPECT_EQ(GetLegacyLogPerInch(4), 2000000);
  // Version 3 does not look at the Settings value.
  SetString("Software\\Veltmark\\Loxmere\\3", "LocalDir", folder);
  EXPECT_EQ(GetLegacyLogPerInch(3), 1000);
  // Zero is no usable scale, so it counts like a missing value and the lookup falls back to 1000.
  SetDword("Software\\Veltmark\\Loxmere\\4\\Settings", "LogPerInch", 0);
  EXPECT_EQ(GetLegacyLogPerInch(4), 1000);
  // The map.ini value wins when it is positive.
  lxtest::WriteFile(std::filesystem::path(folder) / "map.ini", "[Loxmere]\r\nLogPerInch=5000\r\n");
  EXPECT_EQ(GetLegacyLogPerInch(4), 5000);
  // Both versions have a LocalDir naming the same folder, so one map.ini answers for both.
  EXPECT_EQ(GetLegacyLogPerInch(3), 5000);
}

TEST_F(LoadContextTest, GuardWords)
{
  // The word is stored low byte first, so 0xABCD becomes CD AB.
  auto bytes = Store([](CArchive& ar) { ArchiveGuardWord(ar, 0xABCD); });
  ASSERT_EQ(bytes, (std::vector<unsigned char>{0xCD, 0xAB}));
  // On loading, the same call reads a word and compares it with the expected one; a difference of
  // a single bit, as in the next check, is enough to throw.
  EXPECT_EQ(Load(bytes, [](CArchive& ar) { ArchiveGuardWord(ar, 0xABCD); }), -1);
  EXPECT_EQ(Load(bytes, [](CArchive& ar) { ArchiveGuardWord(ar, 0xABCE); }),
            CArchiveException::badIndex);
}

TEST_F(LoadContextTest, WordsInTheWrongDirectionAreRefused)
{
  // The two bytes would make a complete word, so the refusal comes from the archive's direction
  // alone.
  EXPECT_EQ(Load({1, 0}, [](CArchive& ar) { ArchiveWriteWord(ar, 5); }),
            CArchiveException::readOnly);
  CMemFile file;
  // Load only makes loading archives, so the storing one is built by hand here.
  CArchive ar(&file, CArchive::store);
  WORD w = 0;
  try {
    ArchiveReadWord(ar, w);
    FAIL() << "no exception";
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
    e->Delete();
  }
  // Abort ends the archive without flushing and without throwing, which suits an archive that has
  // just refused a call.
  ar.Abort();
}

// One input for the short string reader: the raw bytes, the buffer size offered, the result
// expected from Load and the expected text. A null text means that the read must fail and the
// buffer is not looked at.
struct ShortStringCase {
  std::vector<unsigned char> bytes;
  int capacity;
  int cause;  // -1: read
  const char* text;
};

TEST_F(LoadContextTest, ShortStrings)
{
  auto empty = Store([](CArchive& ar) { ArchiveWriteShortString(ar, ""); });
  EXPECT_EQ(empty, (std::vector<unsigned char>{0, 0}));
  // The length takes two bytes, low byte first, and no terminator is stored, so three characters
  // make five bytes.
  auto abc = Store([](CArchive& ar) { ArchiveWriteShortString(ar, "abc"); });
  EXPECT_EQ(abc, (std::vector<unsigned char>{3, 0, 'a', 'b', 'c'}));
  // The capacity counts the terminator: "abc" fits into 4 but not into 3. The length word 0x8000
  // is -32768 as a signed 16-bit number, so it is refused although the buffer has room for 100.
  const ShortStringCase cases[] = {
      {{0, 0}, 4, -1, ""},
      {{3, 0, 'a', 'b', 'c'}, 4, -1, "abc"},
      {{3, 0, 'a', 'b', 'c'}, 3, CArchiveException::badIndex, nullptr},  // no room for the 0
      {{0x00, 0x80, 'x'}, 100, CArchiveException::badIndex, nullptr},    // negative
      {{5, 0, 'a'}, 100, CArchiveException::endOfFile, nullptr},         // cut short
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    char buf[128];
    // The filler holds no zero, so the terminator that ends the comparison has to come from the
    // reader.
    std::memset(buf, 'z', sizeof buf);
    int capacity = cases[i].capacity;
    int cause = Load(cases[i].bytes, [&](CArchive& ar) { ArchiveReadShortString(ar, buf, capacity); });
    EXPECT_EQ(cause, cases[i].cause) << "case " << i;
    if (cases[i].text) {
      EXPECT_STREQ(buf, cases[i].text) << "case " << i;
    }
  }
}

TEST_F(LoadContextTest, ReadAlloc)
{
  // Starting from a non-null pointer proves that a request for zero bytes sets the result to null.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(Load({1, 2}, [&](CArchive& ar) { none = ArchiveReadAlloc(ar, 0); }), -1);
  EXPECT_EQ(none, nullptr);
  void* block = nullptr;
  EXPECT_EQ(Load({1, 2, 3}, [&](CArchive& ar) { block = ArchiveReadAlloc(ar, 3); }), -1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(block)[2], 3);
  // The block belongs to the caller and is released with free, not delete.
  std::free(block);
  // The throw comes before the assignment, so block still holds the address freed above and must
  // not be used after this.
  EXPECT_EQ(Load({1, 2}, [&](CArchive& ar) { block = ArchiveReadAlloc(ar, 3); }),
            CArchiveException::endOfFile);
}

TEST_F(LoadContextTest, LegacyReaderReadsWhatTheFileHolds)
{
  // The first four bytes are the number 1, low byte first. The two left over are too few for a
  // second DWORD, which makes the later read fail.
  unsigned char data[6] = {1, 0, 0, 0, 9, 9};
  CMemFile file(data, sizeof data);
  CLegacyDocReader reader(&file, 0);
  // The factor turns 1000 units per inch into the program's own g_logPerInch.
  EXPECT_EQ(reader.m_factor, static_cast<double>(g_logPerInch) / 1000);
  DWORD v = 0;
  reader.ReadDword(&v);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(reader.Read(nullptr, 0), 0);
  try {
    reader.ReadDword(&v);
    FAIL() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::endOfFile);
    e->Delete();
  }
  // A failed read does not spoil the reader; it can still be moved to another place.
  EXPECT_EQ(reader.Seek(1, 0), 1);
  LX_EXPECT_THROW(CLegacyDocReader(nullptr, 0), CUserException);
  GPOINT p{2, 3};
  // The factor is overwritten so that the result does not depend on g_logPerInch: 2 * 2 = 4.
  reader.m_factor = 2;
  reader.ScalePoint(&p);
  EXPECT_EQ(p.x, 4);
}

// --- Legend appearance -------------------------------------------------------------

TEST_F(LoadContextTest, LegendPropsDefaults)
{
  LegendProps p;
  // All bits set doubles as the mark of a record nobody has filled in, which is what IsUnset
  // reports.
  EXPECT_EQ(p.options, 0xFFFF);
  EXPECT_TRUE(p.IsUnset());
  EXPECT_EQ(p.titleFont.flags, 1);
  EXPECT_EQ(p.itemFont.flags, 0);
  EXPECT_EQ(p.sampleCount, 3);
  EXPECT_EQ(p.columnCount, 1);
  EXPECT_TRUE(p.title.IsEmpty());
}

// A wrapper that counts its releases.
struct CountingWrapper : vkc::IFormatWrapper {
  void DetachRecord() override {}
  void Release() override { ++released; }
  int released = 0;
};

TEST_F(LoadContextTest, LegendPropsCopyKeepsTheTargetsWrappers)
{
  LegendProps a;
  a.options = LEG_VERT_LEGENDS | LEG_HAS_TITLE;
  a.title = "Legend of Roads";
  a.sampleCount = 5;
  a.columnCount = 2;
  a.background.fgColor = 0x123456;
  LegendProps b;
  CountingWrapper wa;
  CountingWrapper wb;
  // Each font has a wrapper of its own. If the copy took the pointer along, two records would
  // share one wrapper and the target would lose its own.
  a.itemFont.wrapper = &wa;
  b.itemFont.wrapper = &wb;
  b.CopyFrom(a);
  EXPECT_EQ(b.options, a.options);
  EXPECT_STREQ(b.title.c_str(), "Legend of Roads");
  EXPECT_EQ(b.sampleCount, 5);
  EXPECT_EQ(b.columnCount, 2);
  EXPECT_EQ(b.background.fgColor, 0x123456u);
  EXPECT_EQ(b.itemFont.wrapper, static_cast<vkc::IFormatWrapper*>(&wb));
  // The wrappers are declared after the records and so are destroyed first; clearing the pointers
  // leaves no record pointing at a dead one.
  a.itemFont.wrapper = nullptr;
  b.itemFont.wrapper = nullptr;
}

TEST_F(LoadContextTest, LegendPropsRecordByHand)
{
  LegendProps p;
  p.options = 0x0105;
  p.title = "T";
  p.sampleCount = 4;
  p.columnCount = 3;
  auto bytes = Store([&](CArchive& ar) { p.Write(ar); });
  // WORD options, the title, then the attribute records.
  ASSERT_GE(bytes.size(), 5u);
  EXPECT_EQ(bytes[0], 0x05);
  EXPECT_EQ(bytes[1], 0x01);
  // The title's length takes one byte here, unlike the two bytes of the short strings.
  EXPECT_EQ(bytes[2], 1);  // length of "T"
  EXPECT_EQ(bytes[3], 'T');
  // ... and the two counts last.
  size_t n = bytes.size();
  // Both counts are four bytes wide, low byte first, so they start 8 and 4 bytes before the end.
  EXPECT_EQ(bytes[n - 8], 4);
  EXPECT_EQ(bytes[n - 4], 3);
  // Read back at 704, and at 599 without the column count, in a transfer
  // whose font table holds the stream's font 0.
  CDocArchiveContext ctx("test");
  vkc::FONTITEM face;
  std::strcpy(face.face, "Arial");
  ctx.m_fonts.Add(face);
  CDocArchiveBinding bind(doc.get(), &ctx);
  LegendProps q;
  EXPECT_EQ(Load(bytes, [&](CArchive& ar) { q.Read(ar, 704); }), -1);
  EXPECT_EQ(q.options, 0x0105);
  EXPECT_STREQ(q.title.c_str(), "T");
  EXPECT_EQ(q.sampleCount, 4);
  EXPECT_EQ(q.columnCount, 3);
  // Cutting the last four bytes removes the column count, which gives the shorter layout read at
  // 599.
  std::vector<unsigned char> old(bytes.begin(), bytes.end() - 4);
  LegendProps r;
  // 9 is neither the default 1 nor the stored 3, so the 1 found afterwards shows that Read resets
  // the field for old data.
  r.columnCount = 9;
  EXPECT_EQ(Load(old, [&](CArchive& ar) { r.Read(ar, 599); }), -1);
  EXPECT_EQ(r.columnCount, 1);
  EXPECT_EQ(r.sampleCount, 4);
}

// A shape wrapper that counts detaches.
struct ShapeWrapper : IShapeWrapper {
  void DetachModel() override { ++detached; }
  void Release() override { ++released; }
  HRESULT QueryInterface(const void*, void**) override { return 0; }
  int detached = 0;
  int released = 0;
};

TEST_F(LoadContextTest, LegendWrapperSurvivesARebuiltLegend)
{
  PlotLayer* layer = doc->GetActiveLayer();
  CDisplayList* list = layer->GetDisplayList();
  DL_Text* oldLegend = MakeTextObject(DOK_TEXT, "legend", RECT{0, 0, 1, 1});
  list->AddObject(oldLegend);
  layer->m_pLegend = oldLegend;
  ShapeWrapper w;
  oldLegend->m_pAutoShape = &w;
  {
    // The keeper takes the wrapper off the legend when it is built and hands it to whatever legend
    // the layer has when it is destroyed.
    LegendWrapperKeeper keep(layer);
    EXPECT_EQ(oldLegend->m_pAutoShape, nullptr);
    // The legend is rebuilt: the old one goes, a new one comes.
    layer->m_pLegend = nullptr;
    // The wrapper is already off the old legend, so deleting that object must not detach it.
    DeleteDisplayObject(oldLegend);
    EXPECT_EQ(w.detached, 0);
    DL_Text* fresh = MakeTextObject(DOK_TEXT, "legend", RECT{0, 0, 1, 1});
    list->AddObject(fresh);
    layer->m_pLegend = fresh;
  }
  EXPECT_EQ(layer->m_pLegend->m_pAutoShape, &w);
  layer->m_pLegend->m_pAutoShape = nullptr;
  // Without a legend at the end the wrapper stays kept and detached.
  ShapeWrapper w2;
  layer->m_pLegend->m_pAutoShape = &w2;
  // Declared after w2, the keeper is destroyed while the wrapper still exists.
  LegendWrapperKeeper keep(layer);
  layer->m_pLegend = nullptr;
  // Restore is called by hand so that the outcome can be checked while the keeper still lives.
  keep.Restore();
  EXPECT_EQ(keep.GetKeptWrapper(), &w2);
}

}  // namespace
