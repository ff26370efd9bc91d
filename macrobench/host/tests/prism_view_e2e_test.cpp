// A script run by "macrobench script.bas /x" against Loxmere started off
// screen drives a prism map of the states' areas: the colour methods, the
// view's bounds, the heights in inches and centimetres, the height colours'
// range and a data value's colour, the columns' effect on the heights and
// the classes, and a texture loaded from a bitmap file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

// The script fetches the height spectrum s once and reads it again after each change, so its range
// has to follow the map without a new Set. It also resets what it changed before moving on:
// MinHeight goes back to 0 while the units are still centimetres, and VarCol returns to 3 after
// the user limits are off. The saved lo and hi are compared after the column change to show that
// the classes stay put while the heights' range moves.
const char kPrismViewScript[] = R"BAS(
Sub Main
  Dim d As Object, m As Object, s As Object, c As Variant, lo As Double, hi As Double
  Set app = GetObject(, "Loxmere.Application")
  Set d = NewStates()
  Set m = d.CreatePrismMap(PIDCol:=1, VarCol:=3, ColorVarCol:=6)
  On Error Resume Next
  ' colour methods
  m.ColorMethod = 2: Debug.Print "object " & E() & " " & m.ColorMethod
  m.ColorMethod = 4: Debug.Print "cm4 " & E() & " " & m.ColorMethod
  m.ColorMethod = 3: Debug.Print "spectrum " & E() & " " & m.ColorMethod
  ' the view
  m.Tilt = 91: Debug.Print "tilt91 " & E() & " " & m.Tilt
  m.Tilt = 90: Debug.Print "tilt90 " & E() & " " & m.Tilt
  m.ScalePercent = 49: Debug.Print "sp49 " & E() & " " & m.ScalePercent
  m.ScalePercent = 100: Debug.Print "sp100 " & E() & " " & m.ScalePercent
  m.EyeDistance = 100: Debug.Print "eye " & E() & " " & m.EyeDistance
  m.VerticalLightAngle = 45.7: Debug.Print "vl " & E() & " " & m.VerticalLightAngle
  m.HorizontalLightAngle = 360: Debug.Print "hl360 " & E() & " " & m.HorizontalLightAngle
  m.Perspective = True: m.KeepPrism = True: m.PrismBehindBaseMap = True: m.ConvertToPyramid = True
  m.StackVectorMap = True: m.DrawBoundingBox = True
  Debug.Print "flags " & E() & " " & m.Perspective & " " & m.KeepPrism & " " & m.PrismBehindBaseMap & " " & m.ConvertToPyramid & " " & m.StackVectorMap & " " & m.DrawBoundingBox
  m.EnableLight = True: m.Emission = True: m.AddEdge = True: m.AddTopEdgeOnly = True: m.UseAreaEdgeColor = True: m.WhiteWashWall = True
  Debug.Print "light " & E() & " " & m.EnableLight & " " & m.Emission & " " & m.AddEdge & " " & m.AddTopEdgeOnly & " " & m.UseAreaEdgeColor & " " & m.WhiteWashWall
  m.EdgeColor = RGB(1, 2, 3): Debug.Print "edge " & E() & " " & m.EdgeColor
  ' heights in inches, then in centimetres
  m.MinHeight = 0: m.MaxHeight = 2: Debug.Print "h " & E() & " " & m.MinHeight & " " & m.MaxHeight
  m.MinHeight = 20: Debug.Print "h20 " & E() & " " & m.MinHeight
  m.VectorOffset = 10.5: Debug.Print "vo " & E() & " " & m.VectorOffset
  m.VectorOffset = 1: Debug.Print "vo1 " & E() & " " & m.VectorOffset
  d.PageUnits = 2
  m.MinHeight = 20: Debug.Print "h20 cm " & E() & " " & m.MinHeight & " " & m.MaxHeight & " " & m.VectorOffset
  m.MinHeight = 25.5: Debug.Print "h255 cm " & E() & " " & m.MinHeight
  m.MinHeight = 0
  d.PageUnits = 1
  ' the height colours run from the value at height 0 to the largest value
  Set s = m.HeightColorSpectrum
  Debug.Print "range " & s.MinDatVal & " " & s.MaxDatVal
  m.MapMinHeightToDatVal0 = True: Debug.Print "zero " & E() & " " & m.MapMinHeightToDatVal0 & " " & s.MinDatVal & " " & s.MaxDatVal
  m.UseAbsoluteValue = True: Debug.Print "zero abs " & E() & " " & m.UseAbsoluteValue & " " & s.MinDatVal & " " & s.MaxDatVal
  m.MapMinHeightToDatVal0 = False: m.UseAbsoluteValue = False
  m.MinHeight = 1: m.MaxHeight = 2: Debug.Print "half " & E() & " " & s.MinDatVal & " " & s.MaxDatVal
  m.MapDataToHeightColor s.MaxDatVal, RGB(0, 200, 0)
  c = s.NodeColors: Debug.Print "at max " & E() & " " & c(UBound(c))
  ' the height column moves the height range, not the classes
  lo = m.ClassMinVal(1): hi = m.ClassMaxVal(m.NumClasses)
  m.VarCol = 6: Debug.Print "var " & E() & " " & m.VarCol & " " & s.MaxDatVal & " " & (m.ClassMinVal(1) = lo) & " " & (m.ClassMaxVal(m.NumClasses) = hi)
  m.SetUserLimits True, 2, 10: Debug.Print "ul " & E() & " " & m.UserLimits & " " & m.UserLimitMinVal & " " & m.UserLimitMaxVal & " " & s.MaxDatVal
  m.SetUserLimits False: m.VarCol = 3
  m.PIDCol = 1: Debug.Print "pid " & E() & " " & m.PIDCol & " " & (m.ClassMinVal(1) = lo)
  m.GlobalData = True: Debug.Print "global " & E() & " " & m.GlobalData
  m.GlobalData = False
  ' textures: under the area colours only; a bitmap file makes the method the bitmap
  m.ApplyTexture = True: Debug.Print "tex spectrum " & E() & " " & m.ApplyTexture
  m.ColorMethod = 2: m.ApplyTexture = True: m.TextureMethod = 1: Debug.Print "tex area " & E() & " " & m.ApplyTexture & " " & m.TextureMethod
  m.LoadTextureBitmapFile "@D@/nosuch.bmp"
  Debug.Print "tex none " & Err.Number & " " & (InStr(Err.Description, "nosuch.bmp") > 0) & " " & m.TextureMethod: Err.Clear
  m.LoadTextureBitmapFile "@D@/texture.bmp": Debug.Print "tex bmp " & E() & " " & m.TextureMethod
  m.BlendTexture = True: m.TopTextureOnly = True: Debug.Print "tex flags " & E() & " " & m.BlendTexture & " " & m.TopTextureOnly & " " & m.TextureMethod
  m.TextureFill.ForeColor = RGB(4, 5, 6): Debug.Print "fill " & E() & " " & m.TextureFill.ForeColor
  app.Documents.CloseAll 2
