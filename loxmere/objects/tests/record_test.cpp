// Display list records, byte for byte: fixtures are built here from the
// record layouts, not by the writer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/tests/undo_test_support.h"
#include "objects/tests/objects_test_support.h"

namespace {

using lxtest::RecordBytes;
using lxtest::ReadList;
using lxtest::WriteList;

// Checks the display list stream in both directions. Writer tests compare WriteList output with
// bytes assembled by RecordBytes, so an error shared by writer and reader cannot hide. Reader
// tests feed assembled bytes to ReadList, which returns -1 on success or the archive error's
// cause, and then examine the list, its label links and its selection. Two kinds of numbering run
// through the fixtures and must be kept apart: the u32 identifier before each entry, used for
// label links, and the archive's own map index, used in class and object tags.
class RecordTest : public lxtest::UndoFixture {};

// The fields add up to 2 + 4 + 4 + 2 + 4 + 2 + 2 = 20 bytes: opening guard, state, shown kinds,
// three fields of which the last is the entry count, and the closing guard. With a count of 0 the
// closing guard follows directly.
TEST_F(RecordTest, EmptyListIsTwentyBytes)
{
  CDisplayList list(DLO_NONE, nullptr);
  // Both values are set here although a new list already has them, so the expected bytes do not
  // depend on the constructor's defaults.
  list.m_state = 0x4;
  list.m_showKinds = 0xF3FF;
  std::vector<unsigned char> bytes = WriteList(list, false);
  RecordBytes expected;
  expected.u16(0xABCD).u32(0x4).u32(0xF3FF).u16(0).u32(0).u16(0).u16(0xABCE);
  EXPECT_EQ(bytes.size(), 20u);
  EXPECT_EQ(bytes, expected.b);
}

TEST_F(RecordTest, NewListShowsEveryKindButLabels)
{
  CDisplayList list(DLO_NONE, nullptr);
  EXPECT_EQ(list.m_state, 0x4u);
  EXPECT_EQ(list.m_showKinds, 0xF3FFu);
  RECT r;
  // An empty list has no bounds to report, which shows as a false return rather than as an empty
  // rectangle.
  EXPECT_FALSE(list.GetBounds(&r, false, false, false, false));
  EXPECT_EQ(list.GetSelectedCount(), 0);
}

// One selected area with its unselected PID and SID labels.
struct CopyScene {
  CDisplayList list{DLO_NONE, nullptr};
  DL_Area* area;
  DL_Text* pid;
  DL_Text* sid;
  CopyScene()
  {
    area = lxtest::AddSquare(list, 0, 0, 100);
    area->m_line.color = 0x112233;
    area->m_line.width = 10;
    area->m_line.realWidth = 0.5f;
    area->m_fill.fgColor = 0xFF;
    area->m_fill.bgColor = 0xFFFFFF;
    area->m_fill.bkMode = 2;
    // Negative on purpose: the record stores it in 16 bits, so -2 must come out as 0xFFFE.
    area->m_fill.pattern = -2;
    area->m_fill.scale = 1.0f;
    area->m_fill.cover = 2;
    area->m_idNumber = 7;
    area->m_value = 3.5;
    area->m_centroid = {50, 50};
    area->m_length = 400;
    area->m_area = 10000;
    area->m_clockwise = 1;
    // The labels are left unselected, so they can reach a selection-only stream just through their
    // area. Their boxes are 20 wide and 10 high, the same 20 and 10 that end the expected text
    // records.
    pid = lxtest::AddLabel(list, area, DOK_PID, "A1", RECT{40, 40, 60, 50});
    sid = lxtest::AddLabel(list, area, DOK_SID, "B", RECT{40, 52, 60, 62});
    for (DL_Text* t : {pid, sid}) {
      t->m_font.height = 10.0;
      t->m_font.bkColor = 0xFFFFFF;
    }
    lxtest::AddSquare(list, 200, 0, 10);  // not selected: not copied
    area->Select(0, false, false);
    // Both values differ from those of a new list, so the expected list start proves that they are
    // taken from this list.
    list.m_state = 0x3;
    list.m_showKinds = 0xFFFF;
  }
};

// Builds the part of an area record that follows the common header, with the values CopyScene
// sets. The two parameters are stream identifiers of the labels, not archive map indexes; a test
// passes the identifiers it gives its label entries, or one that no entry has to leave a link
// unresolved.
RecordBytes AreaRecord(uint32_t pidId, uint32_t sidId)
{
  RecordBytes b;
  b.u16(0);                                                           // options
  b.u32(0x112233).u16(0).u16(10).f32(0.5f);                           // line
  b.u32(0xFF).u32(0xFFFFFF).u16(2).u16(static_cast<uint16_t>(-2)).f32(1.0f).u16(2);  // fill
  b.f64(0).f64(0).f64(100).f64(100);                                  // vertex bounds
  b.i32(5);
  // The ring is stored closed: a square has five vertices, the last repeating the first, which is
  // why the count above is 5.
  for (auto [x, y] : {std::pair{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}})
    b.f64(x).f64(y);
  b.u16(1);                                                           // one ring
  b.i32(7).f64(3.5);                                                  // id number, value
  b.u32(pidId).u32(sidId);
  // Derived values of the 100 by 100 square: centroid (50, 50), length 4 * 100 = 400 and area 100
  // * 100 = 10000.
  b.f64(50).f64(50).f64(400).f64(10000).u8(1).f64(1.0);
  return b;
}

TEST_F(RecordTest, CopyOfSelectedAreaCarriesItsLabelsInOrder)
{
  CopyScene s;
  std::vector<unsigned char> bytes = WriteList(s.list, true);

  // Identifiers per stream: area 1, the list 2, PID 3, SID 4. Archive map:
  // list 1, class DL_Area 2, area 3, class DL_Text 4, PID 5.
  RecordBytes e;
  // Three entries for one selected object: the count must include the labels that the area brings
  // along, and leave out the small unselected square.
  e.listStart(0x3, 0xFFFF, 3);
  e.u32(1).newClass("DL_Area").header(0, 0x04, 0, 0, 100, 100, 2);
  // The area comes first but names identifiers 3 and 4, which belong to entries written after it.
  // The writer must therefore number the labels before it writes them.
  RecordBytes area = AreaRecord(3, 4);
  e.b.insert(e.b.end(), area.b.begin(), area.b.end());
  // Each label names its owner, the area (1).
  e.u32(3).newClass("DL_Text").header(10, 0, 40, 40, 60, 50, 2).text(40, 40, "A1", 0, 1, 10, 20, 10);
  // A class is spelled out just once per archive. The second label refers back to it with 0x8000
  // plus the map index of DL_Text, 0x8000 | 4 = 0x8004.
  e.u32(4).u16(0x8004).header(11, 0, 40, 52, 60, 62, 2).text(40, 52, "B", 0, 1, 10, 20, 10);
  e.u16(0xABCE);
  EXPECT_EQ(bytes, e.b);
}

TEST_F(RecordTest, PasteRelinksLabelsAndSelectsEverything)
{
  CopyScene s;
  RecordBytes e;
  e.listStart(0x3, 0xFFFF, 3);
  // Identifiers 11, 33 and 44 have gaps and match no map index, so the links come out right only
  // if the reader looks the identifiers up instead of counting entries.
  e.u32(11).newClass("DL_Area").header(0, 0x04, 0, 0, 100, 100, 99);
  RecordBytes area = AreaRecord(33, 44);
  e.b.insert(e.b.end(), area.b.begin(), area.b.end());
  e.u32(33).newClass("DL_Text").header(10, 0, 40, 40, 60, 50, 99).text(40, 40, "A1");
  e.u32(44).u16(0x8004).header(11, 0, 40, 52, 60, 62, 99).text(40, 52, "B");
  e.u16(0xABCE);

  CDisplayList target(DLO_NONE, nullptr);
  DL_Area* existing = lxtest::AddSquare(target, 500, 500, 10);
  CObjectStreamContext ctx;
  ctx.clipboard = true;
  CObjectStreamScope scope(&ctx);
  // The target already holds a square, so the paste has to append: 1 existing object + 3 read = 4,
  // with the existing one still at the head.
  ASSERT_EQ(ReadList(target, e.b, true), -1);
  ASSERT_EQ(target.GetCount(), 4);
  POSITION pos = target.GetHeadPosition();
  EXPECT_EQ(target.GetNextObject(pos), existing);
  auto* a = dynamic_cast<DL_Area*>(target.GetNextObject(pos));
  auto* p = dynamic_cast<DL_Text*>(target.GetNextObject(pos));
  auto* q = dynamic_cast<DL_Text*>(target.GetNextObject(pos));
  // A dynamic_cast gives null for an object of another class, so this also checks that the entries
  // arrived in stream order before the pointers are used.
  ASSERT_TRUE(a && p && q);
  EXPECT_EQ(a->GetPIDLabel(), p);
  EXPECT_EQ(a->GetSIDLabel(), q);
  EXPECT_EQ(p->m_pOwner, a);
  EXPECT_EQ(q->m_pOwner, a);
  EXPECT_EQ(p->m_text, "A1");
  EXPECT_EQ(a->m_nVertices, 5);
  EXPECT_EQ(a->m_pVertices[2], (GPOINT{100, 100}));
  // In the stream just the area carries the selected bit 0x04 and both labels have flags 0.
  // Pasting selects all three regardless, and leaves the existing object unselected.
  EXPECT_EQ(target.GetSelectedCount(), 3);
  EXPECT_FALSE(existing->IsSelected());
}

TEST_F(RecordTest, WrittenCopyReadsBackLinked)
{
  CopyScene s;
  // Joins the two halves tested above: the writer's real output, with its own identifiers, must be
  // readable and restore both label links.
  std::vector<unsigned char> bytes = WriteList(s.list, true);
  CDisplayList target(DLO_NONE, nullptr);
  ASSERT_EQ(ReadList(target, bytes, true), -1);
  ASSERT_EQ(target.GetCount(), 3);
  auto* a = dynamic_cast<DL_Area*>(target.GetObjectAt(target.GetHeadPosition()));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->GetPIDLabel(), nullptr);
  EXPECT_EQ(a->GetPIDLabel()->m_text, "A1");
  EXPECT_EQ(a->GetSIDLabel()->m_text, "B");
}

