// Pins added to the sample states map through Map > Pin Map... in the
// program's real windows, off screen: a data source whose datum the user
// sets in "Define Data Source Projection" is shifted onto the map's datum,
// and "Scal&e map if too big" shrinks the map onto the page when the pins
// reach beyond it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Point.h"
#include "objects/DisplayList.h"
#include "projection/DatumConverter.h"
#include "projection/Projection.h"
#include "win/messages.h"
#include "program_fixture.h"
#include "status_texts.h"
#include "states_fixture.h"

namespace {

using lxtest::ChooseByData;
using lxtest::Command;

std::vector<const DL_Point*> Pins(PlotLayer* layer)
{
  std::vector<const DL_Point*> pins;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (DisplayObject* o = list->GetNextObject(pos); o->m_kind == DOK_POINT)
      pins.push_back(static_cast<const DL_Point*>(o));
  return pins;
}

class PinsAddedToTheStates : public lxtest::StatesFixture {
 protected:
  // The pin sheet on a data file of names, longitudes and latitudes, its
  // pins added to the map ("&Append" on), with the scale box as given; the
  // data source set to the projection of the given type (Mercator unless
  // given) in degrees on `datum` when that is given.
  void AddPins(const std::string& rows, bool scaleMap, int datum = -1, int type = kProjMercator, bool labels = false,
               bool append = true)
  {
    const std::string places = (programDir / "places.csv").string();
    lxtest::WriteFile(programDir / "places.csv", "Name,Lon,Lat\r\n" + rows);
    MapCommand(1087, [&](CWnd* d) {
      CWnd* general = static_cast<CPropertySheet*>(d)->GetPage(0);
      lxtest::OpenThroughFileBox(general, 400, places);
      static_cast<CComboBox*>(general->GetDlgItem(101))->SetCurSel(0);  // "Coordinate"
      Command(general, 101, CBN_SELCHANGE);
      static_cast<CComboBox*>(general->GetDlgItem(302))->SetCurSel(0);
      static_cast<CComboBox*>(general->GetDlgItem(107))->SetCurSel(1);
      static_cast<CComboBox*>(general->GetDlgItem(108))->SetCurSel(2);
      EXPECT_TRUE(general->GetDlgItem(104)->IsWindowEnabled());
      general->CheckDlgButton(104, append ? 1 : 0);
      general->CheckDlgButton(109, scaleMap ? 1 : 0);
      if (datum >= 0) {
        AfxQueueModalAction([datum, type](CWnd* p) {
          EXPECT_TRUE(ChooseByData(p, 101, static_cast<DWORD_PTR>(type)));
          p->CheckDlgButton(106, 1);
          Command(p, 106, BN_CLICKED);
          EXPECT_TRUE(ChooseByData(p, 104, static_cast<DWORD_PTR>(datum)));
          if (type != kProjLatLon) {
            EXPECT_TRUE(ChooseByData(p, 111, 14));  // degrees
          }
          Command(p, IDOK, BN_CLICKED);
        });
        Command(general, 110, BN_CLICKED);
        AfxPumpMessages();
      }
      if (labels) {
        static_cast<CPropertySheet*>(d)->SetActivePage(1);
        CWnd* page = static_cast<CPropertySheet*>(d)->GetPage(1);
        page->CheckDlgButton(100, 1);  // "Show labels"
        Command(page, 100, BN_CLICKED);
      }
      Command(d, IDOK, BN_CLICKED);
    });
  }
  void ShiftedOntoTheMapsDatum(int type);
  // The map in longitude and latitude on WGS 84.
  void GeographicMap()
  {
    CProjection& map = doc->m_mapFrame.coordSystem;
    map.params.type = 0;
    map.datumType = ZORide::DATUM_WGS84;
  }
  // The first state of the layer.
  DisplayObject* FirstState()
  {
    for (POSITION pos = layer->GetDisplayList()->GetHeadPosition(); pos;)
      if (DisplayObject* o = layer->GetDisplayList()->GetNextObject(pos); o->IsBoundaryObject())
        return o;
    return nullptr;
  }
};

void ExpectSameRect(const RECT& a, const RECT& b)
{
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.bottom, b.bottom);
}

