// Creating texts and the ID-label service: labels made next to their owner,
// linked both ways, their text changed or removed, and PID / SID labels
// stacked when both are shown and overlap.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"

namespace {

void JoinRect(RECT* area, const RECT& r)
{
  if (!area)
    return;
  // An area counts as empty when both extents are zero or negative, like the {0, 0, 0, 0} that
  // SetIDLabel starts from. r then replaces it, since a plain union would stretch the area to the
  // origin. A flat area with some width is still joined.
  if (area->left >= area->right && area->top >= area->bottom) {
    *area = r;
    return;
  }
  area->left = std::min(area->left, r.left);
  area->top = std::min(area->top, r.top);
  area->right = std::max(area->right, r.right);
  area->bottom = std::max(area->bottom, r.bottom);
}

// Stacking relies on the inclusive comparison to stay put: with two bounds 20 high centred at y
// 100, the PID moves to 80..100 and the SID to 100..120. They now share just the edge at 100, and
// a strict test would send the PID back to the centre on the next call.
bool RectsMeet(const RECT& a, const RECT& b)
{
  // Touching edges count.
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

DL_Text** LabelSlot(DisplayObject* owner, BYTE kind)
{
  return kind == DOK_PID ? owner->PIDLabelRef() : kind == DOK_SID ? owner->SIDLabelRef() : nullptr;
}

// A label that takes part in stacking: linked, shown, not empty, and for a
// SID without the stays-shown bit.
bool TakesPart(const DL_Text* label)
{
  return label && label->IsIDLabel() && label->m_pOwner && !label->IsHidden() && !label->m_text.IsEmpty() &&
         !(label->m_kind == DOK_SID && (label->m_labelFlags & TLF_SID_KEPT));
}

}  // namespace

// In createFlags, 1 computes the bounds and 2 repaints them, so 2 is of use together with 1.
// Without a list the object is neither inserted nor recorded for undo, and the caller is left
// holding it.
DL_Text* CreateTextObject(CDisplayList* list, BYTE kind, const GPOINT& anchor, double angle,
                          const FONTBUNDLE* font, const char* text, WORD labelFlags, int createFlags,
                          double scale)
{
  auto* t = new DL_Text(kind);
  t->m_anchor = anchor;
  if (font)
    t->m_font.CopyFields(*font);
  t->m_labelFlags = labelFlags;
  if (kind == DOK_PID || kind == DOK_SID)
    t->m_labelFlags |= TLF_LINKED;
  t->m_pageUnitsPerPoint = g_logPerInch / 72.0;
  // Null or empty text becomes one blank, so callers for whom empty text means no label must test
  // it before calling.
  t->m_text = text && *text ? text : " ";
  if (scale != 1.0) {
    CAffine2D* m = t->EnsureTransform();
    m->SetIdentity();
    // Moving the anchor to the origin and back keeps it fixed while the text widens: with anchor x
    // 100 and scale 2, x 110 becomes 10, then 20, then 120.
    m->Translate(-anchor.x, -anchor.y);
    m->Scale(scale, 1.0);
    m->Translate(anchor.x, anchor.y);
  }
  if (angle != 0.0) {
    CAffine2D* m = t->EnsureTransform();
    m->Translate(-anchor.x, -anchor.y);
    m->Rotate(-angle);
    m->Translate(anchor.x, anchor.y);
  }
  t->RecalcExtent();
  if (createFlags & 1)
    t->ComputeBounds();
  if (list) {
    CModelWriteScope write;
    list->AddObject(t);
  }
  CObjectDocument* doc = GetCurrentObjectDocument();
  if ((createFlags & 2) && doc)
    doc->InvalidateViews(&t->m_bounds);
  MarkCurrentDocumentModified();
  if (list)
    RecordUndoObjectInsertion(t);
  return t;
}

DL_Text* CreateLabelForObject(CDisplayList* list, DisplayObject* owner, const char* text, BYTE kind,
                              double angle, int position, const int offsets[2], const FONTBUNDLE* font)
{
  if (!text || !*text)
    return nullptr;
  GPOINT anchor;
  const GPOINT* labelPoint = owner->CentroidRef();
  if (labelPoint)
    anchor = *labelPoint;
  else
    anchor = GPOINT{(static_cast<double>(owner->m_bounds.left) + owner->m_bounds.right) / 2,
                    (static_cast<double>(owner->m_bounds.top) + owner->m_bounds.bottom) / 2};
  // An owner without a label point gets plain text in the middle of its bounds, and that text is
  // not linked to it at the end.
  if (!labelPoint)
    kind = DOK_TEXT;
  FONTBUNDLE f;
  if (font)
    f.CopyFields(*font);
  else
    CurrentObjectDocumentOrDefault().GetDefaultFont(&f);
  // A quarter of the font's page height; the document keeps no rescaling
  // factor of its objects, so none applies.
  const double gap = g_logPerInch * f.height / 288.0;
  const double halfWidth = (static_cast<double>(owner->m_bounds.right) - owner->m_bounds.left) / 2;
  const double halfHeight = (static_cast<double>(owner->m_bounds.bottom) - owner->m_bounds.top) / 2;
  // The low two bits hold the horizontal code (0, 1 or 2), the next two the vertical one (0, 8 or
  // 12). A label moved left takes 2 and one moved right 0; one moved up takes 8 and one moved down
  // 0, so the text extends away from the owner.
  WORD align = 0;
  switch (position) {
    case 0:
      align = 0x0D;
      break;
    case 1:
      align = 0x0E;
      anchor.x -= gap + halfWidth;
      break;
    case 2:
      align = 0x0C;
      anchor.x += gap + halfWidth;
      break;
    case 3:
      align = 0x09;
      anchor.y -= gap + halfHeight;
      break;
    case 4:
      align = 0x01;
      anchor.y += gap + halfHeight;
      break;
    case 5: {
      const int dx = offsets ? offsets[0] : 0;
      const int dy = offsets ? offsets[1] : 0;
      // Offsets are thousandths of an inch, with dy counted upwards. At 1000 units per inch, {500,
      // -250} adds 500 to x and 250 to y and gives align 0; {0, 0} gives 1 | 12 = 0x0D, the same
      // as position 0.
      anchor.x += g_logPerInch * static_cast<double>(dx) / 1000.0;
      anchor.y -= g_logPerInch * static_cast<double>(dy) / 1000.0;
      align = static_cast<WORD>((dx > 0 ? 0 : dx == 0 ? 1 : 2) | (dy > 0 ? 8 : dy == 0 ? 12 : 0));
      break;
    }
    default:
      break;
  }
  f.flags = static_cast<WORD>((f.flags & ~0x0F) | align);
  DL_Text* label = CreateTextObject(list, kind, anchor, angle, &f, text, 2, 1, 1.0);
  if (labelPoint && label->IsIDLabel()) {
    LinkLabelToOwner(owner, label);
    label->m_flags &= static_cast<BYTE>(~DOF_HIDDEN);
  }
  return label;
}

// Sets both directions of the link, each recorded for undo before it changes. A pointer that
// already has the right value adds no undo entry.
void LinkLabelToOwner(DisplayObject* owner, DL_Text* label)
{
  if (label->m_pOwner != owner) {
    RecordUndoValue(&label->m_pOwner);
    label->m_pOwner = owner;
  }
  DL_Text** slot = LabelSlot(owner, label->m_kind);
  if (slot && *slot != label) {
    RecordUndoValue(slot);
    *slot = label;
  }
}

// Empty text removes the label and returns null, so callers go on with the result and not with the
// pointer they passed. The area added to out covers the owner and the label before and after the
// change.
DL_Text* ChangeLabelText(DL_Text* label, RECT* out, void*, const char* text)
{
  RECT area = label->m_pOwner ? label->m_pOwner->m_bounds : label->m_bounds;
  if (!text || !*text) {
    JoinRect(&area, label->m_bounds);
    // The removal clears the owner's reference (recorded) and takes a label
    // without owner alone.
    UndoableRemoveObject(label, nullptr);
    MarkCurrentDocumentModified();
    if (out)
      JoinRect(out, area);
    return nullptr;
  }
  JoinRect(&area, label->m_bounds);
  // The undo entries are taken while the fields still hold their old values, so they must stay
  // ahead of the assignment.
  RecordUndoObjectRect(label);
  RecordUndoString(&label->m_text);
  RecordUndoValue(&label->m_width);
  RecordUndoValue(&label->m_box);
  label->m_text = text;
  label->RecalcExtent();
  label->UpdateBounds(true, true, false, true, true, true);
  JoinRect(&area, label->m_bounds);
  MarkCurrentDocumentModified();
  if (out)
    JoinRect(out, area);
  return label;
}

// TLF_CENTRED remembers which of two places the label is in, so it moves by half its box height
// just when that state has to change, and repeated calls do not add up. True means it moved or
// takes no part, false that it already stood where it belongs.
bool PlaceIDLabel(DL_Text* label)
{
  if (!TakesPart(label))
    return true;
  DisplayObject* owner = label->m_pOwner;
  const bool pid = label->m_kind == DOK_PID;
  DL_Text* partner = pid ? owner->GetSIDLabel() : owner->GetPIDLabel();
  const bool counts = TakesPart(partner);
  const double half = (label->m_box.bottom - label->m_box.top) / 2;
  double dy = 0;
  if (counts && RectsMeet(label->m_bounds, partner->m_bounds)) {
    if (!(label->m_labelFlags & TLF_CENTRED))
      return false;
    RecordUndoValue(&label->m_anchor);
    RecordUndoValue(&label->m_labelFlags);
    label->m_labelFlags &= static_cast<WORD>(~TLF_CENTRED);
    // With a box 20 high and the anchor at y 100, a PID goes up to 90 and a SID down to 110; the
    // other branch brings them back to 100.
    dy = pid ? -half : half;
  } else {
    if (label->m_labelFlags & TLF_CENTRED)
      return false;
    RecordUndoValue(&label->m_anchor);
    RecordUndoValue(&label->m_labelFlags);
    label->m_labelFlags |= TLF_CENTRED;
    dy = pid ? half : -half;
  }
  label->m_anchor.y += dy;
  label->RecalcExtent();
  label->UpdateBounds(true, true, false, true, true, false);
  return true;
}

bool PlaceObjectIDLabels(DisplayObject* owner, RECT* rect)
{
  bool moved = false;
  // Each label is placed with the partner as it stands, so a pair that
  // overlaps stacks both and a lone label re-centres.
  for (int pass = 0; pass < 2; ++pass) {
    DL_Text* label = pass == 0 ? owner->GetPIDLabel() : owner->GetSIDLabel();
    if (!label)
      continue;
    const RECT before = label->m_bounds;
    const WORD flags = label->m_labelFlags;
    // PlaceIDLabel also returns true for a label that takes no part, so the changed flags are what
    // prove a move.
    if (PlaceIDLabel(label) && TakesPart(label) && flags != label->m_labelFlags) {
      moved = true;
      JoinRect(rect, before);
      JoinRect(rect, label->m_bounds);
    }
  }
  return moved;
}

void PlaceListIDLabels(CDisplayList* list)
{
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsIDLabel())
      PlaceIDLabel(static_cast<DL_Text*>(o));
  }
}