TEST_F(RecordTest, OrphanLabelBecomesFreeText)
{
  CopyScene s;
  // The scene starts with the area selected. Without this step the area would be written too and
  // the label would keep its owner.
  s.area->Deselect(false, false);
  s.pid->Select(0, false, false);
  std::vector<unsigned char> bytes = WriteList(s.list, true);
  RecordBytes e;
  e.listStart(0x3, 0xFFFF, 1);
  // The kind byte is still 10, the PID label, but the owner field is 0 where the linked label had
  // 1. The change to free text happens on reading, not on writing.
  e.u32(1).newClass("DL_Text").header(10, 0x04, 40, 40, 60, 50, 2).text(40, 40, "A1", 0, 0, 10, 20, 10);
  e.u16(0xABCE);
  EXPECT_EQ(bytes, e.b);

  CDisplayList target(DLO_NONE, nullptr);
  ASSERT_EQ(ReadList(target, e.b, true), -1);
  ASSERT_EQ(target.GetCount(), 1);
  auto* t = dynamic_cast<DL_Text*>(target.GetObjectAt(target.GetHeadPosition()));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->m_kind, DOK_TEXT);
  EXPECT_EQ(t->m_pOwner, nullptr);
  EXPECT_TRUE(t->IsSelected());
}

TEST_F(RecordTest, LabelReferenceToAnotherKindStaysNull)
{
  // The area's PID slot names the SID label and its SID slot a missing one.
  RecordBytes e;
  e.listStart(0, 0xFFFF, 2);
  e.u32(1).newClass("DL_Area").header(0, 0, 0, 0, 100, 100, 2);
  // Identifier 3 exists but belongs to a label of kind 11, which does not fit the PID slot; 77
  // belongs to no entry. Both references are dropped without failing the read.
  RecordBytes area = AreaRecord(3, 77);
  e.b.insert(e.b.end(), area.b.begin(), area.b.end());
  e.u32(3).newClass("DL_Text").header(11, 0, 40, 40, 60, 50, 2).text(40, 40, "S");
  e.u16(0xABCE);
  CDisplayList target(DLO_NONE, nullptr);
  ASSERT_EQ(ReadList(target, e.b, false), -1);
  auto* a = dynamic_cast<DL_Area*>(target.GetObjectAt(target.GetHeadPosition()));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetPIDLabel(), nullptr);
  EXPECT_EQ(a->GetSIDLabel(), nullptr);
  POSITION pos = target.GetTailPosition();
  EXPECT_EQ(target.GetObjectAt(pos)->m_kind, DOK_TEXT);  // unclaimed: a free text
}

