// The pictures of a copy in the started program: after Edit > Copy of a
// state (and Copy All Layers) the clipboard offers the enhanced metafile,
// the metafile picture and the bitmap, made from the copied objects' picture
// only when a program asks for them; Paste Special pastes the bitmap as an
// image and the picture broken apart into map objects; a map window that
// closes leaves its pictures on the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "app/MainFrame.h"
#include "exchange/Dib.h"
#include "exchange/MapClipboard.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "panes/ObjectManagerBar.h"
#include "shell/DefaultSettings.h"
#include "states_fixture.h"
#include "testmain/TestInput.h"
#include "vazudur2/MetafileExchange.h"

namespace {

class ClipboardFormatsRoad : public lxtest::StatesFixture {
 protected:
  void TearDown() override
  {
    AfxClearModalActions();
    for (CDocument* d : windows.files->Documents())
      d->SetModifiedFlag(false);
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    lxtest::StatesFixture::TearDown();
  }
  // Only the state's largest area (its islands are areas of their own)
  // selected, filled red.
  // Edit > Paste, placed by a click in the view at 1/divisor of its width and
  // height.
  bool PasteClickedAt(CView* into, int divisor)
  {
    RECT client;
    into->GetClientRect(&client);
    const POINT at{(client.left + client.right) / divisor, (client.top + client.bottom) / divisor};
    AfxQueueModalAction([at](CWnd* w) { lxtest::Click(w, at); });
    const bool chosen = frame->MenuBar().ChooseMenuItem("Edit", 57637);
    AfxPumpMessages();
    return chosen;
  }
  DL_Area* SelectRed(CDisplayList* list, const char* pid)
  {
    DL_Area* found = nullptr;
    auto size = [](const RECT& r) { return double(r.right - r.left) * double(r.bottom - r.top); };
    list->DeselectAll(false, false);
    for (POSITION p = list->GetHeadPosition(); p;) {
      DisplayObject* o = list->GetNextObject(p);
      if (o->m_kind == DOK_AREA && o->GetPIDLabel() && o->GetPIDLabel()->m_text.str() == pid &&
          (!found || size(o->m_bounds) > size(found->m_bounds)))
        found = static_cast<DL_Area*>(o);
    }
    if (!found)
      return nullptr;
    FILLBUNDLE red;
    found->GetFillBundle(&red);
    red.fgColor = RGB(255, 0, 0);
    red.pattern = -2;
    found->SetFillBundle(&red, 0xFFFF);
    found->Select(0, false, false);
    list->MarkSelectionStale();
    return found;
  }
  // What another program reads of a format: a copy of the block.
  static std::vector<unsigned char> Read(UINT format)
  {
    std::vector<unsigned char> out;
    if (!OpenClipboard(nullptr))
      return out;
    if (HANDLE h = GetClipboardData(format)) {
      const auto* bytes = static_cast<const unsigned char*>(GlobalLock(h));
      out.assign(bytes, bytes + GlobalSize(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  }
  struct Bitmap {
    int width = 0, height = 0;
    std::vector<unsigned char> block;
    // The pixel at x, y from the top.
    COLORREF At(int x, int y)
    {
      auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
      const int bits = header->biBitCount, row = header->biHeight > 0 ? height - 1 - y : y;
      const BYTE* p = DIBBits(header) + static_cast<size_t>(row) * DIBRowSize(width, bits) + x * (bits / 8);
      return RGB(p[2], p[1], p[0]);
    }
  };
  static Bitmap ReadBitmap()
  {
    Bitmap b;
    b.block = Read(CF_DIB);
    if (b.block.size() < sizeof(BITMAPINFOHEADER))
      return b;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(b.block.data());
    b.width = header->biWidth;
    b.height = std::abs(header->biHeight);
    return b;
  }
  // The logical units of the copied rectangle in pixels of the picture.
  static int Pixels(LONG units, int dpi) { return MulDiv(units, dpi, g_logPerInch); }
  static int CountKind(CDisplayList* list, int kind)
  {
    int n = 0;
    for (POSITION p = list->GetHeadPosition(); p;)
      n += list->GetNextObject(p)->m_kind == kind;
    return n;
  }
};

TEST_F(ClipboardFormatsRoad, ACopiedStateIsOfferedAsMetafilePictureAndBitmap)
{
  CDisplayList* list = layer->GetDisplayList();
  DL_Area* texas = SelectRed(list, "TX");
  ASSERT_NE(texas, nullptr);
  const RECT bounds = texas->m_bounds;
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));  // Copy
  AfxPumpMessages();
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  for (UINT format : {ClipboardFormats()[PASTE_OBJECTS].format, UINT(CF_ENHMETAFILE), UINT(CF_METAFILEPICT),
                      UINT(CF_DIB)})
    EXPECT_TRUE(IsClipboardFormatAvailable(format)) << format;
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));