// Two passes are needed: the first puts owned labels back to the centred state with fresh bounds,
// the second stacks those that meet. Stacking during the first pass could compare a label with a
// partner still in its former place.
void RepositionIDLabels(CDisplayList* list)
{
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o->IsIDLabel())
      continue;
    auto* label = static_cast<DL_Text*>(o);
    DisplayObject* owner = label->m_pOwner;
    if (!owner)
      continue;
    CUndoSuspendScope suspend;
    if (const GPOINT* c = owner->CentroidRef())
      label->m_anchor = *c;
    // The centred state again: stacking starts from the label point.
    label->m_labelFlags |= TLF_CENTRED;
    if (label->m_pTransform && !label->m_pTransform->IsIdentity()) {
      GPOINT t, s;
      double a = 0, h = 0;
      if (label->m_pTransform->Decompose(&t, &s, &a, &h) && (s.x != 1 || s.y != 1 || a != 0)) {
        // The matrix is rebuilt round the new anchor from scale and angle alone, so no shift tied
        // to the former anchor is carried over.
        CAffine2D m = kIdentityAffine;
        m.Translate(-label->m_anchor.x, -label->m_anchor.y);
        m.Scale(s.x, s.y);
        m.Rotate(a);
        m.Translate(label->m_anchor.x, label->m_anchor.y);
        *label->m_pTransform = m;
      } else {
        label->m_pTransform->SetIdentity();
      }
    }
    if (!(label->m_labelFlags & TLF_LINKED))
      owner->PlaceLabel(label, static_cast<WORD>(label->m_labelFlags & TLF_PLACEMENT), nullptr);
    label->UpdateBounds(true, true, false, true, true, true);
  }
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsIDLabel() && static_cast<DL_Text*>(o)->m_pOwner) {
      CUndoSuspendScope suspend;
      PlaceIDLabel(static_cast<DL_Text*>(o));
    }
  }
}

