// File > Export of a map whose coordinates are on another datum than
// WGS 84 to a georeferenced TIFF: its keys name the datum's own system, and
// its tie points put the extent's corners at their longitudes and
// latitudes, as the world file beside it does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "projection/Projection.h"
#include "program_fixture.h"
#include "system_tools.h"

namespace {

namespace fs = std::filesystem;

// The sample states imported through File > Import into the first map,
// their longitudes and latitudes on NAD 27.
class ExportOnADatum : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    const fs::path folder = programDir / "data";
    fs::create_directories(folder);
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
      fs::copy_file(std::string(LX_SOURCE_DIR) + "/samples/us_states" + ext, folder / ("states" + std::string(ext)),
                    fs::copy_options::overwrite_existing);
    Choose("File", 1000, (folder / "states.shp").string());
    ASSERT_GT(doc->GetActiveLayer()->GetDisplayList()->GetCount(), 40);
    // the map's longitudes and latitudes are on NAD 27, as a map saved so
    // brings them
    CProjection& system = doc->m_mapFrame.coordSystem;
    ASSERT_TRUE(system.IsGeographic());
    system.datumType = ZORide::DATUM_NAD27;
    ASSERT_TRUE(system.LoadDatum(ZORide::DATUM_NAD27));
  }
  void TearDown() override
  {
    AfxClearModalActions();
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
  }
  // A File menu command whose file dialog is given path.
  void Choose(const char* menu, int id, const std::string& path)
  {
    AfxQueueModalAction([path](CWnd* d) {
      auto* files = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(files, nullptr);
      files->SetFileNameText(path.c_str());
      files->Accept();
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem(menu, id));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
  }
};

TEST_F(ExportOnADatum, TheGeoTiffIsOnTheDatumWithTheExtentsCornersAsTiePoints)
{
  const fs::path out = programDir / "out.tiff";
  Choose("File", 1001, out.string());
  ASSERT_TRUE(fs::exists(out));
  ASSERT_TRUE(fs::exists(programDir / "out.tfw"));
  // the states lie between 125 and 66 degrees west, 24 and 50 north: the
  // world file's top-left pixel is in the north west of them
  std::istringstream tfw(lxtest::ReadWholeFile(programDir / "out.tfw"));
  std::vector<double> world(6);
  for (double& v : world)
    tfw >> v;
  EXPECT_GT(world[0], 0);
  EXPECT_LT(world[3], 0);
  EXPECT_LT(world[4], -100);
  EXPECT_GT(world[5], 40);
  const std::string listgeo = lxtest::SystemTool("listgeo");
  if (listgeo.empty())
    GTEST_SKIP() << "listgeo (geotiff-bin) is not installed";
  const std::string geo = lxtest::ShellOutput(listgeo + " " + out.string());
  EXPECT_NE(geo.find("GCS_NAD27"), std::string::npos) << geo;
  const size_t at = geo.find("ModelTiepointTag (8,3):");
  ASSERT_NE(at, std::string::npos) << geo;
  std::istringstream in(geo.substr(at + 23));
  std::vector<double> ties(24);
  for (double& v : ties)
    in >> v;
  // the last tie is pixel (0, 0) at the world file's top-left corner
  EXPECT_EQ(ties[18], 0);
  EXPECT_EQ(ties[19], 0);
  EXPECT_NEAR(ties[21], world[4] - world[0] / 2, 1e-6);
  EXPECT_NEAR(ties[22], world[5] - world[3] / 2, 1e-6);
}

}  // namespace