TEST_F(RecordTest, Version499HeaderHasNoStrings)
{
  RecordBytes e;
  e.listStart(0, 0xFFFF, 1);
  // The final false leaves the strings out of the header, as in version 499. The flags add up to
  // 0x1C; after a plain load 0x18 remains, because the selected bit 0x04 is cleared.
  e.u32(1).newClass("DL_Text").header(3, 0x08 | 0x10 | 0x04, 1, 2, 3, 4, 2, false).text(1, 2, "old");
  e.u16(0xABCE);
  CObjectStreamContext ctx;
  ctx.fileVersion = 499;
  CDisplayList target(DLO_NONE, nullptr);
  {
    // The scope is closed with this inner block, so version 499 applies to the read alone and the
    // later write uses the current layout.
    CObjectStreamScope scope(&ctx);
    ASSERT_EQ(ReadList(target, e.b, false), -1);
  }
  auto* t = dynamic_cast<DL_Text*>(target.GetObjectAt(target.GetHeadPosition()));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->m_text, "old");
  EXPECT_EQ(t->m_flags, 0x08 | 0x10);  // selected bit cleared, the others kept
  EXPECT_TRUE(t->Attrib1.IsEmpty());
  // Written back in the current version it gains three empty strings.
  target.m_state = 0;
  std::vector<unsigned char> again = WriteList(target, false);
  // An empty string is one length byte, so three of them make the new stream exactly 3 bytes
  // longer.
  EXPECT_EQ(again.size(), e.b.size() + 3);
}

