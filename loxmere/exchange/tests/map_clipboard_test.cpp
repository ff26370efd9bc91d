// Map objects through the clipboard between two documents: the private
// stream rescaled from 500 000 to 1 000 000 logical units per inch with its
// line styles re-indexed into the target's table, streams of a newer
// version and other magic numbers, a busy clipboard, a cancelled placement,
// bitmaps, the sizes of metafile pictures and boxes, and the "Clipboard
// Formats" dialog keeping its choice in map.set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/Input.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/LayerList.h"
#include "document/PlotLayer.h"
#include "document/tests/doc_test_support.h"
#include "exchange/Dib.h"
#include "exchange/MapClipboard.h"
#include "mapview/MergeDocumentsDlg.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "shell/DefaultSettings.h"
#include "testsupport/InternalError.h"
#include "vazudur2/MetafileExchange.h"

namespace {

class MapClipboardTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxClearModalActions();
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
  }
  void TearDown() override
  {
    SetPastePlacementTool(nullptr);
    AfxClearModalActions();
    target.reset();
    DocFixture::TearDown();
  }
  CDisplayList* List(CPlotDoc* d) { return d->GetActiveLayer()->GetDisplayList(); }
  std::vector<DL_Area*> Areas(CPlotDoc* d)
  {
    std::vector<DL_Area*> out;
    for (POSITION pos = List(d)->GetHeadPosition(); pos;)
      if (auto* a = dynamic_cast<DL_Area*>(List(d)->GetNextObject(pos)))
        out.push_back(a);
    return out;
  }
  static vkc::LINEITEM Style(const char* name, LONG dash)
  {
    vkc::LINEITEM item;
    std::strcpy(item.name, name);
    item.type = 3;
    item.count = 1;
    item.values[0] = dash;
    return item;
  }
  std::unique_ptr<CPlotDoc> target;
};

TEST_F(MapClipboardTest, ObjectsDoubleTheirCoordinatesAndTakeTheTargetsStyleIndexes)
{
  g_logPerInch = 500000;
  doc->m_lineStyleTable.Add(Style("Short", 10));
  const int dashed = doc->m_lineStyleTable.Add(Style("Dashed", 40));
  DL_Area* square = AddSquare(List(doc.get()), 1000, 2000, 500);
  LINEBUNDLE line;
  square->GetLineBundle(&line);
  line.style = static_cast<SHORT>(1000 + dashed);
  square->SetLineBundle(&line, 0xFFFF, false);
  AddSquare(List(doc.get()), 5000, 5000, 100);  // not selected: not copied
  Select(square);
  ASSERT_TRUE(CopyMapObjects(doc.get()));
  EXPECT_EQ(FindPasteFormat(doc.get()), PASTE_OBJECTS);

  // the target: another program run at twice the units, other styles first
  g_logPerInch = 1000000;
  target = std::make_unique<CPlotDoc>();
  CurrentDocScope current(target.get(), nullptr);
  for (const char* name : {"One", "Two", "Three"})
    target->m_lineStyleTable.Add(Style(name, 5));
  ASSERT_TRUE(PasteMapObjects(target.get()));
  std::vector<DL_Area*> pasted = Areas(target.get());
  ASSERT_EQ(pasted.size(), 1u);
  DL_Area* copy = pasted[0];
  EXPECT_TRUE(copy->IsSelected());
  // 500 units became 1000, placed centred on the page origin
  EXPECT_EQ(copy->m_bounds.right - copy->m_bounds.left, 1000);
  EXPECT_EQ(copy->m_bounds.bottom - copy->m_bounds.top, 1000);
  EXPECT_EQ(copy->m_bounds.left, -500);
  EXPECT_EQ(copy->m_bounds.top, -500);
  GPOINT* v = nullptr;
  ASSERT_EQ(copy->GetVertices(&v), 5);
  // the style is the target's own entry of the same pattern
  LINEBUNDLE pastedLine;
  copy->GetLineBundle(&pastedLine);
  ASSERT_GE(pastedLine.style, 1000);
  vkc::LINEITEM item;
  ASSERT_TRUE(target->m_lineStyleTable.Get(pastedLine.style - 1000, &item));
  EXPECT_STREQ(item.name, "Dashed");
  EXPECT_EQ(item.values[0], 40);
  EXPECT_NE(pastedLine.style, 1000 + dashed) << "re-indexed, not copied";
  // one undo step "Paste" takes it away again
  char name[256] = "";
  ASSERT_TRUE(GetUndoMenuText(name, false));
  EXPECT_NE(std::string(name).find("Paste"), std::string::npos) << name;
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(Areas(target.get()).empty());
}

