// A put on a map object against the same change made in its kind's dialog
// (the real window, off screen, opened through the map command's road or
// another command's, and closed by OK) on a twin document: each side from a
// fresh copy of the shipped settings file; then the records, the settings
// files as written back and the pictures compared, and the put recorded no
// undo step.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "data/Import.h"
#include "data/tests/import_test_support.h"
#include "automation/maps/tests/map_object_support.h"
#include "document/MapTypeDispatch.h"
#include "document/tests/doc_draw_test_support.h"
#include "link/WorksheetLinks.h"
#include "shell/DefaultSettings.h"
#include "view/DrawingContexts.h"

namespace maptest {

inline std::string FileText(const std::filesystem::path& p)
{
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines where two settings files differ, "<" the first's, ">" the second's.
inline std::string SettingsDifferences(const std::string& a, const std::string& b)
{
  std::istringstream x(a), y(b);
  std::string left, right, out;
  while (true) {
    const bool l = static_cast<bool>(std::getline(x, left)), r = static_cast<bool>(std::getline(y, right));
    if (!l && !r)
      break;
    if (left != right || l != r)
      out += "< " + (l ? left : std::string("(end)")) + "\n> " + (r ? right : std::string("(end)")) + "\n";
    left.clear();
    right.clear();
  }
  return out;
}

// An edit control's text typed and its focus left.
inline void SetText(CWnd* d, int id, const char* text)
{
  d->SetDlgItemText(id, text);
  d->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), 0);
}
// A combo box entry chosen.
inline void Choose(CWnd* d, int id, int index)
{
  static_cast<CComboBox*>(d->GetDlgItem(id))->SetCurSel(index);
  d->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
}
// A check box set and clicked.
inline void Check(CWnd* d, int id, bool on)
{
  d->CheckDlgButton(id, on ? 1 : 0);
  d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}
// A page of a property sheet made active: its window exists from then on.
inline CPropertyPage* ActivePage(CWnd* sheet, int index)
{
  auto* s = static_cast<CPropertySheet*>(sheet);
  s->SetActivePage(index);
  return s->GetPage(index);
}

struct DialogCase {
  const char* name;
  // the put on the object
  std::function<HRESULT(IDispatch*)> put;
  // the same change in the dialog's window (a property sheet or a dialog)
  std::function<void(CWnd*)> dialog;
};

// A document and its map layer.
struct MapSide {
  CPlotDoc* doc;
  PlotLayer* layer;
};

// What is compared of the two records, as text.
using DescribeRecord = std::function<std::string(const MapTypeData*)>;
// The pixels of a document's picture.
using TakePicture = std::function<std::vector<COLORREF>(CPlotDoc*)>;

// The pixels of the squares documents' 100 x 100 picture.
inline std::vector<COLORREF> SquaresPicture(CPlotDoc* doc)
{
  lxtest::DrawPicture p;
  RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  CurrentDocScope scope(doc, nullptr);
  EXPECT_TRUE(doc->Draw(&p.dc, &all, false));
  std::vector<COLORREF> out;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      out.push_back(p.At(x, y));
  return out;
}

// A document of its own with the sample states and their linked data, as
// the states road's document has them; its layer.
inline std::unique_ptr<CPlotDoc> StatesTwin(PlotLayer** layer)
{
  auto twin = std::make_unique<CPlotDoc>();
  twin->m_layers.AddLayer(nullptr, true);
  *layer = twin->GetActiveLayer();
  CurrentDocScope scope(twin.get(), nullptr);
  const unsigned char interactive = g_nonInteractive;
  g_nonInteractive = 1;  // the import takes the option string as it is
  const int imported =
      ImportFilesIntoLayer(*layer, lxtest::OneFile(lxtest::Sample("us_states.bna")).c_str(), "PrimaryIDField=2", false);
  g_nonInteractive = interactive;
  EXPECT_EQ(imported, 1);
  std::string data = lxtest::Sample("us_states.csv");
  EXPECT_TRUE(LinkDataFileToLayer(*layer, nullptr, data.data(), "", nullptr, false));
  return twin;
}

// The pixels of a document's picture of the extent, width x height, row by row.
using lxtest::ExtentPicture;

// What is compared of the two layers, as text.
using DescribeLayer = std::function<std::string(PlotLayer*)>;
// The window's road on a layer: the command that opens it (true when the
// road went through).
using OpenWindow = std::function<bool(PlotLayer*)>;
// The automation object of a layer that the puts go to.
using ObjectOf = std::function<ComPtr<IDispatch>(PlotLayer*)>;

// The case: the window opened through its command's road, changed and OK'd
// on the twin, the put on this side's object; both from a fresh settings
// file in the folder.
inline void ExpectPutEqualsWindow(const std::filesystem::path& folder, const OpenWindow& open,
                                  const ObjectOf& objectOf, const DialogCase& c, MapSide mine, MapSide twin,
                                  const DescribeLayer& describe, const TakePicture& picture)
{
  SCOPED_TRACE(c.name);
  const std::filesystem::path shipped = LX_SOURCE_DIR "/loxmere/resources/data/map.set";
  const std::filesystem::path dialogSet = folder / "dialog.set", putSet = folder / "put.set";
  std::filesystem::copy_file(shipped, dialogSet, std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(LoadSettingsFile(dialogSet.c_str()));
  bool shown = false;
  AfxQueueModalAction([&](CWnd* d) {
    shown = true;
    c.dialog(d);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  {
    CurrentDocScope scope(twin.doc, nullptr);
    ASSERT_TRUE(open(twin.layer));
  }
  ASSERT_TRUE(shown) << "the window did not open";
  ASSERT_TRUE(WriteBackSettingsFile(dialogSet.c_str()));
  std::filesystem::copy_file(shipped, putSet, std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(LoadSettingsFile(putSet.c_str()));
  ComPtr<IDispatch> object = objectOf(mine.layer);
  ASSERT_TRUE(object);
  const int undo = mine.doc->m_nUndoCount;
  ASSERT_EQ(c.put(object.get()), S_OK);
  ASSERT_TRUE(WriteBackSettingsFile(putSet.c_str()));
  EXPECT_EQ(mine.doc->m_nUndoCount, undo) << "the put recorded an undo step";
  EXPECT_EQ(describe(mine.layer), describe(twin.layer));
  EXPECT_EQ(mine.layer->m_idColumn, twin.layer->m_idColumn);
  EXPECT_EQ(SettingsDifferences(FileText(putSet), FileText(dialogSet)), "") << "the put's settings, then the dialog's";
  const std::vector<COLORREF> a = picture(mine.doc), b = picture(twin.doc);
  EXPECT_EQ(a, b) << "the pictures differ";
  EXPECT_NE(std::count(a.begin(), a.end(), RGB(255, 255, 255)), static_cast<long>(a.size()))
      << "the picture is blank";
}

// The same for a map kind's dialog or sheet, opened through the map
// command's road, and the layer's map object.
inline void ExpectPutEqualsDialog(const std::filesystem::path& folder, int mapType, const DialogCase& c,
                                  MapSide mine, MapSide twin, const DescribeRecord& describe,
                                  const TakePicture& picture)
{
  ExpectPutEqualsWindow(
      folder, [mapType](PlotLayer* l) { return CreateOrEditMapLayer(l, mapType, false, ""); }, MapOf, c, mine, twin,
      [&describe](PlotLayer* l) { return describe(l->GetMapTypeData()); }, picture);
}

}  // namespace maptest
