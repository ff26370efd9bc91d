// The archive against byte fixtures written by hand from the class library's
// archive format (little-endian scalars, object and class tags, string and
// count prefixes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "afx/afx.h"

using Bytes = std::vector<BYTE>;

// --- classes used by the fixtures -----------------------------------------

class CTestPoint : public CObject {
  DECLARE_SERIAL(CTestPoint)
 public:
  CTestPoint() = default;
  CTestPoint(int x, WORD y) : m_x(x), m_y(y) {}
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_x << m_y;
    else
      ar >> m_x >> m_y;
  }
  int m_x = 0;
  WORD m_y = 0;
};
IMPLEMENT_SERIAL(CTestPoint, CObject, 1)

// Version 2 added m_extra; version 1 records lack it.
class CTestNode : public CObject {
  DECLARE_SERIAL(CTestNode)
 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_name << m_extra << m_child;
    } else {
      m_schemaSeen = ar.GetObjectSchema();
      m_schemaSeenAgain = ar.GetObjectSchema();
      ar >> m_name;
      if (m_schemaSeen >= 2) ar >> m_extra;
      ar >> m_child;
    }
  }
  CString m_name;
  int m_extra = 0;
  CObject* m_child = nullptr;
  UINT m_schemaSeen = 0;
  UINT m_schemaSeenAgain = 0;
};
IMPLEMENT_SERIAL(CTestNode, CObject, VERSIONABLE_SCHEMA | 2)

class CTestFixed : public CObject {
  DECLARE_SERIAL(CTestFixed)
 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << m_v; else ar >> m_v;
  }
  BYTE m_v = 0;
};
IMPLEMENT_SERIAL(CTestFixed, CObject, 3)

// Counts its live instances; its record is one DWORD.
class CTestCounted : public CObject {
  DECLARE_SERIAL(CTestCounted)
 public:
  CTestCounted() { ++s_live; }
  ~CTestCounted() override { --s_live; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << m_v; else ar >> m_v;
  }
  DWORD m_v = 0;
  static int s_live;
};
int CTestCounted::s_live = 0;
IMPLEMENT_SERIAL(CTestCounted, CObject, 1)

class CTestNotSerial : public CObject {
  DECLARE_DYNAMIC(CTestNotSerial)
};
IMPLEMENT_DYNAMIC(CTestNotSerial, CObject)

// --- helpers ----------------------------------------------------------------

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Ascii(const char* s) { return Bytes(s, s + std::strlen(s)); }

template <class F>
Bytes Store(F&& f) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    f(ar);
    ar.Close();
  }
  UINT n = static_cast<UINT>(file.GetLength());
  BYTE* p = file.Detach();
  Bytes out(p, p + n);
  std::free(p);
  return out;
}

template <class F>
void Load(const Bytes& bytes, F&& f) {
  Bytes copy = bytes;
  CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
  CArchive ar(&file, CArchive::load);
  f(ar);
}