End Sub
)BAS";

// A 2 x 2 bitmap file of 24-bit pixels.
void WriteBitmap(const std::string& path)
{
  // 70 bytes are 14 of file header, 40 of info header and 16 of pixels. Starting from zeros leaves
  // the fields not set below, such as the compression, at 0, which means uncompressed pixels.
  std::vector<unsigned char> b(70, 0);
  // Writes the low n bytes of v, lowest first, as the bitmap format wants: 70 over four bytes
  // becomes 70, 0, 0, 0. There is no bounds check, so at + n must not pass the vector's 70 bytes.
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
      b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  // The whole file's size, which has to change along with the vector's if the picture grows.
  put(2, 70, 4);
  // Where the pixels begin: 14 + 40 = 54, the same offset the copy loop below writes to.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 2, 4);
  // A positive height means that the rows are stored from the bottom up.
  put(22, 2, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  // Bytes of pixel data: a row of two pixels takes 6 bytes and is padded to a multiple of four, so
  // 8, and two rows make 16.
  put(34, 16, 4);
  // Each pixel is stored blue, green, red. The bottom row is red and green, the top row blue and
  // white, and the two zeros ending each row are its padding.
  const unsigned char pixels[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  for (int i = 0; i < 16; ++i)
    b[54 + i] = pixels[i];
  // Binary mode keeps the bytes as they are, and the unnamed stream closes at the end of the
  // statement, so the file is complete when the function returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST(PrismViewScript, TheViewHeightsColoursAndTextureFollowTheScript)
{
  lxtest::TempDir dir;
  // Has to come before the run, which loads this file by name. No nosuch.bmp is written, so that
  // load fails and shows that TextureMethod stays 1.
  WriteBitmap(dir.str() + "/texture.bmp");
  const mbtest::StatesScriptRun run = mbtest::RunStatesScript(dir.str(), "prismview.bas", kPrismViewScript);
  ASSERT_TRUE(run.running) << "Loxmere did not register its Application object";
  EXPECT_EQ(run.ended, 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(run.rc, 0) << run.printed;
  const std::string& printed = run.printed;
  // Refused values are followed by the one still in force, so Tilt = 91 reads 30. Others are
  // adjusted without an error: the light angle 45.7 loses its fraction, and ApplyTexture stays
  // False under colour method 3. Heights are rounded to thousandths of an inch: 20 cm is 7874.02,
  // kept as 7874, and reads back as 19.99996 cm. At 1 to 2 inches, one inch stands for 702595 -
  // 157 = 702438, so height 0 falls at 157 - 702438 = -702281. The colour at the maximum is 200 *
  // 256 = 51200.
  const std::vector<std::string> expected = {
      "object 0 2",
      "cm4 5164:Parameter 1 must be >= 1 and <= 3 2",
      "spectrum 0 3",
      "tilt91 5164:Parameter 1 must be >= 0 and <= 90 30",
      "tilt90 0 90",
      "sp49 5164:Parameter 1 must be >= 50 and <= 100 75",
      "sp100 0 100",
      "eye 0 100",
      "vl 0 45",
      "hl360 0 360",
      "flags 0 True True True True True True",
      "light 0 True True True True True True",
      "edge 0 197121",
      "h 0 0 2",
      "h20 5164:Parameter 1 must be >= 0 and <= 10 0",
      "vo 5164:Parameter 1 must be >= 0 and <= 10 2",
      "vo1 0 1",
      // 20 cm above the 2 inches: the commit swaps them
      "h20 cm 0 5.08 19.99996 2.54",
      "h255 cm 5164:Parameter 1 must be >= 0 and <= 25.4 5.08",
      // the height colours run from the value at height 0 to the largest
      // area: the smallest area at height 0
      "range 157 702595",
      "zero 0 True 157 702595", // without absolute values nothing moves
      "zero abs 0 True 0 702595",
      // heights 1 to 2 inches: height 0 stands for 157 - (702595 - 157)
      "half 0 -702281 702595",
      "at max 0 51200",
      // the rings' largest value; the classes stay
      "var 0 6 20 True True",
      "ul 0 True 2 10 10",
      "pid 0 1 True",
      "global 0 True",
      "tex spectrum 0 False",
      "tex area 0 True 1",
      "tex none 5101 True 1", // the image library's message, naming the file
      "tex bmp 0 2",
      "tex flags 0 True True 2",
      "fill 0 394500",
  };
  // The result lists the expected entries that no printed line begins with, so one failure names
  // every missing step at once, with the complete output after it.
  EXPECT_EQ(mbtest::LinesNotBeginning(printed, expected), std::vector<std::string>{}) << printed;
}

} // namespace
