// File > Export of a map whose coordinates are on another datum than
// WGS 84: the shapefile's .prj and the georeferenced TIFF's keys name the
// datum's own system, and the TIFF's tie points put the extent's corners at
// their longitudes and latitudes.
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
#include "export/ExportOptionsDlg.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Shell(const std::string& command)
{
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

const char* const kNad27 =
    "GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_American_1927\",SPHEROID[\"Clarke_1866\",6378206.4,"
    "294.978698213898]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

// The sample states as a shapefile on NAD 27, imported through File >
// Import into the first map.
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
    for (const char* ext : {".shp", ".shx", ".dbf"})
      fs::copy_file(std::string(LX_SOURCE_DIR) + "/samples/us_states" + ext, folder / ("states" + std::string(ext)),
                    fs::copy_options::overwrite_existing);
    std::ofstream(folder / "states.prj") << kNad27;
    Choose("File", 1000, (folder / "states.shp").string());
    ASSERT_GT(doc->GetActiveLayer()->GetDisplayList()->GetCount(), 40);
    ASSERT_TRUE(doc->m_mapFrame.coordSystem.IsGeographic());
    ASSERT_EQ(doc->m_mapFrame.coordSystem.datumType, ZORide::DATUM_NAD27);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
  }
  // A File menu command whose file dialog is given path; the export
  // options, when the format asks, taken as they are.
  void Choose(const char* menu, int id, const std::string& path, bool options = false)
  {
    AfxQueueModalAction([path](CWnd* d) {
      auto* files = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(files, nullptr);
      files->SetFileNameText(path.c_str());
      files->Accept();
    });
    if (options)
      AfxQueueModalAction([this](CWnd* d) {
        ASSERT_NE(dynamic_cast<CExportOptionsDlg*>(d), nullptr);
        optionsShown = true;
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem(menu, id));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
  }
  bool optionsShown = false;
};

TEST_F(ExportOnADatum, TheShapefilesPrjNamesTheMapsDatum)
{
  const fs::path out = programDir / "out.shp";
  Choose("File", 1001, out.string(), true);
  EXPECT_TRUE(optionsShown);
  ASSERT_TRUE(fs::exists(out));
  const std::string prj = ReadAll(programDir / "out.prj");
  EXPECT_NE(prj.find("North_American_1927"), std::string::npos) << prj;
  if (!Have("projinfo"))
    GTEST_SKIP() << "projinfo is not installed";
  const std::string info = Shell("projinfo --single-line '" + prj + "' -o PROJ");
  EXPECT_NE(info.find("+datum=NAD27"), std::string::npos) << info;
}

TEST_F(ExportOnADatum, TheGeoTiffIsOnTheDatumWithTheExtentsCornersAsTiePoints)
{
  const fs::path out = programDir / "out.tiff";
  Choose("File", 1001, out.string());
  ASSERT_TRUE(fs::exists(out));
  ASSERT_TRUE(fs::exists(programDir / "out.tfw"));
  // the states lie between 125 and 66 degrees west, 24 and 50 north: the
  // world file's top-left pixel is in the north west of them
  std::istringstream tfw(ReadAll(programDir / "out.tfw"));
  std::vector<double> world(6);
  for (double& v : world)
    tfw >> v;
  EXPECT_GT(world[0], 0);
  EXPECT_LT(world[3], 0);
  EXPECT_LT(world[4], -100);
  EXPECT_GT(world[5], 40);
  if (!Have("listgeo"))
    GTEST_SKIP() << "listgeo is not installed";
  const std::string geo = Shell("listgeo " + out.string());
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
