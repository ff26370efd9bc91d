// The Bitmap and Metafile sections describe a selected picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/tests/doc_test_support.h"
#include "inspector/ImageSections.h"
#include "inspector/tests/inspector_test_support.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Metafile.h"
#include "objects/DisplayList.h"
#include "objects/tests/image_test_support.h"
#include "vazudur2/VKBitmap.h"

namespace {

// Builds pictures in memory and checks the label and value of the rows that describe them. The
// first test goes through the selection and the pane, so a bitmap object is added, selected and
// then shown by a refresh. The other tests construct a section directly on a bare option tree,
// which lets them pass a null bitmap or a metafile that is in no layer.
class ImageSectionTest : public pitest::PaneFixture {
 protected:
  // Joins each row as "label=value". A missing section gives an empty list, and a row that can be
  // edited is reported here without stopping the test.
  std::vector<std::string> Rows(UINT id)
  {
    std::vector<std::string> out;
    CLXPISection* s = Section(id);
    for (int i = 0; s && i < s->GetChildCount(); ++i) {
      vkpi::COptionTreeItem* row = s->GetChild(i);
      EXPECT_TRUE(row->IsReadOnly());
      out.push_back(std::string(row->GetLabelText().GetString()) + "=" + row->GetValueText().GetString());
    }
    return out;
  }
  // A 4 x 4 picture of 24 bits per pixel, made as a packed bitmap.
  static CBitmapImage Picture() { return lxtest::ImageOfDib(lxtest::PackedDib(4, 4, 24, 0x80)); }
};

TEST_F(ImageSectionTest, ABitmapWithoutMaskHasThreeRows)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DL_Bitmap* bitmap = CreateBitmapObject(list, Picture(), nullptr, GRECT{0, 0, 400, 400}, 0);
  ASSERT_NE(bitmap, nullptr);
  Select(bitmap);
  pane.Refresh(doc.get());
  // 4 x 4 pixels of 3 bytes make 48; a line of 12 bytes is already a multiple of four and needs no
  // padding.
  EXPECT_EQ(Rows(PI_SECTION_BITMAP), (std::vector<std::string>{"Image Size in Pixels (W x H)=4 x 4",
                                                                "Image Size in Bytes=48",
                                                                "Image Bits per Pixel=24"}));
  EXPECT_STREQ(Section(PI_SECTION_BITMAP)->GetLabelText().GetString(), "Bitmap Properties");
  // Even with all sixteen low bits set nothing is applied, as the section only describes the
  // picture.
  EXPECT_FALSE(Section(PI_SECTION_BITMAP)->ApplyToObject(bitmap, 0xFFFF));
}

TEST_F(ImageSectionTest, ABitmapWithoutInformationSaysSo)
{
  vkpi::COptionTree tree;
  // The null stands for the missing bitmap; the section still has one row to say so.
  auto* section = new CPIBitmapSection(&tree, PI_SECTION_BITMAP, doc.get(), nullptr);
  ASSERT_EQ(section->GetChildCount(), 1);
  EXPECT_STREQ(section->GetChild(0)->GetLabelText().GetString(), "Info");
  EXPECT_STREQ(section->GetChild(0)->GetValueText().GetString(), "No bitmap information");
}

TEST_F(ImageSectionTest, AMetafileWithoutDescriptionSaysNoneAvailable)
{
  vkpi::COptionTree tree;
  DL_Metafile metafile;
  metafile.m_enhanced = true;
  auto* section = new CPIMetafileSection(&tree, PI_SECTION_METAFILE, doc.get(), &metafile);
  ASSERT_EQ(section->GetChildCount(), 4);
  EXPECT_STREQ(section->GetChild(0)->GetValueText().GetString(), "Enhanced Metafile");
  EXPECT_STREQ(section->GetChild(1)->GetValueText().GetString(), "None available");
  metafile.m_enhanced = false;
  metafile.m_oldBits.assign(58, 0);  // the size of its own bits is shown
  // A second section is built for the changed metafile; the one from before the change is not
  // looked at again.
  auto* old = new CPIMetafileSection(&tree, PI_SECTION_METAFILE, doc.get(), &metafile);
  ASSERT_EQ(old->GetChildCount(), 2);
  EXPECT_STREQ(old->GetChild(0)->GetValueText().GetString(), "Old format metafile");
  EXPECT_STREQ(old->GetChild(1)->GetLabelText().GetString(), "Size in bytes");
  EXPECT_STREQ(old->GetChild(1)->GetValueText().GetString(), "58");
}

}  // namespace
