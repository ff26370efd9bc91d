/*
 * Turns an object's two ID labels and its descriptive texts into inspector rows, and writes edited
 * rows back to the object. Label state is read into two records. Row changes alter a record and
 * set bits in its changeMask, and ApplyIdLabelPosition later writes just the marked parts to the
 * labels. The shared row logic lives in CPIIdRowsSection, which keeps the two records, the index
 * of the one shown and the dirty rectangle that applying enlarges. The description section adds
 * texts, and the ID texts decide which records are listed and whether the ID rows can be used.
 */
#include "inspector/DescriptionSections.h"

#include <cstring>

#include "inspector/InspectorItems.h"
#include "base/UndoEntries.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "geom/Rect.h"
#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectUndo.h"

using vkpi::COptionTreeItem;
using vkpi::COptionTreeItemComboBox;
using vkpi::COptionTreeItemEdit;

namespace {
enum : UINT { kIdList = 104, kShowId = 110, kMethod = 100, kHorizontal = 101, kVertical = 102 };
// The edit ids must stay consecutive and in the order of m_texts, because OnItemChanged uses id -
// kPidEdit as the array index.
enum : UINT { kPidEdit = 105, kSidEdit = 106, kAttrib1Edit = 107, kAttrib2Edit = 108, kHyperlinkEdit = 109 };
constexpr int kStaticTextKind = 3;

// Gives null when the row is missing or is not a combo box, so callers test the result. Sections
// built without ID rows rely on this.
COptionTreeItemComboBox* Combo(const CLXPISection* s, UINT id)
{
  return dynamic_cast<COptionTreeItemComboBox*>(s->GetPropItem(id));
}

// Replaces the whole list, so a caller that wants to keep the selection must read it beforehand.
// As everywhere in these sections, a selection set by code is followed by StoreOldValue.
void Fill(COptionTreeItemComboBox* combo, std::initializer_list<const char*> entries, int selection)
{
  if (!combo)
    return;
  combo->ResetContent();
  for (const char* e : entries)
    combo->AddString(e);
  combo->SetCurSel(selection);
  combo->StoreOldValue();
}

DL_Text* LabelOf(DisplayObject* object, bool primary)
{
  return primary ? object->GetPIDLabel() : object->GetSIDLabel();
}

// Starts from a fresh entry, so no change bit or earlier state survives. Without a label the
// record stays absent, hidden and at position 0. Label flags outside IDPOS_MASK are dropped.
void RecordFrom(DL_Text* label, bool curve, const char* name, IdLabelPositionEntry& e)
{
  e = IdLabelPositionEntry();
  e.name = name;
  e.curveCapable = curve ? 1 : 0;
  if (label) {
    e.present = 1;
    e.visible = label->IsHidden() ? 0 : 1;
    e.position = static_cast<WORD>(label->m_labelFlags & IDPOS_MASK);
  }
}
}  // namespace

// The object must not be null, but either label may be. Curve capability is a property of the
// object, so both records get the same value.
void ReadIdLabelRecords(const DisplayObject* object, IdLabelPositionEntry& pid, IdLabelPositionEntry& sid)
{
  const bool curve = object->m_kind == DOK_CURVE;
  RecordFrom(object->GetPIDLabel(), curve, "PID", pid);
  RecordFrom(object->GetSIDLabel(), curve, "SID", sid);
}