// The map lies in longitude and latitude on WGS 84; a point given on NAD 27
// (in Mercator or in longitude and latitude) lands where its NAD 27 place
// lies on WGS 84, not at its bare numbers.
TEST_F(PinsAddedToTheStates, ASourceOnAnotherDatumIsShiftedOntoTheMapsDatum)
{
  for (int type : {int(kProjMercator), int(kProjLatLon)}) {
    SCOPED_TRACE(type);
    ShiftedOntoTheMapsDatum(type);
  }
}

void PinsAddedToTheStates::ShiftedOntoTheMapsDatum(int type)
{
  CProjection& map = doc->m_mapFrame.coordSystem;
  map.params.type = 0;
  map.datumType = ZORide::DATUM_WGS84;
  AddPins("A,-100,40\r\n", false, ZORide::DATUM_NAD27, type);
  const std::vector<const DL_Point*> pins = Pins(layer);
  ASSERT_EQ(pins.size(), 1u);
  ASSERT_EQ(layer->GetMapType(), MAP_PIN);

  CProjection nad27;
  nad27.params.type = 0;
  nad27.datumType = ZORide::DATUM_NAD27;
  CDatumConverter shift;
  ASSERT_TRUE(PrepareDatumShift(&shift, nad27, map));
  PROJPOINT q{-100, 40};
  ASSERT_EQ(shift.Convert(&q, 1), 1);
  const GPOINT bare{-100, 40}, shifted{q.x, q.y};
  GPOINT barePage, shiftedPage;
  ASSERT_TRUE(MapToPage(*doc, &bare, &barePage, 1));
  ASSERT_TRUE(MapToPage(*doc, &shifted, &shiftedPage, 1));
  const double apart = std::hypot(shiftedPage.x - barePage.x, shiftedPage.y - barePage.y);
  ASSERT_GT(apart, 10.0);  // tens of metres: many page units at a millionth of an inch
  const GPOINT at = pins[0]->m_position;
  EXPECT_LT(std::hypot(at.x - shiftedPage.x, at.y - shiftedPage.y), apart / 10)
      << "pin " << at.x << "," << at.y << " shifted " << shiftedPage.x << "," << shiftedPage.y << " bare "
      << barePage.x << "," << barePage.y;
}

// Left on the map's own datum the same point stays at its numbers.
TEST_F(PinsAddedToTheStates, ASourceOnTheMapsDatumIsNotShifted)
{
  CProjection& map = doc->m_mapFrame.coordSystem;
  map.params.type = 0;
  map.datumType = ZORide::DATUM_WGS84;
  AddPins("A,-100,40\r\n", false, ZORide::DATUM_WGS84);
  const std::vector<const DL_Point*> pins = Pins(layer);
  ASSERT_EQ(pins.size(), 1u);
  const GPOINT bare{-100, 40};
  GPOINT page;
  ASSERT_TRUE(MapToPage(*doc, &bare, &page, 1));
  EXPECT_LT(std::hypot(pins[0]->m_position.x - page.x, pins[0]->m_position.y - page.y), 1.0);
}

// A pin far east of the states: with the scale box the map shrinks until
// everything lies on the page again; without it the pin stays off the page.
bool PinsOnThePage(PlotLayer* layer, const CPlotDoc& doc)
{
  const RECT& page = doc.GetPageRect();
  bool on = true;
  for (const DL_Point* pin : Pins(layer))
    on = on && pin->m_bounds.left >= page.left && pin->m_bounds.right <= page.right &&
         pin->m_bounds.top >= page.top && pin->m_bounds.bottom <= page.bottom;
  return on;
}

// Edit > Undo takes the pins and the shrinking back in one step.
TEST_F(PinsAddedToTheStates, ScaleMapIfTooBigBringsPinsBeyondThePageOntoIt)
{
  DisplayObject* state = nullptr;
  for (POSITION pos = layer->GetDisplayList()->GetHeadPosition(); pos && !state;)
    if (DisplayObject* o = layer->GetDisplayList()->GetNextObject(pos); o->IsBoundaryObject())
      state = o;
  ASSERT_NE(state, nullptr);
  const RECT before = state->m_bounds;
  AddPins("A,-100,40\r\nB,60,40\r\n", true);
  ASSERT_EQ(Pins(layer).size(), 2u);
  EXPECT_TRUE(PinsOnThePage(layer, *doc));
  EXPECT_LT(state->m_bounds.right - state->m_bounds.left, before.right - before.left);
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_TRUE(Pins(layer).empty());
  EXPECT_EQ(state->m_bounds.left, before.left);
  EXPECT_EQ(state->m_bounds.right, before.right);
  EXPECT_EQ(state->m_bounds.top, before.top);
  EXPECT_EQ(state->m_bounds.bottom, before.bottom);
}