  // the enhanced metafile: the copied rectangle at the screen's pixels, and one
  const std::vector<unsigned char> emf = Read(CF_ENHMETAFILE);
  ASSERT_FALSE(emf.empty());
  HENHMETAFILE picture = MetafileFromBlock(emf.data(), emf.size());
  ASSERT_NE(picture, nullptr);
  IMARECT frameRect{};
  ENHMETAHEADER header{};
  ASSERT_TRUE(GetEnhMetaFileFrame(picture, &frameRect));
  ASSERT_TRUE(GetEnhMetaFileHeader(picture, sizeof header, &header));
  DeleteEnhMetaFile(picture);
  const int dpiX = header.dpiX, dpiY = header.dpiY;
  ASSERT_GT(dpiX, 0);
  const double pixelsWide = frameRect.right - frameRect.left, pixelsHigh = frameRect.bottom - frameRect.top;
  EXPECT_EQ(pixelsWide, std::lround(double(bounds.right - bounds.left) * dpiX / g_logPerInch) + 1);
  EXPECT_EQ(pixelsHigh, std::lround(double(bounds.bottom - bounds.top) * dpiY / g_logPerInch) + 1);

  // the metafile picture: anisotropic, extents of the frame in 0.01 mm
  const std::vector<unsigned char> pict = Read(CF_METAFILEPICT);
  ASSERT_GE(pict.size(), sizeof(METAFILEPICT));
  METAFILEPICT pictHeader{};
  HENHMETAFILE played = MetafileFromPictBlock(pict.data(), pict.size(), &pictHeader);
  ASSERT_NE(played, nullptr) << "the picture holds the drawing";
  DeleteEnhMetaFile(played);
  EXPECT_EQ(pictHeader.mm, 8);
  EXPECT_EQ(pictHeader.xExt, std::lround(pixelsWide * 2540.0 / dpiX));
  EXPECT_EQ(pictHeader.yExt, std::lround(pixelsHigh * 2540.0 / dpiY));

  // the bitmap: the rectangle at the screen's resolution, white where the
  // state is not (the corners of its rectangle), the state red
  Bitmap dib = ReadBitmap();
  ASSERT_GT(dib.width, 0);
  EXPECT_EQ(dib.width, Pixels(bounds.right - bounds.left, dpiX));
  EXPECT_EQ(dib.height, Pixels(bounds.bottom - bounds.top, dpiY));
  EXPECT_EQ(dib.At(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(dib.At(dib.width - 1, dib.height - 1), RGB(255, 255, 255));
  // central Texas, about a third from the left and half way down
  EXPECT_EQ(dib.At(dib.width / 2, dib.height / 2), RGB(255, 0, 0));

  // Copy All Layers: the picture of the whole map
  RECT whole{};
  ASSERT_TRUE(list->GetBounds(&whole, false, false, true, true));
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 1010));
  AfxPumpMessages();
  dib = ReadBitmap();
  EXPECT_EQ(dib.width, Pixels(whole.right - whole.left, dpiX));
  EXPECT_EQ(dib.height, Pixels(whole.bottom - whole.top, dpiY));
  int red = 0, painted = 0;
  for (int y = 0; y < dib.height; y += 4)
    for (int x = 0; x < dib.width; x += 4) {
      const COLORREF c = dib.At(x, y);
      red += c == RGB(255, 0, 0);
      painted += c != RGB(255, 255, 255);
    }
  EXPECT_GT(red, 0) << "Texas among the states";
  EXPECT_GT(painted - red, red / 4) << "the other states' outlines too";
}