TEST_F(MapClipboardTest, NewerStreamsBusyClipboardsAndCancelledPlacementsPasteNothing)
{
  DL_Area* square = AddSquare(List(doc.get()), 0, 0, 100);
  Select(square);
  HGLOBAL block = WriteClipboardObjects(doc.get());
  ASSERT_NE(block, nullptr);
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), 10642);
  EXPECT_EQ(bytes[2] | (bytes[3] << 8), 704);
  const DWORD units = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<DWORD>(bytes[7]) << 24);
  EXPECT_EQ(units, static_cast<DWORD>(g_logPerInch));
  // version 705
  bytes[2] = 705 & 0xFF;
  bytes[3] = 705 >> 8;
  GlobalUnlock(block);
  const size_t before = Areas(doc.get()).size();
  ui.dialogs.clear();
  EXPECT_FALSE(ReadClipboardObjects(block, doc.get()));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Unable to read newer file format");
  EXPECT_EQ(Areas(doc.get()).size(), before);
  // version 704 again, but the placement is cancelled: nothing, no step
  bytes = static_cast<BYTE*>(GlobalLock(block));
  bytes[2] = 704 & 0xFF;
  bytes[3] = 704 >> 8;
  GlobalUnlock(block);
  OpenClipboard(nullptr);
  EmptyClipboard();
  SetClipboardData(ClipboardFormats()[PASTE_OBJECTS].format, block);
  CloseClipboard();
  int asked = 0;
  SetPastePlacementTool([&](CPlotDoc*, int w, int h, RECT*) {
    ++asked;
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    return false;
  });
  char undoBefore[256] = "";
  const bool hadUndo = GetUndoMenuText(undoBefore, false);
  ui.dialogs.clear();
  EXPECT_FALSE(PasteMapObjects(doc.get()));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Areas(doc.get()).size(), before);
  EXPECT_TRUE(ui.dialogs.empty());
  char undoAfter[256] = "";
  EXPECT_EQ(GetUndoMenuText(undoAfter, false), hadUndo);
  EXPECT_STREQ(undoAfter, undoBefore);
  EXPECT_TRUE(IsUndoTransactionClosed());
  // placed by the tool at its rectangle
  SetPastePlacementTool([](CPlotDoc*, int w, int h, RECT* out) {
    *out = RECT{300, 400, 300 + w, 400 + h};
    return true;
  });
  ASSERT_TRUE(PasteMapObjects(doc.get()));
  std::vector<DL_Area*> all = Areas(doc.get());
  ASSERT_EQ(all.size(), before + 1);
  EXPECT_EQ(all.back()->m_bounds.left, 300);
  EXPECT_EQ(all.back()->m_bounds.top, 400);
  EXPECT_FALSE(square->IsSelected()) << "the pasted objects are the selection";
  // a busy clipboard: another window holds it open
  OpenClipboard(reinterpret_cast<HWND>(0x51));
  ui.dialogs.clear();
  EXPECT_FALSE(PasteMapObjects(doc.get()));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Unable to open clipboard");
  CloseClipboard();
  // wrong magic: the internal error
  HGLOBAL bad = GlobalAlloc(GMEM_MOVEABLE, 8);
  std::memset(GlobalLock(bad), 0, 8);
  GlobalUnlock(bad);
  LX_EXPECT_THROW(ReadClipboardObjects(bad, doc.get()), CUserException);
  GlobalFree(bad);
}