// The cause of the archive exception that f throws, -1 when it throws none.
template <class F>
int ArchiveCause(F&& f) {
  try {
    f();
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

// --- the fixtures -----------------------------------------------------------

// Two points of one class, the first again, then null:
//   point 1: new class tag, schema 1, name "CTestPoint", int 0x01020304, WORD 0x0506
//   point 2: class index 1 -> 0x8001, int -1, WORD 7
//   point 1 again: object index 2
//   null: 0
const Bytes kTwoPoints = Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00} + Ascii("CTestPoint") +
                         Bytes{0x04, 0x03, 0x02, 0x01, 0x06, 0x05} +
                         Bytes{0x01, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00} +
                         Bytes{0x02, 0x00} + Bytes{0x00, 0x00};

TEST(ArchiveObjects, ReadsNewClassClassReferenceObjectReferenceAndNull) {
  CObject *a = nullptr, *b = nullptr, *c = nullptr, *d = reinterpret_cast<CObject*>(1);
  Load(kTwoPoints, [&](CArchive& ar) { ar >> a >> b >> c >> d; });
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(a->IsKindOf(RUNTIME_CLASS(CTestPoint)));
  ASSERT_TRUE(b->IsKindOf(RUNTIME_CLASS(CTestPoint)));
  auto* p1 = static_cast<CTestPoint*>(a);
  auto* p2 = static_cast<CTestPoint*>(b);
  EXPECT_EQ(p1->m_x, 0x01020304);
  EXPECT_EQ(p1->m_y, 0x0506);
  EXPECT_EQ(p2->m_x, -1);
  EXPECT_EQ(p2->m_y, 7);
  EXPECT_EQ(c, a);  // the same object back, not a copy
  EXPECT_EQ(d, nullptr);
  delete a;
  delete b;
}

TEST(ArchiveObjects, WritesTheSameBytes) {
  CTestPoint p1(0x01020304, 0x0506), p2(-1, 7);
  Bytes out = Store([&](CArchive& ar) { ar << &p1 << &p2 << &p1 << static_cast<CObject*>(nullptr); });
  EXPECT_EQ(out, kTwoPoints);
}

TEST(ArchiveObjects, TypedExtractionChecksTheClass) {
  CTestPoint* p = nullptr;
  Load(kTwoPoints, [&](CArchive& ar) { ar >> p; });
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_x, 0x01020304);
  delete p;
  // Asking for a node where the stream holds a point is a bad class.
  EXPECT_EQ(ArchiveCause([&] {
              Load(kTwoPoints, [&](CArchive& ar) {
                CTestNode* n = nullptr;
                ar >> n;
              });
            }),
            CArchiveException::badClass);
}

// A node (versionable, schema 2) whose child is itself:
//   new class, schema 2, "CTestNode", name "ab", extra int 9, child = object index 2 (itself)
const Bytes kSelfNode = Bytes{0xFF, 0xFF, 0x02, 0x00, 0x09, 0x00} + Ascii("CTestNode") +
                        Bytes{0x02, 'a', 'b', 0x09, 0x00, 0x00, 0x00, 0x02, 0x00};

TEST(ArchiveObjects, AnObjectCanReferToItselfFromInsideItsRecord) {
  CTestNode* n = nullptr;
  Load(kSelfNode, [&](CArchive& ar) { ar >> n; });
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->m_name, "ab");
  EXPECT_EQ(n->m_extra, 9);
  EXPECT_EQ(n->m_child, n);
  EXPECT_EQ(n->m_schemaSeen, 2u);
  delete n;

  CTestNode self;
  self.m_name = "ab";
  self.m_extra = 9;
  self.m_child = &self;
  EXPECT_EQ(Store([&](CArchive& ar) { ar << &self; }), kSelfNode);
}

TEST(ArchiveObjects, VersionableClassSeesTheStoredSchemaOnce) {
  // The same node stored by version 1: schema 1, no extra field; child null.
  const Bytes v1 = Bytes{0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00} + Ascii("CTestNode") +
                   Bytes{0x01, 'x', 0x00, 0x00} +
                   // a second version-1 node by class reference: schema stays 1
                   Bytes{0x01, 0x80, 0x01, 'y', 0x00, 0x00};
  CTestNode *a = nullptr, *b = nullptr;
  Load(v1, [&](CArchive& ar) {
    ar >> a >> b;
    EXPECT_EQ(ar.GetObjectSchema(), static_cast<UINT>(-1));
  });
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->m_schemaSeen, 1u);
  EXPECT_EQ(a->m_schemaSeenAgain, static_cast<UINT>(-1));
  EXPECT_EQ(a->m_name, "x");
  EXPECT_EQ(a->m_extra, 0);
  EXPECT_EQ(b->m_schemaSeen, 1u);
  EXPECT_EQ(b->m_name, "y");
  delete a;
  delete b;
}

