/*
 * Lets the user choose where the PID and SID labels of an object stand, with a live sample. Two
 * entries hold position, visibility and a mask of what changed, and m_current names the entry that
 * the buttons act on. A command edits that entry and redraws the sample, which reads the same
 * entries. The result code of the command handler tells the page whether to mark itself modified.
 * ApplyToObject finally hands both entries to the object and repaints the area it reports.
 */
#include "inspector/LabelPositionPage.h"

#include <cmath>

#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/VkcDC.h"
#include "afx/Controls.h"
#include "base/Geometry.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "inspector/InspectorItems.h"
#include "geom/Rect.h"
#include "shell/DialogHelpers.h"
#include "vazudur2/Gdc.h"

namespace {

// EnableControls sweeps the ids 110 to 125, so a new control of this page belongs in that range.
enum : int {
  kAboveLeft = 111,
  kAbove = 110,
  kAboveRight = 112,
  kLeft = 113,
  kCentre = 115,
  kRight = 114,
  kBelowLeft = 116,
  kBelow = 117,
  kBelowRight = 118,
  kIdList = 119,
  kMethodList = 120,
  kCurveDivider = 121,
  kPreview = 124,
  kShowId = 125,
};

struct PositionButton {
  int id;
  WORD bits;
};
// The bits combine a horizontal part (0x10 left, 0x20 right) and a vertical part (0x40 above, 0x80
// below): above left is 0x50, and the centre has none.
constexpr PositionButton kButtons[] = {{kAboveLeft, 0x50}, {kAbove, 0x40},     {kAboveRight, 0x60},
                                       {kLeft, 0x10},      {kCentre, 0x00},    {kRight, 0x20},
                                       {kBelowLeft, 0x90}, {kBelow, 0x80},     {kBelowRight, 0xA0}};

CComboBox* ComboOf(CWnd* page, int id) { return static_cast<CComboBox*>(page->GetDlgItem(id)); }

// The zigzag of the sample box: left-bottom, a third up, two thirds down,
// right-top.
void SampleBox(const RECT& rect, double box[4], double zig[8])
{
  // The inset comes from the width for both directions. A rectangle 100 wide and 80 high gives a
  // box from 20 to 80 across and 20 to 60 down, with zigzag points at x 20, 40, 60 and 80.
  const double w = rect.right - rect.left, inset = w * 0.2;
  box[0] = rect.left + inset;
  box[1] = rect.top + inset;
  box[2] = rect.right - inset;
  box[3] = rect.bottom - inset;
  const double bw = box[2] - box[0];
  const double xs[4] = {box[0], box[0] + bw / 3, box[0] + 2 * bw / 3, box[2]};
  const double ys[4] = {box[3], box[1], box[3], box[1]};
  for (int i = 0; i < 4; ++i) {
    zig[2 * i] = xs[i];
    zig[2 * i + 1] = ys[i];
  }
}

}  // namespace