// False means that nothing changed: the same text, no label and no text, or no label yet and an
// owner without a label point or list.
bool SetIDLabel(void* layer, DisplayObject* owner, const char* text, bool primary, bool, RECT* out)
{
  const char* t = text ? text : "";
  DL_Text* label = primary ? owner->GetPIDLabel() : owner->GetSIDLabel();
  if (!label && !*t)
    return false;
  if (label && std::strcmp(label->m_text.c_str(), t) == 0)
    return false;
  RECT area{0, 0, 0, 0};
  if (!label) {
    GPOINT* labelPoint = owner->CentroidRef();
    if (!labelPoint || !owner->m_pList)
      return false;
    FONTBUNDLE font;
    CurrentObjectDocumentOrDefault().GetDefaultFont(&font);
    font.flags = static_cast<WORD>((font.flags & ~0x0F) | 0x0D);
    area = owner->m_bounds;
    // Created with TLF_CENTRED to match its anchor; without the flag PlaceIDLabel would take it as
    // already stacked and leave it on top of its partner.
    label = CreateTextObject(owner->m_pList, primary ? DOK_PID : DOK_SID, *labelPoint, 0, &font, t, TLF_CENTRED, 1,
                             1.0);
    LinkLabelToOwner(owner, label);
    JoinRect(&area, label->m_bounds);
  } else {
    // An empty t removes the label here, so the steps below ask the owner for its labels again
    // instead of using this pointer.
    ChangeLabelText(label, &area, layer, t);
  }
  // Needed after a removal or a shorter text too: the partner may no longer be overlapped and then
  // goes back to the centre.
  PlaceObjectIDLabels(owner, &area);
  if (DL_Text* pid = owner->GetPIDLabel())
    JoinRect(&area, pid->m_bounds);
  if (DL_Text* sid = owner->GetSIDLabel())
    JoinRect(&area, sid->m_bounds);
  if (out) {
    JoinRect(out, area);
  } else if (CObjectDocument* doc = GetCurrentObjectDocument()) {
    doc->InvalidateViews(&area);
  }
  return true;
}