// Copy All Layers: every layer's objects, selected or not, with their ID
// labels, paste into the other document's active layer as one selection
// keeping their places relative to each other.
TEST_F(MapClipboardTest, CopyAllLayersPastesEveryLayersObjectsIntoTheOtherDocument)
{
  DL_Area* state = AddSquare(List(doc.get()), 0, 0, 100);
  AddLabel(List(doc.get()), state, DOK_PID, "CA");
  PlotLayer* second = doc->GetLayerList().AddLayer("Roads", true);
  ASSERT_NE(second, nullptr);
  AddSquare(second->GetDisplayList(), 300, 200, 50);
  PlotLayer* cartogram = doc->GetLayerList().AddLayer("Circles", true);
  AddSquare(cartogram->GetDisplayList(), 900, 900, 50);
  cartogram->SetMapType(MAP_CARTOGRAM);  // its circles are made, not copied
  ASSERT_TRUE(CopyAllLayersToClipboard(doc.get()));
  EXPECT_EQ(FindPasteFormat(doc.get()), PASTE_OBJECTS);
  EXPECT_EQ(MapClipboard().rect.left, 0);
  EXPECT_EQ(MapClipboard().rect.right, 350);

  target = std::make_unique<CPlotDoc>();
  CurrentDocScope current(target.get(), nullptr);
  ASSERT_TRUE(PasteMapObjects(target.get()));
  std::vector<DL_Area*> pasted = Areas(target.get());
  ASSERT_EQ(pasted.size(), 2u);
  EXPECT_TRUE(pasted[0]->IsSelected() && pasted[1]->IsSelected());
  ASSERT_NE(pasted[0]->GetPIDLabel(), nullptr);
  EXPECT_STREQ(pasted[0]->GetPIDLabel()->m_text.GetString(), "CA");
  EXPECT_EQ(pasted[1]->GetPIDLabel(), nullptr);
  EXPECT_EQ(pasted[1]->m_bounds.left - pasted[0]->m_bounds.left, 300);
  EXPECT_EQ(pasted[1]->m_bounds.top - pasted[0]->m_bounds.top, 200);
  EXPECT_EQ(pasted[1]->m_bounds.right - pasted[1]->m_bounds.left, 50);
  // the source is as it was
  EXPECT_FALSE(state->IsSelected());
  EXPECT_EQ(state->m_bounds.left, 0);
  cartogram->SetMapType(MAP_BASE);
}

TEST_F(MapClipboardTest, ACopyOnACartogramLayerWritesNothing)
{
  Select(AddSquare(List(doc.get()), 0, 0, 100));
  doc->GetActiveLayer()->SetMapType(MAP_CARTOGRAM);
  EXPECT_EQ(WriteClipboardObjects(doc.get()), nullptr);
  doc->GetActiveLayer()->SetMapType(MAP_BASE);
}

