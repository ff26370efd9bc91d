// The list of boundary files a layer was imported from (shown in the Layer
// Manager's detail rows): importing the same file again, or a file whose
// name differs from it only in case, adds no second entry; another file
// does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "states_map_fixture.h"

namespace {

namespace fs = std::filesystem;

using BoundaryFileListRoad = lxtest::StatesMapFixture;

TEST_F(BoundaryFileListRoad, AFileImportedAgainUnderAnyCaseIsListedOnce)
{
  PlotLayer* layer = doc->GetActiveLayer();
  ASSERT_EQ(layer->m_boundaryFiles.GetSize(), 1);
  CDisplayList* list = layer->GetDisplayList();
  const fs::path folder = programDir / "data";
  int objects = list->GetCount();
  // the same file again, then a copy named in capitals
  for (const char* stem : {"us_states", "US_STATES"}) {
    SCOPED_TRACE(stem);
    if (std::string(stem) != "us_states")
      for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        fs::copy_file(folder / (std::string("us_states") + ext), folder / (std::string(stem) + ext),
                      fs::copy_options::overwrite_existing);
    ChooseFromMenu("File", 1000, {lxtest::ChooseFile((folder / (std::string(stem) + ".shp")).string())});
    ASSERT_GT(list->GetCount(), objects) << "imported";
    objects = list->GetCount();
    EXPECT_EQ(layer->m_boundaryFiles.GetSize(), 1);
  }
  // another file
  lxtest::WriteFile(folder / "square.bna", "\"Square\",\"SQ\",5\n-100,35\n-99,35\n-99,36\n-100,36\n-100,35\n");
  ChooseFromMenu("File", 1000, {lxtest::ChooseFile((folder / "square.bna").string())});
  ASSERT_GT(list->GetCount(), objects);
  EXPECT_EQ(layer->m_boundaryFiles.GetSize(), 2);
}

}  // namespace