TEST_F(RecordTest, TransferFactorScalesBoundsAndTranslationOnly)
{
  // Builds a one-text list whose header is written field by field, because it needs a transform:
  // the byte 1 announces it, and six doubles follow before the strings.
  auto withTransform = [](double m11, double m12, double m21, double m22, double dx, double dy) {
    RecordBytes e;
    e.listStart(0, 0xFFFF, 1);
    e.u32(1).newClass("DL_Text");
    e.u8(3).u8(0).i32(10).i32(10).i32(20).i32(20).u32(2).u8(1);
    e.f64(m11).f64(m12).f64(m21).f64(m22).f64(dx).f64(dy);
    e.str("x").str("").str("http://a|b");
    e.text(10, 10, "t", 0, 0, 0.0).u16(0xABCE);
    return e.b;
  };
  CObjectStreamContext ctx;
  ctx.factor = 2.0;
  CDisplayList target(DLO_NONE, nullptr);
  {
    CObjectStreamScope scope(&ctx);
    // An exact quarter turn: m11 = m22 = 0.
    ASSERT_EQ(ReadList(target, withTransform(0, 1, -1, 0, 5, -3), false), -1);
    // This read appends to the same list, so the target ends up with the quarter turn first and
    // the all-zero matrix second.
    ASSERT_EQ(ReadList(target, withTransform(0, 0, 0, 0, 5, -3), false), -1);
  }
  POSITION pos = target.GetHeadPosition();
  DisplayObject* t = target.GetNextObject(pos);
  // A text's bounds are measured again after reading: its empty block at
  // the scaled anchor (20, 20) through the scaled transform.
  EXPECT_EQ(static_cast<DL_Text*>(t)->m_anchor, (GPOINT{20, 20}));
  // The anchor (10, 10) is doubled to (20, 20). With the translation doubled to (10, -6), x = 0 *
  // 20 - 1 * 20 + 10 = -10 and y = 1 * 20 + 0 * 20 - 6 = 14.
  EXPECT_EQ(t->m_bounds.left, -10);
  EXPECT_EQ(t->m_bounds.top, 14);
  EXPECT_EQ(t->m_bounds.right, -10);
  EXPECT_EQ(t->m_bounds.bottom, 14);
  ASSERT_NE(t->m_pTransform, nullptr);
  // Only the translation is a distance and takes the factor. Scaling the other four numbers too
  // would enlarge the object a second time.
  EXPECT_EQ(*t->m_pTransform, (CAffine2D{0, 1, -1, 0, 10, -6}));
  EXPECT_EQ(t->Attrib1, "x");
  CString target1, desc;
  // The stored string holds target and description in one, divided at the bar.
  t->SplitHyperlink(target1, desc);
  EXPECT_EQ(target1, "http://a");
  EXPECT_EQ(desc, "b");
  // A transform that cannot place anything reads as identity.
  DisplayObject* u = target.GetNextObject(pos);
  EXPECT_TRUE(u->m_pTransform->IsIdentity());
}