TEST_F(MapClipboardTest, MetafilePictureSizesAndBoxesWithoutWidth)
{
  g_logPerInch = 1000000;
  // negative extent: proportions only, the larger side two inches
  SIZE s = MetafilePictSize(-3, 1);
  EXPECT_EQ(s.cx, 2000000);
  EXPECT_EQ(s.cy, 666667) << "2/3 in";
  s = MetafilePictSize(-1, 3);
  EXPECT_EQ(s.cx, 666667);
  EXPECT_EQ(s.cy, 2000000);
  s = MetafilePictSize(0, 55);
  EXPECT_EQ(s.cx, 2000000);
  EXPECT_EQ(s.cy, 2000000);
  s = MetafilePictSize(2540, 5080);  // 0.01 mm: 1 in x 2 in
  EXPECT_EQ(s.cx, 1000000);
  EXPECT_EQ(s.cy, 2000000);
  // one vertical line: as wide as it is tall, centred on it
  GRECT line{10, 0, 10, 40};
  GiveMetafileBoxSize(&line);
  EXPECT_DOUBLE_EQ(line.left, -10);
  EXPECT_DOUBLE_EQ(line.right, 30);
  EXPECT_DOUBLE_EQ(line.top, 0);
  EXPECT_DOUBLE_EQ(line.bottom, 40);
  // a horizontal one: as tall as it is wide
  GRECT flat{0, 5, 20, 5};
  GiveMetafileBoxSize(&flat);
  EXPECT_DOUBLE_EQ(flat.bottom - flat.top, 20);
  EXPECT_DOUBLE_EQ(flat.top, -5);
  // a point gets a size of its own; an empty box stays empty
  GRECT point{0, 0, 0, 0};
  GiveMetafileBoxSize(&point);
  EXPECT_GT(point.right - point.left, 0);
  EXPECT_GT(point.bottom - point.top, 0);
  GRECT empty{5, 5, 1, 1};
  GiveMetafileBoxSize(&empty);
  EXPECT_DOUBLE_EQ(empty.left, 5);
}

TEST_F(MapClipboardTest, ABitmapPastesAsAnImageObjectAtScreenResolution)
{
  // 96 x 48 pixels at 96 pixels per inch: 1 in x 0.5 in
  const int w = 96, h = 48;
  std::vector<BYTE> rgb(static_cast<size_t>(DIBRowSize(w, 24)) * h, 0x80);
  BITMAPINFOHEADER* dib = InitDIBHeader(w, h, 24, 0);
  std::memcpy(DIBBits(dib), rgb.data(), rgb.size());
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(DIBBlockSize(dib)));
  std::memcpy(GlobalLock(block), dib, static_cast<size_t>(DIBBlockSize(dib)));
  GlobalUnlock(block);
  std::free(dib);
  OpenClipboard(nullptr);
  EmptyClipboard();
  SetClipboardData(CF_DIB, block);
  CloseClipboard();
  EXPECT_EQ(FindPasteFormat(doc.get()), PASTE_BITMAP);
  ASSERT_TRUE(PasteMapObjects(doc.get()));
  DL_Bitmap* image = nullptr;
  for (POSITION pos = List(doc.get())->GetHeadPosition(); pos;)
    if (auto* b = dynamic_cast<DL_Bitmap*>(List(doc.get())->GetNextObject(pos)))
      image = b;
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->IsSelected());
  EXPECT_NEAR(image->m_bounds.right - image->m_bounds.left, g_logPerInch, 2);
  EXPECT_NEAR(image->m_bounds.bottom - image->m_bounds.top, g_logPerInch / 2, 2);
  // one undo step takes the image away
  ASSERT_TRUE(UndoLastTransaction());
  bool left = false;
  for (POSITION pos = List(doc.get())->GetHeadPosition(); pos;)
    left = left || dynamic_cast<DL_Bitmap*>(List(doc.get())->GetNextObject(pos)) != nullptr;
  EXPECT_FALSE(left);
  // a block that is no DIB
  HGLOBAL junk = GlobalAlloc(GMEM_MOVEABLE, 4);
  OpenClipboard(nullptr);
  EmptyClipboard();
  SetClipboardData(CF_DIB, junk);
  CloseClipboard();
  ui.dialogs.clear();
  EXPECT_FALSE(PasteMapObjects(doc.get()));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Unable to create bitmap");
}

