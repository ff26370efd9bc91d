// The measures of areas imported from a longitude/latitude shapefile with
// its .prj (File > Import in the program's real window, off screen): every
// area's geodesic perimeter, area and orientation are those it gives itself
// when measured again, to the last bit.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "app/LibraryBinding.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"

namespace {

namespace fs = std::filesystem;

class ImportMeasures : public lxtest::ProgramFixture {
 protected:
  void TearDown() override
  {
    AfxClearModalActions();
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
  }
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(ImportMeasures, ImportedAreasKeepTheMeasuresTheyGiveThemselves)
{
  ASSERT_NE(doc, nullptr);
  SetProgramFolderForLoader(LX_PROGRAM_DIR);
  // the sample states: longitudes and latitudes, with their .prj
  const std::string states = std::string(LX_SOURCE_DIR) + "/samples/us_states.shp";
  ASSERT_TRUE(fs::exists(std::string(LX_SOURCE_DIR) + "/samples/us_states.prj"));
  AfxQueueModalAction([states](CWnd* d) {
    auto* files = dynamic_cast<CFileDialog*>(d);
    ASSERT_NE(files, nullptr);
    files->SetFileNameText(states.c_str());
    files->Accept();
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1000));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);

  std::vector<DL_Area*> areas;
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  for (POSITION p = list->GetHeadPosition(); p;)
    if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
      areas.push_back(a);
  ASSERT_GT(areas.size(), 40u);
  CurrentDocScope current(doc, nullptr);
  for (DL_Area* a : areas) {
    const double length = a->GetLength(), area = a->GetArea();
    const BYTE clockwise = a->IsClockwise();
    EXPECT_GT(length, 1e4);  // metres round a state
    a->UpdateBounds(false, false, false, true, false, true);
    EXPECT_TRUE(SameBits(a->m_length, length)) << a->m_length << " " << length;
    EXPECT_TRUE(SameBits(a->m_area, area)) << a->m_area << " " << area;
    EXPECT_EQ(a->m_clockwise, clockwise);
  }
}

}  // namespace