// Paste Special of the copy's bitmap puts an image of the state's size where
// the user clicks; its picture with "Break apart metafiles" puts the map
// objects it draws, and the check is offered again the next time.
TEST_F(ClipboardFormatsRoad, PasteSpecialTakesTheBitmapAndThePictureBrokenApart)
{
  DefaultSetting& pasteBreak = g_defaultSettings[FindDefSetIndex("PasteBreak")];
  DefaultSetting& pasteFmt = g_defaultSettings[FindDefSetIndex("PasteFmt")];
  struct Restore {
    DefaultSetting& entry;
    DefaultSetting saved;
    ~Restore() { entry = saved; }
  } restoreBreak{pasteBreak, pasteBreak}, restoreFmt{pasteFmt, pasteFmt};
  pasteBreak.flags = DSMARK_RUN;
  pasteFmt.flags = DSMARK_RUN;
  CDisplayList* list = layer->GetDisplayList();
  DL_Area* texas = SelectRed(list, "TX");
  ASSERT_NE(texas, nullptr);
  const RECT bounds = texas->m_bounds;
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));
  AfxPumpMessages();
  RECT client;
  view->GetClientRect(&client);
  const POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  auto choose = [](const char* name, bool breakApart) {
    return [name, breakApart](CWnd* d) {
      auto* formats = static_cast<CListBox*>(d->GetDlgItem(100));
      for (int i = 0; i < formats->GetCount(); ++i) {
        CString text;
        formats->GetText(i, text);
        if (std::string(text.GetString()) == name)
          formats->SetCurSel(i);
      }
      d->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), 0);
      d->CheckDlgButton(101, breakApart ? 1 : 0);
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
  };

  AfxQueueModalAction(choose("Device Independent Bitmap", false));
  AfxQueueModalAction([at](CWnd* w) { lxtest::Click(w, at); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57639));  // Paste Special
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  std::vector<DL_Bitmap*> images;
  for (POSITION p = list->GetHeadPosition(); p;)
    if (auto* b = dynamic_cast<DL_Bitmap*>(list->GetNextObject(p)))
      images.push_back(b);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_TRUE(images[0]->IsSelected());
  // the bitmap's pixels back in logical units: the state's size within a pixel
  const double pixel = g_logPerInch / 96.0 + 1;
  EXPECT_NEAR(images[0]->m_bounds.right - images[0]->m_bounds.left, bounds.right - bounds.left, 2 * pixel);
  EXPECT_NEAR(images[0]->m_bounds.bottom - images[0]->m_bounds.top, bounds.bottom - bounds.top, 2 * pixel);
  POINT logical = at;
  view->DeviceToLogical(&logical, 1);
  EXPECT_NEAR((images[0]->m_bounds.left + images[0]->m_bounds.right) / 2.0, logical.x, g_logPerInch / 8.0);

  const int areasBefore = CountKind(list, DOK_AREA) + CountKind(list, DOK_CURVE);
  AfxQueueModalAction(choose("Picture", true));
  AfxQueueModalAction([at](CWnd* w) { lxtest::Click(w, at); });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57639));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
  EXPECT_GT(CountKind(list, DOK_AREA) + CountKind(list, DOK_CURVE), areasBefore)
      << "the picture's shapes are map objects";
  EXPECT_EQ(CountKind(list, DOK_METAFILE), 0) << "not one picture object";

  bool checked = false;
  std::string selected;
  AfxQueueModalAction([&](CWnd* d) {
    auto* formats = static_cast<CListBox*>(d->GetDlgItem(100));
    CString text;
    if (formats->GetCurSel() >= 0)
      formats->GetText(formats->GetCurSel(), text);
    selected = text.GetString();
    checked = d->IsDlgButtonChecked(101) != 0;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57639));
  AfxPumpMessages();
  EXPECT_EQ(selected, "Picture");
  EXPECT_TRUE(checked);
}

// A state pasted into a second map and copied there; that map's window
// closes, and its pictures stay on the clipboard for other programs.
TEST_F(ClipboardFormatsRoad, TheCopiedPicturesOutliveTheWindowTheyCameFrom)
{
  ASSERT_NE(SelectRed(layer->GetDisplayList(), "CO"), nullptr);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));
  AfxPumpMessages();
  frame->SendMessage(WM_COMMAND, 57600);  // File > New
  AfxPumpMessages();
  auto* second = dynamic_cast<CPlotDoc*>(windows.files->Documents().back());
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, doc);
  POSITION first = second->GetFirstViewPosition();
  CView* secondView = second->GetNextView(first);
  ASSERT_NE(secondView, nullptr);
  ASSERT_TRUE(PasteClickedAt(secondView, 2));
  CDisplayList* pasted = second->GetActiveLayer()->GetDisplayList();
  ASSERT_GT(pasted->GetSelectedCount(), 0);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));  // Copy, in the second map
  AfxPumpMessages();
  EXPECT_EQ(GetClipboardOwner(), secondView->GetSafeHwnd());
  const Bitmap before = ReadBitmap();
  ASSERT_GT(before.width, 0);

  second->SetModifiedFlag(false);
  secondView->GetParentFrame()->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  for (UINT format : {ClipboardFormats()[PASTE_OBJECTS].format, UINT(CF_ENHMETAFILE), UINT(CF_METAFILEPICT),
                      UINT(CF_DIB)})
    EXPECT_TRUE(IsClipboardFormatAvailable(format)) << format;
  Bitmap after = ReadBitmap();
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  EXPECT_EQ(after.block, before.block);
  EXPECT_FALSE(Read(CF_METAFILEPICT).empty());
}

