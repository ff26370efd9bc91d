/*
 * Checks the bytes that the archive operators write for GRECT, CAffine2D and CMatrix4x4 against
 * bytes built without any archive code. LittleEndianDoubles supplies them: the store test compares
 * them with what Contents reads back from a CMemFile, and the load tests feed them in as records.
 * A layout change therefore fails here even if storing and loading change together. The remaining
 * cases use an archive in the wrong direction or let its data run out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "afx/Archive.h"
#include "afx/File.h"
#include "base/GeometryArchive.h"

namespace {

// The archive form built by hand: little-endian IEEE doubles, no header.
std::vector<unsigned char> LittleEndianDoubles(std::initializer_list<double> values) {
  std::vector<unsigned char> out;
  for (double v : values) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // Shifting puts the low byte first whatever the host's byte order: 1.5 has the bits
    // 3FF8000000000000 and gives six zero bytes, then F8 and 3F.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  }
  return out;
}

std::vector<unsigned char> Contents(CMemFile& f) {
  std::vector<unsigned char> bytes(static_cast<size_t>(f.GetLength()));
  f.SeekToBegin();
  if (!bytes.empty()) f.Read(bytes.data(), static_cast<unsigned>(bytes.size()));
  return bytes;
}

TEST(GeometryArchive, StoresFieldsInOrderWithoutHeader) {
  // -0.0 equals 0.0 under ==, so it takes the byte comparison below to show that the sign bit is
  // kept.
  const GRECT r{1.5, -2, 3e10, -0.0};
  const CAffine2D a{1, 2, 3, 4, 5, 6};
  CMatrix4x4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = i * 0.5;
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << r << a << m;
    ar.Close();
  }
  std::vector<unsigned char> want = LittleEndianDoubles({1.5, -2, 3e10, -0.0, 1, 2, 3, 4, 5, 6});
  const std::vector<unsigned char> mat =
      LittleEndianDoubles({0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5});
  want.insert(want.end(), mat.begin(), mat.end());
  EXPECT_EQ(Contents(file), want);
  EXPECT_EQ(want.size(), 32u + 48u + 128u);
}

TEST(GeometryArchive, LoadsAHandMadeRecord) {
  std::vector<unsigned char> bytes = LittleEndianDoubles({-1, 2, 3, -4, 0.25, 0, 0, 0.25, 100, 200});
  CMemFile file(bytes.data(), static_cast<unsigned>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  GRECT r{};
  CAffine2D a{};
  ar >> r >> a;
  EXPECT_EQ(r, (GRECT{-1, 2, 3, -4}));
  EXPECT_EQ(a, (CAffine2D{0.25, 0, 0, 0.25, 100, 200}));
}

TEST(GeometryArchive, MisuseRaisesTheArchiveException) {
  CMemFile file;
  // Stays -1 if nothing is thrown, which the check on the cause then reports.
  int cause = -1;
  {
    CArchive loading(&file, CArchive::load);
    try {
      loading << GRECT{1, 2, 3, 4};
    } catch (CArchiveException* e) {
      cause = e->m_cause;
      e->Delete();
    }
  }
  EXPECT_EQ(cause, CArchiveException::readOnly);
  cause = -1;
  {
    CArchive storing(&file, CArchive::store);
    CAffine2D a;
    try {
      storing >> a;
    } catch (CArchiveException* e) {
      cause = e->m_cause;
      e->Delete();
    }
    storing.Abort();
  }
  EXPECT_EQ(cause, CArchiveException::writeOnly);
}

TEST(GeometryArchive, ShortRecordIsAnError) {
  // Three doubles are 24 bytes but a GRECT takes 32, so the data ends before the fourth field.
  std::vector<unsigned char> bytes = LittleEndianDoubles({1, 2, 3});
  CMemFile file(bytes.data(), static_cast<unsigned>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  GRECT r{};
  bool thrown = false;
  try {
    ar >> r;
  } catch (CException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

}  // namespace