TEST_F(RecordTest, RotatedObjectSurvivesSaveAndLoad)
{
  CDisplayList list(DLO_NONE, nullptr);
  DL_Text* t = MakeTextObject(DOK_TEXT, "north", RECT{0, 0, 10, 10});
  list.AddObject(t);
  *t->EnsureTransform() = CAffine2D{0, -1, 1, 0, 3, 4};
  std::vector<unsigned char> bytes = WriteList(list, false);
  CDisplayList back(DLO_NONE, nullptr);
  ASSERT_EQ(ReadList(back, bytes, false), -1);
  DisplayObject* u = back.GetObjectAt(back.GetHeadPosition());
  ASSERT_NE(u->m_pTransform, nullptr);
  EXPECT_EQ(*u->m_pTransform, (CAffine2D{0, -1, 1, 0, 3, 4}));
}

TEST_F(RecordTest, LongStringUsesThreeBytePrefix)
{
  CDisplayList list(DLO_NONE, nullptr);
  DL_Text* t = MakeTextObject(DOK_TEXT, "", RECT{0, 0, 1, 1});
  list.AddObject(t);
  t->Attrib1 = std::string(300, 'a').c_str();
  std::vector<unsigned char> bytes = WriteList(list, false);
  // guard..count (18), id 4, class tag 2+2+2+7, header fixed part 23: Attrib1 at 58.
  size_t at = 18 + 4 + 13 + 23;
  ASSERT_GT(bytes.size(), at + 3);
  EXPECT_EQ(bytes[at], 0xFF);
  EXPECT_EQ(bytes[at + 1], 300 & 0xFF);
  EXPECT_EQ(bytes[at + 2], 300 >> 8);
}

// Bad input: the record is refused with the archive error and nothing of it
// stays in the list.
struct BadCase {
  // Names the case in the failure trace, since all cases run through the same assertions.
  const char* name;
  // The CArchiveException cause that ReadList must return; a refusal for a different reason fails
  // the test.
  int cause;
  // A lambda without captures converts to this plain function pointer. It is called once for
  // loading and once for pasting, so each read gets fresh bytes.
  std::vector<unsigned char> (*make)();
};

// Builds a list of a valid text followed by an area whose counts are under test. The text comes
// first so that something has already been read when the area is refused. With truncate set the
// stream stops after two vertices, whatever count it announced.
std::vector<unsigned char> AreaWithCounts(int vertices, int rings, std::vector<int> ringCounts, bool truncate)
{
  RecordBytes e;
  e.listStart(0, 0xFFFF, 2);
  e.u32(1).newClass("DL_Text").header(3, 0, 0, 0, 1, 1, 2).text(0, 0, "kept?");
  e.u32(2).newClass("DL_Area").header(0, 0, 0, 0, 100, 100, 2);
  e.u16(0).u32(0).u16(0).u16(0).f32(0).u32(0).u32(0).u16(2).u16(static_cast<uint16_t>(-2)).f32(1).u16(2);
  e.f64(0).f64(0).f64(1).f64(1).i32(vertices);
  int stored = truncate ? 2 : vertices;
  for (int i = 0; i < stored; ++i)
    e.f64(i).f64(i);
  if (truncate)
    return e.b;
  e.u16(rings);
  for (int c : ringCounts)
    e.i32(c);
  e.i32(-1).f64(DBL_MAX).u32(0).u32(0).f64(0).f64(0).f64(0).f64(0).u8(0).f64(1);
  e.u16(0xABCE);
  return e.b;
}

