// The Edit menu's clipboard commands in the program's map windows: a state
// of samples/us_states.shp copied (the private format, and the picture
// another program reads as SVG, PNG and BMP), pasted into a second map at
// the point clicked, the pictures kept when the first map closes; other
// programs' SVG documents and PNG images pasted as metafile and bitmap
// objects of their sizes, shown in the map, and an SVG line broken apart.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>

#include <filesystem>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/ProgramContext.h"
#include "data/Import.h"
#include "data/tests/program_frame_support.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "exchange/MapClipboard.h"
#include "mapview/PlotFrame.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/GeometryBuffers.h"
#include "screenshot/Picture.h"
#include "screenshot/WindowShot.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"
#include "tools/PlacementTool.h"

namespace {

class ClipboardWindows : public lxtest::ProgramFrameFixture {
 protected:
  ClipboardWindows() : ProgramFrameFixture("ClipboardWindowsTest") {}
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(OpenMainFrame());
    InstallClipboardCommands();
    SetPastePlacementTool(PlaceRectangleInView);
    RouteCommands();
    ui.dialogs.clear();
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
  }
  void TearDown() override
  {
    AfxClearModalActions();
    SetPastePlacementTool(nullptr);
    ProgramFrameFixture::TearDown();
  }
  static CPlotDoc* DocOf(CPlotView* v) { return static_cast<CPlotDoc*>(v->GetDocument()); }
  static CDisplayList* ListOf(CPlotView* v) { return DocOf(v)->GetActiveLayer()->GetDisplayList(); }
  template <class T>
  static std::vector<T*> ObjectsOf(CDisplayList* list)
  {
    std::vector<T*> out;
    for (POSITION p = list->GetHeadPosition(); p;)
      if (auto* o = dynamic_cast<T*>(list->GetNextObject(p)))
        out.push_back(o);
    return out;
  }
  static bool Enabled(CPlotView* v, UINT id)
  {
    CCmdUI cmd;
    cmd.m_nID = id;
    cmd.DoUpdate(v, FALSE);
    return cmd.m_bEnabled != FALSE;
  }
  // The next placement: a click at the middle of the view; its logical point.
  POINT ClickMiddleOnPlacement(CPlotView* v)
  {
    RECT client;
    v->GetClientRect(&client);
    const POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    AfxQueueModalAction([at](CWnd* w) { lxtest::Click(w, at); });
    POINT logical = at;
    v->DeviceToLogical(&logical, 1);
    return logical;
  }
  // Another program's clipboard.
  static void OtherProgramPuts(const char* type, const QByteArray& bytes)
  {
    auto* md = new QMimeData;
    md->setData(type, bytes);
    QGuiApplication::clipboard()->setMimeData(md);
  }
  // Pixels of a colour (within 40 in each channel) in a picture.
  static int Pixels(const CPicture& p, int r0, int g0, int b0)
  {
    int n = 0;
    for (uint32_t c : p.pixels) {
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      n += std::abs(r - r0) < 40 && std::abs(g - g0) < 40 && std::abs(b - b0) < 40;
    }
    return n;
  }
};

