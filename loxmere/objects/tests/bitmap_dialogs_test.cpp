// The image filter dialogs driven off screen by their control ids: Apply and
// Reset, Applies that do not add up, OK as one "Edit Bitmap" step and Cancel
// as none, the median's range, the 17 spatial filters, and a filter that
// fails (reported, the image as it was).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "base/UndoEntries.h"
#include "base/tests/undo_test_support.h"
#include "objects/BitmapEditDlgs.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "objects/tests/image_test_support.h"
#include "view/DrawingContexts.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "win/messages.h"

namespace {

// A document whose journal keeps images through a callback entry.
class ImageDoc : public CPlotDoc, public CObjectDocument {
 public:
  bool RecordImageForUndo(void* image) override
  {
    auto* slot = static_cast<CBitmapImage**>(RecordUndoCallback(image, sizeof(CBitmapImage*), Replay));
    if (!slot)
      return false;
    *slot = new CBitmapImage;
    (*slot)->ChangeFromVKBitmap(*static_cast<CBitmapImage*>(image));
    ++recorded;
    return true;
  }
  static bool Replay(int code, void* target, void* data)
  {
    CBitmapImage* copy = *static_cast<CBitmapImage**>(data);
    if (code == 1) {
      auto* doc = dynamic_cast<ImageDoc*>(static_cast<CObjectDocument*>(GetCurrentObjectDocument()));
      if (doc)
        doc->RecordImageForUndo(target);
      static_cast<CBitmapImage*>(target)->ChangeFromVKBitmap(*copy);
      // a replayed entry is freed without its release: the copy goes here
      delete copy;
      return true;
    }
    delete copy;
    return true;
  }
  int recorded = 0;
};

// A text with its line ends as the edit box gives them back (LF).
std::string Lines(const CString& text)
{
  std::string s;
  for (const char* c = text.c_str(); *c; ++c)
    if (*c != '\r')
      s.push_back(*c);
  return s;
}

void Click(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class BitmapDialogTest : public lxtest::UndoFixture {
 protected:
  void SetUp() override
  {
    UndoFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    scope.reset();
    imageDoc = std::make_unique<ImageDoc>();
    scope = std::make_unique<CurrentDocScope>(imageDoc.get(), nullptr);
    // A 4 x 4 24-bit image, grey levels 10, 20, ... 160.
    const std::vector<BYTE> dib = lxtest::PaintedDib(4, 4, [](int x, int y) {
      const BYTE v = static_cast<BYTE>(10 * (1 + 4 * y + x));
      return RGB(v, v, v);
    });
    CBitmapImage image;
    ASSERT_TRUE(image.ChangeFromDIB(dib.data(), dib.size()));
    original.ChangeFromVKBitmap(image);
    bitmap.reset(CreateBitmapObject(nullptr, image, nullptr, GRECT{0, 0, 40, 40}, 1));
  }
  void TearDown() override
  {
    AfxClearModalActions();
    while (!IsUndoTransactionClosed())
      EndUndo(false);
    DiscardUndoHistoryIfRequested();
    bitmap.reset();
    scope.reset();
    imageDoc.reset();
    UndoFixture::TearDown();
  }
  bool Same(const CBitmapImage& a) const
  {
    return a.GetPackedSize() == original.GetPackedSize() &&
           std::memcmp(a.LockImage(), original.LockImage(), a.GetPackedSize()) == 0;
  }
  std::unique_ptr<ImageDoc> imageDoc;
  std::unique_ptr<DL_Bitmap> bitmap;
  CBitmapImage original;
};

TEST_F(BitmapDialogTest, ApplyThenResetGivesTheImageBackExactly)
{
  CBitmapFilterDlg dlg(bitmap.get(), 2, nullptr);  // brightness
  AfxQueueModalAction([&](CWnd* d) {
    CString title;
    d->GetWindowText(title);
    EXPECT_EQ(title, "Adjust Image Brightness");
    CString value;
    d->GetDlgItemText(102, value);
    EXPECT_EQ(value, "50");
    EXPECT_FALSE(d->GetDlgItem(100)->IsWindowEnabled());
    d->SetDlgItemText(102, "100");
    Click(d, 510);
    EXPECT_EQ(bitmap->m_image.GetPixelColor(0, 0), RGB(255, 255, 255));
    EXPECT_TRUE(d->GetDlgItem(100)->IsWindowEnabled());
    Click(d, 100);
    EXPECT_TRUE(Same(bitmap->m_image));
    EXPECT_FALSE(d->GetDlgItem(100)->IsWindowEnabled());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(Same(bitmap->m_image));
  EXPECT_EQ(imageDoc->recorded, 0);
}

TEST_F(BitmapDialogTest, AppliesStartFromTheImageAsItWasAndOkIsOneStep)
{
  CBitmapFilterDlg dlg(bitmap.get(), 2, nullptr);
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(102, "10");
    Click(d, 510);
    Click(d, 510);  // twice: still 10 + 25.5 on the original
    EXPECT_EQ(bitmap->m_image.GetPixelColor(0, 0), RGB(36, 36, 36));
    d->SetDlgItemText(102, "20");
    Click(d, IDOK);
  });
  const int before = imageDoc->m_nUndoCount;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(bitmap->m_image.GetPixelColor(0, 0), RGB(61, 61, 61));  // 10 + 51
  EXPECT_EQ(imageDoc->m_nUndoCount, before + 1);
  EXPECT_EQ(imageDoc->recorded, 1);
  char text[128];
  GetUndoMenuText(text, false);
  EXPECT_STREQ(text, "&Undo Edit Bitmap\tCtrl+Z");
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(Same(bitmap->m_image));
}

TEST_F(BitmapDialogTest, MedianRefusesTwoAndTwelve)
{
  CBitmapMedianFilterDlg dlg(bitmap.get(), nullptr);
  AfxQueueModalAction([&](CWnd* d) {
    CString value;
    d->GetDlgItemText(100, value);
    EXPECT_EQ(value, "3");
    for (const char* bad : {"2", "12", "x"}) {
      const size_t shown = ui.dialogs.size();
      d->SetDlgItemText(100, bad);
      Click(d, 510);
      ASSERT_EQ(ui.dialogs.size(), shown + 1) << bad;
      EXPECT_EQ(ui.dialogs.back().text, "Value must be >= 3 and <= 11") << bad;
      EXPECT_TRUE(Same(bitmap->m_image)) << bad;
    }
    d->SetDlgItemText(100, "11");
    Click(d, 510);
    EXPECT_TRUE(d->GetDlgItem(102)->IsWindowEnabled());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(Same(bitmap->m_image));
}

TEST_F(BitmapDialogTest, SeventeenSpatialFiltersAndAFailingOneRestores)
{
  CBitmapSpatialFilterDlg dlg(bitmap.get(), nullptr);
  AfxQueueModalAction([&](CWnd* d) {
    auto* combo = static_cast<CComboBox*>(d->GetDlgItem(101));
    EXPECT_EQ(combo->GetCount(), 17);
    EXPECT_EQ(combo->GetCurSel(), 0);
    CString first;
    combo->GetLBText(0, first);
    EXPECT_EQ(first, "Laplacian Omnidirectional Filter 1");
    EXPECT_EQ(combo->GetItemData(16), 17u);
    Click(d, 510);
    EXPECT_FALSE(Same(bitmap->m_image));
    // An image this filter cannot take: reported, the image as it was.
    std::vector<BYTE> mask = MakeMaskDib(4, 4);
    dlg.m_savedImage.ChangeFromDIB(mask.data(), mask.size());
    const size_t shown = ui.dialogs.size();
    Click(d, 510);
    EXPECT_EQ(ui.dialogs.size(), shown + 1);
    EXPECT_EQ(bitmap->m_image.GetPackedSize(), mask.size());
    EXPECT_FALSE(d->GetDlgItem(100)->IsWindowEnabled());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(imageDoc->recorded, 0);
}

// Cancel after Apply gives the image back as it was and records nothing:
// no undo step is left.
TEST_F(BitmapDialogTest, CancelAfterApplyGivesTheImageBackAndRecordsNothing)
{
  for (const int mode : {1, 2, 3}) {  // (saturation leaves the greys as they are)
    CBitmapFilterDlg dlg(bitmap.get(), mode, nullptr);
    AfxQueueModalAction([&](CWnd* d) {
      d->SetDlgItemText(102, "80");
      Click(d, 510);
      EXPECT_FALSE(Same(bitmap->m_image)) << mode;
      Click(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(Same(bitmap->m_image)) << mode;
  }
  EXPECT_EQ(imageDoc->recorded, 0);
  char text[128] = {};
  EXPECT_FALSE(GetUndoMenuText(text, false) && std::strstr(text, "Edit Bitmap")) << text;
}

// OK on a filter that fails: reported, the dialog stays open with the image
// as it was (the spatial dialog as the others), and Cancel then leaves no
// undo step.
TEST_F(BitmapDialogTest, AFailingOkIsReportedAndTheDialogStaysOpen)
{
  CBitmapSpatialFilterDlg spatial(bitmap.get(), nullptr);
  CBitmapMedianFilterDlg median(bitmap.get(), nullptr);
  for (CBitmapEditDlg* dlg : {static_cast<CBitmapEditDlg*>(&spatial), static_cast<CBitmapEditDlg*>(&median)}) {
    bool stayedOpen = false;
    AfxQueueModalAction([&](CWnd* d) {
      // An image these filters cannot take (one bit a pixel).
      std::vector<BYTE> mask = MakeMaskDib(4, 4);
      dlg->m_savedImage.ChangeFromDIB(mask.data(), mask.size());
      const size_t shown = ui.dialogs.size();
      Click(d, IDOK);
      EXPECT_EQ(ui.dialogs.size(), shown + 1);
      EXPECT_EQ(ui.dialogs.back().text, "This object cannot be edited");
      EXPECT_EQ(bitmap->m_image.GetPackedSize(), mask.size());  // the saved image in place
      stayedOpen = d->IsWindowVisible() != 0;
      dlg->m_savedImage.ChangeFromVKBitmap(original);
      Click(d, IDCANCEL);
    });
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(Same(bitmap->m_image));
  }
  EXPECT_EQ(imageDoc->recorded, 0);
}

// A drawing thread draws the image again and again inside its read scope
// while the dialog applies filters on the user-interface thread.
TEST_F(BitmapDialogTest, DrawingThreadSeesWholeImagesWhileFiltersApply)
{
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  std::thread drawer([&] {
    CDibGDC dib(40, 40, 32);
    while (!stop) {
      CModelReadScope read;
      bitmap->Draw(&dib);
      ++draws;
    }
  });
  CBitmapMedianFilterDlg dlg(bitmap.get(), nullptr);
  AfxQueueModalAction([&](CWnd* d) {
    for (int i = 0; i < 50; ++i) {
      d->SetDlgItemText(100, i % 2 ? "3" : "5");
      Click(d, 510);
      Click(d, 102);
    }
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  while (draws < 10)
    std::this_thread::yield();
  stop = true;
  drawer.join();
  EXPECT_TRUE(Same(bitmap->m_image));
}

}  // namespace

namespace {

// "Convert Image Color Depth": an 8-bit image can only become grey; any
// other depth starts at "256 colors".
TEST_F(BitmapDialogTest, TheColorDepthDialogOffersWhatTheDepthAllows)
{
  struct Case {
    int bits;
    bool pickGrey;
    bool coloursChecked, coloursEnabled, grey;
  } cases[] = {{24, false, true, true, false}, {24, true, true, true, true}, {4, false, true, true, false},
               {8, false, false, false, true}};
  for (const Case& c : cases) {
    CConvertImageTo8BitDepthDlg dlg;
    dlg.m_nBitCount = c.bits;
    bool checked = !c.coloursChecked, enabled = !c.coloursEnabled;
    CString caption;
    AfxQueueModalAction([&](CWnd* d) {
      d->GetWindowText(caption);
      checked = d->IsDlgButtonChecked(100) != 0;
      enabled = d->GetDlgItem(100)->IsWindowEnabled() != FALSE;
      if (c.pickGrey) {
        d->CheckDlgButton(100, 0);
        d->CheckDlgButton(101, 1);
        Click(d, 101);
      }
      Click(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(caption, "Convert Image Color Depth");
    EXPECT_EQ(checked, c.coloursChecked) << c.bits;
    EXPECT_EQ(enabled, c.coloursEnabled) << c.bits;
    EXPECT_EQ(dlg.m_bToGrayScale, c.grey) << c.bits << " " << c.pickGrey;
  }
}

// The conversion is one "Edit Bitmap" step that Undo takes back; greys 10
// and 160 become the palette's greys 13 and 161.
TEST_F(BitmapDialogTest, ConvertingToTheApplicationColoursIsOneStep)
{
  const int before = imageDoc->m_nUndoCount;
  ASSERT_TRUE(ConvertBitmapColorDepth(bitmap.get(), false));
  VKBITMAPINFO info{};
  ASSERT_TRUE(bitmap->m_image.GetBitmapInfo(&info));
  EXPECT_EQ(info.bitsPerPixel, 8);
  EXPECT_EQ(bitmap->m_image.Info()->bmiHeader.biClrUsed, 236u);
  EXPECT_EQ(bitmap->m_image.GetPixelColor(0, 0), RGB(13, 13, 13));
  EXPECT_EQ(bitmap->m_image.GetPixelColor(3, 3), RGB(161, 161, 161));
  EXPECT_EQ(imageDoc->m_nUndoCount, before + 1);
  EXPECT_EQ(imageDoc->recorded, 1);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(Same(bitmap->m_image));
  // grey scale of the original
  ASSERT_TRUE(ConvertBitmapColorDepth(bitmap.get(), true));
  EXPECT_EQ(bitmap->m_image.GetPixelColor(1, 0), RGB(20, 20, 20));
  // an empty image converts to nothing and leaves no step
  CBitmapImage none;
  std::unique_ptr<DL_Bitmap> empty(CreateBitmapObject(nullptr, none, nullptr, GRECT{0, 0, 10, 10}, 1));
  const int steps = imageDoc->m_nUndoCount;
  if (empty) {
    EXPECT_FALSE(ConvertBitmapColorDepth(empty.get(), false));
    EXPECT_EQ(imageDoc->m_nUndoCount, steps);
  }
  EXPECT_FALSE(ConvertBitmapColorDepth(nullptr, false));
}

}  // namespace

// The image's "Properties" dialog shows its information text in the
// read-only box and changes nothing.
TEST_F(BitmapDialogTest, PropertiesShowTheImagesInformation)
{
  CString shown, caption;
  bool readOnly = false;
  AfxQueueModalAction([&](CWnd* d) {
    d->GetWindowText(caption);
    d->GetDlgItemText(100, shown);
    readOnly = (d->GetDlgItem(100)->GetStyle() & ES_READONLY) != 0;
    Click(d, IDOK);
  });
  bitmap->EditProperties();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(caption, "Properties");
  EXPECT_EQ(Lines(shown), Lines(bitmap->GetInfoText()));
  EXPECT_EQ(shown.Find("Image size (pixels): 4 wide x 4 high"), 0) << shown.c_str();
  EXPECT_TRUE(readOnly);
  EXPECT_TRUE(Same(bitmap->m_image));
}