// Each record is meant to be wrong in one respect, so that the cause is unambiguous. Ring counts
// {2, 3} make 5 for 4 vertices, while {6, -2} do make 4 and must be refused for the negative count
// itself. The count 0x7FFFFFFF must end as a short stream, not as an attempt to get memory for it.
const BadCase kBadCases[] = {
    {"huge vertex count", CArchiveException::endOfFile,
     [] { return AreaWithCounts(0x7FFFFFFF, 1, {}, true); }},
    {"negative vertex count", CArchiveException::badSchema, [] { return AreaWithCounts(-5, 1, {}, false); }},
    {"ring counts do not add up", CArchiveException::badSchema,
     [] { return AreaWithCounts(4, 2, {2, 3}, false); }},
    {"negative ring count", CArchiveException::badSchema, [] { return AreaWithCounts(4, 2, {6, -2}, false); }},
    {"no ring", CArchiveException::badSchema, [] { return AreaWithCounts(4, 0, {}, false); }},
    {"more entries than the stream holds", CArchiveException::endOfFile,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 5);
       e.u32(1).newClass("DL_Text").header(3, 0, 0, 0, 1, 1, 2).text(0, 0, "one");
       return e.b;
     }},
    {"unknown class", CArchiveException::badClass,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 1);
       e.u32(1).newClass("DL_Nowhere").header(3, 0, 0, 0, 1, 1, 2);
       return e.b;
     }},
    {"a list where an object belongs", CArchiveException::badClass,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 1);
       // CDisplayList can be created by name and the nested list is well formed, so the refusal
       // must come from checking that an entry is a display object.
       e.u32(1).newClass("CDisplayList").listStart(0, 0, 0).u16(0xABCE).u16(0xABCE);
       return e.b;
     }},
    // Entries that are no object of their own: the list itself (object 1),
    // the first entry again (object 3), nothing.
    {"the list being read as its entry", CArchiveException::badIndex,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 1);
       // A tag without the 0x8000 bit refers to an object already in the archive map, and index 1
       // is the list being read.
       e.u32(1).u16(1);
       return e.b;
     }},
    {"the first entry a second time", CArchiveException::badIndex,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 2);
       e.u32(1).newClass("DL_Text").header(3, 0, 0, 0, 1, 1, 2).text(0, 0, "one");
       // Map index 1 is the list, 2 the class DL_Text and 3 the first text. Accepting the tag
       // would put one object into the list twice.
       e.u32(2).u16(3);
       e.u16(0xABCE);
       return e.b;
     }},
    {"a null entry", CArchiveException::badIndex,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 1);
       // Tag 0 is the archive's null pointer, valid for an archive in general but not as a list
       // entry.
       e.u32(1).u16(0);
       return e.b;
     }},
    // A text whose frame cannot be made: a damaged file, not an internal error.
    {"a text aligned neither left, centre nor right", CArchiveException::badIndex,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 1);
       e.u32(1).newClass("DL_Text").header(3, 0, 0, 0, 1, 1, 2);
       e.f64(0).f64(0).f64(10).f64(0).f64(0).f64(10).f64(5);
       e.u16(0x0003).u16(0).f64(10).u32(0).u32(0).u32(0xFFFFFF);
       e.u16(0).str("one").f64(1000000 / 72.0).u32(0);
       e.u16(0xABCE);
       return e.b;
     }},
    {"a text of negative width", CArchiveException::badIndex,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 1);
       e.u32(1).newClass("DL_Text").header(3, 0, 0, 0, 1, 1, 2).text(0, 0, "one", 0, 0, 10, -4);
       e.u16(0xABCE);
       return e.b;
     }},
    {"a text whose box is turned over", CArchiveException::badIndex,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 1);
       e.u32(1).newClass("DL_Text").header(3, 0, 0, 0, 1, 1, 2).text(0, 0, "one", 0, 0, 10, 4, -6);
       e.u16(0xABCE);
       return e.b;
     }},
    // Kind bytes the object's class cannot hold.
    {"a text of the area kind", CArchiveException::badClass,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 1);
       e.u32(1).newClass("DL_Text").header(0, 0, 0, 0, 1, 1, 2).text(0, 0, "one");
       return e.b;
     }},
    {"a kind beyond the kinds", CArchiveException::badClass,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 1);
       e.u32(1).newClass("DL_Text").header(15, 0, 0, 0, 1, 1, 2).text(0, 0, "one");
       return e.b;
     }},
    {"an area of the ID label kind", CArchiveException::badClass,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 1);
       e.u32(1).newClass("DL_Area").header(10, 0, 0, 0, 100, 100, 2);
       // The rest of the record is a complete area, which leaves the kind byte 10 as the sole
       // reason to refuse it.
       RecordBytes area = AreaRecord(0, 0);
       e.b.insert(e.b.end(), area.b.begin(), area.b.end());
       e.u16(0xABCE);
       return e.b;
     }},
    {"bad opening guard", CArchiveException::badSchema,
     [] {
       RecordBytes e;
       // Nothing follows the wrong guard, so it must be checked before further reading; otherwise
       // the cause would be endOfFile.
       e.u16(0x1234);
       return e.b;
     }},
    {"bad closing guard", CArchiveException::badSchema,
     [] {
       RecordBytes e;
       e.listStart(0, 0xFFFF, 1);
       e.u32(1).newClass("DL_Text").header(3, 0, 0, 0, 1, 1, 2).text(0, 0, "one");
       // The mismatch shows up only after the text has been read in full, so even a completely
       // read entry has to be taken out again.
       e.u16(0xABCF);
       return e.b;
     }},
};

