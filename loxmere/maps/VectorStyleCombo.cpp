/*
 * Fills a drop-down with one item per arrow style and paints each item as a small arrow.
 * DDX_VectorStyleCombo attaches the control on the first exchange, and Attach registers DrawItem
 * as the painter of its items. DrawItem takes the style from the item's index alone, draws it with
 * DrawVectorSymbol on an off-screen bitmap and copies the pixels into the list.
 */
#include "maps/VectorStyleCombo.h"

#include <algorithm>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/ListBoxDraw.h"
#include "core/Messages.h"
#include "maps/VectorSymbol.h"
#include "view/DrawingContexts.h"

int GetVectorStyleCount() { return kVectorStyleCount; }

BOOL CVectorStyleCombo::Attach(UINT id, CWnd* parent)
{
  if (m_attached)
    return TRUE;
  if (!SubclassDlgItem(id, parent))
    return FALSE;
  // Set only after the subclassing worked, so a failed attempt can be repeated by the next
  // exchange.
  m_attached = true;
  // The drawer captures this, so the combo must stay at its address for as long as items can be
  // drawn.
  SetComboBoxItemDrawer(this, [this](const DRAWITEMSTRUCT& item, CListBoxItemCanvas& canvas) { DrawItem(item, canvas); });
  return TRUE;
}

void CVectorStyleCombo::DrawItem(const DRAWITEMSTRUCT& item, CListBoxItemCanvas& canvas)
{
  if (item.CtlType != ODT_COMBOBOX) {
    SET_ERRLOC();
    ReportError(5000);
    return;
  }
  const int style = static_cast<int>(item.itemID);
  // Windows passes an itemID of -1 for an empty combo; it becomes a negative style and draws
  // nothing.
  if (style < 0 || style >= GetVectorStyleCount())
    return;
  RECT r = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const COLORREF text = AfxGetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  if (item.itemState & ODS_FOCUS) {
    // the focus frame, the sample inside it
    const COLORREF frame = AfxGetSysColor(COLOR_WINDOWTEXT);
    canvas.FillSolidRect(RECT{r.left, r.top, r.right, r.top + 1}, frame);
    canvas.FillSolidRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, frame);
    canvas.FillSolidRect(RECT{r.left, r.top, r.left + 1, r.bottom}, frame);
    canvas.FillSolidRect(RECT{r.right - 1, r.top, r.right, r.bottom}, frame);
    // Shrinking r keeps the background fill below from painting over the frame.
    r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  const int w = static_cast<int>(r.right - r.left), h = static_cast<int>(r.bottom - r.top);
  // The sample's lengths are w - 4 and h - 4, and the scaling rejects negative ones.
  if (w <= 4 || h <= 4)
    return;
  const COLORREF back = AfxGetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  canvas.FillSolidRect(r, back);
  try {
    // The sample on a device of the item's size, then into the item.
    CDibGDC dc(w, h, 32);
    FILLBUNDLE ground;
    ground.fgColor = ground.bgColor = back;
    ground.pattern = vkc::FP_SOLID;
    dc.SetFillBundle(&ground, nullptr);
    dc.SetLineColor(back);
    const IMAPOINT whole[5] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}, {0, 0}};
    dc.Polygon(whole, 5);
    dc.SetLineColor(text);
    dc.SetLineStyle(IMA_LS_SOLID);
    dc.SetLineWidthLogical(1);
    FILLBUNDLE fill;
    fill.fgColor = fill.bgColor = AfxGetSysColor(COLOR_BTNFACE);
    fill.pattern = vkc::FP_SOLID;
    dc.SetFillBundle(&fill, nullptr);
    VectorSymbolScale scale;
    scale.method = VECSCALE_LINEAR;
    scale.magnitudeMin = 0.0;
    scale.magnitudeMax = 1.0;
    // Equal limits fix each length whatever the magnitude. An item of 100 by 20 gets shaft 96,
    // head 25 and width 16, so from x = 1 the tip lands at 97.
    scale.shaftMin = scale.shaftMax = w - 4;
    scale.headMin = scale.headMax = w / 4;
    scale.widthMin = scale.widthMax = h - 4;
    DrawVectorSymbol(&dc, GPOINT{1.0, h / 2.0}, 1.0, 0.0, style, VECORG_SAMPLE, scale);
    dc.Flush();
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const COLORREF c = dc.GetDibPixel(x, y);
        // COLORREF keeps red in the low byte, while these pixels want it in bits 16 to 23.
        pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
            (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | uint32_t(GetBValue(c));
      }
    canvas.DrawPixels(r, pixels.data());
  } catch (...) {
    // no device: the item stays blank
  }
}

void DDX_VectorStyleCombo(CDataExchange* pDX, int id, CVectorStyleCombo& combo, int& style)
{
  if (!combo.Attached())
    combo.Attach(static_cast<UINT>(id), pDX->m_pDlgWnd);
  if (!pDX->m_bSaveAndValidate) {
    combo.ResetContent();
    for (int i = 0; i < GetVectorStyleCount(); ++i)
      combo.AddString("");
    // A stored style outside the list selects the nearest end, so 12 becomes 9.
    combo.SetCurSel(std::clamp(style, 0, GetVectorStyleCount() - 1));
  } else {
    // GetCurSel gives -1 without a selection, which is saved as style 0.
    style = std::max(0, combo.GetCurSel());
  }
}