// Works in three passes: visibility, then single placement, then stacking of the pair. The order
// matters, since stacking looks at the flags the labels have after placement. The records are not
// modified, so one pair can be applied to several objects.
bool ApplyIdLabelPosition(DisplayObject* object, const IdLabelPositionEntry& pid, const IdLabelPositionEntry& sid,
                          RECT* rect)
{
  RECT scratch;
  RectSetEmpty(&scratch);
  // With no rectangle from the caller, the areas go into a scratch one, so the code below needs no
  // null checks.
  RECT* dirty = rect ? rect : &scratch;
  const IdLabelPositionEntry* entries[2] = {&pid, &sid};
  WORD positions[2] = {pid.position, sid.position};
  // only a curve places labels along itself
  if (object->m_kind != DOK_CURVE)
    for (WORD& p : positions)
      p = static_cast<WORD>(p & ~IDPOS_CURVE);
  DL_Text* labels[2] = {LabelOf(object, true), LabelOf(object, false)};
  bool showAsked = false;
  for (int i = 0; i < 2; ++i) {
    DL_Text* label = labels[i];
    if (!label || !(entries[i]->changeMask & 2))
      continue;
    // Set even if the label already has the wanted visibility, so a request alone is enough to
    // stack the labels again below.
    showAsked = true;
    const bool visible = entries[i]->visible != 0;
    // The two flags have opposite senses, so equality means a change is needed: wanted visible
    // (true) and hidden (true) differ, while true and false already agree.
    if (visible == label->IsHidden()) {
      RecordUndoObjectFlags(label);
      label->SetVisible(visible, false);
      RectUnion(dirty, &label->m_bounds);
    }
  }
  for (int i = 0; i < 2; ++i) {
    DL_Text* label = labels[i];
    if (label && (entries[i]->changeMask & 1) && (label->m_labelFlags & IDPOS_MASK) != (positions[i] & IDPOS_MASK))
      object->PlaceLabel(label, positions[i], dirty);
  }
  // Two labels at one place are stacked so that they do not overlap,
  // unless both are kept where they are; a shown or hidden label makes
  // room or takes it.
  const bool both = labels[0] && labels[1];
  // Judged by the requested positions, not by the labels' own flags, and both must carry
  // IDPOS_CURRENT. If just one is kept, labels at the same place are still stacked.
  const bool bothKept = (positions[0] & IDPOS_CURRENT) && (positions[1] & IDPOS_CURRENT);
  const bool samePlace =
      both && (labels[0]->m_labelFlags & IDPOS_MASK) == (labels[1]->m_labelFlags & IDPOS_MASK);
  if ((both && !bothKept && samePlace) || showAsked) {
    // The bounds are joined before and after PlaceObjectIDLabels, so the rectangle covers both the
    // places the labels leave and the ones they take.
    for (DL_Text* label : labels)
      if (label)
        RectUnion(dirty, &label->m_bounds);
    PlaceObjectIDLabels(object, dirty);
    for (DL_Text* label : labels)
      if (label)
        RectUnion(dirty, &label->m_bounds);
  }
  return true;
}

// --- The ID rows -----------------------------------------------------------------------
CPIIdRowsSection::CPIIdRowsSection(const char* title, CPlotDoc* doc, const IdLabelPositionEntry& pid,
                                   const IdLabelPositionEntry& sid)
    : CLXPISection(title, doc)
{
  m_records[0] = pid;
  m_records[1] = sid;
  m_records[0].name = "PID";
  m_records[1].name = "SID";
  // Incoming change bits are discarded, so applying writes no place or visibility until a row is
  // changed or a new label is made.
  m_records[0].changeMask = m_records[1].changeMask = 0;
}

void CPIIdRowsSection::ResetDirtyRect() { RectSetEmpty(&m_dirty); }

// The lists are filled before RebuildIdList, because that ends in SelectRecord, which sets the
// selections and counts the method entries.
void CPIIdRowsSection::AddIdRows(COptionTreeItem* parent)
{
  AddItem(vkpi::OT_KIND_COMBO, kIdList, "ID List", "Select ID", 0, parent, 0);
  AddItem(vkpi::OT_KIND_COMBO, kShowId, "Show ID", "Toggle ID visibility", 0, parent, 0);
  AddItem(vkpi::OT_KIND_COMBO, kMethod, "Alignment Method", "Alignment Method", 0, parent, 0);
  AddItem(vkpi::OT_KIND_COMBO, kHorizontal, "Horizontal Alignment", "Set horizontal alignmen", 0, parent, 0);
  AddItem(vkpi::OT_KIND_COMBO, kVertical, "Vertical Alignment", "Set vertical alignmen", 0, parent, 0);
  Fill(Combo(this, kShowId), {"Yes", "No"}, 0);
  // The first record decides for both whether the third entry exists. SelectRecord checks the
  // entry count before choosing it.
  if (m_records[0].curveCapable)
    Fill(Combo(this, kMethod), {"Current ID position", "In relation to bounds", "In relation to curve"}, 1);
  else
    Fill(Combo(this, kMethod), {"Current ID position", "In relation to bounds"}, 1);
  Fill(Combo(this, kHorizontal), {"Left", "Center", "Right"}, 1);
  Fill(Combo(this, kVertical), {"Above", "Center", "Below"}, 1);
  RebuildIdList();
  // The record shown takes the states the rows show.
  if (m_current >= 0) {
    IdLabelPositionEntry& e = m_records[m_current];
    if (auto* show = Combo(this, kShowId))
      e.visible = show->GetCurSel() == 0 ? 1 : 0;
  }
}

