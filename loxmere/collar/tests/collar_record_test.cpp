// The collar record: its file form against bytes laid out by hand, the unit
// tables, the unit rules, the default limits and spacing, and the map.set
// entries 664-711.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "testsupport/ArchiveBytes.h"
#include "afx/Exceptions.h"
#include "attributes/AttribArchive.h"
#include "collar/tests/collar_fixture.h"
#include "document/DocumentFile.h"
#include "document/PlotLayer.h"
#include "furniture/MapScale.h"
#include "objects/DisplayList.h"
#include "shell/DefaultSettings.h"
#include "testsupport/InternalError.h"

namespace {

using collartest::CollarFixture;
using lxtest::Bytes;

class CollarRecordTest : public CollarFixture {};

// The tick style's form: length, line, show label, offset, frequency,
// angle, orientation, font, format.
void PutStyle(Bytes& b, const CollarTickStyle& s, int length, int offset, int freq, int angle, BYTE show, BYTE same)
{
  lxtest::Put32(b, static_cast<unsigned>(length));
  lxtest::PutLine(b, s.TickLine.color, s.TickLine.style, s.TickLine.width, s.TickLine.realWidth);
  lxtest::Put8(b, show);
  lxtest::Put32(b, static_cast<unsigned>(offset));
  lxtest::Put32(b, static_cast<unsigned>(freq));
  lxtest::Put32(b, static_cast<unsigned>(angle));
  lxtest::Put8(b, same);
  lxtest::PutFont(b, s.TickLabFont.flags, s.TickLabFont.font, s.TickLabFont.height, s.TickLabFont.color,
                  s.TickLabFont.bkColor);
  lxtest::Append(b, lxtest::StoreBytes([&](CArchive& ar) { WriteLabelFormat(ar, &s.TickLabFormat); }));
}

TEST_F(CollarRecordTest, TheFileFormFollowsTheRecordsOrderAndReadsBack)
{
  MapCollarRecord c;
  c.ShowCollar = 1;
  c.ShowUnitName = 1;
  c.LimUnitType = 8;
  c.Limits = GRECT{1.5, 2.5, 300.25, 400.75};
  c.CollarLine.color = 0x112233;
  c.CollarFill.pattern = -1;
  c.Inner.ShowTick = 1;
  c.Inner.TickSpacing = 2.5;
  c.Inner.NumSubDivisions = 5;
  c.Inner.UnitType = 2;
  c.Inner.Major.TickLength = 150;
  c.Inner.Major.LabAngle = 45;
  c.Outer.ShowMinorTick = 1;
  c.Outer.Minor.LabFreq = 3;
  c.Outer.Minor.SameLabOrient = 1;
  c.Outer.Minor.TickShowLab = 1;
  c.Outer.Minor.LabOffset = 77;

  Bytes expected;
  lxtest::Put8(expected, 1);
  lxtest::Put8(expected, 1);
  lxtest::Put32(expected, 8);
  for (double v : {1.5, 2.5, 300.25, 400.75})
    lxtest::PutDouble(expected, v);
  lxtest::PutLine(expected, 0x112233, c.CollarLine.style, c.CollarLine.width, c.CollarLine.realWidth);
  const FILLBUNDLE& f = c.CollarFill;
  lxtest::PutFill(expected, 600, f.fgColor, f.bgColor, f.bkMode, -1, f.scale, f.cover);
  // Inner: shown, spacing 2.5, no minor, 5 subdivisions, kilometres
  lxtest::Put8(expected, 1);
  lxtest::PutDouble(expected, 2.5);
  lxtest::Put8(expected, 0);
  lxtest::Put32(expected, 5);
  lxtest::Put32(expected, 2);
  PutStyle(expected, c.Inner.Major, 150, 0, 1, 45, 0, 0);
  PutStyle(expected, c.Inner.Minor, 200, 0, 1, 0, 0, 0);
  // Outer: the constructed values but minor ticks
  lxtest::Put8(expected, 0);
  lxtest::PutDouble(expected, 1.0);
  lxtest::Put8(expected, 1);
  lxtest::Put32(expected, 10);
  lxtest::Put32(expected, 14);
  PutStyle(expected, c.Outer.Major, 200, 0, 1, 0, 0, 0);
  PutStyle(expected, c.Outer.Minor, 200, 77, 3, 0, 1, 1);

  try {
    EXPECT_EQ(lxtest::StoreBytes([&](CArchive& ar) { WriteMapCollarData(ar, c); }), expected);
  } catch (CException* e) {
    ADD_FAILURE() << "write threw";
    e->Delete();
  }
  MapCollarRecord back;
  back.DrawnExtent = RECT{1, 2, 3, 4};
  // read as a document reads: with its style tables
  CAttribStreamContext ctx;
  ctx.streamLineStyles = ctx.docLineStyles = &doc->GetLineStyleTable();
  ctx.streamFillPatterns = ctx.docFillPatterns = &doc->GetFillPatternTable();
  ctx.streamFonts = ctx.docFonts = &doc->GetFontTable();
  CAttribStreamScope attribs(&ctx);
  try {
    EXPECT_EQ(lxtest::LoadBytes(expected, [&](CArchive& ar) { ReadMapCollarData(ar, &back); }), 0u);
  } catch (CException* e) {
    char m[256] = "";
    e->GetErrorMessage(m, 255);
    ADD_FAILURE() << "read threw " << m << " " << e->GetRuntimeClass()->m_lpszClassName;
    e->Delete();
  }
  EXPECT_EQ(back.LimUnitType, 8);
  EXPECT_EQ(back.Limits.right, 300.25);
  EXPECT_EQ(back.Inner.Major.LabAngle, 45);
  EXPECT_EQ(back.Outer.Minor.LabOffset, 77);
  EXPECT_EQ(back.Outer.Minor.SameLabOrient, 1);
  // a truncated record is the archive's end-of-file error
  Bytes cut(expected.begin(), expected.end() - 3);
  LX_EXPECT_THROW(lxtest::LoadBytes(cut, [&](CArchive& ar) { ReadMapCollarData(ar, &back); }), CArchiveException);
}

TEST_F(CollarRecordTest, CopyingLeavesTheDrawnExtent)
{
  MapCollarRecord a, b;
  a.LimUnitType = 5;
  a.Outer.Major.LabAngle = 30;
  a.DrawnExtent = RECT{0, 0, 10, 10};
  b.DrawnExtent = RECT{5, 5, 6, 6};
  b.CopyFrom(a);
  EXPECT_EQ(b.LimUnitType, 5);
  EXPECT_EQ(b.Outer.Major.LabAngle, 30);
  EXPECT_EQ(b.DrawnExtent.right, 6);
}

TEST_F(CollarRecordTest, TheUnitTablesBothWays)
{
  const int table[14][2] = {{1, 8}, {2, 5}, {3, 4}, {4, 6}, {5, 7}, {6, 11}, {7, 12},
                            {8, 10}, {9, 9}, {10, 13}, {11, 14}, {12, 15}, {13, 16}, {14, 3}};
  for (const auto& row : table) {
    EXPECT_EQ(CollarDistanceToCoordUnit(row[0]), row[1]) << row[0];
    EXPECT_EQ(CollarCoordToDistanceUnit(row[1]), row[0]) << row[1];
  }
  EXPECT_TRUE(ui.dialogs.empty());
  // the unit of 1 has no coordinate unit: the internal error
  EXPECT_EQ(CollarDistanceToCoordUnit(15), 0);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Internal Error"), std::string::npos);
  EXPECT_EQ(CollarCoordToDistanceUnit(1), 0);
  EXPECT_EQ(ui.dialogs.size(), 2u);
}

TEST_F(CollarRecordTest, TickUnitsFollowTheCoordinateSystem)
{
  MapCollarRecord& c = C();
  c.Inner.UnitType = 2;
  c.Outer.UnitType = 1;
  NormalizeCollarUnits(*doc, &c);
  EXPECT_EQ(c.Inner.UnitType, 14);
  EXPECT_EQ(c.Outer.UnitType, 14);
  // referenced: map units take the document's distance unit, miles when
  // that is map units too
  doc->m_mapFrame.coordSystem.params.type = kProjLatLon;
  doc->m_distUnits = 14;
  c.Inner.UnitType = 14;
  c.Outer.UnitType = 2;
  NormalizeCollarUnits(*doc, &c);
  EXPECT_EQ(c.Inner.UnitType, 1);
  EXPECT_EQ(c.Outer.UnitType, 2);
  doc->m_distUnits = 2;
  c.Inner.UnitType = 14;
  NormalizeCollarUnits(*doc, &c);
  EXPECT_EQ(c.Inner.UnitType, 2);
}

TEST_F(CollarRecordTest, DefaultLimitsAreTheMapsBoundsOrThePage)
{
  MapCollarRecord c;
  c.LimUnitType = 1;  // page inches
  GPOINT out[2];
  // an empty map: the page
  c.SetDefaultLimits(*doc, out);
  EXPECT_EQ(c.Limits.left, 0);
  EXPECT_EQ(c.Limits.right, 10000);
  EXPECT_EQ(c.Limits.bottom, 8000);
  EXPECT_NEAR(out[0].x, 0, 1e-9);
  EXPECT_NEAR(out[1].x, 10, 1e-9);
  // with a square on the map: its bounds
  AddSquare(doc->GetActiveLayer()->GetDisplayList(), 2000, 3000, 1500);
  c.SetDefaultLimits(*doc, out);
  EXPECT_NEAR(c.Limits.left, 2000, 1);
  EXPECT_NEAR(c.Limits.top, 3000, 1);
  EXPECT_NEAR(c.Limits.right, 3500, 1);
  EXPECT_NEAR(c.Limits.bottom, 4500, 1);
  // limits in map units: (left, top) is the top-left corner in map orientation
  c.LimUnitType = 3;
  c.SetDefaultLimits(*doc, out);
  EXPECT_NEAR(out[0].x, 20, 0.02);
  EXPECT_NEAR(out[0].y, 50, 0.02);
  EXPECT_NEAR(out[1].x, 35, 0.02);
  EXPECT_NEAR(out[1].y, 35, 0.02);
  // drawing limited to the map's clip polygon: its bounds
  doc->m_mapFrame.flags |= MFF_CLIP_OUTLINE;
  doc->m_mapFrame.outline.PolygonFromRect(GRECT{2500, 3500, 3000, 4000});
  c.SetDefaultLimits(*doc, out);
  EXPECT_EQ(c.Limits.left, 2500);
  EXPECT_EQ(c.Limits.bottom, 4000);
}

TEST_F(CollarRecordTest, UpdateUnitsSetsUpARecordOnce)
{
  InstallMapScale();
  MapCollarRecord c;
  c.LimUnitType = 3;
  c.Inner.UnitType = 2;
  c.Outer.TickSpacing = 1;
  GPOINT out[2];
  c.UpdateUnits(*doc, out);
  EXPECT_EQ(c.ShowCollar, 1);
  EXPECT_EQ(c.Inner.UnitType, 14);
  // the page (100 map units across) in 20 divisions: 5 map units, 500 page units
  EXPECT_DOUBLE_EQ(c.Outer.TickSpacing, 5);
  EXPECT_DOUBLE_EQ(c.Inner.TickSpacing, 5);
  EXPECT_EQ(c.Limits.right, 10000);
  // set up: the limits as they are, the spacing kept
  c.Limits = GRECT{1000, 1000, 9000, 7000};
  c.Outer.TickSpacing = 7;
  c.UpdateUnits(*doc, out);
  EXPECT_EQ(c.Outer.TickSpacing, 7);
  EXPECT_NEAR(out[0].x, 10, 1e-9);
  EXPECT_NEAR(out[0].y, 70, 1e-9);
  EXPECT_NEAR(out[1].x, 90, 1e-9);
  EXPECT_NEAR(out[1].y, 10, 1e-9);
}

TEST_F(CollarRecordTest, TheSpacingSpansAtLeast400PageUnits)
{
  InstallMapScale();
  // 100 map units over 10 inches but only 100 page units an inch: 5 map
  // units would be 50 page units long, so 50 (500 page units)
  g_logPerInch = 100;
  doc->SetPageSize(1000, 800);
  doc->m_mapFrame.pageMapRect = GRECT{0, 0, 1000, 800};
  CollarTicks t;
  DefaultTickSpacing(*doc, &t);
  EXPECT_DOUBLE_EQ(t.TickSpacing, 50);
  EXPECT_EQ(t.UnitType, 14);
}

TEST_F(CollarRecordTest, MapSetDefaultsAndTheirRanges)
{
  doc->m_defLine.color = 0x0000FF;
  doc->m_defFont.height = 9;
  MapCollarRecord c;
  c.Inner.Major.TickLabFormat.digits = 3;
  ApplyCollarDefaults(*doc, &c);
  // nothing set: the fixed defaults (outer ticks with labels on)
  EXPECT_EQ(c.ShowUnitName, 0);
  EXPECT_EQ(c.LimUnitType, 1);
  EXPECT_EQ(c.Inner.ShowTick, 0);
  EXPECT_EQ(c.Inner.NumSubDivisions, 4);
  EXPECT_EQ(c.Inner.UnitType, 1);
  EXPECT_EQ(c.Inner.Major.TickLength, 200);
  EXPECT_EQ(c.Inner.Major.LabOffset, 100);
  EXPECT_EQ(c.Inner.Minor.TickLength, 100);
  EXPECT_EQ(c.Outer.ShowTick, 1);
  EXPECT_EQ(c.Outer.Major.TickShowLab, 1);
  EXPECT_EQ(c.Outer.Minor.TickShowLab, 0);
  EXPECT_EQ(c.Outer.Major.LabFreq, 1);
  EXPECT_EQ(c.CollarLine.color, 0x0000FFu);
  EXPECT_EQ(c.Outer.Major.TickLine.color, 0x0000FFu);
  EXPECT_EQ(c.Outer.Minor.TickLabFont.height, 9);
  EXPECT_EQ(c.Inner.Major.TickLabFormat.digits, 3);  // the format keeps its value

  // entries set: read back; units and subdivisions out of range keep the default
  SetDefSetInt(DS_mcLimUnitType, 16);
  SetDefSetInt(DS_mcInNumSubDiv, 11);
  SetDefSetInt(DS_mcOutUnitType, 7);
  SetDefSetInt(DS_mcOutMajorLabAng, -30);
  SetDefSetInt(DS_mcOutMinorLabFreq, 3);
  SetDefSetInt(DS_mcInShowTic, 2);  // a 16-bit value, non-zero: true
  SetDefSetInt(DS_mcOutMajorLen, 1500);  // lengths over the full range
  ApplyCollarDefaults(*doc, &c);
  EXPECT_EQ(c.LimUnitType, 1);
  EXPECT_EQ(c.Inner.NumSubDivisions, 4);
  EXPECT_EQ(c.Outer.UnitType, 7);
  EXPECT_EQ(c.Outer.Major.LabAngle, -30);
  EXPECT_EQ(c.Outer.Minor.LabFreq, 3);
  EXPECT_EQ(c.Inner.ShowTick, 1);
  EXPECT_EQ(c.Outer.Major.TickLength, 1500);
}

TEST_F(CollarRecordTest, SavedDefaultsWriteAll48EntriesAndReadBack)
{
  MapCollarRecord c;
  c.ShowUnitName = 1;
  c.LimUnitType = 5;
  c.CollarFill.pattern = -2;
  c.CollarFill.fgColor = 0x00FF00;
  c.Inner.ShowTick = 1;
  c.Inner.ShowMinorTick = 1;
  c.Inner.NumSubDivisions = 7;
  c.Inner.UnitType = 9;
  c.Inner.Minor.LabOffset = 321;
  c.Outer.Major.LabAngle = 330;
  c.Outer.Major.SameLabOrient = 1;
  c.Outer.Minor.TickLength = 444;
  c.Outer.Minor.TickLabFont.height = 17;
  SaveCollarDefaults(c);
  for (int i = DS_mcCollarLine; i <= DS_mcOutMinorLabFmt; ++i) {
    const char* v = GetDefSetValue(i);
    EXPECT_TRUE(v && *v) << GetDefSetName(i);
  }
  EXPECT_STREQ(GetDefSetValue(DS_mcInShowMinorTic), "1");
  EXPECT_STREQ(GetDefSetValue(DS_mcOutMinorLen), "444");
  MapCollarRecord back;
  ApplyCollarDefaults(*doc, &back);
  EXPECT_EQ(back.ShowUnitName, 1);
  EXPECT_EQ(back.LimUnitType, 5);
  EXPECT_EQ(back.CollarFill.pattern, -2);
  EXPECT_EQ(back.CollarFill.fgColor, 0x00FF00u);
  EXPECT_EQ(back.Inner.ShowTick, 1);
  EXPECT_EQ(back.Inner.ShowMinorTick, 1);
  EXPECT_EQ(back.Inner.NumSubDivisions, 7);
  EXPECT_EQ(back.Inner.UnitType, 9);
  EXPECT_EQ(back.Inner.Minor.LabOffset, 321);
  EXPECT_EQ(back.Outer.Major.LabAngle, 330);
  EXPECT_EQ(back.Outer.Major.SameLabOrient, 1);
  EXPECT_EQ(back.Outer.Minor.TickLength, 444);
  EXPECT_EQ(back.Outer.Minor.TickLabFont.height, 17);
}

}  // namespace
