/*
 * Draws and runs a row of image buttons that are not windows of their own but entries in one
 * vector. Their rectangles are worked out from their order each time, so painting, clicking and
 * hovering agree on where a button is. CreateBar has to come first, as it makes the window and
 * fills the vector. The mouse messages then keep two indexes, the pressed and the hovered button,
 * with -1 for none. A release over the button that was pressed sends its command to the owner, or
 * to the parent when no owner is set.
 */
#include "panes/PaneButtonBar.h"

#include <string>

#include "afx/Input.h"
#include "app/ToolBarArt.h"
#include "core/StringTable.h"
#include "document/Tool.h"
#include "linkcommands/InplaceToolTip.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "panes/PaneSupport.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

const char kPaneButtonArt[] =
#include "panes/PaneButtonArt.inc"
    ;

// WindowProc sees these messages first. An entry here is reached only by what WindowProc passes
// on, such as a double click on an ordinary button.
BEGIN_MESSAGE_MAP(CPaneButtonBar, CWnd)
ON_MESSAGE(WM_PAINT, OnTakenMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnTakenMessage)
ON_MESSAGE(WM_LBUTTONUP, OnTakenMessage)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnTakenMessage)
ON_MESSAGE(WM_MOUSEMOVE, OnTakenMessage)
ON_MESSAGE(WM_MOUSELEAVE, OnTakenMessage)
END_MESSAGE_MAP()

CPaneButtonBar::~CPaneButtonBar() { DestroyRowTextTip(m_tip); }

void CPaneButtonBar::HoverAt(POINT p)
{
  int hit = -1;
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    const RECT r = GetButtonRect(m_buttons[i].id);
    // The right and bottom edges do not belong to a button, so neighbours never both match: with
    // buttons at 2 to 25 and 25 to 48, x = 25 is the second one. Separators have id 0 and are
    // passed over.
    if (m_buttons[i].id && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
      hit = static_cast<int>(i);
  }
  // Moves within the same button end here, so the tip and the status text are not set again for
  // each mouse message.
  if (hit == m_hover)
    return;
  m_hover = hit;
  CMapStatusBar* bar = GetMapStatusBar();
  const char* text = hit >= 0 ? LoadStringText(static_cast<int>(m_buttons[hit].id)) : nullptr;
  // Off the buttons, or over one whose command has no string, the tip goes and the status bar gets
  // its default text back.
  if (!text || !*text) {
    HideRowTextTip(m_tip);
    if (bar)
      bar->SetPaneTextNow(0, bar->GetDefaultText());
    return;
  }
  const std::string all = text;
  const size_t cut = all.find('\n');
  const std::string prompt = all.substr(0, cut);
  // "Adds a layer\nNew Layer" gives the prompt "Adds a layer" and the tip "New Layer". Without a
  // line break the whole string serves as both.
  const std::string tip = cut == std::string::npos ? prompt : all.substr(cut + 1);
  if (bar)
    bar->SetPaneTextNow(0, prompt.c_str());
  // The tip control is made when first needed and then kept; the bar owns it until
  // DestroyRowTextTip.
  if (!m_tip) {
    m_tip = new CLXInplaceToolTipCtrl;
    m_tip->Create(this);
  }
  const RECT button = GetButtonRect(m_buttons[hit].id);
  // The tip starts 2 pixels below the button. For the first button, which ends at y = 23, it runs
  // from 25 to 43 and is as wide as its text plus a margin on each side.
  RECT cell{button.left, button.bottom + 2, button.left + m_tip->MeasureText(tip) + 2 * CLXInplaceToolTipCtrl::kMargin,
            button.bottom + 2 + kButtonHeight - 4};
  ClientToScreen(&cell);
  m_tip->ShowTip(cell, tip.c_str());
}

std::string CPaneButtonBar::GetShownTip() const
{
  return m_tip && m_hover >= 0 ? m_tip->GetTipText() : std::string();
}

BOOL CPaneButtonBar::CreateBar(CWnd* parent, UINT id, const RECT& rect, std::string_view art, const UINT* commands,
                               int count)
{
  if (!Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, parent, id))
    return FALSE;
  EnableWindowPainting(m_hWnd);
  // a bar made again (its window was destroyed with its frame) starts anew
  m_buttons.clear();
  m_pressed = m_hover = -1;
  DestroyRowTextTip(m_tip);
  std::vector<ToolBarArtImage> images;
  std::string error;
  ParseToolBarArt(art, images, error);
  for (int i = 0; i < count; ++i) {
    Button b;
    b.id = commands[i];
    // An image is taken only at exactly 16 x 15, because Paint reads 240 pixels without checking
    // the size. If several images name the command, the last one wins; if none does, the button
    // stays without a picture.
    for (const ToolBarArtImage& image : images)
      for (UINT c : image.commands)
        if (c == b.id && image.image.width == 16 && image.image.height == 15)
          b.argb = image.image.argb;
    m_buttons.push_back(std::move(b));
  }
  return TRUE;
}

// The member pointer lets one function serve both the enabled and the checked state. The answer
// tells whether the command has a button, not whether its state changed.
bool CPaneButtonBar::SetButtonState(UINT id, bool Button::*state, bool value)
{
  for (Button& b : m_buttons)
    if (b.id == id) {
      if (b.*state != value) {
        b.*state = value;
        if (m_hWnd)
          Invalidate(FALSE);
      }
      return true;
    }
  return false;
}

// False may mean either that the state is off or that there is no such button.
bool CPaneButtonBar::ButtonState(UINT id, bool Button::*state) const
{
  for (const Button& b : m_buttons)
    if (b.id == id)
      return b.*state;
  return false;
}

