// A map document for the collar's tests: a page of 10 x 8 inches at 1000
// page units an inch, map coordinates without a coordinate system where one
// map unit is 100 page units (x 0..100, y 0..80 upwards), and a collar
// whose limits are 10..90 by 10..70 map units.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "collar/MapCollar.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/tests/doc_test_support.h"
#include "shell/DefaultSettings.h"

namespace collartest {

class CollarFixture : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", dir / "map.set");
    ASSERT_TRUE(LoadSettingsFile((dir / "map.set").c_str()));
    g_logPerInch = 1000;
    doc->SetPageSize(10000, 8000);
    doc->m_pageRect = RECT{0, 0, 10000, 8000};
    doc->m_mapFrame.pageMapRect = GRECT{0, 0, 10000, 8000};
    doc->m_mapFrame.mapRect = GRECT{0, 80, 100, 0};
    doc->m_mapFrame.coordSystem = CProjection();
    doc->m_mapFrame.coordSystem.params.type = kProjUnknown;
    MapCollarRecord& c = C();
    c.ShowCollar = 1;
    c.LimUnitType = 3;
    c.Limits = GRECT{1000, 1000, 9000, 7000};
    c.CollarFill.pattern = -1;
    c.CollarLine.style = 0;
    for (CollarTicks* t : {&c.Inner, &c.Outer}) {
      t->UnitType = 14;
      t->TickSpacing = 10;
      t->NumSubDivisions = 4;
      for (CollarTickStyle* s : {&t->Major, &t->Minor}) {
        s->TickLength = 200;
        s->LabOffset = 0;
        s->LabFreq = 1;
        s->TickLabFont.height = 12;
      }
      t->Minor.TickLength = 100;
    }
  }
  MapCollarRecord& C() { return doc->m_mapFrame.collar; }
};

}  // namespace collartest