TEST(ArchiveObjects, OtherSchemaOfAFixedClassIsBadSchema) {
  for (WORD schema : {WORD(2), WORD(4)}) {
    const Bytes bytes = Bytes{0xFF, 0xFF, BYTE(schema), 0x00, 0x0A, 0x00} + Ascii("CTestFixed") + Bytes{0x05};
    EXPECT_EQ(ArchiveCause([&] { Load(bytes, [](CArchive& ar) { CObject* p; ar >> p; }); }),
              CArchiveException::badSchema)
        << "schema " << schema;
  }
  // Its own schema reads.
  const Bytes ok = Bytes{0xFF, 0xFF, 0x03, 0x00, 0x0A, 0x00} + Ascii("CTestFixed") + Bytes{0x05};
  CTestFixed* f = nullptr;
  Load(ok, [&](CArchive& ar) { ar >> f; });
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->m_v, 5);
  delete f;
}

TEST(ArchiveObjects, UnknownOrNonSerialClassIsBadClass) {
  const Bytes cases[] = {
      Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00} + Ascii("CNoSuchClass") + Bytes{0, 0, 0, 0},
      // a class that exists but is not serial, with its "schema" 0xFFFF
      Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0E, 0x00} + Ascii("CTestNotSerial") + Bytes{0, 0, 0, 0},
      // a name longer than any class name
      Bytes{0xFF, 0xFF, 0x01, 0x00, 0x50, 0x00} + Bytes(0x50, 'A'),
  };
  for (const Bytes& bytes : cases)
    EXPECT_EQ(ArchiveCause([&] { Load(bytes, [](CArchive& ar) { CObject* p; ar >> p; }); }),
              CArchiveException::badClass);
}

TEST(ArchiveObjects, ReferencesToNothingAreBadIndex) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"object index beyond the table", Bytes{0x05, 0x00}},
      {"class index beyond the table", Bytes{0x03, 0x80}},
      {"class index 0", Bytes{0x00, 0x80}},
      // class CTestPoint is entry 1, the point entry 2: 0x8002 names an object as a class
      {"class tag naming an object",
       Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00} + Ascii("CTestPoint") + Bytes{1, 0, 0, 0, 2, 0} + Bytes{0x02, 0x80}},
      // and 0x0001 names the class as an object
      {"object tag naming a class",
       Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00} + Ascii("CTestPoint") + Bytes{1, 0, 0, 0, 2, 0} + Bytes{0x01, 0x00}},
  };
  for (const Case& c : cases) {
    std::vector<CObject*> got;
    EXPECT_EQ(ArchiveCause([&] {
                Load(c.bytes, [&](CArchive& ar) {
                  for (;;) {
                    CObject* p;
                    ar >> p;
                    got.push_back(p);
                  }
                });
              }),
              CArchiveException::badIndex)
        << c.what;
    for (CObject* p : got) delete p;
  }
}

TEST(ArchiveObjects, ReadingPastTheEndIsEndOfFile) {
  for (size_t cut = 1; cut < kTwoPoints.size(); cut += 3) {
    Bytes part(kTwoPoints.begin(), kTwoPoints.begin() + static_cast<long>(cut));
    std::vector<CObject*> got;
    int cause = ArchiveCause([&] {
      Load(part, [&](CArchive& ar) {
        for (int i = 0; i < 4; ++i) {
          CObject* p;
          ar >> p;
          got.push_back(p);
        }
      });
    });
    // A name cut short reads as an unknown class, as in the library.
    bool inName = cut > 6 && cut < 16;
    EXPECT_EQ(cause, inName ? CArchiveException::badClass : CArchiveException::endOfFile) << "cut " << cut;
    // got holds the objects read completely: point 1, point 2, point 1 again
    for (CObject* p : std::set<CObject*>(got.begin(), got.end())) delete p;
  }
}