TEST_F(RecordTest, BadRecordsAreRefusedWithoutLeftovers)
{
  // Loading and pasting read alike.
  for (bool paste : {false, true})
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(std::string(c.name) + (paste ? " (paste)" : ""));
    CDisplayList target(DLO_NONE, nullptr);
    // An object from before the read, which a refused stream must neither remove nor replace.
    DL_Area* before = lxtest::AddSquare(target, 0, 0, 5);
    EXPECT_EQ(ReadList(target, c.make(), paste), c.cause);
    ASSERT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target.GetObjectAt(target.GetHeadPosition()), before);
    RECT r;
    ASSERT_TRUE(target.GetBounds(&r, false, false, false, false));
    // Bounds still ending at 5 show that no refused object has widened them; the area records, for
    // example, reach to 100.
    EXPECT_EQ(r.right, 5);
  }
}

TEST_F(RecordTest, FailedPasteLeavesNoDanglingLabel)
{
  // The owner and its label are read; the stream ends before the third entry.
  RecordBytes e;
  // Three entries are announced and two follow, so the read fails after the area and its label are
  // complete.
  e.listStart(0, 0xFFFF, 3);
  e.u32(1).newClass("DL_Area").header(0, 0, 0, 0, 100, 100, 2);
  RecordBytes area = AreaRecord(3, 0);
  e.b.insert(e.b.end(), area.b.begin(), area.b.end());
  e.u32(3).newClass("DL_Text").header(10, 0, 40, 40, 60, 50, 2).text(40, 40, "A1");
  CDisplayList target(DLO_NONE, nullptr);
  EXPECT_EQ(ReadList(target, e.b, true), CArchiveException::endOfFile);
  // Both objects must go, although they refer to each other through identifier 3.
  EXPECT_EQ(target.GetCount(), 0);
}

TEST_F(RecordTest, KindsAreCreatedByName)
{
  for (const char* name : {"DL_Area", "DL_Text", "CDisplayList"}) {
    SCOPED_TRACE(name);
    // The archive creates objects by the class name in the stream, so these names are part of the
    // file format and renaming a class would break reading. The caller owns the new object and
    // deletes it below.
    CObject* o = CRuntimeClass::CreateObject(name);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->GetRuntimeClass()->m_lpszClassName, name);
    EXPECT_EQ(o->GetRuntimeClass()->m_wSchema, VERSIONABLE_SCHEMA | 1);
    delete o;
  }
  // The base class cannot be looked up by name, so a stream cannot ask for a bare DisplayObject.
  EXPECT_EQ(CRuntimeClass::FromName("DisplayObject"), nullptr);
}

}  // namespace