// Turns position bits into an anchor point, an alignment and, on a curve, an angle. The curve bit
// is ignored when curves are not allowed, and the label is then placed by the box.
IdLabelSamplePlace PlaceIdLabelSample(const RECT& rect, bool curveAllowed, WORD position)
{
  double box[4], zig[8];
  SampleBox(rect, box, zig);
  IdLabelSamplePlace p;
  int horizontal = IMA_TA_CENTER;
  if (curveAllowed && (position & IDPOS_CURVE)) {
    // the anchor on the curve, the text along the segment ending there
    double ax, ay, dx, dy;
    if (position & IDPOS_LEFT) {
      // At either end the direction points outward, away from the neighbouring point, so the text
      // continues the line instead of covering it. The middle case uses the centre segment.
      ax = zig[0], ay = zig[1];
      dx = zig[0] - zig[2], dy = zig[1] - zig[3];
    } else if (position & IDPOS_RIGHT) {
      ax = zig[6], ay = zig[7];
      dx = zig[6] - zig[4], dy = zig[7] - zig[5];
    } else {
      ax = (zig[2] + zig[4]) / 2, ay = (zig[3] + zig[5]) / 2;
      dx = zig[4] - zig[2], dy = zig[5] - zig[3];
    }
    double angle = VectorAngle(dx, dy);
    bool turned = false;
    // Directions that would put the text upside down are turned by half a circle: 120 degrees
    // becomes 300, 200 becomes 20. Right alignment then makes up for the turn, so the text still
    // lies on the same side of the anchor.
    if (angle > M_PI / 2 && angle <= M_PI) {
      angle += M_PI;
      turned = true;
    } else if (angle > M_PI && angle <= 3 * M_PI / 2) {
      angle -= M_PI;
      turned = true;
    }
    p.x = ax;
    p.y = ay;
    p.degrees = -angle * 180.0 / M_PI;
    horizontal = turned ? IMA_TA_RIGHT : IMA_TA_LEFT;
    const WORD vertical = position & (IDPOS_ABOVE | IDPOS_BELOW);
    p.align = horizontal | (vertical == IDPOS_ABOVE ? IMA_TA_BOTTOM : vertical == IDPOS_BELOW ? IMA_TA_TOP
                                                                                              : IMA_TA_VCENTER);
    return p;
  }
  // The alignment pushes the text out of the box: with a box from 20 to 80, a left label ends at
  // 20 and a right one starts at 80.
  if (position & IDPOS_LEFT) {
    p.x = box[0];
    horizontal = IMA_TA_RIGHT;
  } else if (position & IDPOS_RIGHT) {
    p.x = box[2];
    horizontal = IMA_TA_LEFT;
  } else {
    p.x = (box[0] + box[2]) / 2;
  }
  // Above and below set together match neither test and are treated like none, as the vertical
  // middle.
  const WORD vertical = position & (IDPOS_ABOVE | IDPOS_BELOW);
  if (vertical == IDPOS_ABOVE) {
    p.y = box[1];
    p.align = horizontal | IMA_TA_BOTTOM;
  } else if (vertical == IDPOS_BELOW) {
    p.y = box[3];
    p.align = horizontal | IMA_TA_TOP;
  } else {
    p.y = (box[1] + box[3]) / 2;
    p.align = horizontal | IMA_TA_VCENTER;
  }
  return p;
}

void DrawIdLabelPositionSample(HDC hdc, const RECT& rect, bool curveAllowed, bool pidPresent, WORD pidPosition,
                               bool sidPresent, WORD sidPosition)
{
  vkc::VkcDC dc;
  if (!AttachRowDrawingContext(dc, hdc, rect))
    return;
  double box[4], zig[8];
  SampleBox(rect, box, zig);
  LINEBUNDLE line;
  vkc::InitLineBundle(&line, RGB(0, 0, 0), vkc::LS_SOLID, 0);
  dc.SetLineBundle(&line, nullptr);
  IMAPOINT points[4];
  for (int i = 0; i < 4; ++i)
    points[i] = IMAPOINT{zig[2 * i], zig[2 * i + 1]};
  dc.Polyline(points, 4);
  // Twelve points in device units: 16 at 96 dpi.
  const double height = 12.0 * dc.GetDpiY() / 72.0;
  dc.SetTextHeight(height);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.SetTextBkMode(IMA_TRANSPARENT);
  // Two labels at the same position would overprint, so each moves half a text height: at a height
  // of 16, PID by -8 and SID by +8.
  const bool shared = pidPresent && sidPresent && pidPosition == sidPosition;
  struct Label {
    bool present;
    WORD position;
    const char* text;
    double shift;
  } labels[2] = {{pidPresent, pidPosition, "PID", shared ? -height / 2 : 0},
                 {sidPresent, sidPosition, "SID", shared ? height / 2 : 0}};
  for (const Label& l : labels) {
    if (!l.present)
      continue;
    const IdLabelSamplePlace place = PlaceIdLabelSample(rect, curveAllowed, l.position);
    dc.SetTextAlign(place.align);
    // The saved matrix keeps one label's rotation from reaching the next. The shift is applied
    // inside the rotated frame, so on a curve the two labels part across their own text direction.
    dc.PushCTM();
    if (place.degrees != 0)
      dc.RotateCTM(place.degrees, place.x, place.y);
    dc.TextOut(place.x, place.y + l.shift, l.text);
    dc.PopCTM();
  }
}