TEST_F(PinsAddedToTheStates, WithoutScaleMapPinsBeyondThePageStayThere)
{
  AddPins("A,-100,40\r\nB,60,40\r\n", false);
  ASSERT_EQ(Pins(layer).size(), 2u);
  EXPECT_FALSE(PinsOnThePage(layer, *doc));
}

// A map whose transform stretches y against x (as a map placed by corners
// may be): pins added to it place every object again, under a transform of
// equal scales for the states and the pins together. Each state keeps its
// map coordinates and the pin lands at its own; Edit > Undo puts the
// stretched map back with its objects where they were.
TEST_F(PinsAddedToTheStates, PinsAddedToAStretchedMapPlaceTheMapAgainAtEqualScales)
{
  GeographicMap();
  MapFrameRecord& frame = doc->m_mapFrame;
  ASSERT_TRUE(frame.flags & MFF_PLACED);
  // y stretched to twice its scale about the page-space map rectangle's top
  doc->m_mapOrigin = GPOINT{frame.mapRect.left, frame.mapRect.top};
  doc->m_pageOrigin = GPOINT{frame.pageMapRect.left, frame.pageMapRect.top};
  doc->m_mapToPageScale.y *= 2;
  frame.pageMapRect.bottom = frame.pageMapRect.top + 2 * (frame.pageMapRect.bottom - frame.pageMapRect.top);
  const GPOINT scaleBefore = doc->m_mapToPageScale;

  DisplayObject* state = FirstState();
  ASSERT_NE(state, nullptr);
  const RECT pageBefore = state->m_bounds;
  auto mapCorners = [&](const RECT& r, GPOINT out[2]) {
    const GPOINT page[2] = {{double(r.left), double(r.top)}, {double(r.right), double(r.bottom)}};
    return PageToMap(*doc, page, out, 2);
  };
  GPOINT before[2];
  ASSERT_TRUE(mapCorners(pageBefore, before));

  lxtest::StatusTexts texts;
  AddPins("A,-100,40\r\n", false, ZORide::DATUM_WGS84, kProjLatLon);
  const std::vector<const DL_Point*> pins = Pins(layer);
  ASSERT_EQ(pins.size(), 1u);
  EXPECT_TRUE(texts.Showed("Projecting coordinates")) << ::testing::PrintToString(texts.Shown());

  const double c = std::cos((frame.mapRect.top + frame.mapRect.bottom) / 2 * 0.017453292519943334);
  EXPECT_NEAR(std::fabs(doc->m_mapToPageScale.x), std::fabs(doc->m_mapToPageScale.y) * c,
              1e-9 * std::fabs(doc->m_mapToPageScale.x));
  GPOINT after[2];
  ASSERT_TRUE(mapCorners(state->m_bounds, after));
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(after[i].x, before[i].x, 1e-3);
    EXPECT_NEAR(after[i].y, before[i].y, 1e-3);
  }
  EXPECT_NE(state->m_bounds.bottom - state->m_bounds.top, pageBefore.bottom - pageBefore.top);
  const GPOINT at{-100, 40};
  GPOINT page;
  ASSERT_TRUE(MapToPage(*doc, &at, &page, 1));
  EXPECT_LT(std::hypot(pins[0]->m_position.x - page.x, pins[0]->m_position.y - page.y), 2.0);

  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_TRUE(Pins(layer).empty());
  EXPECT_EQ(doc->m_mapToPageScale.x, scaleBefore.x);
  EXPECT_EQ(doc->m_mapToPageScale.y, scaleBefore.y);
  ExpectSameRect(state->m_bounds, pageBefore);
}

