// Test support of the chart maps: values by object and column held by the
// test, given to the map types through the value-source factory.
#pragma once

#include <cstdio>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/tests/doc_draw_test_support.h"
#include "maps/MapTypeProtocol.h"
#include "win/messages.h"

namespace charttest {

using Cells = std::map<std::pair<DisplayObject*, int>, double>;

inline Cells*& CurrentCells()
{
  static Cells* cells = nullptr;
  return cells;
}

class CellValues : public MapValueSource {
 public:
  CellValues(PlotLayer* layer, int column) : m_layer(layer), m_column(column) {}
  bool HasData() const override { return true; }
  CDisplayList* GetObjects() const override { return m_layer->GetDisplayList(); }
  bool GetObjectValue(DisplayObject* object, double* value) override
  {
    if (!CurrentCells())
      return false;
    auto it = CurrentCells()->find({object, m_column});
    if (it == CurrentCells()->end())
      return false;
    *value = it->second;
    return true;
  }
  int GetRowCount() override { return 0; }
  bool GetRowValue(int, double*) override { return false; }
  std::string GetColumnLetters() const override { return std::string(1, static_cast<char>('A' + m_column % 26)); }
  std::string GetColumnCaption() const override { return "Column " + GetColumnLetters(); }

 private:
  PlotLayer* m_layer;
  int m_column;
};

inline std::unique_ptr<MapValueSource> MakeCellValues(PlotLayer* layer, int, int column)
{
  return std::make_unique<CellValues>(layer, column);
}

class CellsScope {
 public:
  explicit CellsScope(Cells* cells)
  {
    CurrentCells() = cells;
    m_old = SetLayerValueSourceFactory(MakeCellValues);
  }
  ~CellsScope()
  {
    SetLayerValueSourceFactory(m_old);
    CurrentCells() = nullptr;
  }
  CellsScope(const CellsScope&) = delete;
  CellsScope& operator=(const CellsScope&) = delete;

 private:
  LayerValueSourceFactory m_old = nullptr;
};

// A control's notification sent to a dialog or page.
inline void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
// The first page of a sheet.
inline CWnd* MainPage(CWnd* sheet) { return static_cast<CPropertySheet*>(sheet)->GetPage(0); }
// Selects row index of the sheet's "A&vailable columns:" list and adds it
// with the add button.
inline void AddColumn(CWnd* sheet, int index, int addButton)
{
  CWnd* page = MainPage(sheet);
  static_cast<CListBox*>(page->GetDlgItem(101))->SetCurSel(index);
  Command(page, addButton, BN_CLICKED);
}
// The worksheet columns of the sheet tests.
inline std::vector<LayerColumn> SheetColumns(PlotLayer*)
{
  return {{0, "Column A: PID", false}, {1, "Column B: Name", false}, {2, "Column C: Farms", true},
          {3, "Column D: Forest", true}, {4, "Column E: Water", true}};
}

// A second data file of the data-file tests: its columns (Farms and a new
// one; Forest and Water gone), its values, and the path the box shows.
inline std::vector<LayerColumn> SecondFileColumns(PlotLayer*)
{
  return {{0, "Column A: PID", false}, {2, "Column C: Farms", true}, {5, "Column F: Rain", true}};
}
inline bool g_opened = false;
inline bool OpenSecondFile(PlotLayer* layer, CWnd*)
{
  g_opened = true;
  std::snprintf(layer->m_dataPath, sizeof layer->m_dataPath, "%s", "/data/second.csv");
  SetLayerColumnsHook(SecondFileColumns);
  return true;
}
inline bool CancelFile(PlotLayer*, CWnd*)
{
  g_opened = true;
  return false;
}

// The document drawn into the test picture, and its pixels row by row.
inline std::unique_ptr<lxtest::DrawPicture> DrawDocument(CPlotDoc* doc)
{
  auto p = std::make_unique<lxtest::DrawPicture>();
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  EXPECT_TRUE(doc->Draw(&p->dc, &all, false));
  return p;
}

inline std::vector<COLORREF> PicturePixels(lxtest::DrawPicture& p)
{
  std::vector<COLORREF> out;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      out.push_back(p.At(x, y));
  return out;
}

}  // namespace charttest