CLabPosPage::CLabPosPage() : CPropertyPage(IDD_ID_POSITION_PAGE)
{
  EnsureProgramDialogs();
  m_entries[0].name = "PID";
  m_entries[1].name = "SID";
  // The fallback caption is used only if the base class left none.
  if (m_strCaption.IsEmpty())
    m_strCaption = "ID Position";
}

void CIdPositionControls::Init(CWnd* page)
{
  // Filling the lists runs the same handlers as a user's choice, and these can alter an entry: a
  // curve bit with no curve line in the list would be cleared and marked as changed. The copies
  // undo that at the end.
  const IdLabelPositionEntry initial[2] = {m_entries[0], m_entries[1]};
  FillIdList(page);
  CComboBox* methods = ComboOf(page, kMethodList);
  methods->ResetContent();
  methods->AddString("In relation to bounds");
  // The curve line must stay second, since index 1 is what the selection handlers take for the
  // curve.
  if (m_entries[0].curveCapable)
    methods->AddString("In relation to curve");
  methods->SetCurSel(0);
  page->CheckDlgButton(kShowId, m_entries[0].visible ? 1 : 0);
  auto* preview = new vkc::CDrawnWnd;
  IdLabelPositionEntry* entries = m_entries;
  // The callback holds a pointer to the entries, not copies, so a repaint is enough to show an
  // edit; the entries must outlive the preview window.
  preview->draw = [entries](HDC hdc, const RECT& r) {
    DrawIdLabelPositionSample(hdc, r, entries[0].curveCapable != 0, entries[0].present != 0, entries[0].position,
                              entries[1].present != 0, entries[1].position);
  };
  if (preview->SubclassDlgItem(kPreview, page))
    preview->m_bTemporary = true;  // deleted with its window
  else
    delete preview;
  // FillIdList has already done this, but before the method list had its lines; only now can the
  // curve line be selected.
  OnIdSelected(page);
  OnMethodSelected(page);
  // opening the page changed nothing
  for (int i = 0; i < 2; ++i) {
    m_entries[i].position = initial[i].position;
    m_entries[i].changeMask = initial[i].changeMask;
  }
  EnableControls(page);
}

void CIdPositionControls::FillIdList(CWnd* page)
{
  CComboBox* ids = ComboOf(page, kIdList);
  ids->ResetContent();
  for (int i = 0; i < 2; ++i)
    if (m_entries[i].present) {
      const int item = ids->AddString(m_entries[i].name);
      // The row number is not the entry number: with only SID present, row 0 stands for entry 1.
      ids->SetItemData(item, DWORD_PTR(i));
    }
  ids->SetCurSel(0);
  if (ids->GetCount() > 0)
    OnIdSelected(page);
}

void CIdPositionControls::OnIdSelected(CWnd* page)
{
  CComboBox* ids = ComboOf(page, kIdList);
  const int sel = ids->GetCurSel();
  // An empty list has no selection and leaves m_current as it was.
  if (sel >= 0)
    m_current = int(ids->GetItemData(sel));
  const IdLabelPositionEntry& e = m_entries[m_current];
  CComboBox* methods = ComboOf(page, kMethodList);
  methods->SetCurSel((e.position & IDPOS_CURVE) && methods->GetCount() > 1 ? 1 : 0);
  page->CheckDlgButton(kShowId, e.visible ? 1 : 0);
  if (CWnd* w = page->GetDlgItem(kMethodList))
    w->EnableWindow(e.curveCapable ? TRUE : FALSE);
}

