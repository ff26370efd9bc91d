// An enhanced metafile picture on the map, through the program's windows:
// clicked alone with the selection tool, the map window's Properties
// command opens its information dialog, which tells its type, description (or "None available"), number
// of records and size; saved and opened again, the picture keeps its bits
// byte for byte and tells the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "VIDuvUzu/OptionTree.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Metafile.h"
#include "objects/DisplayList.h"
#include "inspector/AttributeSections.h"
#include "inspector_rows.h"
#include "program_fixture.h"
#include "square_picture.h"
#include "testmain/TestInput.h"
#include "view/DrawingContexts.h"

namespace {

std::vector<BYTE> BitsOf(HENHMETAFILE h)
{
  std::vector<BYTE> bits(GetEnhMetaFileBits(h, 0, nullptr));
  GetEnhMetaFileBits(h, static_cast<UINT>(bits.size()), bits.data());
  return bits;
}

class MetafileInfoRoad : public lxtest::ProgramFixture {
 protected:
  // A picture of 40 x 40 pixels, its left edge dx pixels right of the middle
  // of the map window.
  DL_Metafile* Add(const char* description, int dx)
  {
    RECT client;
    view->GetClientRect(&client);
    POINT p[2] = {{(client.left + client.right) / 2 + dx, (client.top + client.bottom) / 2 - 20},
                  {(client.left + client.right) / 2 + dx + 40, (client.top + client.bottom) / 2 + 20}};
    view->DeviceToLogical(p, 2);
    const GRECT frame{double(std::min(p[0].x, p[1].x)), double(std::min(p[0].y, p[1].y)),
                      double(std::max(p[0].x, p[1].x)), double(std::max(p[0].y, p[1].y))};
    CurrentDocScope scope(doc, view);
    return CreateEnhancedMetafileObject(doc->GetActiveLayer()->GetDisplayList(),
                                        lxtest::SquarePicture(RGB(0, 0, 255), description), frame, 1);
  }
  // The text of control 100 of the dialog the map window's Properties
  // command opens with the picture clicked alone.
  std::string InfoByProperties(const DL_Metafile* m, std::string* caption = nullptr)
  {
    view->UpdateWindow();
    POINT at{(m->m_bounds.left + m->m_bounds.right) / 2, (m->m_bounds.top + m->m_bounds.bottom) / 2};
    view->LogicalToDevice(&at, 1);
    lxtest::Click(view, at);
    AfxPumpMessages();
    EXPECT_EQ(doc->GetActiveLayer()->GetDisplayList()->GetSelectedObject(), m);
    std::string text;
    AfxQueueModalAction([&text, caption](CWnd* d) {
      if (caption) {
        CString title;
        d->GetWindowText(title);
        *caption = title.GetString();
      }
      CString shown;
      if (CWnd* edit = d->GetDlgItem(100))
        edit->GetWindowText(shown);
      text = shown.GetString();
      d->SendMessage(WM_COMMAND, IDOK, 0);
    });
    view->SendMessage(WM_COMMAND, MAKEWPARAM(1062, 0), 0);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u) << "Properties opened a dialog";
    AfxClearModalActions();
    return text;
  }
};

TEST_F(MetafileInfoRoad, PropertiesShowsThePicturesInformationAndItComesBackFromTheFile)
{
  ASSERT_NE(view, nullptr);
  DL_Metafile* named = Add("Loxmere", -80);
  DL_Metafile* plain = Add(nullptr, 40);
  ASSERT_NE(named, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(named->m_enhanced);
  const double named_right = named->m_frame.right;
  ENHMETAHEADER header{};
  GetEnhMetaFileHeader(named->m_hPicture, sizeof header, &header);
  const std::vector<BYTE> bits = BitsOf(named->m_hPicture);
  const std::string expected = "Type: Enhanced Metafile\r\n\r\nDescription: \"Loxmere\", \"\"\r\n\r\nNumber of records: " +
                               std::to_string(header.nRecords) + "\r\n\r\nSize in bytes: " +
                               std::to_string(header.nBytes);
  EXPECT_STREQ(named->GetInfoText().GetString(), expected.c_str());
  // the edit control shows its line ends as single new lines
  std::string shown = expected;
  shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
  std::string caption;
  EXPECT_EQ(InfoByProperties(named, &caption), shown);
  EXPECT_EQ(caption, "Properties");
  const std::string none = InfoByProperties(plain);
  EXPECT_NE(none.find("Description: None available\n"), std::string::npos) << none;

  SaveCloseAndReopen(programDir / "pictures.vkm");
  if (HasFatalFailure())
    return;
  std::vector<DL_Metafile*> back;
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (auto* m = dynamic_cast<DL_Metafile*>(list->GetNextObject(pos)))
      back.push_back(m);
  ASSERT_EQ(back.size(), 2u);
  ASSERT_TRUE(back[0]->m_enhanced);
  EXPECT_EQ(BitsOf(back[0]->m_hPicture), bits) << "byte for byte";
  EXPECT_EQ(back[0]->m_frame.right, named_right);
  EXPECT_EQ(InfoByProperties(back[0]), shown);
}

// The pictures picked with the Property Inspector shown: the "Metafile
// Properties" section tells the type, the description (or "None
// available"), the number of records and the size in bytes, read only.
TEST_F(MetafileInfoRoad, TheInspectorsMetafileSectionTellsThePicture)
{
  ASSERT_NE(view, nullptr);
  frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  DL_Metafile* named = Add("Loxmere", -80);
  DL_Metafile* plain = Add(nullptr, 40);
  ASSERT_NE(named, nullptr);
  ASSERT_NE(plain, nullptr);
  auto rows = [&](const DL_Metafile* m) {
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    lxtest::PickAlone(view, list, m->m_bounds);
    EXPECT_EQ(list->GetSelectedObject(), m);
    CLXPISection* section = lxtest::InspectorSection(PI_SECTION_METAFILE);
    EXPECT_NE(section, nullptr);
    if (section) {
      EXPECT_STREQ(section->GetLabelText().GetString(), "Metafile Properties");
    }
    return lxtest::ReadOnlyRows(section, 100, 103);
  };
  auto expected = [](const DL_Metafile* m, const char* description) {
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(m->m_hPicture, sizeof header, &header);
    return std::vector<std::string>{
        "Type|Display Type|Enhanced Metafile",
        std::string("Description|Display Description|") + description,
        "Number of Records|Display Number of Records|" + std::to_string(header.nRecords),
        "Size in bytes|Display Size in bytes|" + std::to_string(header.nBytes),
    };
  };
  EXPECT_EQ(rows(named), expected(named, "\"Loxmere\", \"\""));
  EXPECT_EQ(rows(plain), expected(plain, "None available"));
}

}  // namespace