TEST_F(MapClipboardTest, ATextPastesAsATextObjectWithItsBracesEscaped)
{
  ASSERT_TRUE(CopyTextToClipboard("A7 {north}"));
  EXPECT_EQ(FindPasteFormat(doc.get()), PASTE_TEXT);
  ASSERT_TRUE(PasteMapObjects(doc.get()));
  DL_Text* text = nullptr;
  for (POSITION pos = List(doc.get())->GetHeadPosition(); pos;)
    if (auto* t = dynamic_cast<DL_Text*>(List(doc.get())->GetNextObject(pos)))
      text = t;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_kind, DOK_TEXT);
  EXPECT_TRUE(text->IsSelected());
  EXPECT_NE(std::string(text->m_text).find("A7 \\{north\\}"), std::string::npos) << text->m_text;
  // an empty text pastes nothing and succeeds
  ASSERT_TRUE(CopyTextToClipboard(""));
  const int count = List(doc.get())->GetCount();
  EXPECT_TRUE(PasteFromClipboard(PASTE_TEXT, doc.get()));
  EXPECT_EQ(List(doc.get())->GetCount(), count);
}

TEST_F(MapClipboardTest, TheFormatsDialogRemembersTheChoiceAndTheBreakApartBox)
{
  for (const char* name : {"PasteFmt", "PasteBreak"})
    g_defaultSettings[FindDefSetIndex(name)].flags = DSMARK_RUN;
  ASSERT_TRUE(CopyTextToClipboard("A7"));
  Select(AddSquare(List(doc.get()), 0, 0, 100));
  HGLOBAL objects = WriteClipboardObjects(doc.get());
  OpenClipboard(nullptr);
  SetClipboardData(ClipboardFormats()[PASTE_OBJECTS].format, objects);
  CloseClipboard();
  std::vector<std::string> listed;
  bool breakEnabled = true;
  AfxQueueModalAction([&](CWnd* w) {
    auto* list = static_cast<CListBox*>(w->GetDlgItem(100));
    for (int i = 0; i < list->GetCount(); ++i) {
      CString s;
      list->GetText(i, s);
      listed.push_back(static_cast<const char*>(s));
    }
    breakEnabled = w->GetDlgItem(101)->IsWindowEnabled();
    w->CheckDlgButton(101, 1);
    list->SetCurSel(1);  // Text
    w->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), 0);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  CClipboardFormatsDlg dlg(doc.get());
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(listed, (std::vector<std::string>{"Loxmere Object", "Text"}));
  EXPECT_FALSE(breakEnabled) << "only for metafiles";
  EXPECT_EQ(dlg.m_code, PASTE_TEXT);
  CString kept;
  GetDefSetString(DS_PasteFmt, "", kept);
  EXPECT_EQ(std::string(kept), "Text");
  WORD breakApart = 0;
  GetDefSetUShort(DS_PasteBreak, 0, breakApart, DSCHECK_GE_LE, 0, 1);
  EXPECT_EQ(breakApart, 1);
  // the next time the last format is selected
  int selected = -1;
  AfxQueueModalAction([&](CWnd* w) {
    selected = static_cast<CListBox*>(w->GetDlgItem(100))->GetCurSel();
    static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
  });
  CClipboardFormatsDlg again(doc.get());
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(FindFormatByName("device independent BITMAP"), PASTE_BITMAP);
  EXPECT_EQ(FindFormatByName("Loxmere Document"), PASTE_DOCUMENTS);
  EXPECT_EQ(FindFormatByName("Rich Text"), -1);
}