void CPIIdRowsSection::RebuildIdList()
{
  COptionTreeItemComboBox* list = Combo(this, kIdList);
  if (!list)
    return;
  list->ResetContent();
  for (int i = 0; i < 2; ++i)
    if (m_records[i].present) {
      const int at = list->AddString(m_records[i].name);
      // The item data holds the record index, because list positions can differ from it: with only
      // SID present, SID is entry 0 but its data is 1.
      list->SetItemData(at, static_cast<DWORD_PTR>(i));
    }
  list->SetCurSel(list->GetCount() > 0 ? 0 : -1);
  list->StoreOldValue();
  SelectRecord();
}

// Sets m_current to -1 when nothing is selected. The other rows then keep their last selection,
// and UpdateIdStates makes the alignment rows read-only.
void CPIIdRowsSection::SelectRecord()
{
  COptionTreeItemComboBox* list = Combo(this, kIdList);
  m_current = list && list->GetCurSel() >= 0 ? static_cast<int>(list->GetItemData(list->GetCurSel())) : -1;
  if (m_current == 0 || m_current == 1) {
    IdLabelPositionEntry& e = m_records[m_current];
    if (!e.present)
      e.visible = 0;
    const WORD p = e.position;
    if (auto* c = Combo(this, kShowId)) {
      c->SetCurSel(e.visible ? 0 : 1);
      c->StoreOldValue();
    }
    if (auto* c = Combo(this, kMethod)) {
      // IDPOS_CURRENT wins over IDPOS_CURVE: 0x104 selects entry 0. 0x100 selects entry 2 if the
      // list has three entries, otherwise entry 1.
      c->SetCurSel((p & IDPOS_CURRENT) ? 0 : (p & IDPOS_CURVE) && c->GetCount() > 2 ? 2 : 1);
      c->StoreOldValue();
    }
    if (auto* c = Combo(this, kHorizontal)) {
      // Neither flag set means the middle entry; there is no flag for center. The vertical row
      // follows the same rule.
      c->SetCurSel((p & IDPOS_LEFT) ? 0 : (p & IDPOS_RIGHT) ? 2 : 1);
      c->StoreOldValue();
    }
    if (auto* c = Combo(this, kVertical)) {
      c->SetCurSel((p & IDPOS_ABOVE) ? 0 : (p & IDPOS_BELOW) ? 2 : 1);
      c->StoreOldValue();
    }
  }
  UpdateIdStates();
}

void CPIIdRowsSection::UpdateIdStates()
{
  const bool usable = IdRowsUsable();
  for (UINT id : {kIdList, kShowId, kMethod})
    if (COptionTreeItem* item = GetPropItem(id))
      item->ReadOnly(!usable);
  const bool current = m_current == 0 || m_current == 1;
  const IdLabelPositionEntry* e = current ? &m_records[m_current] : nullptr;
  // The alignment rows are locked when the rows are unusable, no record is selected, or the label
  // is kept where it is, since alignment has no part in a kept place.
  const bool fixed = !usable || !e || (e->position & IDPOS_CURRENT);
  if (auto* h = Combo(this, kHorizontal)) {
    h->ReadOnly(fixed);
    // Along a curve the horizontal row places the label on the curve.
    const bool along = e && e->curveCapable && (e->position & IDPOS_CURVE);
    // Read before Fill empties the list. Both sets have three entries in matching order, so the
    // index keeps its meaning: 0 is Left or Start, and both use IDPOS_LEFT.
    const int sel = h->GetCurSel();
    if (along) {
      h->SetLabelText("Alignment along Curve");
      h->SetInfoText("Alignment along Curve");
      Fill(h, {"Start", "Mid", "End"}, sel);
    } else {
      h->SetLabelText("Horizontal Alignment");
      h->SetInfoText("Set horizontal alignmen");
      Fill(h, {"Left", "Center", "Right"}, sel);
    }
  }
  if (COptionTreeItem* v = GetPropItem(kVertical))
    v->ReadOnly(fixed);
  if (GetTree())
    GetTree()->RefreshItems(this);
}