TEST_F(ClipboardWindows, CopyOffersTheStateAsAPictureAndPastesItWhereTheUserClicks)
{
  CPlotView* states = NewMapWithStates();
  ASSERT_NE(states, nullptr);
  CDisplayList* list = ListOf(states);
  DisplayObject* co = SelectOnly(list, "CO");
  ASSERT_NE(co, nullptr);
  FILLBUNDLE red;
  co->GetFillBundle(&red);
  red.fgColor = RGB(255, 0, 0);
  red.pattern = -2;
  co->SetFillBundle(&red, 0xFFFF);
  const RECT bounds = co->m_bounds;
  EXPECT_TRUE(Enabled(states, 57634)) << "Copy, with a selection";
  states->SendMessage(WM_COMMAND, 57634);  // Edit > Copy
  AfxPumpMessages();
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  EXPECT_EQ(GetClipboardOwner(), states->GetSafeHwnd());
  // what another program sees: the private type, the pictures
  const QMimeData* md = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(md, nullptr);
  const QStringList types = md->formats();
  for (const char* type : {"application/x-lx-named;Loxmere Object", "image/svg+xml", "image/png", "image/bmp",
                           "application/x-lx-format;14", "application/x-lx-format;3", "application/x-lx-format;8"})
    EXPECT_TRUE(types.contains(type)) << type << " in " << types.join(' ').toStdString();
  // the PNG: the state's rectangle at the screen's resolution, the state's
  // fill over most of it (Colorado is nearly a rectangle)
  QImage png;
  ASSERT_TRUE(png.loadFromData(md->data("image/png")));
  EXPECT_EQ(png.width(), MulDiv(bounds.right - bounds.left, 96, g_logPerInch));
  EXPECT_EQ(png.height(), MulDiv(bounds.bottom - bounds.top, 96, g_logPerInch));
  const QRgb fill = png.pixel(png.width() / 2, png.height() / 2) & 0xFFFFFF;
  EXPECT_EQ(fill, 0xFF0000u) << "the state is drawn";
  int filled = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x)
      filled += (png.pixel(x, y) & 0xFFFFFF) == fill;
  EXPECT_GT(filled, png.width() * png.height() * 8 / 10);
  QImage bmp;
  ASSERT_TRUE(bmp.loadFromData(md->data("image/bmp"), "BMP"));
  EXPECT_EQ(bmp.size(), png.size());
  // the SVG: the same picture, drawn by another reader
  QSvgRenderer svg(md->data("image/svg+xml"));
  ASSERT_TRUE(svg.isValid());
  QImage drawn(png.size(), QImage::Format_RGB32);
  drawn.fill(Qt::white);
  QPainter painter(&drawn);
  svg.render(&painter, QRectF(0, 0, drawn.width(), drawn.height()));
  painter.end();
  EXPECT_EQ(drawn.pixel(drawn.width() / 2, drawn.height() / 2) & 0xFFFFFF, fill);

  // Edit > Paste into a second map, where the user clicks
  CPlotView* second = NewMap();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, states);
  EXPECT_TRUE(Enabled(second, 57637)) << "Paste";
  const POINT at = ClickMiddleOnPlacement(second);
  second->SendMessage(WM_COMMAND, 57637);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  std::vector<DL_Area*> pasted = ObjectsOf<DL_Area>(ListOf(second));
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_TRUE(pasted[0]->IsSelected());
  EXPECT_EQ(pasted[0]->m_bounds.right - pasted[0]->m_bounds.left, bounds.right - bounds.left);
  EXPECT_EQ(pasted[0]->m_bounds.bottom - pasted[0]->m_bounds.top, bounds.bottom - bounds.top);
  const double cell = g_logPerInch / 8.0;  // the grid the corner snaps to, at most
  EXPECT_NEAR((pasted[0]->m_bounds.left + pasted[0]->m_bounds.right) / 2.0, at.x, cell);
  EXPECT_NEAR((pasted[0]->m_bounds.top + pasted[0]->m_bounds.bottom) / 2.0, at.y, cell);
  ASSERT_NE(pasted[0]->GetPIDLabel(), nullptr);
  EXPECT_STREQ(pasted[0]->GetPIDLabel()->m_text.c_str(), "CO");
  {
    CurrentDocScope current(DocOf(second), second);
    char undo[256] = "";
    ASSERT_TRUE(GetUndoMenuText(undo, false));
    EXPECT_NE(std::string(undo).find("Paste"), std::string::npos) << undo;
  }

  // the map copied from closes: the pictures stay for other programs
  states->GetParentFrame()->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  md = QGuiApplication::clipboard()->mimeData();
  QImage kept;
  ASSERT_TRUE(kept.loadFromData(md->data("image/png")));
  EXPECT_EQ(kept.size(), png.size());
  EXPECT_TRUE(md->formats().contains("image/svg+xml"));
  EXPECT_TRUE(IsClipboardFormatAvailable(ClipboardFormats()[PASTE_OBJECTS].format));
}