TEST_F(MapClipboardTest, PasteSpecialPastesAnotherOpenDocumentWithAnEmptyClipboard)
{
  ASSERT_TRUE(RegisterProgramDialogs());
  g_defaultSettings[FindDefSetIndex("PasteFmt")].flags = DSMARK_RUN;
  EXPECT_FALSE(PasteSpecial(doc.get())) << "nothing on the clipboard and no other document";
  target = std::make_unique<CPlotDoc>();
  {
    CurrentDocScope current(target.get(), nullptr);
    target->m_layers.AddLayer("Wells", true);
    AddSquare(List(target.get()), 100, 100, 50);
  }
  target->SetTitle("wells");
  std::vector<std::string> formats;
  bool appendShown = false;
  AfxQueueModalAction([&](CWnd* w) {
    auto* list = static_cast<CListBox*>(w->GetDlgItem(100));
    for (int i = 0; i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      formats.push_back(static_cast<const char*>(text));
    }
    list->SetCurSel(list->GetCount() - 1);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  AfxQueueModalAction([&](CWnd* w) {
    appendShown = w->IsDlgButtonChecked(102) != 0;
    w->CheckDlgButton(102, 0);
    static_cast<CListBox*>(w->GetDlgItem(101))->SetSel(0, TRUE);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_TRUE(PasteSpecial(doc.get()));
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(formats, (std::vector<std::string>{"Loxmere Document"}));
  EXPECT_TRUE(appendShown);
  EXPECT_TRUE(PasteDocumentsAppend()) << "the choice made here is not kept";
  EXPECT_EQ(Names(), (std::vector<std::string>{"Layer #1", "Layer #1", "Wells"}));
}

// The copied objects' picture and the formats made from it: the metafile
// picture of the frame's size in 0.01 mm, the bitmap at the screen's
// resolution with the square's colour; past 32 bits the picture's size is
// reduced (5066), a bitmap beyond any memory is refused (5029).
TEST_F(MapClipboardTest, TheCopiedPictureRendersTheMetafileFormatsAndTheBitmap)
{
  g_logPerInch = 1000000;
  // a red square of 2 in
  DL_Area* square = AddSquare(List(doc.get()), 0, 0, 2000000);
  FILLBUNDLE fill;
  square->GetFillBundle(&fill);
  fill.fgColor = RGB(255, 0, 0);
  fill.pattern = -2;
  square->SetFillBundle(&fill, 0xFFFF);
  Select(square);
  AddSquare(List(doc.get()), 4000000, 0, 100);  // not selected: not in the picture
  ASSERT_TRUE(CopyMapObjects(doc.get()));
  ASSERT_NE(MapClipboard().metafile, nullptr);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB)) << "no view to render them: not offered";
  IMARECT frame{};
  ASSERT_TRUE(GetEnhMetaFileFrame(MapClipboard().metafile, &frame));
  EXPECT_DOUBLE_EQ(frame.right - frame.left, 193) << "2 in at 96 pixels per inch, and one";
  // the metafile picture: anisotropic, the frame in 0.01 mm
  HANDLE pict = MapClipboard().RenderFormat(CF_METAFILEPICT);
  ASSERT_NE(pict, nullptr);
  METAFILEPICT header{};
  HENHMETAFILE picture = MetafileFromPictBlock(GlobalLock(pict), GlobalSize(pict), &header);
  GlobalUnlock(pict);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(header.mm, 8);
  EXPECT_EQ(header.xExt, 5106) << "193 / 96 in";
  EXPECT_EQ(header.yExt, 5106);
  DeleteEnhMetaFile(picture);
  GlobalFree(pict);
  // the enhanced metafile: a copy of the stored one
  HANDLE enhanced = MapClipboard().RenderFormat(CF_ENHMETAFILE);
  ASSERT_NE(enhanced, nullptr);
  EXPECT_EQ(GlobalSize(enhanced), GetEnhMetaFileBits(MapClipboard().metafile, 0, nullptr));
  GlobalFree(enhanced);
  // the bitmap: 192 x 192 pixels, red where the square is
  HANDLE bitmap = MapClipboard().RenderFormat(CF_DIB);
  ASSERT_NE(bitmap, nullptr);
  auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(bitmap));
  EXPECT_EQ(dib->biWidth, 192);
  EXPECT_EQ(dib->biHeight, 192);
  ASSERT_EQ(dib->biBitCount, 24);
  const BYTE* middle = DIBBits(dib) + 96 * DIBRowSize(192, 24) + 96 * 3;
  EXPECT_EQ(RGB(middle[2], middle[1], middle[0]), RGB(255, 0, 0));
  GlobalUnlock(bitmap);
  GlobalFree(bitmap);
  EXPECT_EQ(MapClipboard().RenderFormat(CF_TEXT), nullptr);

  // a million inches: the picture's size reduced, no bitmap
  g_logPerInch = 1000;
  List(doc.get())->DeselectAll(false, false);
  Select(AddSquare(List(doc.get()), 0, 0, 1000000000));
  ASSERT_TRUE(CopyMapObjects(doc.get()));
  ui.dialogs.clear();
  pict = MapClipboard().RenderFormat(CF_METAFILEPICT);
  ASSERT_NE(pict, nullptr);
  std::memcpy(&header, GlobalLock(pict), sizeof header);
  GlobalUnlock(pict);
  GlobalFree(pict);
  EXPECT_EQ(header.xExt, 2147483647);
  EXPECT_EQ(header.yExt, 2147483647);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Clipboard metafile size exceeded.  Resetting to max");
  ui.dialogs.clear();
  EXPECT_EQ(MapClipboard().RenderFormat(CF_DIB), nullptr);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Unable to create bitmap");
}

// Metafiles on the clipboard as metafile objects: an enhanced metafile at
// its frame's size, a metafile picture of proportions only (3 : 1) at
// 2 in x 2/3 in; a mapping mode of neither kind, a damaged picture and a
// cancelled placement paste nothing.
TEST_F(MapClipboardTest, MetafilesPasteAsMetafileObjectsOfTheirSizes)
{
  g_logPerInch = 1000000;
  IMARECT frame{0, 0, 192, 96};  // 2 in x 1 in at 96 pixels per inch
  HGDC rec = g_imaFnTab.OpenMetafileDevice(nullptr, &frame, "box");
  CGDC g;
  g.SetHGDC(rec);
  g.Rectangle(10, 10, 100, 50);
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec);
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  ASSERT_NE(mf, nullptr);
  auto put = [](UINT format, HGLOBAL block) {
    OpenClipboard(nullptr);
    EmptyClipboard();
    SetClipboardData(format, block);
    CloseClipboard();
  };
  auto metafiles = [&] {
    std::vector<DL_Metafile*> out;
    for (POSITION pos = List(doc.get())->GetHeadPosition(); pos;)
      if (auto* m = dynamic_cast<DL_Metafile*>(List(doc.get())->GetNextObject(pos)))
        out.push_back(m);
    return out;
  };
  put(CF_ENHMETAFILE, MetafileToBlock(mf));
  EXPECT_EQ(FindPasteFormat(doc.get()), PASTE_METAFILE);
  ASSERT_TRUE(PasteMapObjects(doc.get()));
  ASSERT_EQ(metafiles().size(), 1u);
  DL_Metafile* pasted = metafiles()[0];
  EXPECT_TRUE(pasted->IsSelected());
  EXPECT_TRUE(pasted->m_enhanced);
  EXPECT_NEAR(pasted->m_frame.right - pasted->m_frame.left, 2000000, 1);
  EXPECT_NEAR(pasted->m_frame.bottom - pasted->m_frame.top, 1000000, 1);
  EXPECT_DOUBLE_EQ(pasted->m_frame.left, -1000000) << "centred on the page origin";
  EXPECT_EQ(GetEnhMetaFileRecordCount(pasted->m_hPicture), GetEnhMetaFileRecordCount(mf));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_TRUE(metafiles().empty());

  // 3 : 1 by proportions only
  put(CF_METAFILEPICT, MetafilePictToBlock(METAFILEPICT{8, -3, -1}, mf));
  EXPECT_EQ(FindPasteFormat(doc.get()), PASTE_PICTURE);
  ASSERT_TRUE(PasteMapObjects(doc.get()));
  ASSERT_EQ(metafiles().size(), 1u);
  EXPECT_NEAR(metafiles()[0]->m_frame.right - metafiles()[0]->m_frame.left, 2000000, 1);
  EXPECT_NEAR(metafiles()[0]->m_frame.bottom - metafiles()[0]->m_frame.top, 666667, 1);
  ASSERT_TRUE(UndoLastTransaction());

  // what cannot be pasted: a message, nothing pasted, no step
  struct Bad {
    UINT format;
    HGLOBAL block;
    const char* message;
  };
  HGLOBAL damaged = GlobalAlloc(GMEM_MOVEABLE, 16);
  std::memcpy(GlobalLock(damaged), "LXMF and nothing", 16);
  GlobalUnlock(damaged);
  HGLOBAL damagedPicture = MetafilePictToBlock(METAFILEPICT{7, 2540, 2540}, mf);
  std::memset(static_cast<BYTE*>(GlobalLock(damagedPicture)) + 12 + 4, 0x7F, 8);
  GlobalUnlock(damagedPicture);
  const Bad bad[] = {
      {CF_METAFILEPICT, MetafilePictToBlock(METAFILEPICT{1, 2540, 2540}, mf), "Unknown mapping mode in metafile"},
      {CF_ENHMETAFILE, damaged, "Insufficient memory to perform operation"},
      {CF_METAFILEPICT, damagedPicture, "Insufficient memory to perform operation"},
  };
  for (const Bad& b : bad) {
    put(b.format, b.block);
    ui.dialogs.clear();
    EXPECT_FALSE(PasteMapObjects(doc.get())) << b.message;
    ASSERT_EQ(ui.dialogs.size(), 1u) << b.message;
    EXPECT_EQ(ui.dialogs[0].text, b.message);
    EXPECT_TRUE(metafiles().empty()) << b.message;
    EXPECT_TRUE(IsUndoTransactionClosed());
  }
  // a cancelled placement
  put(CF_ENHMETAFILE, MetafileToBlock(mf));
  int asked = 0;
  SetPastePlacementTool([&](CPlotDoc*, int w, int h, RECT*) {
    ++asked;
    EXPECT_EQ(w, 2000000);
    EXPECT_EQ(h, 1000000);
    return false;
  });
  ui.dialogs.clear();
  EXPECT_FALSE(PasteMapObjects(doc.get()));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(metafiles().empty());
  EXPECT_TRUE(ui.dialogs.empty());
  DeleteEnhMetaFile(mf);
}

