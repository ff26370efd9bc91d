// A map file older than version 500 holds no logical resolution of its own:
// File > Open takes it from the older program's settings of the user (its
// LocalDir folder's map.ini, else its Settings key, else 1000 per inch)
// and shows the page and the map frame at the same physical size in the
// program's own units; so does a current map written at another
// resolution, and a page beyond the coordinate space is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/tests/hand_made_doc_file.h"
#include "program_fixture.h"
#include "win/win.h"

namespace {

namespace fs = std::filesystem;

class OldResolutionRoad : public lxtest::ProgramFixture {
 protected:
  void SetDword(const char* key, const char* name, DWORD value)
  {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
  }
  void SetString(const char* key, const char* name, const std::string& value)
  {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
  }
  // A map of version 499 written to the path, opened with File > Open: the
  // map opened (null when it did not open).
  CPlotDoc* OpenOldMap(const fs::path& path)
  {
    lxtest::docfile::FixtureLayout layout;
    layout.version = 499;
    layout.page = RECT{-4250, -5500, 4250, 5500};
    return OpenMap(path, layout);
  }
  CPlotDoc* OpenMap(const fs::path& path, const lxtest::docfile::FixtureLayout& layout)
  {
    const lxtest::Bytes bytes = lxtest::docfile::MakeFile(layout);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const size_t maps = windows.files->Documents().size();
    ChooseFromMenu("File", 57601, {lxtest::ChooseFile(path.string())});
    if (windows.files->Documents().size() != maps + 1)
      return nullptr;
    return dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
  }
};

TEST_F(OldResolutionRoad, AnOldMapIsShownAtTheResolutionItsProgramWasSetTo)
{
  const fs::path settingsFolder = dir / "older";
  fs::create_directories(settingsFolder);
  const struct {
    const char* what;
    bool key;               // the older program's key is there
    const char* iniValue;   // its map.ini's LogPerInch (null: no LocalDir)
    DWORD settingsValue;    // its Settings key's LogPerInch
    double perInch;         // the file's resolution taken
  } rows[] = {
      {"no key", false, nullptr, 0, 1000},
      {"the Settings value", true, nullptr, 2000, 2000},
      {"map.ini before the Settings value", true, "500", 2000, 500},
      {"map.ini without the value", true, "", 4000, 4000},
      {"a Settings value of 0", true, nullptr, 0, 1000},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.key) {
      if (row.iniValue) {
        std::ofstream(settingsFolder / "map.ini")
            << "[Loxmere]\n" << (row.iniValue[0] ? std::string("LogPerInch=") + row.iniValue + "\n" : "");
        SetString("Software\\Veltmark\\Loxmere\\4", "LocalDir", settingsFolder.string());
      } else {
        SetString("Software\\Veltmark\\Loxmere\\4", "LocalDir", "");
      }
      SetDword("Software\\Veltmark\\Loxmere\\4\\Settings", "LogPerInch", row.settingsValue);
    }
    CPlotDoc* old = OpenOldMap(dir / ("old" + std::to_string(n++) + ".vkm"));
    ASSERT_NE(old, nullptr) << "the old map did not open";
    const double factor = g_logPerInch / row.perInch;
    EXPECT_EQ(old->m_pageRect.left, static_cast<int>(-4250 * factor));
    EXPECT_EQ(old->m_pageRect.bottom, static_cast<int>(5500 * factor));
    EXPECT_EQ(old->m_pageRect.top, static_cast<int>(-5500 * factor));
    EXPECT_EQ(old->m_pageRect.right, static_cast<int>(4250 * factor));
    // the page-space rectangle of the map frame, stored in doubles
    EXPECT_DOUBLE_EQ(old->m_mapFrame.pageMapRect.left, -2000 * factor);
    EXPECT_DOUBLE_EQ(old->m_mapFrame.pageMapRect.bottom, 1000 * factor);
    EXPECT_EQ(old->m_mapFrame.mapRect.left, 10.0) << "map units are never rescaled";
    ChooseFromMenu("File", 57602);
  }
}

// A current map written where the logical resolution was half the
// program's: its page and the frame's page rectangle open at twice the
// units, the map rectangle as it was. A page beyond the coordinate range of
// a map of the program's own resolution is refused with its message; at
// another resolution it is brought into the range.
TEST_F(OldResolutionRoad, AMapOfAnotherResolutionOpensAtTheSamePhysicalSize)
{
  lxtest::docfile::FixtureLayout layout;
  layout.logPerInch = static_cast<DWORD>(g_logPerInch / 2);
  layout.page = RECT{-2125000, -2750000, 2125000, 2750000};
  CPlotDoc* half = OpenMap(dir / "half.vkm", layout);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->m_pageRect.left, -4250000);
  EXPECT_EQ(half->m_pageRect.bottom, 5500000);
  EXPECT_DOUBLE_EQ(half->m_mapFrame.pageMapRect.right, 4000.0);
  EXPECT_EQ(half->m_mapFrame.mapRect.right, 50.0);
  ChooseFromMenu("File", 57602);

  const int beyond = g_logSpaceMax / 2 + 1000;
  layout.page = RECT{-beyond, -beyond, beyond, beyond};
  CPlotDoc* clamped = OpenMap(dir / "clamped.vkm", layout);
  ASSERT_NE(clamped, nullptr) << "scaled into the range";
  EXPECT_EQ(clamped->m_pageRect.right, g_logSpaceMax);
  EXPECT_EQ(clamped->m_pageRect.left, g_logSpaceMin);
  ChooseFromMenu("File", 57602);

  layout.logPerInch = 0;  // the program's own
  layout.page = RECT{-1000, -1000, g_logSpaceMax + 1000, 1000};
  ui.dialogs.clear();
  EXPECT_EQ(OpenMap(dir / "beyond.vkm", layout), nullptr);
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().text.find("Page size exceeded coordinate space"), std::string::npos)
      << ui.dialogs.back().text;
}

}  // namespace