// Another program's SVG picture without a size of its own, 3 : 1: Paste
// takes the enhanced metafile (its view box as pixels of 1/96 in); Paste
// Special's "Picture" the metafile picture of proportions only, 2 in wide
// and 2/3 in high. The map shows it.
TEST_F(ClipboardWindows, AnotherProgramsSvgPastesAsAMetafileOfItsSizeOrAsAPictureOfTwoInches)
{
  CPlotView* view = NewMap();
  ASSERT_NE(view, nullptr);
  OtherProgramPuts("image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 100\">"
                                    "<rect width=\"300\" height=\"100\" fill=\"#ff0000\"/></svg>");
  EXPECT_TRUE(Enabled(view, 57637));
  std::vector<std::string> listed;
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* box = static_cast<CListBox*>(dlg->GetDlgItem(100));
    int picture = -1;
    for (int i = 0; i < box->GetCount(); ++i) {
      CString text;
      box->GetText(i, text);
      listed.push_back(static_cast<const char*>(text));
      if (listed.back() == "Picture")
        picture = i;
    }
    box->SetCurSel(picture);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), 0);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ClickMiddleOnPlacement(view);
  view->SendMessage(WM_COMMAND, 57639);  // Edit > Paste Special...
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  EXPECT_EQ(listed, (std::vector<std::string>{"Enhanced Metafile", "Picture"}));
  std::vector<DL_Metafile*> made = ObjectsOf<DL_Metafile>(ListOf(view));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(made[0]->IsSelected());
  EXPECT_NEAR(made[0]->m_frame.right - made[0]->m_frame.left, 2.0 * g_logPerInch, 1);
  EXPECT_NEAR(made[0]->m_frame.bottom - made[0]->m_frame.top, 2.0 * g_logPerInch / 3, 1);
  // shown in the map: red over the picture's place
  DocOf(view)->InvalidateViews(nullptr);
  AfxPumpMessages();
  CPicture shot;
  ASSERT_TRUE(GrabWindowPicture(view, shot));
  SavePicture((std::string(LX_PROGRAM_DIR) + "/../pasted_picture.png").c_str(), shot);
  RECT place{static_cast<LONG>(made[0]->m_frame.left), static_cast<LONG>(made[0]->m_frame.top),
             static_cast<LONG>(made[0]->m_frame.right), static_cast<LONG>(made[0]->m_frame.bottom)};
  POINT corners[2] = {{place.left, place.top}, {place.right, place.bottom}};
  view->LogicalToDevice(corners, 2);
  const int expected = std::abs(corners[1].x - corners[0].x) * std::abs(corners[1].y - corners[0].y);
  EXPECT_GT(Pixels(shot, 255, 0, 0), expected * 8 / 10);
  // Paste: the enhanced metafile, 300 x 100 pixels of 1/96 in
  ClickMiddleOnPlacement(view);
  view->SendMessage(WM_COMMAND, 57637);
  AfxPumpMessages();
  made = ObjectsOf<DL_Metafile>(ListOf(view));
  ASSERT_EQ(made.size(), 2u);
  EXPECT_FALSE(made[0]->IsSelected());
  EXPECT_NEAR(made[1]->m_frame.right - made[1]->m_frame.left, 300.0 / 96 * g_logPerInch, g_logPerInch / 1000.0);
  EXPECT_NEAR(made[1]->m_frame.bottom - made[1]->m_frame.top, 100.0 / 96 * g_logPerInch, g_logPerInch / 1000.0);
}