void CIdPositionControls::OnMethodSelected(CWnd* page)
{
  IdLabelPositionEntry& e = m_entries[m_current];
  const bool curve = ComboOf(page, kMethodList)->GetCurSel() == 1;
  const WORD position = static_cast<WORD>(curve ? e.position | IDPOS_CURVE : e.position & ~IDPOS_CURVE);
  // Bit 1 of the mask is set on a real difference only, so choosing the same method again marks no
  // change in the entry.
  if (position != e.position) {
    e.position = position;
    e.changeMask |= 1;
  }
  if (CWnd* divider = page->GetDlgItem(kCurveDivider))
    divider->ShowWindow(curve ? SW_SHOW : SW_HIDE);
  RedrawPreview(page);
}

void CIdPositionControls::EnableControls(CWnd* page)
{
  const bool any = m_entries[0].present || m_entries[1].present;
  for (int id = 110; id <= 125; ++id)
    if (CWnd* w = page->GetDlgItem(id))
      w->EnableWindow(any ? TRUE : FALSE);
  // This must follow the sweep, which would otherwise leave the method list enabled for a label
  // that cannot follow a curve.
  if (any)
    if (CWnd* w = page->GetDlgItem(kMethodList))
      w->EnableWindow(m_entries[m_current].curveCapable ? TRUE : FALSE);
}

void CIdPositionControls::RedrawPreview(CWnd* page)
{
  if (CWnd* w = page->GetDlgItem(kPreview))
    w->Invalidate();
}

// Returns 0 for a command that is not handled here, 1 for one that only changed the selected
// label, and 2 for one that edits an entry.
int CIdPositionControls::OnCommand(CWnd* page, int id, int code)
{
  if (code == BN_CLICKED) {
    for (const PositionButton& b : kButtons)
      if (b.id == id) {
        IdLabelPositionEntry& e = m_entries[m_current];
        // Clearing 0xF0 drops the old side but keeps the curve bit and the rest: 0x90 with the
        // above right button becomes 0x60.
        e.position = static_cast<WORD>((e.position & ~0xF0) | b.bits);
        e.changeMask |= 1;
        RedrawPreview(page);
        return 2;
      }
    if (id == kShowId) {
      m_entries[m_current].visible = page->IsDlgButtonChecked(kShowId) ? 1 : 0;
      // Bit 2 of the mask stands for visibility, apart from bit 1 for position.
      m_entries[m_current].changeMask |= 2;
      return 2;
    }
  } else if (code == CBN_SELCHANGE && id == kIdList) {
    OnIdSelected(page);
    return 1;
  } else if (code == CBN_SELCHANGE && id == kMethodList) {
    OnMethodSelected(page);
    return 2;
  }
  return 0;
}

BOOL CLabPosPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  m_controls.Init(this);
  SetModified(FALSE);
  return TRUE;
}

BOOL CLabPosPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int handled = m_controls.OnCommand(this, LOWORD(wParam), HIWORD(wParam));
  if (handled == 2)
    SetModified();
  // Code 1 also stops here, without marking the page; only code 0 goes on to the base class.
  if (handled)
    return TRUE;
  return CPropertyPage::OnCommand(wParam, lParam);
}

bool CLabPosPage::ApplyToObject(DisplayObject* object)
{
  if (!object)
    return false;
  RECT dirty;
  // Starting from an empty rectangle means no view is repainted unless the call below reports an
  // area.
  RectSetEmpty(&dirty);
  ApplyIdLabelPosition(object, m_entries[0], m_entries[1], &dirty);
  if (dirty.left < dirty.right)
    if (CPlotDoc* doc = GetCurrentPlotDoc())
      doc->InvalidateViews(&dirty);
  // True says that there was an object to apply to, not that anything changed.
  return true;
}
