// The unit lists of the program's dialogs as a user opens them from a map
// window: the coordinate display units follow the document's coordinate
// system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "afx/Controls.h"
#include "program_fixture.h"

namespace {

class UnitLists : public lxtest::ProgramFixture {
 protected:
  // The texts of the Options sheet's coordinate display units (list 139 of
  // the Units page), opened through the map window's Options command.
  std::vector<std::string> CoordinateUnitsOfTheOptionsSheet()
  {
    std::vector<std::string> texts;
    bool found = false;
    AfxQueueModalAction([&](CWnd* d) {
      auto* sheet = dynamic_cast<CPropertySheet*>(d);
      ASSERT_NE(sheet, nullptr);
      for (int i = 0; i < sheet->GetPageCount() && !found; ++i) {
        sheet->SetActivePage(i);
        auto* combo = dynamic_cast<CComboBox*>(sheet->GetActivePage()->GetDlgItem(139));
        if (!combo)
          continue;
        found = true;
        for (int k = 0; k < combo->GetCount(); ++k) {
          CString s;
          combo->GetLBText(k, s);
          texts.push_back(s.GetString());
        }
      }
      sheet->EndDialog(IDCANCEL);
    });
    view->SendMessage(WM_COMMAND, 1005, 0);
    AfxClearModalActions();
    EXPECT_TRUE(found) << "no Units page with list 139";
    return texts;
  }
};

TEST_F(UnitLists, WithoutACoordinateSystemOnlyThePageUnitsAndMapUnits)
{
  ASSERT_EQ(doc->GetCoordSystemKind(), -1);
  EXPECT_EQ(CoordinateUnitsOfTheOptionsSheet(),
            (std::vector<std::string>{"Page Inches", "Page Centimeters", "Map Units"}));
}

TEST_F(UnitLists, AGeographicDocumentOffersEveryUnit)
{
  doc->m_mapFrame.coordSystem.params.type = 0;
  ASSERT_EQ(doc->GetCoordSystemKind(), 0);
  const std::vector<std::string> texts = CoordinateUnitsOfTheOptionsSheet();
  ASSERT_EQ(texts.size(), 16u);
  EXPECT_EQ(texts[2], "Lat/Lon");
  EXPECT_EQ(texts[3], "Meters");
}

}  // namespace