// A one-line picture broken apart: the line's box gets a width equal to its
// height, so the curve stands upright in the middle of the placement, from
// its top to its bottom, not turned over.
TEST_F(ClipboardWindows, AnSvgLineBrokenApartStandsUprightInTheMiddleOfItsPlace)
{
  CPlotView* view = NewMap();
  ASSERT_NE(view, nullptr);
  OtherProgramPuts("image/svg+xml",
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1in\" height=\"2in\" viewBox=\"0 0 10 20\">"
                   "<polyline points=\"5,0 5,20\" fill=\"none\" stroke=\"#000000\"/></svg>");
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* box = static_cast<CListBox*>(dlg->GetDlgItem(100));
    box->SetCurSel(0);  // "Enhanced Metafile"
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), 0);
    dlg->CheckDlgButton(101, 1);  // "&Break apart metafiles"
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  const POINT at = ClickMiddleOnPlacement(view);
  view->SendMessage(WM_COMMAND, 57639);
  AfxPumpMessages();
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  EXPECT_TRUE(ObjectsOf<DL_Metafile>(ListOf(view)).empty());
  std::vector<DL_Curve*> curves = ObjectsOf<DL_Curve>(ListOf(view));
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_TRUE(curves[0]->IsSelected());
  GPOINT* v = nullptr;
  ASSERT_EQ(curves[0]->GetVertices(&v), 2);
  CAutoBuffer placed;
  ASSERT_TRUE(curves[0]->TransformVertices(&v, 2, &placed));
  const double inch = g_logPerInch, cell = inch / 8;
  EXPECT_NEAR(v[0].x, v[1].x, 1e-6) << "upright";
  EXPECT_NEAR(v[0].x, at.x, cell) << "in the middle of the 1 in x 2 in place";
  EXPECT_LT(v[0].y, v[1].y) << "its first point on top, as drawn";
  // the line's rectangle (its pen's half width around it) fills the place
  EXPECT_GT(v[1].y - v[0].y, 1.8 * inch);
  EXPECT_LE(v[1].y - v[0].y, 2 * inch);
  EXPECT_NEAR((v[0].y + v[1].y) / 2, at.y, cell);
  {
    CurrentDocScope current(DocOf(view), view);
    ASSERT_TRUE(UndoLastTransaction());
  }
  EXPECT_TRUE(ObjectsOf<DL_Curve>(ListOf(view)).empty()) << "one step";
}

// Another program's PNG: a bitmap object at the screen's resolution, shown
// in the map.
TEST_F(ClipboardWindows, AnotherProgramsPngPastesAsABitmapObject)
{
  CPlotView* view = NewMap();
  ASSERT_NE(view, nullptr);
  QImage image(96, 48, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 255));
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&png, "PNG"));
  OtherProgramPuts("image/png", png.data());
  EXPECT_EQ(FindPasteFormat(DocOf(view)), PASTE_BITMAP);
  ClickMiddleOnPlacement(view);
  view->SendMessage(WM_COMMAND, 57637);
  AfxPumpMessages();
  std::vector<DL_Bitmap*> made = ObjectsOf<DL_Bitmap>(ListOf(view));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(made[0]->IsSelected());
  EXPECT_NEAR(made[0]->m_bounds.right - made[0]->m_bounds.left, g_logPerInch, 2);
  EXPECT_NEAR(made[0]->m_bounds.bottom - made[0]->m_bounds.top, g_logPerInch / 2, 2);
  DocOf(view)->InvalidateViews(nullptr);
  AfxPumpMessages();
  CPicture shot;
  ASSERT_TRUE(GrabWindowPicture(view, shot));
  POINT corners[2] = {{made[0]->m_bounds.left, made[0]->m_bounds.top}, {made[0]->m_bounds.right, made[0]->m_bounds.bottom}};
  view->LogicalToDevice(corners, 2);
  const int expected = std::abs(corners[1].x - corners[0].x) * std::abs(corners[1].y - corners[0].y);
  EXPECT_GT(Pixels(shot, 0, 0, 255), expected * 8 / 10);
}

}  // namespace
