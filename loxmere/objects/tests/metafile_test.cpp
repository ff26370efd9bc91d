// Picture objects: stored form kept byte for byte, information text, the
// record by version, refusal of pictures that cannot be played, clones that
// outlive their source, and drawing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "afx/Dialog.h"
#include "base/tests/undo_test_support.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "objects/DL_Metafile.h"
#include "objects/ObjectUndo.h"
#include "objects/tests/objects_test_support.h"
#include "view/DrawingContexts.h"

namespace {

// A text with its line ends as the edit box gives them back (LF).
std::string Lines(const CString& text)
{
  std::string s;
  for (const char* c = text.c_str(); *c; ++c)
    if (*c != '\r')
      s.push_back(*c);
  return s;
}

// A blue square over the left half of a 100 x 50 frame.
HENHMETAFILE BlueSquare(const char* description)
{
  RECT frame{0, 0, 100, 50};
  CMetafileGDC rec(nullptr, &frame, description);
  FILLBUNDLE fill;
  fill.fgColor = RGB(0, 0, 255);
  fill.bgColor = RGB(255, 255, 255);
  fill.bkMode = 2;
  fill.pattern = -2;
  fill.scale = 1;
  rec.SetFillBundle(&fill, nullptr);
  LINEBUNDLE none;
  none.style = 5;
  rec.SetLineBundle(&none, nullptr);
  GPOINT sq[4] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
  rec.Polygon(sq, 4);
  return rec.Close();
}

class MetafileTest : public lxtest::UndoFixture {
 protected:
  CDisplayList list{DLO_NONE, nullptr};
  void SetUp() override
  {
    UndoFixture::SetUp();
    list.m_showKinds = 0xFFFFFFFF;
  }
};

TEST_F(MetafileTest, SavedAndReloadedPictureKeepsItsRecords)
{
  HENHMETAFILE mf = BlueSquare("Loxmere\0Square\0");
  ASSERT_NE(mf, nullptr);
  const UINT records = GetEnhMetaFileRecordCount(mf);
  const UINT bytes = GetEnhMetaFileBits(mf, 0, nullptr);
  std::vector<BYTE> stored(bytes);
  GetEnhMetaFileBits(mf, bytes, stored.data());
  DL_Metafile* m = CreateEnhancedMetafileObject(&list, mf, {0, 0, 200, 100}, 1);
  EXPECT_EQ(m->m_bounds.right, 200);
  list.m_state = 0;
  const std::vector<unsigned char> written = lxtest::WriteList(list, false);
  CDisplayList back(DLO_NONE, nullptr);
  ASSERT_EQ(lxtest::ReadList(back, written, false), -1);
  auto* r = dynamic_cast<DL_Metafile*>(back.GetObjectAt(back.GetHeadPosition()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(GetEnhMetaFileRecordCount(r->m_hPicture), records);
  std::vector<BYTE> again(GetEnhMetaFileBits(r->m_hPicture, 0, nullptr));
  GetEnhMetaFileBits(r->m_hPicture, static_cast<UINT>(again.size()), again.data());
  EXPECT_EQ(again, stored);
  EXPECT_EQ(r->GetInfoText(), m->GetInfoText());
  back.m_state = 0;
  EXPECT_EQ(lxtest::WriteList(back, false), written);
  EXPECT_NE(m->GetInfoText().Find(("Number of records: " + std::to_string(records)).c_str()), -1);
  EXPECT_NE(m->GetInfoText().Find(("Size in bytes: " + std::to_string(bytes)).c_str()), -1);
}

TEST_F(MetafileTest, InformationWithAndWithoutDescription)
{
  DL_Metafile* none = CreateEnhancedMetafileObject(&list, BlueSquare(nullptr), {0, 0, 10, 10}, 1);
  EXPECT_EQ(none->GetInfoText().Find("Type: Enhanced Metafile\r\n\r\nDescription: None available\r\n\r\n"), 0);
  CString out;
  none->GetInfoValue(8, out, nullptr);
  EXPECT_EQ(out, "4");
  GPOINT* v = nullptr;
  EXPECT_EQ(none->GetVertices(&v), none->GetVertexCount());
  EXPECT_EQ(v[2], (GPOINT{10, 10}));
}

TEST_F(MetafileTest, RecordByVersionAndPicturesThatCannotBePlayed)
{
  HENHMETAFILE mf = BlueSquare(nullptr);
  std::vector<BYTE> stored(GetEnhMetaFileBits(mf, 0, nullptr));
  GetEnhMetaFileBits(mf, static_cast<UINT>(stored.size()), stored.data());
  DeleteEnhMetaFile(mf);
  auto record = [&](int version, BYTE enhanced, const std::vector<BYTE>& bits) {
    lxtest::RecordBytes e;
    e.listStart(0, 0xFFFF, 1);
    e.u32(1).newClass("DL_Metafile").header(13, 0, 0, 0, 40, 20, 2, version >= 500);
    e.f64(0).f64(0).f64(40).f64(20).u8(enhanced);
    if (version >= 500)
      e.f64(1).f64(2).f64(3).f64(4);
    e.u32(static_cast<uint32_t>(bits.size()));
    e.b.insert(e.b.end(), bits.begin(), bits.end());
    e.u16(0xABCE);
    return e.b;
  };
  auto read = [](CDisplayList& target, int version, const std::vector<unsigned char>& bytes) {
    CObjectStreamContext ctx;
    ctx.fileVersion = version;
    CObjectStreamScope scope(&ctx);
    return lxtest::ReadList(target, bytes, false);
  };
  {
    CDisplayList target(DLO_NONE, nullptr);
    ASSERT_EQ(read(target, 499, record(499, 1, stored)), -1);
    auto* m = dynamic_cast<DL_Metafile*>(target.GetObjectAt(target.GetHeadPosition()));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->m_played.IsEmpty());
  }
  {
    CDisplayList target(DLO_NONE, nullptr);
    ASSERT_EQ(read(target, 500, record(500, 1, stored)), -1);
    auto* m = dynamic_cast<DL_Metafile*>(target.GetObjectAt(target.GetHeadPosition()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_played.right, 3);
  }
  // An entry whose picture cannot be made (cut, garbage, the old format
  // this program cannot play) is deleted and skipped; the entry after it
  // is read as usual. Archive map: list 1, class DL_Metafile 2, entries.
  std::vector<BYTE> damaged = stored;
  damaged.resize(damaged.size() / 2);
  std::vector<BYTE> garbage(64, 0x5A);
  auto entry = [](lxtest::RecordBytes& e, uint32_t id, bool firstOfClass, BYTE enhanced, const std::vector<BYTE>& bits) {
    e.u32(id);
    if (firstOfClass)
      e.newClass("DL_Metafile");
    else
      e.u16(0x8002);
    e.header(13, 0, 0, 0, 40, 20, 2, true);
    e.f64(0).f64(0).f64(40).f64(20).u8(enhanced);
    e.f64(1).f64(2).f64(3).f64(4);
    e.u32(static_cast<uint32_t>(bits.size()));
    e.b.insert(e.b.end(), bits.begin(), bits.end());
  };
  for (const auto& [name, enhanced, bits] : {std::tuple{"cut", BYTE(1), damaged}, std::tuple{"garbage", BYTE(1), garbage},
                                             std::tuple{"old format", BYTE(0), stored}}) {
    lxtest::RecordBytes e;
    e.listStart(0, 0xFFFF, 2);
    entry(e, 1, true, enhanced, bits);
    entry(e, 2, false, 1, stored);
    e.u16(0xABCE);
    CDisplayList target(DLO_NONE, nullptr);
    EXPECT_EQ(read(target, 704, e.b), -1) << name;
    ASSERT_EQ(target.GetCount(), 1) << name;
    auto* kept = dynamic_cast<DL_Metafile*>(target.GetObjectAt(target.GetHeadPosition()));
    ASSERT_NE(kept, nullptr) << name;
    EXPECT_NE(kept->m_hPicture, nullptr) << name;
  }
}

// A paste with a load factor of 2 doubles the frame; the picture's stored
// form comes back byte for byte.
TEST_F(MetafileTest, APasteAtFactorTwoDoublesTheFrameOnly)
{
  DL_Metafile* m = CreateEnhancedMetafileObject(&list, BlueSquare(nullptr), {10, 20, 110, 70}, 1);
  std::vector<BYTE> stored(GetEnhMetaFileBits(m->m_hPicture, 0, nullptr));
  GetEnhMetaFileBits(m->m_hPicture, static_cast<UINT>(stored.size()), stored.data());
  list.m_state = 0;
  const std::vector<unsigned char> written = lxtest::WriteList(list, false);
  CDisplayList pasted(DLO_NONE, nullptr);
  {
    CObjectStreamContext ctx;
    ctx.factor = 2;
    ctx.clipboard = true;
    CObjectStreamScope scope(&ctx);
    ASSERT_EQ(lxtest::ReadList(pasted, written, false), -1);
  }
  auto* p = dynamic_cast<DL_Metafile*>(pasted.GetObjectAt(pasted.GetHeadPosition()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_frame.left, 20);
  EXPECT_EQ(p->m_frame.top, 40);
  EXPECT_EQ(p->m_frame.right, 220);
  EXPECT_EQ(p->m_frame.bottom, 140);
  std::vector<BYTE> again(GetEnhMetaFileBits(p->m_hPicture, 0, nullptr));
  GetEnhMetaFileBits(p->m_hPicture, static_cast<UINT>(again.size()), again.data());
  EXPECT_EQ(again, stored);
}

TEST_F(MetafileTest, CloneOutlivesItsSourceAndDrawsIntoItsFrame)
{
  DL_Metafile* m = CreateEnhancedMetafileObject(&list, BlueSquare(nullptr), {0, 0, 100, 50}, 1);
  CDisplayList other(DLO_NONE, nullptr);
  auto* copy = dynamic_cast<DL_Metafile*>(m->Clone(&other));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->m_hPicture, m->m_hPicture);
  POSITION pos = list.FindObject(m);
  list.RemoveAt(pos, m);
  m->m_pList = nullptr;
  delete m;
  CDibGDC dib(100, 50, 32);
  dib.FillDib(RGB(255, 255, 255));
  copy->Draw(&dib);
  EXPECT_EQ(dib.GetDibPixel(25, 25), RGB(0, 0, 255));
  EXPECT_EQ(dib.GetDibPixel(75, 25), RGB(255, 255, 255));
  EXPECT_FALSE(copy->m_played.IsEmpty());
}

// Two views draw the picture (each fills the played rectangle) while the
// interface thread saves and clones it: every copy has the rectangle whole.
TEST_F(MetafileTest, DrawingThreadsAndASaveShareThePlayedRectangle)
{
  DL_Metafile* m = CreateEnhancedMetafileObject(&list, BlueSquare(nullptr), {0, 0, 100, 50}, 1);
  list.m_state = 0;
  auto draw = [&] {
    CDibGDC dib(100, 50, 32);
    for (int i = 0; i < 200; ++i) {
      CModelReadScope read;
      m->Draw(&dib);
    }
  };
  std::thread first(draw), second(draw);
  CDisplayList other(DLO_NONE, nullptr);
  for (int i = 0; i < 40; ++i) {
    const std::vector<unsigned char> written = lxtest::WriteList(list, false);
    EXPECT_FALSE(written.empty());
    auto* copy = dynamic_cast<DL_Metafile*>(m->Clone(&other));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->m_played.IsEmpty() || (copy->m_played.right > copy->m_played.left));
  }
  first.join();
  second.join();
  EXPECT_FALSE(m->m_played.IsEmpty());
}

// Two views draw the picture while the interface thread moves it (inside
// the model's write scope, as the commands do), undoes and redoes the move
// (the journal writes the transform and bounds back under the same lock),
// clones and saves it: the pictures are never changed once made, so the
// drawing threads and the clones share them; the played rectangle has its
// own lock.
TEST_F(MetafileTest, DrawingThreadsWhileThePictureIsMovedUndoneAndCloned)
{
  DL_Metafile* m = CreateEnhancedMetafileObject(&list, BlueSquare(nullptr), {0, 0, 100, 50}, 1);
  list.m_state = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  auto draw = [&] {
    CDibGDC dib(100, 50, 32);
    while (!stop) {
      CModelReadScope read;
      m->Draw(&dib);
      ++draws;
    }
  };
  std::thread first(draw), second(draw);
  CDisplayList other(DLO_NONE, nullptr);
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(BeginUndo(7312));
    {
      CModelWriteScope write;
      const CAffine2D move{1, 0, 0, 1, double(i + 1), 0};
      m->SetTransform(&move, 0, 1, false, true);
    }
    ASSERT_TRUE(EndUndo(true));
    ASSERT_TRUE(UndoLastTransaction());
    ASSERT_TRUE(RedoLastTransaction());
    auto* copy = dynamic_cast<DL_Metafile*>(m->Clone(&other));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_pTransform ? copy->m_pTransform->dx : 0, double(i + 1));
    EXPECT_FALSE(lxtest::WriteList(list, false).empty());
  }
  while (draws < 20)
    std::this_thread::yield();
  stop = true;
  first.join();
  second.join();
  ASSERT_NE(m->m_pTransform, nullptr);
  EXPECT_EQ(m->m_pTransform->dx, 40);
  EXPECT_EQ(m->m_bounds.left, 40);
  // The last clone draws its own picture where the move put it.
  auto* last = dynamic_cast<DL_Metafile*>(other.GetTail());
  ASSERT_NE(last, nullptr);
  EXPECT_NE(last->m_hPicture, m->m_hPicture);
  CDibGDC dib(200, 50, 32);
  dib.FillDib(RGB(255, 255, 255));
  last->Draw(&dib);
  EXPECT_EQ(dib.GetDibPixel(65, 25), RGB(0, 0, 255));
  EXPECT_EQ(dib.GetDibPixel(35, 25), RGB(255, 255, 255));
}

}  // namespace

// The picture's "Properties" dialog (595) shows the information text and
// changes nothing, with OK as with Cancel.
TEST_F(MetafileTest, PropertiesShowTheInformationText)
{
  ASSERT_TRUE(RegisterProgramDialogs());
  DL_Metafile* m = CreateEnhancedMetafileObject(&list, BlueSquare("Loxmere\0Square\0"), {0, 0, 200, 100}, 1);
  const UINT records = GetEnhMetaFileRecordCount(m->m_hPicture);
  for (int button : {IDOK, IDCANCEL}) {
    CString shown, caption;
    AfxQueueModalAction([&](CWnd* d) {
      d->GetWindowText(caption);
      d->GetDlgItemText(100, shown);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    });
    m->EditProperties();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    EXPECT_EQ(caption, "Properties");
    EXPECT_EQ(Lines(shown), Lines(m->GetInfoText()));
    EXPECT_NE(shown.Find("Description: \"Loxmere\""), -1) << shown.c_str();
    EXPECT_EQ(GetEnhMetaFileRecordCount(m->m_hPicture), records);
  }
}