TEST(ArchiveObjects, AFailingRecordFreesItsObject) {
  // A counted object whose DWORD is cut short.
  const Bytes bytes = Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00} + Ascii("CTestCounted") + Bytes{1, 2};
  ASSERT_EQ(CTestCounted::s_live, 0);
  EXPECT_EQ(ArchiveCause([&] { Load(bytes, [](CArchive& ar) { CObject* p; ar >> p; }); }),
            CArchiveException::endOfFile);
  EXPECT_EQ(CTestCounted::s_live, 0);
}

TEST(ArchiveObjects, NonSerializableClassCannotBeStored) {
  CTestNotSerial x;
  bool thrown = false;
  try {
    Store([&](CArchive& ar) { ar << &x; });
  } catch (CNotSupportedException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

TEST(ArchiveObjects, MapObjectNumbersAnObjectWithoutWritingIt) {
  // The list maps itself (index 1), then writes a point (class 2, object 3),
  // then itself by reference (index 1) and the point by reference (3).
  CTestPoint owner(0, 0), p(5, 6);
  const Bytes expected = Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00} + Ascii("CTestPoint") +
                         Bytes{5, 0, 0, 0, 6, 0} + Bytes{0x01, 0x00} + Bytes{0x03, 0x00};
  EXPECT_EQ(Store([&](CArchive& ar) {
              ar.MapObject(&owner);
              ar << &p << &owner << &p;
            }),
            expected);
  Load(expected, [&](CArchive& ar) {
    ar.MapObject(&owner);
    CObject *a, *b, *c;
    ar >> a >> b >> c;
    EXPECT_EQ(b, &owner);
    EXPECT_EQ(c, a);
    EXPECT_EQ(static_cast<CTestPoint*>(a)->m_x, 5);
    delete a;
  });
}

TEST(ArchiveObjects, BigIndexesUseTheEscapeAndADword) {
  // 32766 mapped objects take indexes 1..0x7FFE; the point class becomes
  // 0x7FFF and the first point 0x8000, so both are written in the big form.
  std::vector<CTestPoint> fillers(0x7FFE);
  CTestPoint p(1, 2), q(3, 4);
  const Bytes expected = Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00} + Ascii("CTestPoint") + Bytes{1, 0, 0, 0, 2, 0} +
                         // class 0x7FFF: 0x7FFF, then 0x80007FFF
                         Bytes{0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80} + Bytes{3, 0, 0, 0, 4, 0} +
                         // object 0x8000: 0x7FFF, then 0x00008000
                         Bytes{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00};
  EXPECT_EQ(Store([&](CArchive& ar) {
              for (auto& f : fillers) ar.MapObject(&f);
              ar << &p << &q << &p;
            }),
            expected);
  Load(expected, [&](CArchive& ar) {
    for (auto& f : fillers) ar.MapObject(&f);
    CObject *a, *b, *c;
    ar >> a >> b >> c;
    ASSERT_TRUE(b->IsKindOf(RUNTIME_CLASS(CTestPoint)));
    EXPECT_EQ(static_cast<CTestPoint*>(b)->m_x, 3);
    EXPECT_EQ(c, a);
    delete a;
    delete b;
  });
}

// --- scalars, counts, strings -----------------------------------------------

TEST(ArchiveScalars, LittleEndianForms) {
  const Bytes expected = {
      0xAB,                                            // BYTE
      0x34, 0x12,                                      // WORD 0x1234
      0xFE, 0xFF,                                      // short -2
      0x78, 0x56, 0x34, 0x12,                          // DWORD 0x12345678
      0xFD, 0xFF, 0xFF, 0xFF,                          // int -3
      0x00, 0x00, 0xC0, 0x3F,                          // float 1.5
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,  // double 1.5
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // long long
      'z',                                             // char
  };
  EXPECT_EQ(Store([](CArchive& ar) {
              ar << BYTE(0xAB) << WORD(0x1234) << short(-2) << DWORD(0x12345678) << -3 << 1.5f << 1.5
                 << 0x0102030405060708LL << 'z';
            }),
            expected);
  Load(expected, [](CArchive& ar) {
    BYTE b;
    WORD w;
    short s;
    DWORD dw;
    int i;
    float f;
    double d;
    long long ll;
    char c;
    ar >> b >> w >> s >> dw >> i >> f >> d >> ll >> c;
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(dw, 0x12345678u);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(ll, 0x0102030405060708LL);
    EXPECT_EQ(c, 'z');
    EXPECT_EQ(ArchiveCause([&] { ar >> b; }), CArchiveException::endOfFile);
  });
}

