// The named spectra as the program reads them at start-up from the
// ColorSpectrum.ini it finds beside it: a loose first line, blank and
// comment lines, a name with a bracket in it and a second entry identical
// to the first (left out) give the spectrum buttons' list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_fixture.h"
#include "thematic/ColorSpectrumTable.h"

namespace {

class NamedSpectraAtStart : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override
  {
    lxtest::WriteFile(programDir / "ColorSpectrum.ini",
              "  [colorspectrums] extra\n1\n\n; a comment\n[Rainbow]\n3\n0 255 0 0\n50 0 255 0\n100 0 0 255\n"
              "[A]B]\n2\n0 0 0 0\n100 255 255 255\n[Again]\n3\n0 255 0 0\n50 0 255 0\n100 0 0 255\n");
  }
};

TEST_F(NamedSpectraAtStart, TheFileBesideTheProgramGivesTheNamedSpectra)
{
  EXPECT_EQ(std::filesystem::path(static_cast<const char*>(g_colorSpectrumIniPath)).filename(), "ColorSpectrum.ini");
  ASSERT_EQ(g_colorSpectra.GetSize(), 2) << "the identical third entry is left out";
  char name[30];
  g_colorSpectra.GetName(0, name, sizeof name);
  EXPECT_STREQ(name, "Rainbow");
  g_colorSpectra.GetName(1, name, sizeof name);
  EXPECT_STREQ(name, "A]B");
  const ColorMap& rainbow = g_colorSpectra.GetSpectrum(0);
  ASSERT_EQ(rainbow.GetCount(), 3);
  EXPECT_EQ(rainbow.GetColor(0.0) & 0xFFFFFF, RGB(255, 0, 0));
  EXPECT_EQ(rainbow.GetColor(0.5) & 0xFFFFFF, RGB(0, 255, 0));
  EXPECT_EQ(rainbow.GetColor(1.0) & 0xFFFFFF, RGB(0, 0, 255));
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
}

}  // namespace