// A second paste of the same copy into the layer that holds the first: only
// the objects it brings are placed and make its undo step.
TEST_F(MapClipboardTest, ASecondPasteMovesOnlyTheObjectsItBrings)
{
  Select(AddSquare(List(doc.get()), 0, 0, 100));
  ASSERT_TRUE(CopyMapObjects(doc.get()));
  target = std::make_unique<CPlotDoc>();
  CurrentDocScope current(target.get(), nullptr);
  SetPastePlacementTool([](CPlotDoc*, int w, int h, RECT* out) {
    *out = RECT{1000, 1000, 1000 + w, 1000 + h};
    return true;
  });
  ASSERT_TRUE(PasteMapObjects(target.get()));
  SetPastePlacementTool([](CPlotDoc*, int w, int h, RECT* out) {
    *out = RECT{5000, 0, 5000 + w, h};
    return true;
  });
  ASSERT_TRUE(PasteMapObjects(target.get()));
  std::vector<DL_Area*> areas = Areas(target.get());
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0]->m_bounds.left, 1000) << "the first stays where it was put";
  EXPECT_EQ(areas[0]->m_bounds.top, 1000);
  EXPECT_FALSE(areas[0]->IsSelected());
  EXPECT_EQ(areas[1]->m_bounds.left, 5000);
  EXPECT_TRUE(areas[1]->IsSelected());
  ASSERT_TRUE(UndoLastTransaction());
  areas = Areas(target.get());
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0]->m_bounds.left, 1000);
}

}  // namespace