// On a locked layer Paste is off, but Paste Special is offered while the
// clipboard holds something to paste: its dialog opens, and the paste it
// chooses is refused with the lock's message, nothing pasted.
TEST_F(ClipboardFormatsRoad, PasteSpecialOnALockedLayerSaysTheLayerIsLocked)
{
  ASSERT_TRUE(CopyTextToClipboard("Route 66"));
  ASSERT_TRUE(layer->SetLocked(true, false));
  ui.dialogs.clear();
  CDisplayList* list = layer->GetDisplayList();
  const int texts = CountKind(list, DOK_TEXT);
  const int steps = doc->m_nUndoCount;
  EXPECT_FALSE(frame->MenuBar().ChooseMenuItem("Edit", 57637)) << "Paste is off";
  bool listed = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* formats = static_cast<CListBox*>(d->GetDlgItem(100));
    listed = formats->GetCount() == 1;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57639));  // Paste Special
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(listed) << "the text";
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text.rfind("The layer must be unlocked for this operation", 0), 0u) << ui.dialogs[0].text;
  EXPECT_EQ(CountKind(list, DOK_TEXT), texts);
  EXPECT_EQ(doc->m_nUndoCount, steps);
  layer->SetLocked(false, false);
}

// A state pasted while the Object Manager shows the layer: the pane lists
// the pasted objects at once, the pasted state among the selected rows.
TEST_F(ClipboardFormatsRoad, ThePastedStateIsListedInTheObjectManager)
{
  CObjectManagerBar* pane = ShowObjectManager();
  ASSERT_NE(pane, nullptr);
  CObjectListCtrl& grid = pane->List();
  const int rowsBefore = grid.GetRowCount();
  CDisplayList* list = layer->GetDisplayList();
  ASSERT_NE(SelectRed(list, "CO"), nullptr);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));
  AfxPumpMessages();
  const int objectsBefore = list->GetCount();
  ASSERT_TRUE(PasteClickedAt(view, 3));
  ASSERT_GT(list->GetCount(), objectsBefore);
  EXPECT_EQ(grid.GetRowCount(), rowsBefore + 1) << "the state (its ID labels have no rows)";
  DisplayObject* pasted = nullptr;
  for (POSITION p = list->GetHeadPosition(); p;)
    if (DisplayObject* o = list->GetNextObject(p); o->IsSelected() && o->m_kind == DOK_AREA)
      pasted = o;
  ASSERT_NE(pasted, nullptr);
  bool listed = false;
  for (int r = 0; r < grid.GetRowCount(); ++r)
    listed |= grid.GetRowObject(r) == pasted;
  EXPECT_TRUE(listed);
}

// Every state copied and pasted while the Object Manager shows the layer:
// more rows come than the list shows, and it shows them from its first row,
// the last pasted object's.
TEST_F(ClipboardFormatsRoad, ManyPastedStatesAreListedFromTheFirstRow)
{
  CObjectManagerBar* pane = ShowObjectManager();
  ASSERT_NE(pane, nullptr);
  CObjectListCtrl& grid = pane->List();
  const int rowsBefore = grid.GetRowCount();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 1013));  // Select All
  AfxPumpMessages();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57634));  // Copy
  AfxPumpMessages();
  ASSERT_TRUE(PasteClickedAt(view, 3));
  ASSERT_EQ(grid.GetRowCount(), 2 * rowsBefore);
  RECT list;
  grid.GetClientRect(&list);
  ASSERT_LT((list.bottom - list.top) / std::max(1, grid.GetRowHeight()), rowsBefore) << "more rows than shown";
  EXPECT_EQ(grid.GetTopRow(), 0);
  EXPECT_TRUE(grid.GetRowObject(0)->IsSelected()) << "a pasted object";
}

}  // namespace
