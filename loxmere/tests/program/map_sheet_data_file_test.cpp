// Another data file chosen on the data page of the "Symbol Map" and "Prism
// Map" sheets, in the program's real windows off screen: the sheet's ranges
// and its columns follow the file the page took, and OK links it to the
// layer with the map made from its values.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "base/Undo.h"
#include "document/PlotLayer.h"
#include "maps/PrismMapSheet.h"
#include "maps/SymbolMapSheet.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SymbolRecords.h"
#include "win/messages.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;

constexpr int kArea = 2;    // "Area (sq km)"
constexpr int kForest = 7;  // a numeric column the other file lacks

class SheetDataFile : public lxtest::StatesFixture {
 protected:
  // The states' IDs and names, their areas ten times over and their farms:
  // four columns, the third the first numeric one.
  std::string WriteOtherFile()
  {
    const std::string other = (programDir / "other_states.csv").string();
    std::ifstream in(LX_SOURCE_DIR "/loxmere/maps/tests/chart_states.csv");
    std::ofstream out(other, std::ios::binary);
    std::string line;
    bool heading = true;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      const std::vector<std::string> cells = lxtest::CsvCells(line);
      if (cells.size() <= 6)
        continue;
      const std::string area = heading ? cells[kArea] : std::to_string(std::stoll(cells[kArea]) * 10);
      out << cells[0] << ',' << cells[1] << ',' << area << ',' << cells[6] << "\r\n";
      heading = false;
    }
    return other;
  }
};

// Sizes by the area, the angle from "Forest" proportionally; then the other
// file opened through the data page's Open File: the size range and the
// angle range are those of the new file's areas, the angle list holds its
// four columns with the first numeric one chosen, and OK gives the layer the
// new file and the map its ranges; Edit > Undo links the first file again.
TEST_F(SheetDataFile, AnotherDataFileGivesTheRangesAndIsLinkedOnOk)
{
  const std::string other = WriteOtherFile();
  const std::string first = layer->m_dataPath;
  double sizeMax = 0, sizeMaxAfter = 0, angleMaxAfter = 0, angleMinAfter = 0;
  int angleColumnAfter = -1, listed = 0, selected = -1;
  std::string shownAngleMax;
  MapCommand(1085, [&](CWnd* d) {
    auto* sheet = static_cast<CSymbolMapSheet*>(d);
    auto* pages = static_cast<CPropertySheet*>(d);
    CWnd* data = pages->GetPage(0);
    static_cast<CComboBox*>(data->GetDlgItem(100))->SetCurSel(kArea);
    Command(data, 100, CBN_SELCHANGE);
    pages->SetActivePage(1);
    AfxPumpMessages();
    CWnd* options = pages->GetPage(1);
    static_cast<CComboBox*>(options->GetDlgItem(127))->SetCurSel(1);
    Command(options, 127, CBN_SELCHANGE);
    static_cast<CComboBox*>(options->GetDlgItem(136))->SetCurSel(kForest);
    Command(options, 136, CBN_SELCHANGE);
    options->CheckDlgButton(134, 1);
    Command(options, 134, BN_CLICKED);
    sizeMax = sheet->GetEditCopy()->variable.userMax;
    pages->SetActivePage(0);
    AfxPumpMessages();
    lxtest::OpenThroughFileBox(data, 400, other);
    const SymbolMapData& r = *sheet->GetEditCopy();
    sizeMaxAfter = r.variable.userMax;
    angleMinAfter = r.angleDataMin;
    angleMaxAfter = r.angleDataMax;
    angleColumnAfter = r.angleColumn;
    auto* angles = static_cast<CComboBox*>(options->GetDlgItem(136));
    listed = angles->GetCount();
    selected = angles->GetCurSel();
    shownAngleMax = lxtest::Text(options, 131);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_GT(sizeMax, 0);
  EXPECT_DOUBLE_EQ(sizeMaxAfter, sizeMax * 10);
  EXPECT_EQ(angleColumnAfter, kArea);
  EXPECT_EQ(listed, 4);
  EXPECT_EQ(selected, kArea);
  EXPECT_DOUBLE_EQ(angleMaxAfter, sizeMax * 10);
  EXPECT_GT(angleMinAfter, 0);
  EXPECT_EQ(shownAngleMax, std::to_string(static_cast<long long>(sizeMax * 10)));

  ASSERT_EQ(layer->GetMapType(), MAP_SYMBOL);
  EXPECT_NE(std::string(layer->m_dataPath).find("other_states.csv"), std::string::npos) << layer->m_dataPath;
  const auto* record = dynamic_cast<const SymbolMapData*>(layer->GetMapTypeData());
  ASSERT_NE(record, nullptr);
  EXPECT_DOUBLE_EQ(record->variable.userMax, sizeMax * 10);
  EXPECT_EQ(record->angleColumn, kArea);

  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", ID_EDIT_UNDO));
  AfxPumpMessages();
  EXPECT_EQ(std::string(layer->m_dataPath), first);
}

// Heights by the area, the colour classes by "Forest"; then the other file
// opened through the data page's Open File: the height range is that of the
// new file's areas, the class column its first numeric one with the classes
// made from it, and OK gives the layer the new file and its prisms.
TEST_F(SheetDataFile, AnotherDataFileGivesThePrismsTheirHeightsAndClasses)
{
  const std::string other = WriteOtherFile();
  double heightMax = 0, heightMaxAfter = 0, classMaxAfter = 0;
  int classColumnAfter = -1;
  MapCommand(1086, [&](CWnd* d) {
    auto* sheet = static_cast<CPrismMapSheet*>(d);
    auto* pages = static_cast<CPropertySheet*>(d);
    CWnd* data = pages->GetPage(0);
    static_cast<CComboBox*>(data->GetDlgItem(100))->SetCurSel(kArea);
    Command(data, 100, CBN_SELCHANGE);
    PrismMapData& r = *sheet->GetEditCopy();
    r.colorMethod = 0;
    r.colorClasses.colorColumn = kForest;
    ASSERT_TRUE(sheet->ClassifyEditCopy(false));
    heightMax = r.variable.userMax;
    lxtest::OpenThroughFileBox(data, 400, other);
    heightMaxAfter = r.variable.userMax;
    classColumnAfter = r.colorClasses.colorColumn;
    ASSERT_GT(r.colorClasses.numClasses, 0);
    classMaxAfter = r.colorClasses.classes[r.colorClasses.numClasses - 1].max;
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_GT(heightMax, 0);
  EXPECT_DOUBLE_EQ(heightMaxAfter, heightMax * 10);
  EXPECT_EQ(classColumnAfter, kArea);
  EXPECT_DOUBLE_EQ(classMaxAfter, heightMax * 10);

  ASSERT_EQ(layer->GetMapType(), MAP_PRISM);
  EXPECT_NE(std::string(layer->m_dataPath).find("other_states.csv"), std::string::npos) << layer->m_dataPath;
  const auto* record = dynamic_cast<const PrismMapData*>(layer->GetMapTypeData());
  ASSERT_NE(record, nullptr);
  EXPECT_DOUBLE_EQ(record->variable.userMax, heightMax * 10);
}

}  // namespace