// Edits the current record and returns 1 for position or 2 for visibility, the same bits it adds
// to changeMask. Choosing another ID only changes what is shown, so it returns 0.
DWORD CPIIdRowsSection::OnIdRowChanged(COptionTreeItem* item)
{
  auto* combo = dynamic_cast<COptionTreeItemComboBox*>(item);
  if (!combo)
    return 0;
  if (item->GetCtrlID() == kIdList) {
    SelectRecord();
    return 0;
  }
  if (m_current != 0 && m_current != 1)
    return 0;
  IdLabelPositionEntry& e = m_records[m_current];
  const int sel = combo->GetCurSel();
  switch (item->GetCtrlID()) {
    case kMethod:
      // Only the method flags are cleared, so the alignment survives: 0x50 (left, above) becomes
      // 0x150 when the curve entry is chosen.
      e.position = static_cast<WORD>(e.position & ~(IDPOS_CURRENT | IDPOS_CURVE));
      if (sel == 0)
        e.position |= IDPOS_CURRENT;
      else if (sel == 2)
        e.position |= IDPOS_CURVE;
      e.changeMask |= 1;
      // Must follow the change of position, as the read-only states and the horizontal row's
      // wording are derived from it.
      UpdateIdStates();
      return 1;
    case kHorizontal:
      e.position = static_cast<WORD>(e.position & ~(IDPOS_LEFT | IDPOS_RIGHT));
      if (sel == 0)
        e.position |= IDPOS_LEFT;
      else if (sel == 2)
        e.position |= IDPOS_RIGHT;
      e.changeMask |= 1;
      return 1;
    case kVertical:
      e.position = static_cast<WORD>(e.position & ~(IDPOS_ABOVE | IDPOS_BELOW));
      if (sel == 0)
        e.position |= IDPOS_ABOVE;
      else if (sel == 2)
        e.position |= IDPOS_BELOW;
      e.changeMask |= 1;
      return 1;
    case kShowId:
      e.visible = sel == 0 ? 1 : 0;
      e.changeMask |= 2;
      return 2;
    default:
      return 0;
  }
}

// --- ID Position -----------------------------------------------------------------------
CPIIdPositionSection::CPIIdPositionSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc,
                                           const IdLabelPositionEntry& pid, const IdLabelPositionEntry& sid)
    : CPIIdRowsSection("ID Position", doc, pid, sid)
{
  CreateInTree(tree, id);
  AddIdRows(nullptr);
}

void CPIIdPositionSection::OnItemChanged(COptionTreeItem* item) { NoteChange(OnIdRowChanged(item)); }

// The mask is ignored, because each record's changeMask already says what to write.
bool CPIIdPositionSection::ApplyToObject(DisplayObject* object, DWORD)
{
  ApplyIdLabelPosition(object, m_records[0], m_records[1], &m_dirty);
  return true;
}

// --- Object Descriptions ---------------------------------------------------------------
CPIObjectDescriptionSection::CPIObjectDescriptionSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc,
                                                         const char* pid, const char* sid, const char* attrib1,
                                                         const char* attrib2, const char* hyperlink,
                                                         const IdLabelPositionEntry& pidRecord,
                                                         const IdLabelPositionEntry& sidRecord)
    : CPIIdRowsSection("Object Descriptions", doc, pidRecord, sidRecord), m_withIds(id == 194)
{
  const char* texts[5] = {pid, sid, attrib1, attrib2, hyperlink};
  for (int i = 0; i < 5; ++i)
    m_texts[i] = texts[i] ? texts[i] : "";
  // Presence follows the ID texts here and overrides what the passed records say, so an ID without
  // text is not listed.
  m_records[0].present = m_texts[0].IsEmpty() ? 0 : 1;
  m_records[1].present = m_texts[1].IsEmpty() ? 0 : 1;
  CreateInTree(tree, id);
  auto edit = [this](UINT row, const char* label, const char* info, const CString& text) {
    AddItem(vkpi::OT_KIND_EDIT, row, label, info, reinterpret_cast<LPARAM>(text.GetString()), nullptr, 0);
  };
  if (m_withIds) {
    edit(kPidEdit, "PID", "Set PID", m_texts[0]);
    edit(kSidEdit, "SID", "Set SID", m_texts[1]);
  }
  edit(kAttrib1Edit, "Attrib 1", "Set Attribute 1", m_texts[2]);
  edit(kAttrib2Edit, "Attrib 2", "Set Attribute 2", m_texts[3]);
  AddItem(PI_KIND_HYPERLINK, kHyperlinkEdit, "Hyperlink",
          "Set Hyperlink(Document Path or URL). Append shorthand with '|'.",
          reinterpret_cast<LPARAM>(m_texts[4].GetString()), nullptr, 0);
  if (m_withIds) {
    auto* sub = new vkpi::CPISection("ID Position", doc);
    AddSubSection(sub);
    // Called from this constructor's body, after m_texts is filled, so that the virtual
    // IdRowsUsable resolves to this class's override and sees the real texts. From the base
    // constructor the base version would run.
    AddIdRows(sub);
  }
}