// Without "Appen&d to existing image" the pins make an image of their own:
// they are laid out over the page by themselves, while the states and the
// map's transform stay as they were.
TEST_F(PinsAddedToTheStates, PinsNotAppendedAreLaidOutOverThePageByThemselves)
{
  GeographicMap();
  const GRECT mapRect = doc->m_mapFrame.mapRect, pageMapRect = doc->m_mapFrame.pageMapRect;
  const GPOINT scale = doc->m_mapToPageScale;
  DisplayObject* state = FirstState();
  ASSERT_NE(state, nullptr);
  const RECT states = state->m_bounds;
  AddPins("A,-100,40\r\nB,-90,35\r\n", false, ZORide::DATUM_WGS84, kProjLatLon, false, false);
  const std::vector<const DL_Point*> pins = Pins(layer);
  ASSERT_EQ(pins.size(), 2u);
  const RECT& page = doc->GetPageRect();
  const double spanX = std::fabs(pins[0]->m_position.x - pins[1]->m_position.x) / (page.right - page.left);
  const double spanY = std::fabs(pins[0]->m_position.y - pins[1]->m_position.y) / (page.bottom - page.top);
  EXPECT_GT(std::max(spanX, spanY), 0.6) << spanX << " " << spanY;
  EXPECT_TRUE(PinsOnThePage(layer, *doc));
  EXPECT_EQ(doc->m_mapFrame.mapRect.left, mapRect.left);
  EXPECT_EQ(doc->m_mapFrame.mapRect.top, mapRect.top);
  EXPECT_EQ(doc->m_mapFrame.pageMapRect.right, pageMapRect.right);
  EXPECT_EQ(doc->m_mapFrame.pageMapRect.bottom, pageMapRect.bottom);
  EXPECT_EQ(doc->m_mapToPageScale.x, scale.x);
  EXPECT_EQ(doc->m_mapToPageScale.y, scale.y);
  ExpectSameRect(state->m_bounds, states);
}

// Map > Layers > Unlink Data on a pin map: the layer becomes a base map
// without its pins (the states stay), and Edit > Undo brings the pins and
// the link back.
TEST_F(PinsAddedToTheStates, UnlinkingTheDataTakesThePinsAway)
{
  GeographicMap();
  const size_t states = layer->GetDisplayList()->GetCount();
  AddPins("A,-100,40\r\nB,-90,35\r\n", false, ZORide::DATUM_WGS84, kProjLatLon, true);
  ASSERT_EQ(Pins(layer).size(), 2u);
  ASSERT_EQ(layer->GetMapType(), MAP_PIN);
  ChooseFromMenu("Map", 1306);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_TRUE(Pins(layer).empty());
  EXPECT_EQ(static_cast<size_t>(layer->GetDisplayList()->GetCount()), states);
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(layer->GetMapType(), MAP_PIN);
  EXPECT_EQ(Pins(layer).size(), 2u);
}

// The status bar names each stage of making the pins: the check of the
// records, their processing and the cleaning up; making them again with the
// labels kept adjusts the labels' positions before cleaning up.
TEST_F(PinsAddedToTheStates, TheGaugeNamesEachStageOfMakingThePins)
{
  const std::string rows = "A,-100,40\r\nB,-90,35\r\n";
  auto inOrder = [](const lxtest::StatusTexts& texts, std::vector<const char*> stages) {
    auto at = texts.Shown().begin();
    for (const char* stage : stages) {
      at = std::find(at, texts.Shown().end(), std::string(stage));
      if (at == texts.Shown().end())
        return false;
    }
    return true;
  };
  {
    lxtest::StatusTexts texts;
    AddPins(rows, false, -1, kProjMercator, true);
    ASSERT_EQ(Pins(layer).size(), 2u);
    EXPECT_TRUE(inOrder(texts, {"Checking records...", "Processing records", "Cleaning up..."}))
        << ::testing::PrintToString(texts.Shown());
    EXPECT_FALSE(texts.Showed("Adjusting label positions"));
  }
  {
    lxtest::StatusTexts texts;
    AddPins(rows, false, -1, kProjMercator, true);
    ASSERT_EQ(Pins(layer).size(), 2u);
    EXPECT_TRUE(inOrder(texts, {"Checking records...", "Processing records", "Adjusting label positions",
                                "Cleaning up..."}))
        << ::testing::PrintToString(texts.Shown());
  }
}

}  // namespace