TEST(ArchiveScalars, ScalarCutShortIsEndOfFile) {
  EXPECT_EQ(ArchiveCause([] { Load(Bytes{1, 2, 3}, [](CArchive& ar) { DWORD dw; ar >> dw; }); }),
            CArchiveException::endOfFile);
  EXPECT_EQ(ArchiveCause([] { Load(Bytes{}, [](CArchive& ar) { WORD w; ar >> w; }); }),
            CArchiveException::endOfFile);
}

TEST(ArchiveCounts, WordBelowFfffElseEscapeAndDword) {
  struct Case {
    DWORD count;
    Bytes bytes;
  };
  const Case cases[] = {
      {0, {0x00, 0x00}},
      {10, {0x0A, 0x00}},
      {0xFFFE, {0xFE, 0xFF}},
      {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes) << c.count;
    Load(c.bytes, [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
  }
}

TEST(ArchiveStrings, LengthPrefixForms) {
  struct Case {
    size_t length;
    Bytes prefix;
  };
  const Case cases[] = {
      {0, {0x00}},
      {1, {0x01}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {65533, {0xFF, 0xFD, 0xFF}},
      {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    std::string text(c.length, 'a');
    for (size_t i = 0; i < c.length; ++i) text[i] = static_cast<char>('a' + i % 26);
    Bytes bytes = c.prefix + Bytes(text.begin(), text.end());
    EXPECT_EQ(Store([&](CArchive& ar) { ar << CString(text); }), bytes) << c.length;
    CString back("unchanged");
    Load(bytes, [&](CArchive& ar) { ar >> back; });
    EXPECT_EQ(back.str(), text) << c.length;
  }
}

TEST(ArchiveStrings, SixteenBitFormIsReadAsUtf8) {
  // marker 0xFF 0xFFFE, 4 characters: 'h', U+00E9, U+1F600 (a surrogate pair)
  const Bytes bytes = {0xFF, 0xFE, 0xFF, 0x04, 'h', 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
  CString s;
  Load(bytes, [&](CArchive& ar) { ar >> s; });
  EXPECT_EQ(s.str(), "h\xC3\xA9\xF0\x9F\x98\x80");
  // A long 16-bit text: marker, then 0xFF + WORD 300
  Bytes longForm = {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01};
  for (int i = 0; i < 300; ++i) longForm.insert(longForm.end(), {'q', 0x00});
  Load(longForm, [&](CArchive& ar) { ar >> s; });
  EXPECT_EQ(s.str(), std::string(300, 'q'));
  // An unpaired surrogate becomes U+FFFD.
  const Bytes lone = {0xFF, 0xFE, 0xFF, 0x01, 0x3D, 0xD8};
  Load(lone, [&](CArchive& ar) { ar >> s; });
  EXPECT_EQ(s.str(), "\xEF\xBF\xBD");
}

TEST(ArchiveStrings, DamagedHugeLengthEndsInEndOfFile) {
  // 0xFF 0xFFFF 0xFFFFFFF0: a length of four thousand million bytes with three bytes after it.
  const Bytes bytes = {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'};
  EXPECT_EQ(ArchiveCause([&] { Load(bytes, [](CArchive& ar) { CString s; ar >> s; }); }),
            CArchiveException::endOfFile);
}

// --- direction errors and misc ----------------------------------------------

TEST(ArchiveDirection, StoringIntoLoadingArchiveIsReadOnlyAndViceVersa) {
  Load(Bytes{1, 2, 3, 4}, [](CArchive& ar) {
    EXPECT_TRUE(ar.IsLoading());
    EXPECT_FALSE(ar.IsStoring());
    EXPECT_EQ(ArchiveCause([&] { ar << WORD(1); }), CArchiveException::readOnly);
    EXPECT_EQ(ArchiveCause([&] { ar << CString("x"); }), CArchiveException::readOnly);
    CTestPoint p;
    EXPECT_EQ(ArchiveCause([&] { ar << &p; }), CArchiveException::readOnly);
  });
  Store([](CArchive& ar) {
    EXPECT_TRUE(ar.IsStoring());
    WORD w;
    EXPECT_EQ(ArchiveCause([&] { ar >> w; }), CArchiveException::writeOnly);
    CObject* p;
    EXPECT_EQ(ArchiveCause([&] { ar >> p; }), CArchiveException::writeOnly);
  });
}

TEST(ArchiveFile, WritesThroughAFileAndCarriesTheDocumentAndFile) {
  char path[] = "/tmp/lx_afx_archiveXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  CDocument doc;
  {
    CFile f(path, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store);
    ar.m_pDocument = &doc;
    EXPECT_EQ(ar.GetFile(), &f);
    // More than the buffer, so it is written in several parts.
    for (DWORD i = 0; i < 5000; ++i) ar << i;
    ar.Close();
    EXPECT_EQ(ar.GetFile(), nullptr);
    EXPECT_EQ(f.GetLength(), 20000u);
  }
  {
    CFile f(path, CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&f, CArchive::load, 512);
    for (DWORD i = 0; i < 5000; ++i) {
      DWORD v;
      ar >> v;
      ASSERT_EQ(v, i);
    }
    try {
      BYTE b;
      ar >> b;
      ADD_FAILURE() << "no end of file";
    } catch (CArchiveException* e) {
      EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
      // The message names the file.
      EXPECT_NE(e->GetErrorText().Find(path), -1) << e->GetErrorText();
      e->Delete();
    }
  }
  std::remove(path);
}

TEST(ArchiveFile, FlushOfALoadingArchiveGivesBackTheBytesReadAhead) {
  Bytes data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i);
  CMemFile file(data.data(), static_cast<UINT>(data.size()));
  CArchive ar(&file, CArchive::load);
  BYTE b;
  ar >> b >> b >> b;
  ar.Flush();
  EXPECT_EQ(file.GetPosition(), 3u);
}

TEST(ArchiveCollections, ObListAndArraysInTheLibraryForms) {
  CTestPoint p1(1, 1), p2(2, 2);
  CObList list;
  list.AddTail(&p1);
  list.AddTail(&p2);
  list.AddTail(&p1);
  // count 3, point 1 (new class), point 2 (class 1), point 1 again (object 2)
  const Bytes listBytes = Bytes{0x03, 0x00} + Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00} + Ascii("CTestPoint") +
                          Bytes{1, 0, 0, 0, 1, 0} + Bytes{0x01, 0x80, 2, 0, 0, 0, 2, 0} + Bytes{0x02, 0x00};
  EXPECT_EQ(Store([&](CArchive& ar) { list.Serialize(ar); }), listBytes);
  CObList back;
  Load(listBytes, [&](CArchive& ar) { back.Serialize(ar); });
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(back.GetHead(), back.GetTail());
  EXPECT_EQ(static_cast<CTestPoint*>(back.GetAt(back.FindIndex(1)))->m_x, 2);
  delete back.GetHead();
  delete back.GetAt(back.FindIndex(1));

  CDWordArray dw;
  dw.Add(1);
  dw.Add(0xA0B0C0D0);
  const Bytes dwBytes = {0x02, 0x00, 1, 0, 0, 0, 0xD0, 0xC0, 0xB0, 0xA0};
  EXPECT_EQ(Store([&](CArchive& ar) { dw.Serialize(ar); }), dwBytes);
  CDWordArray dwBack;
  Load(dwBytes, [&](CArchive& ar) { dwBack.Serialize(ar); });
  ASSERT_EQ(dwBack.GetSize(), 2);
  EXPECT_EQ(dwBack[1], 0xA0B0C0D0u);

  CStringArray sa;
  sa.Add("ab");
  sa.Add("");
  const Bytes saBytes = {0x02, 0x00, 0x02, 'a', 'b', 0x00};
  EXPECT_EQ(Store([&](CArchive& ar) { sa.Serialize(ar); }), saBytes);
  CStringArray saBack;
  Load(saBytes, [&](CArchive& ar) { saBack.Serialize(ar); });
  ASSERT_EQ(saBack.GetSize(), 2);
  EXPECT_EQ(saBack[0], "ab");

  // A damaged array count ends in endOfFile, not in a huge allocation.
  const Bytes damaged = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
  CDWordArray big;
  EXPECT_EQ(ArchiveCause([&] { Load(damaged, [&](CArchive& ar) { big.Serialize(ar); }); }),
            CArchiveException::endOfFile);
}

// A list cut short frees the objects its read made and keeps what it held
// before; an object read before the list (a reference) is not freed.
TEST(ArchiveCollections, AnObListCutShortFreesWhatItRead) {
  ASSERT_EQ(CTestCounted::s_live, 0);
  CTestCounted outside;  // mapped before the list: object 1
  // count 4: a counted object (class 2, object 3), the outside one again,
  // a second counted object (class 2 known: 0x8002, object 4), then a cut.
  const Bytes bytes = Bytes{0x04, 0x00} + Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00} + Ascii("CTestCounted") +
                      Bytes{7, 0, 0, 0} + Bytes{0x01, 0x00} + Bytes{0x02, 0x80, 8, 0, 0, 0} + Bytes{0x02, 0x80, 9};
  CTestPoint kept(5, 5);
  CObList list;
  list.AddTail(&kept);
  int cause = ArchiveCause([&] {
    Load(bytes, [&](CArchive& ar) {
      ar.MapObject(&outside);
      list.Serialize(ar);
    });
  });
  EXPECT_EQ(cause, CArchiveException::endOfFile);
  EXPECT_EQ(CTestCounted::s_live, 1);  // only the outside object
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetHead(), &kept);

  // The same bytes whole (the last object complete) read into the list.
  const Bytes whole = bytes + Bytes{0, 0, 0};
  CObList back;
  Load(whole, [&](CArchive& ar) {
    ar.MapObject(&outside);
    back.Serialize(ar);
  });
  ASSERT_EQ(back.GetCount(), 4);
  EXPECT_EQ(back.GetAt(back.FindIndex(1)), &outside);
  EXPECT_EQ(CTestCounted::s_live, 4);
  delete back.GetHead();
  delete back.GetAt(back.FindIndex(2));
  delete back.GetTail();
  EXPECT_EQ(CTestCounted::s_live, 1);
}

TEST(IdentifierTable, GivesEachPointerItsOwnNumberAndBack) {
  CIdentifierTable t;
  int a, b;
  EXPECT_EQ(t.Id(nullptr), 0u);
  DWORD ia = t.Id(&a), ib = t.Id(&b);
  EXPECT_EQ(ia, 1u);
  EXPECT_EQ(ib, 2u);
  EXPECT_EQ(t.Id(&a), ia);
  EXPECT_EQ(t.Find(&b), ib);
  EXPECT_EQ(t.Find(&t), 0u);
  CIdentifierTable load;
  load.Add(ia, &a);
  load.Add(ib, &b);
  EXPECT_EQ(load.Lookup(ib), &b);
  EXPECT_EQ(load.Lookup(0), nullptr);
  EXPECT_EQ(load.Lookup(77), nullptr);
}