bool CPIObjectDescriptionSection::IdRowsUsable() const { return !m_texts[0].IsEmpty() || !m_texts[1].IsEmpty(); }

void CPIObjectDescriptionSection::OnItemChanged(COptionTreeItem* item)
{
  const UINT id = item->GetCtrlID();
  if (id == kHyperlinkEdit) {
    if (auto* link = dynamic_cast<CLXOptionTreeItemHyperlink*>(item)) {
      m_texts[4] = link->GetFieldText();
      NoteChange(16);
    }
    return;
  }
  if (id >= kPidEdit && id < kHyperlinkEdit) {
    auto* edit = dynamic_cast<COptionTreeItemEdit*>(item);
    if (!edit)
      return;
    // For example, Attrib 1 (107) gives index 2 and change bit 4. The hyperlink was handled above,
    // so the index here ends at 3.
    const int index = static_cast<int>(id - kPidEdit);
    m_texts[index] = edit->GetWindowText();
    static const DWORD kBits[5] = {1, 2, 4, 8, 16};
    if (index < 2) {
      m_records[0].present = m_texts[0].IsEmpty() ? 0 : 1;
      m_records[1].present = m_texts[1].IsEmpty() ? 0 : 1;
      // Clearing or entering an ID text changes which records are listed. Rebuilding also selects
      // the first listed record again and updates the read-only states.
      RebuildIdList();
    }
    NoteChange(kBits[index]);
    return;
  }
  NoteChange(OnIdRowChanged(item));
}

// Returns false and touches nothing when the label already has the wanted text; a missing label
// counts as empty text. An empty wanted text is still passed on when the label had one.
bool CPIObjectDescriptionSection::ApplyLabel(DisplayObject* object, bool primary)
{
  DL_Text* label = LabelOf(object, primary);
  const CString had = label ? label->m_text : CString();
  const CString& wanted = m_texts[primary ? 0 : 1];
  if (std::strcmp(had.GetString(), wanted.GetString()) == 0)
    return false;
  IdLabelPositionEntry& record = m_records[primary ? 0 : 1];
  if (had.IsEmpty() && !wanted.IsEmpty()) {
    // A new label stays where it is made.
    record.position = static_cast<WORD>((record.position & ~(IDPOS_MASK & ~IDPOS_CURRENT)) | IDPOS_CURRENT);
    record.changeMask |= 1;
    if (m_current == (primary ? 0 : 1))
      if (auto* method = Combo(this, kMethod)) {
        method->SetCurSel(0);
        method->StoreOldValue();
      }
  }
  PlotLayer* layer = m_doc ? m_doc->GetActiveLayer() : nullptr;
  SetIDLabel(layer, object, wanted.GetString(), primary, false, &m_dirty);
  return true;
}

// The result tells only whether an ID label text was set; changed attributes or a hyperlink alone
// give false.
bool CPIObjectDescriptionSection::ApplyToObject(DisplayObject* object, DWORD mask)
{
  bool labelSet = false;
  if (mask & 1)
    labelSet = ApplyLabel(object, true) || labelSet;
  // ApplyLabel stands left of the || so that it runs even when the PID was already set; the other
  // way round, the SID would be skipped.
  if (mask & 2)
    labelSet = ApplyLabel(object, false) || labelSet;
  CString* fields[3] = {&object->Attrib1, &object->Attrib2, &object->HyperlinkStr};
  for (int i = 0; i < 3; ++i) {
    if (!(mask & (4u << i)))
      continue;
    if (std::strcmp(fields[i]->GetString(), m_texts[2 + i].GetString()) != 0) {
      // The undo entry is recorded before the assignment, while the field still holds its old
      // text.
      RecordUndoString(fields[i]);
      *fields[i] = m_texts[2 + i];
      RectUnion(&m_dirty, &object->m_bounds);
    }
  }
  // Comes after the ID texts, because it fetches the labels afresh and so works on those that
  // exist once the texts are set.
  if (m_withIds && object->SupportsIDs())
    ApplyIdLabelPosition(object, m_records[0], m_records[1], &m_dirty);
  return labelSet;
}