bool CPaneButtonBar::EnableButton(UINT id, bool enable) { return SetButtonState(id, &Button::enabled, enable); }
bool CPaneButtonBar::IsButtonEnabled(UINT id) const { return ButtonState(id, &Button::enabled); }
bool CPaneButtonBar::CheckButton(UINT id, bool check) { return SetButtonState(id, &Button::checked, check); }
bool CPaneButtonBar::IsButtonChecked(UINT id) const { return ButtonState(id, &Button::checked); }

bool CPaneButtonBar::HasImage(UINT id) const
{
  for (const Button& b : m_buttons)
    if (b.id == id)
      return !b.argb.empty();
  return false;
}

// Walks the row from x = 2 and adds up the widths. For the commands 5, 0, 7 the first button spans
// 2 to 25, the separator takes 8, and the last spans 33 to 56. Id 0 is refused at the start
// because all separators share it.
RECT CPaneButtonBar::GetButtonRect(UINT id) const
{
  if (!id)
    return RECT{0, 0, 0, 0};
  int x = 2;
  for (const Button& b : m_buttons) {
    if (b.id == id)
      return RECT{x, 1, x + kButtonWidth, 1 + kButtonHeight};
    x += b.id ? kButtonWidth : kSeparatorWidth;
  }
  return RECT{0, 0, 0, 0};
}

void CPaneButtonBar::Paint(HDC hdc, const RECT& clip)
{
  CHdcGDC dc(hdc);
  if (!dc.GetHGDC())
    return;
  FillPaintBackground(dc, clip, kButtonFaceColor);
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    const Button& b = m_buttons[i];
    const RECT r = GetButtonRect(b.id);
    if (static_cast<int>(i) == m_pressed || (b.checked && b.id)) {
      dc.SetLineStyle(0);
      dc.SetLineWidthLogical(1);
      dc.SetLineColor(RGB(128, 128, 128));
      dc.SetFillStyle(IMA_FS_SOLID);
      // a checked button shows a lighter face while it is not held
      dc.SetFillColor(static_cast<int>(i) == m_pressed ? RGB(220, 220, 220) : RGB(240, 240, 240));
      dc.Rectangle(r.left, r.top, r.right - 1, r.bottom - 1);
    }
    if (b.argb.empty())
      continue;
    // Centres the image: (23 - 16) / 2 and (22 - 15) / 2 both give 3 pixels from the left and top.
    const int x0 = r.left + (kButtonWidth - 16) / 2, y0 = r.top + (kButtonHeight - 15) / 2;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint32_t p = b.argb[y * 16 + x];
        // Only fully transparent pixels are left out; any other alpha is painted as a solid
        // colour, without blending.
        if ((p >> 24) == 0)
          continue;
        int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
        if (!b.enabled) {
          // greyed: the image's lightness, faded towards the face colour
          const int grey = (red * 3 + green * 6 + blue) / 10;
          // Halving and adding 128 keeps the result between 128 and 255. Pure red gives a grey of
          // 76 and so a final value of 166.
          red = green = blue = 128 + grey / 2;
        }
        dc.SetPixel(x0 + x, y0 + y, RGB(red, green, blue));
      }
  }
}

LRESULT CPaneButtonBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // These macros keep the sign, which matters when a position lies left of or above the window.
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  auto hit = [&]() {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
      const RECT r = GetButtonRect(m_buttons[i].id);
      if (m_buttons[i].id && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
        return static_cast<int>(i);
    }
    return -1;
  };
  switch (message) {
    case WM_PAINT:
      PaintWindow(this, [this](HDC hdc, const RECT& clip) { Paint(hdc, clip); });
      return 0;
    case WM_MOUSEMOVE:
      // While a mouse button is held the hover state stays as it is.
      if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
        HoverAt(p);
      return 0;
    case WM_MOUSELEAVE:
      // No button contains (-1, -1), so this clears the hover state, the tip and the prompt. A
      // press does the same.
      HoverAt(POINT{-1, -1});
      return 0;
    case WM_LBUTTONDOWN: {
      HoverAt(POINT{-1, -1});
      // Pending edits are landed before the press is recorded, and so before the command that the
      // release sends.
      CommitPendingEditsForMapView(dynamic_cast<CFrameWnd*>(AfxGetMainWnd()));
      const int i = hit();
      // A disabled button is never recorded as pressed, so its release does nothing.
      m_pressed = i >= 0 && m_buttons[i].enabled ? i : -1;
      Invalidate(FALSE);
      return 0;
    }
    case WM_LBUTTONUP: {
      const int i = hit();
      const int pressed = m_pressed;
      m_pressed = -1;
      Invalidate(FALSE);
      // The release must be over the button that was pressed, and that button must still be
      // enabled; sliding off before letting go cancels the click.
      if (i >= 0 && i == pressed && m_buttons[i].enabled) {
        CWnd* owner = m_owner ? m_owner : GetParent();
        if (owner)
          owner->SendMessage(WM_COMMAND, MAKEWPARAM(m_buttons[i].id, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      const int i = hit();
      // Windows sends this message in place of the second press, so the first click has sent the
      // button's command already. The release that follows finds nothing pressed and does not send
      // it again.
      if (i >= 0 && m_keepToolButton && m_buttons[i].id == m_keepToolButton) {
        CWnd* owner = m_owner ? m_owner : GetParent();
        if (owner)
          owner->SendMessage(WM_COMMAND, MAKEWPARAM(ID_KEEP_TOOL, 0), 0);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
