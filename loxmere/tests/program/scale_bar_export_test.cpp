// File > Export of a map with a scale bar, in the program's windows: the
// scale bar's attributes (its attributes, here the third identifier) reach the exported file with
// its drawing, as every other object's do. The areas' ID labels are left out
// of the exported drawing while a free text is drawn; a hidden scale bar is
// not exported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "afx/CommonDialogs.h"
#include "attributes/Attributes.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/MapScale.h"
#include "objects/DL_Area.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "VoDivUze3/Attrib.h"
#include "program_fixture.h"

namespace {

namespace fs = std::filesystem;

// Builds map objects in memory, drives the program's own export command through its dialogs and
// searches the written file as plain text. Each test adds its objects to the active layer inside
// an inner block, so the CurrentDocScope has ended before Export opens the dialogs, and then looks
// for distinctive strings in what Export returns. A check that a string is absent is paired with a
// check that another is present, since an empty file would satisfy the first alone.
class ScaleBarExport : public lxtest::ProgramFixture {
 protected:
  // File > Export... to the file in the program's folder, the basic
  // attributes asked for or not; the file's text.
  std::string Export(const char* name, bool attributes)
  {
    const fs::path path = programDir / name;
    // The handlers stand in the order the dialogs come up: the file dialog first, then the export
    // options.
    ChooseFromMenu("File", 1001, {[path](CWnd* w) {
                     auto* file = dynamic_cast<CFileDialog*>(w);
                     // A failed ASSERT leaves only this lambda, not the test: Accept is then
                     // skipped while Export itself carries on.
                     ASSERT_NE(file, nullptr);
                     file->SetFileNameText(path.string().c_str());
                     file->Accept();
                   },
                   [attributes](CWnd* options) {
                     auto* dialog = dynamic_cast<CDialog*>(options);
                     ASSERT_NE(dialog, nullptr);
                     // With false the box is not cleared, only left as the dialog set it up.
                     if (attributes)
                       dialog->CheckDlgButton(2225, 1);
                     options->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                   }});
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. If the file is
    // missing, the stream yields no characters and the result is an empty string.
    EXPECT_TRUE(fs::exists(path)) << path;
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(ScaleBarExport, TheScaleBarsAttributesReachTheExportedFile)
{
  ASSERT_NE(doc, nullptr);
  {
    CurrentDocScope scope(doc, view);
    PlotLayer* layer = doc->GetActiveLayer();
    LINEBUNDLE line;
    FILLBUNDLE fill;
    InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
    InitFillBundle(&fill, RGB(200, 40, 40), RGB(255, 255, 255), 2, -2, 1.0f, 2);
    // One closed ring: the first corner is repeated at the end, so four corners give the point
    // count 5.
    DL_Area* area = CreateAreaFromArrays(layer->GetDisplayList(),
                                         {{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}, {0, 0}}, {5}, &line, &fill, 1);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(SetIDLabel(layer, area, "Alpha", true, false, nullptr));
    auto* bar = new DL_Scale;
    InitScaleFromSettings(doc, bar);
    ASSERT_TRUE(AddScaleObject(doc, layer->GetDisplayList(), bar));
    bar->SetAttributeText(3, "Bar One");
  }
  const std::string text = Export("map.vki", true);
  // The quotes are part of the search, so the whole value must match. The area's label is the
  // control: if it is missing too, the fault is not particular to the scale bar.
  EXPECT_NE(text.find("\"Alpha\""), std::string::npos) << text.substr(0, 3000);
  EXPECT_NE(text.find("\"Bar One\""), std::string::npos) << text.substr(0, 4000);
}

TEST_F(ScaleBarExport, IDLabelsAreLeftOutOfTheExportedDrawingAndFreeTextsAreDrawn)
{
  ASSERT_NE(doc, nullptr);
  {
    CurrentDocScope scope(doc, view);
    PlotLayer* layer = doc->GetActiveLayer();
    DL_Area* area = CreateAreaFromArrays(layer->GetDisplayList(),
                                         {{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}, {0, 0}}, {5}, nullptr, nullptr, 1);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(SetIDLabel(layer, area, "Qzlabel", true, false, nullptr));
    // the ID labels shown on the map
    CDisplayList* objects = layer->GetDisplayList();
    // The bit is ORed in so that the kinds already shown stay shown.
    objects->SetShownKinds(objects->m_showKinds | (1u << DOK_PID));
    int shownLabels = 0, labels = 0;
    for (POSITION pos = layer->GetDisplayList()->GetHeadPosition(); pos;) {
      DisplayObject* o = layer->GetDisplayList()->GetNextObject(pos);
      labels += o->IsIDLabel();
      shownLabels += o->IsIDLabel() && !o->IsHidden();
    }
    // Without a label visible on the map, its absence from the file would prove nothing.
    ASSERT_EQ(shownLabels, 1) << "the label is shown on the map; labels " << labels << " kinds " << int(area->m_kind);
    FONTBUNDLE font;
    InitFontBundle(&font, 0, 0, 12.0, RGB(0, 0, 0), RGB(255, 255, 255));
    ASSERT_NE(CreateTextObject(layer->GetDisplayList(), 3, GPOINT{40000, 10000}, 0.0, &font, "Qzfree", 0, 1, 1.0), nullptr);
  }
  const std::string text = Export("labels.vki", false);
  // the drawing's text entries, apart from the objects' attribute values
  std::string drawn;
  std::istringstream lines(text);
  // A line containing VALUES is dropped whole. getline strips the line end, so it is put back to
  // keep the pieces of two neighbouring lines from joining into a false match.
  for (std::string line; std::getline(lines, line);)
    if (line.find("VALUES") == std::string::npos)
      drawn += line + "\n";
  EXPECT_NE(drawn.find("Qzfree"), std::string::npos) << text.substr(0, 3000);
  EXPECT_EQ(drawn.find("Qzlabel"), std::string::npos) << text.substr(0, 3000);
}

TEST_F(ScaleBarExport, AHiddenScaleBarIsNotExported)
{
  ASSERT_NE(doc, nullptr);
  DL_Scale* bar = nullptr;
  {
    CurrentDocScope scope(doc, view);
    PlotLayer* layer = doc->GetActiveLayer();
    ASSERT_NE(CreateAreaFromArrays(layer->GetDisplayList(), {{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}, {0, 0}},
                                   {5}, nullptr, nullptr, 1),
              nullptr);
    bar = new DL_Scale;
    InitScaleFromSettings(doc, bar);
    ASSERT_TRUE(AddScaleObject(doc, layer->GetDisplayList(), bar));
    bar->SetAttributeText(3, "Bar Hidden");
    bar->m_flags |= DOF_HIDDEN;
  }
  // A copy taken before the export, so the later comparison is not of the bar with itself.
  const RECT frameBounds = bar->m_bounds;
  const std::string text = Export("hidden.vki", true);
  // The visible area must still be written, which shows that the export ran and only the bar was
  // left out.
  EXPECT_NE(text.find("POLYGON"), std::string::npos) << text.substr(0, 2000);
  EXPECT_EQ(text.find("Bar Hidden"), std::string::npos) << text.substr(0, 4000);
  // its bounds still follow its frame
  EXPECT_EQ(bar->m_bounds.left, frameBounds.left);
  EXPECT_EQ(bar->m_bounds.right, frameBounds.right);
}

}  // namespace
