// An image on the map, through the program's windows: clicked alone with the
// selection tool, the map window's Properties command opens the image's
// "Properties" information (its pixel size, bytes and bits per pixel, and
// the mask when it has one), and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "VIDuvUzu/OptionTree.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "objects/tests/image_test_support.h"
#include "inspector/AttributeSections.h"
#include "inspector_rows.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class BitmapInfoRoad : public lxtest::ProgramFixture {
 protected:
  // An image of w x h pixels over 40 x 40 pixels of the middle of the window.
  DL_Bitmap* Add(int w, int h, CBitmapImage* mask)
  {
    RECT client;
    view->GetClientRect(&client);
    POINT p[2] = {{(client.left + client.right) / 2 - 20, (client.top + client.bottom) / 2 - 20},
                  {(client.left + client.right) / 2 + 20, (client.top + client.bottom) / 2 + 20}};
    view->DeviceToLogical(p, 2);
    const GRECT frame{double(std::min(p[0].x, p[1].x)), double(std::min(p[0].y, p[1].y)),
                      double(std::max(p[0].x, p[1].x)), double(std::max(p[0].y, p[1].y))};
    CurrentDocScope scope(doc, view);
    return CreateBitmapObject(doc->GetActiveLayer()->GetDisplayList(),
                              lxtest::ImageOfDib(lxtest::PackedDib(w, h, 24, 0x80)), mask, frame, 1);
  }
  // The dialog the Properties command opens with the image clicked alone:
  // its caption and the text of its box 100.
  std::string InfoByProperties(const DL_Bitmap* b, std::string& caption)
  {
    view->UpdateWindow();
    POINT at{(b->m_bounds.left + b->m_bounds.right) / 2, (b->m_bounds.top + b->m_bounds.bottom) / 2};
    view->LogicalToDevice(&at, 1);
    lxtest::Click(view, at);
    AfxPumpMessages();
    EXPECT_EQ(doc->GetActiveLayer()->GetDisplayList()->GetSelectedObject(), b);
    std::string text;
    AfxQueueModalAction([&](CWnd* d) {
      CString title, shown;
      d->GetWindowText(title);
      caption = title.GetString();
      if (CWnd* edit = d->GetDlgItem(100))
        edit->GetWindowText(shown);
      text = shown.GetString();
      text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());  // the box's lines as shown
      d->SendMessage(WM_COMMAND, IDOK, 0);
    });
    view->SendMessage(WM_COMMAND, MAKEWPARAM(1062, 0), 0);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u) << "Properties opened no dialog";
    AfxClearModalActions();
    return text;
  }
};

TEST_F(BitmapInfoRoad, PropertiesOfTheImageClickedAloneTellItsSizeAndMask)
{
  ASSERT_NE(doc, nullptr);
  DL_Bitmap* plain = Add(6, 4, nullptr);
  ASSERT_NE(plain, nullptr);
  const std::string undoBefore = UndoMenuText();
  std::string caption;
  const std::string text = InfoByProperties(plain, caption);
  EXPECT_EQ(caption, "Properties");
  // rows of 6 pixels of 3 bytes, padded to 20 bytes; 4 rows
  const std::string expected =
      "Image size (pixels): 6 wide x 4 high\n\nImage size (bytes): 80\n\nImage bits per pixel: 24\n\n";
  EXPECT_EQ(text, expected);  // no mask: it ends after the bits per pixel
  EXPECT_EQ(UndoMenuText(), undoBefore);

  // an image with a mask tells the mask's size too
  {
    CurrentDocScope scope(doc, view);
    plain->m_flags |= 0x08;  // out of the way of the next click
  }
  auto* mask = new CBitmapImage(lxtest::ImageOfDib(lxtest::PackedDib(6, 4, 1, 0xFF)));
  DL_Bitmap* masked = Add(6, 4, mask);
  ASSERT_NE(masked, nullptr);
  const std::string withMask = InfoByProperties(masked, caption);
  EXPECT_EQ(withMask.rfind(expected, 0), 0u) << withMask;
  // one bit a pixel: rows of 4 bytes
  EXPECT_EQ(withMask.substr(expected.size()), "Transparency mask is attached.\n\nMask size (bytes): 16\n\n");
}

// The same image picked with the Property Inspector shown: its "Bitmap"
// section tells the size in pixels and bytes and the bits per pixel, read
// only; an image with a mask tells the mask too.
TEST_F(BitmapInfoRoad, TheInspectorsBitmapSectionTellsTheImageAndItsMask)
{
  frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  auto rows = [&](const DL_Bitmap* b) {
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    lxtest::PickAlone(view, list, b->m_bounds);
    EXPECT_EQ(list->GetSelectedObject(), b);
    CLXPISection* section = lxtest::InspectorSection(PI_SECTION_BITMAP);
    EXPECT_NE(section, nullptr);
    return lxtest::ReadOnlyRows(section, 100, 105);
  };
  DL_Bitmap* plain = Add(6, 4, nullptr);
  ASSERT_NE(plain, nullptr);
  const std::vector<std::string> three{
      "Image Size in Pixels (W x H)|Display Image Size in Pixels|6 x 4",
      "Image Size in Bytes|Display Image Size in Bytes|80",
      "Image Bits per Pixel|Display Image Bits per Pixel|24",
  };
  EXPECT_EQ(rows(plain), three);
  {
    CurrentDocScope scope(doc, view);
    plain->m_flags |= 0x08;  // out of the way of the next click
  }
  auto* mask = new CBitmapImage(lxtest::ImageOfDib(lxtest::PackedDib(6, 4, 1, 0xFF)));
  DL_Bitmap* masked = Add(6, 4, mask);
  ASSERT_NE(masked, nullptr);
  std::vector<std::string> five = three;
  five.push_back("Transparency Mask|Display Transparency Mask|Transparency mask is attached");
  five.push_back("Mask Image Size in Bytes|Display Mask Image Size in Bytes|16");
  EXPECT_EQ(rows(masked), five);
}

}  // namespace
