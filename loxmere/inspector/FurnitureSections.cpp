/*
 * Builds three property inspector sections, for number formats, scale bars and legends, each
 * editing a private copy of the settings. A constructor fills and tidies the copy, then makes the
 * rows from it. OnItemChanged reads an edited row back into the copy and reports it through
 * NoteChange, and ApplyToObject later writes the copy out. The copy is what gets applied, so an
 * edit that is refused leaves the object's future values as they were. The legend section differs
 * in that it holds one entry per covered layer and applies them through the active layer.
 */
#include "inspector/FurnitureSections.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "VoDivUze3/LabelFormat.h"
#include "base/Units.h"
#include "document/PlotDoc.h"
#include "document/LayerList.h"
#include "document/PlotLayer.h"
#include "furniture/LegendBuild.h"
#include "furniture/MapScale.h"
#include "furniture/ScaleBarDlg.h"
#include "inspector/AttributeSections.h"
#include "inspector/InspectorItems.h"
#include "objects/DL_Legend.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DisplayObject.h"

using vkpi::COptionTreeCheckButton;
using vkpi::COptionTreeItem;
using vkpi::COptionTreeItemComboBox;
using vkpi::COptionTreeItemEdit;
using vkpi::COptionTreeItemSpinner;
using vkpi::COptionTreeItemStatic;

namespace {

// Gives null both when the row is absent and when it is of another type, since dynamic_cast of a
// null pointer is null. One test at the caller covers both cases.
template <class T>
T* Row(const CLXPISection* s, UINT id)
{
  return dynamic_cast<T*>(s->GetPropItem(id));
}

void ReadOnlyRow(const CLXPISection* s, UINT id, bool readOnly)
{
  if (COptionTreeItem* row = s->GetPropItem(id))
    row->ReadOnly(readOnly);
}

// The value is stored as old only after SetCheck, so the stored state is the one the row shows at
// the start.
COptionTreeCheckButton* AddCheck(CLXPISection* s, UINT id, const char* label, const char* info, bool checked)
{
  auto* check = static_cast<COptionTreeCheckButton*>(
      s->AddItem(vkpi::OT_KIND_CHECK, id, label, info, checked ? 1 : 0, nullptr, 0));
  if (check) {
    check->SetCheck(checked);
    check->StoreOldValue();
  }
  return check;
}

COptionTreeItemEdit* AddEdit(CLXPISection* s, UINT id, const char* label, const char* info, const char* text)
{
  auto* edit = static_cast<COptionTreeItemEdit*>(
      s->AddItem(vkpi::OT_KIND_EDIT, id, label, info, reinterpret_cast<LPARAM>(text), nullptr, 0));
  if (edit) {
    edit->SetWindowText(text);
    edit->StoreOldValue();
  }
  return edit;
}

// A row that does not exist reads as unchecked, which makes UpdateStates lock the rows that depend
// on it.
bool Checked(const CLXPISection* s, UINT id)
{
  auto* check = Row<COptionTreeCheckButton>(s, id);
  return check && check->GetCheck();
}

// --- Numeric Format rows ---
enum : UINT {
  kFormatAbsolute = 100,
  kFormatKind = 104,
  kFormatDigits = 106,
  kFormatThousands = 108,
  kFormatPrefix = 109,
  kFormatSuffix = 110,
  kFormatSample = 111,
};

// --- Scale Bar rows ---
enum : UINT {
  kBarPreview = 100,
  kBarStyle = 101,
  kBarDescription = 102,
  kBarDescriptionAbove = 103,
  kBarCycles = 104,
  kBarSpacing = 105,
  kBarSubdivided = 106,
  kBarSubdivisions = 107,
  kBarLabelAbove = 108,
  kBarAngle = 109,
  kBarUnit = 110,
  kBarShowUnit = 111,
  kBarUnitAbove = 112,
  kBarShowParallel = 113,
  kBarParallelAbove = 114,
  kBarShowRf = 115,
  kBarRfAbove = 116,
  kBarDefaultSize = 117,
};

const char* const kBarStyles[] = {"Single bar alternate", "Single bar unfilled", "Double bar alternate",
                                  "Double bar unfilled",  "Comb",                "Double-sided comb"};

// Ties one check row to one bit of m_scaleFlags. The constructor takes the texts and the starting
// state from it, and FlagOfRow finds the bit again when the row changes, so the two cannot drift
// apart.
struct FlagRow {
  UINT id;
  const char* label;
  const char* info;
  WORD bit;
};
// The check rows in the order they follow their neighbours.
constexpr FlagRow kDescriptionAboveRow = {kBarDescriptionAbove, "Descriptions above Bar",
                                          "Show Descriptions above Bar", SBF_DESCRIPTION_ABOVE};
constexpr FlagRow kSubdividedRow = {kBarSubdivided, "1st Cycle with Subdivisions", "Show Subdivision",
                                    SBF_SHOW_SUBDIVISION};
constexpr FlagRow kLabelAboveRow = {kBarLabelAbove, "Label above Bar", "Show Label above Bar", SBF_LABEL_ABOVE};
constexpr FlagRow kTailRows[] = {
    {kBarShowUnit, "Show Unit Name", "Show Unit Name", SBF_SHOW_UNIT_NAME},
    {kBarUnitAbove, "Unit Name above Bar", "Show Unit Name above Bar", SBF_UNIT_NAME_ABOVE},
    {kBarShowParallel, "Show Standard Parallel", "Show Standard Parallel", SBF_SHOW_STD_PARALLEL},
    {kBarParallelAbove, "Standard Parallel above Bar", "Show Standard Parallel above Bar", SBF_STD_PARALLEL_ABOVE},
    {kBarShowRf, "Show RF Scale", "Show RF Scale", SBF_SHOW_RF_SCALE},
    {kBarRfAbove, "RF Scale above Bar", "Show RF Scale above Bar", SBF_RF_SCALE_ABOVE},
};

// Searches the three single rows, then the tail table. Row 115 is found in the table and gives
// SBF_SHOW_RF_SCALE; row 100, the preview, is in neither and gives 0, which OnItemChanged takes as
// "not a check row of mine".
WORD FlagOfRow(UINT id)
{
  for (const FlagRow* r : {&kDescriptionAboveRow, &kSubdividedRow, &kLabelAboveRow})
    if (r->id == id)
      return r->bit;
  for (const FlagRow& r : kTailRows)
    if (r.id == id)
      return r.bit;
  return 0;
}

}  // namespace

// --- Numeric Format ---------------------------------------------------------------

CPINumericFormatSection::CPINumericFormatSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc,
                                                 const LABELFORMAT& format, bool offerCharacter)
    : CLXPISection("Numeric Format", doc), m_format(format), m_offerCharacter(offerCharacter)
{
  CreateInTree(tree, id);
  if (auto* kind = static_cast<COptionTreeItemComboBox*>(
          AddItem(vkpi::OT_KIND_COMBO, kFormatKind, "Numeric Format", "Select Numeric Format", 0, nullptr, 0))) {
    // The position in the list is the kind itself: OnItemChanged stores GetCurSel directly in
    // m_format.kind. Changing the order of these names would change the meaning of the stored
    // formats.
    for (const char* name : {"Fixed", "Exponential", "General"})
      kind->AddString(name);
    // Added last, so leaving it out shifts no other position. With only three entries a kind of 3
    // fails the count test below and selects -1.
    if (offerCharacter)
      kind->AddString("Character");
    // a kind not offered shows no entry
    kind->SetCurSel(m_format.kind < kind->GetCount() ? m_format.kind : -1);
    kind->StoreOldValue();
  }
  if (auto* digits = AddSpinItem(kFormatDigits, "Digits after Decimal Point",
                                 "Number of Digits to Display After Decimal Point", m_format.digits, 0, 14, 1))
    digits->StoreOldValue();
  AddCheck(this, kFormatThousands, "Thousands", "Display Comma for Thousands", m_format.flags & vkc::LF_THOUSANDS);
  AddCheck(this, kFormatAbsolute, "Absolute Value", "Display Absolute Value", m_format.flags & vkc::LF_ABSOLUTE);
  AddEdit(this, kFormatPrefix, "Prefix", "Set Prefix", m_format.prefix);
  AddEdit(this, kFormatSuffix, "Suffix", "Set Suffix", m_format.suffix);
  AddItem(vkpi::OT_KIND_STATIC, kFormatSample, "Sample", "Displays Sample of Format", 0, nullptr, 0);
  // Comes last because it looks up the rows made above to lock them and to fill in the sample.
  UpdateStates();
}

// Runs at the end of the constructor and after every accepted edit. It reads m_format and not the
// rows, so the field has to be updated before the call or the sample would show the previous
// format.
void CPINumericFormatSection::UpdateStates()
{
  const bool general = m_format.kind == vkc::LF_GENERAL, character = m_format.kind == vkc::LF_CHARACTER;
  // The general kind locks only the digits, while the character kind locks the digits, thousands
  // and absolute value rows. Prefix and suffix stay open for every kind.
  ReadOnlyRow(this, kFormatDigits, general || character);
  ReadOnlyRow(this, kFormatThousands, character);
  ReadOnlyRow(this, kFormatAbsolute, character);
  if (auto* sample = Row<COptionTreeItemStatic>(this, kFormatSample)) {
    char text[128] = {};
    vkc::DescribeLabelFormat(&m_format, text, sizeof text);
    sample->SetStaticText(text);
  }
}

void CPINumericFormatSection::OnItemChanged(COptionTreeItem* item)
{
  // Each case sets the bit of the field it changed. These bits are the mask that ApplyToObject
  // passes to SetLabelFormat.
  DWORD bits = 0;
  switch (item->GetCtrlID()) {
    case kFormatKind:
      if (auto* kind = dynamic_cast<COptionTreeItemComboBox*>(item); kind && kind->GetCurSel() >= 0) {
        m_format.kind = static_cast<BYTE>(kind->GetCurSel());
        bits = PI_FORMAT_KIND;
      }
      break;
    case kFormatDigits: {
      auto* digits = dynamic_cast<COptionTreeItemSpinner*>(item);
      double value = 0;
      // A value that cannot be read or is out of range leaves before m_format is touched, so no
      // change is noted either.
      if (!digits || !digits->GetEditDouble(value) || !DV_MinMaxDouble(item, value, 0, 14, true))
        return;
      // The cast drops a fraction, so 2.7 is kept as 2. The range test above makes sure the value
      // fits a BYTE.
      m_format.digits = static_cast<BYTE>(value);
      bits = PI_FORMAT_DIGITS;
      break;
    }
    case kFormatThousands:
    case kFormatAbsolute: {
      // Both check rows share this case and differ only in the flag and the change bit. The other
      // bits of m_format.flags are kept.
      const WORD flag = item->GetCtrlID() == kFormatThousands ? vkc::LF_THOUSANDS : vkc::LF_ABSOLUTE;
      if (auto* check = dynamic_cast<COptionTreeCheckButton*>(item)) {
        m_format.flags = static_cast<WORD>(check->GetCheck() ? m_format.flags | flag : m_format.flags & ~flag);
        bits = item->GetCtrlID() == kFormatThousands ? PI_FORMAT_THOUSANDS : PI_FORMAT_ABSOLUTE;
      }
      break;
    }
    case kFormatPrefix:
    case kFormatSuffix:
      if (auto* edit = dynamic_cast<COptionTreeItemEdit*>(item)) {
        const bool prefix = item->GetCtrlID() == kFormatPrefix;
        char* field = prefix ? m_format.prefix : m_format.suffix;
        // at most 31 characters are kept
        std::string text = edit->GetWindowText().GetString();
        // A longer text is cut in the row as well, so the row shows what is really stored. From 40
        // characters 31 remain, and StoreOldValue makes the cut text the row's old value.
        if (text.size() > size_t(vkc::LF_TEXT_MAX)) {
          text.resize(vkc::LF_TEXT_MAX);
          edit->SetWindowText(text.c_str());
          edit->StoreOldValue();
        }
        // The extra byte copies the terminating zero. A text of full length thus writes 32 bytes
        // into the field.
        std::memcpy(field, text.c_str(), text.size() + 1);
        bits = prefix ? PI_FORMAT_PREFIX : PI_FORMAT_SUFFIX;
      }
      break;
    default:
      return;
  }
  UpdateStates();
  NoteChange(bits);
}

bool CPINumericFormatSection::ApplyToObject(DisplayObject* object, DWORD mask)
{
  // Only a probe: the value read is not used, but a failed read shows that the object has no label
  // format. Legends are turned away before they are asked.
  LABELFORMAT current;
  if (object->m_kind == DOK_LEGEND || !object->GetLabelFormat(&current))
    return false;
  // The whole format is passed, with the mask naming the fields meant. An object can so keep the
  // fields the user did not edit.
  object->SetLabelFormat(&m_format, static_cast<WORD>(mask), false);
  return true;
}

// --- Scale Bar ------------------------------------------------------------------------

CPIScaleBarSection::CPIScaleBarSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const DL_Scale* bar)
    : CLXPISection("Scale Bar Properties", doc), m_settings(new DL_Scale)
{
  // The section works on a DL_Scale of its own, so the bar in the document stays untouched until
  // ApplyToObject runs.
  DL_Scale& s = *m_settings;
  CopyScaleBarSettings(&s, *bar);
  // Brings the copied values into a usable range before rows are made from them: at least one
  // cycle and one subdivision, and a positive spacing. Written as !(x > 0), the spacing test also
  // catches a NaN, which x <= 0 would let through.
  s.m_numCycles = std::max(1, s.m_numCycles);
  s.m_subDivision = std::max(1, s.m_subDivision);
  if (!(s.m_cycleSpacing > 0))
    s.m_cycleSpacing = 1;
  const bool referenced = doc && !doc->m_mapFrame.coordSystem.IsNone();
  if (doc) {
    // ScaleBarUnitFor may give another unit than the one the bar has. Only then are spacing, names
    // and factors recalculated, so a bar whose unit is accepted keeps its own spacing.
    const int unit = ScaleBarUnitFor(doc, s.m_unitType);
    if (unit != s.m_unitType) {
      s.m_unitType = unit;
      RecalculateScaleForUnit(doc, s.m_numCycles, unit, &s.m_unitName, &s.m_description, &s.m_unitsPerPageUnit,
                              &s.m_trueScaleLatitude, &s.m_cycleSpacing);
    }
    RefreshScaleBarDescription(doc, &s);
  }
  // Taken after the possible recalculation, so the limit is in the unit shown. A spacing of 50
  // allows up to 500; typing 400 later does not raise the limit, which moves only when the unit
  // changes.
  m_largestSpacing = 10 * s.m_cycleSpacing;
  CreateInTree(tree, id);
  if (auto* preview = static_cast<CLXOptionTreeItemScaleBar*>(
          AddItem(PI_KIND_SCALEBAR, kBarPreview, "Scale Bar Pattern", "Scale Bar Pattern", 0, nullptr, 0))) {
    preview->SetItemHeight(25);
    preview->SetScaleBar(s.m_style, s.m_scaleFlags, s.m_numCycles, s.m_subDivision);
    preview->StoreOldValue();
  }
  if (auto* style = static_cast<COptionTreeItemComboBox*>(
          AddItem(vkpi::OT_KIND_COMBO, kBarStyle, "Style", "Select Style", 0, nullptr, 0))) {
    // The list position is the style number, as OnItemChanged stores GetCurSel in m_style. The
    // order of kBarStyles is therefore fixed.
    for (const char* name : kBarStyles)
      style->AddString(name);
    style->SetDropDownHeight(200);
    style->SetCurSel(s.m_style >= 0 && s.m_style < 6 ? s.m_style : 0);
    style->StoreOldValue();
  }
  AddEdit(this, kBarDescription, "Description", "Set Description", s.m_description.GetString());
  AddCheck(this, kDescriptionAboveRow.id, kDescriptionAboveRow.label, kDescriptionAboveRow.info,
           s.m_scaleFlags & kDescriptionAboveRow.bit);
  if (auto* cycles = AddSpinItem(kBarCycles, "Number of Cycles", "Select Number of Cycles", s.m_numCycles, 1, 10, 1))
    cycles->StoreOldValue();
  char spacing[64];
  // Writes up to 14 significant digits without trailing zeros, so 0.5 appears as 0.5 and not as a
  // padded number.
  std::snprintf(spacing, sizeof spacing, "%.14G", s.m_cycleSpacing);
  AddEdit(this, kBarSpacing, "Cycle Spacing (units)", "Select Cycle Spacing", spacing);
  AddCheck(this, kSubdividedRow.id, kSubdividedRow.label, kSubdividedRow.info, s.m_scaleFlags & kSubdividedRow.bit);
  if (auto* subdivisions = AddSpinItem(kBarSubdivisions, "Number of Subdivisions", "Select Number of Subdivision",
                                       s.m_subDivision, 1, 10, 1))
    subdivisions->StoreOldValue();
  if (auto* angle = AddSpinItem(kBarAngle, "Label Angle", "Select Label Angle", s.m_labelRotation, -360, 360, 5))
    angle->StoreOldValue();
  AddCheck(this, kLabelAboveRow.id, kLabelAboveRow.label, kLabelAboveRow.info, s.m_scaleFlags & kLabelAboveRow.bit);
  if (auto* units = static_cast<COptionTreeItemComboBox*>(
          AddItem(vkpi::OT_KIND_COMBO, kBarUnit, "Unit Type", "Select Unit Type", 0, nullptr, 0))) {
    units->SetDropDownHeight(300);
    // The test below compares two truths. With a coordinate system, Map Units gives true == true
    // and is skipped, while another unit gives false == true and stays; without one, the results
    // are reversed.
    for (const DistanceUnit& u : kDistanceUnits) {
      // only Map Units without a coordinate system, all others with one
      if ((u.code == kUnitMapUnits) == referenced)
        continue;
      const int at = units->AddString(GetLinearUnitName(referenced, u.code));
      // Because units are skipped, a list position says nothing about the unit code. The code is
      // kept as item data, and OnItemChanged reads it back from there.
      units->SetItemData(at, static_cast<DWORD_PTR>(u.code));
      if (u.code == s.m_unitType)
        units->SetCurSel(at);
    }
    units->StoreOldValue();
  }
  for (const FlagRow& r : kTailRows)
    AddCheck(this, r.id, r.label, r.info, s.m_scaleFlags & r.bit);
  // Starts unchecked whatever the bar's size, because it is a request for the next apply and not a
  // setting copied from the bar.
  AddCheck(this, kBarDefaultSize, "Default Scale Bar Size", "Default Scale Bar Size", false);
  UpdateStates();
}

// The section owns the settings object made in its constructor. GetSettings only lends it, so a
// reference from there must not outlive the section.
CPIScaleBarSection::~CPIScaleBarSection() { delete m_settings; }

// Four rows are of use only while their check row is on, and each is read-only otherwise. The
// states come from the check rows themselves, so those rows must exist before the first call.
void CPIScaleBarSection::UpdateStates()
{
  ReadOnlyRow(this, kBarSubdivisions, !Checked(this, kBarSubdivided));
  ReadOnlyRow(this, kBarUnitAbove, !Checked(this, kBarShowUnit));
  ReadOnlyRow(this, kBarParallelAbove, !Checked(this, kBarShowParallel));
  ReadOnlyRow(this, kBarRfAbove, !Checked(this, kBarShowRf));
}

void CPIScaleBarSection::OnItemChanged(COptionTreeItem* item)
{
  DL_Scale& s = *m_settings;
  const UINT id = item->GetCtrlID();
  switch (id) {
    case kBarStyle:
      if (auto* style = dynamic_cast<COptionTreeItemComboBox*>(item); style && style->GetCurSel() >= 0)
        s.m_style = style->GetCurSel();
      break;
    case kBarDescription:
      if (auto* edit = dynamic_cast<COptionTreeItemEdit*>(item))
        s.m_description = edit->GetWindowText();
      break;
    case kBarCycles:
    // Both rows allow 1 to 10. The conditional below picks which member is assigned, and a refused
    // value returns before it is reached.
    case kBarSubdivisions: {
      auto* spin = dynamic_cast<COptionTreeItemSpinner*>(item);
      double value = 0;
      if (!spin || !spin->GetEditDouble(value) || !DV_MinMaxDouble(item, value, 1, 10, true))
        return;
      (id == kBarCycles ? s.m_numCycles : s.m_subDivision) = static_cast<int>(value);
      break;
    }
    case kBarSpacing: {
      auto* edit = dynamic_cast<COptionTreeItemEdit*>(item);
      double value = 0;
      // refused (message 5049, the old value back): nothing changes
      if (!edit || !edit->GetEditDouble(value) || !ValidateRange(item, value, 0, m_largestSpacing, true))
        return;
      s.m_cycleSpacing = value;
      break;
    }
    case kBarAngle: {
      auto* spin = dynamic_cast<COptionTreeItemSpinner*>(item);
      double value = 0;
      if (!spin || !spin->GetEditDouble(value) || !DV_MinMaxDouble(item, value, -360, 360, true))
        return;
      // Angles are stored without a sign: -90 becomes 270 and -360 becomes 0, while 360 stays 360.
      // One addition is enough because the range test has already ruled out anything below -360.
      int angle = static_cast<int>(value);
      if (angle < 0)
        angle += 360;
      s.m_labelRotation = angle;
      break;
    }
    case kBarUnit: {
      auto* units = dynamic_cast<COptionTreeItemComboBox*>(item);
      if (!units || units->GetCurSel() < 0)
        return;
      // The item data is the unit code put there by the constructor, not the position in the list.
      const int unit = static_cast<int>(units->GetItemData(units->GetCurSel()));
      if (unit == s.m_unitType)
        return;  // the same unit again changes nothing
      s.m_unitType = unit;
      if (m_doc)
        RecalculateScaleForUnit(m_doc, s.m_numCycles, unit, &s.m_unitName, &s.m_description, &s.m_unitsPerPageUnit,
                                &s.m_trueScaleLatitude, &s.m_cycleSpacing);
      // The old limit was in the former unit, so it is set anew from the recalculated spacing.
      m_largestSpacing = 10 * s.m_cycleSpacing;
      // The recalculation wrote a new description and spacing into the settings only. Both rows
      // are filled again to match, and StoreOldValue makes the new texts their old values;
      // otherwise the rows would still show figures for the previous unit.
      if (auto* description = Row<COptionTreeItemEdit>(this, kBarDescription)) {
        description->SetWindowText(s.m_description.GetString());
        description->StoreOldValue();
      }
      if (auto* spacing = Row<COptionTreeItemEdit>(this, kBarSpacing)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.14G", s.m_cycleSpacing);
        spacing->SetWindowText(text);
        spacing->StoreOldValue();
      }
      break;
    }
    case kBarDefaultSize:
      // Kept apart from the settings, as it is not a property of the bar. ApplyToObject reads it
      // to decide whether to reset the size.
      m_defaultSize = Checked(this, kBarDefaultSize);
      break;
    default: {
      // The check rows all end here and share one way of setting or clearing their bit. An id
      // without a bit returns before anything is noted as changed.
      const WORD flag = FlagOfRow(id);
      if (!flag)
        return;
      s.m_scaleFlags = static_cast<WORD>(Checked(this, id) ? s.m_scaleFlags | flag : s.m_scaleFlags & ~flag);
      break;
    }
  }
  // Only the rows listed here renew the preview, which is drawn from the style, flags, cycles and
  // subdivisions. Refused edits have returned earlier and do not reach this point.
  if (id == kBarStyle || id == kBarCycles || id == kBarSubdivisions || id == kBarSubdivided || id == kBarLabelAbove)
    if (auto* preview = Row<CLXOptionTreeItemScaleBar>(this, kBarPreview)) {
      preview->SetScaleBar(s.m_style, s.m_scaleFlags, s.m_numCycles, s.m_subDivision);
      preview->StoreOldValue();
      if (m_tree)
        m_tree->RefreshItems(preview);
    }
  UpdateStates();
  // One bit stands for any change, which is why ApplyToObject ignores its mask and writes the full
  // set of values.
  NoteChange(PI_SCALEBAR_CHANGED);
}

bool CPIScaleBarSection::ApplyToObject(DisplayObject* object, DWORD)
{
  auto* bar = dynamic_cast<DL_Scale*>(object);
  if (!bar || !m_doc)
    return false;
  // The bounds are read first because the size reset below needs them as they were before this
  // apply.
  const RECT before = bar->m_bounds;
  // Has to come before the first write to the bar, or the undo record would already hold new
  // values.
  RecordScaleBarForUndo(m_doc, bar);
  if (m_defaultSize)
    ResetScaleBarSize(bar, before);
  const DL_Scale& s = *m_settings;
  bar->m_scaleFlags = s.m_scaleFlags;
  // A spacing that is not positive is left out, so the bar then keeps the one it has.
  if (s.m_cycleSpacing > 0)
    bar->m_cycleSpacing = s.m_cycleSpacing;
  bar->m_style = s.m_style;
  // The lower limit of one is enforced again at the point of writing, so the bar cannot receive
  // zero cycles or subdivisions from here.
  bar->m_numCycles = std::max(1, s.m_numCycles);
  bar->m_subDivision = std::max(1, s.m_subDivision);
  bar->m_labelRotation = s.m_labelRotation;
  bar->m_unitType = s.m_unitType;
  bar->m_description = s.m_description;
  bar->m_unitName = s.m_unitName;
  bar->m_unitsPerPageUnit = s.m_unitsPerPageUnit;
  bar->m_trueScaleLatitude = s.m_trueScaleLatitude;
  // Updates the document's scale denominator, and does so last, when the bar already carries its
  // new unit and spacing.
  GetMapScale(m_doc, m_doc->m_pageUnits, &m_doc->m_mapScaleDenominator);
  return true;
}

// --- Legend ---------------------------------------------------------------------------

namespace {
enum : UINT { kLegendFrame = 100, kLegendArrange = 101, kLegendDefaultSize = 102, kLegendDialog = 103 };
}  // namespace

// Wraps the array so that the header can do with a forward declaration and need not include the
// legend building code.
struct CPILegendSection::Entries {
  LegendSettingsArray array;
};

CPILegendSection::CPILegendSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc)
    : CLXPISection("Legend Properties", doc), m_entries(std::make_unique<Entries>())
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  LegendSettingsArray& array = m_entries->array;
  // Stays at -1 while there is no usable list, which happens when the active layer has no legend
  // or is a base map, or when the collected entries do not contain that layer.
  int index = -1;
  if (layer && layer->m_pLegend && layer->GetMapType() != MAP_BASE) {
    index = CollectLegendLayers(doc, layer, array);
    // the active layer's own entry, when it is among the covered ones
    bool found = false;
    for (const LegendSettingsEntry& e : array)
      found = found || e.layer == layer;
    if (!found)
      index = -1;
  }
  // The fallback is a single entry for the active layer, with a null layer and untouched settings
  // if there is none. After this block the array is not empty and the index is not negative, which
  // OnItemChanged relies on when it indexes without a test.
  if (index < 0) {
    array.clear();
    LegendSettingsEntry entry;
    entry.layer = layer;
    if (layer)
      GetLayerLegendSettings(layer, entry.settings, layer->m_pLegend == nullptr);
    array.push_back(std::move(entry));
    index = 0;
  }
  m_active = index;
  // Cleared in every entry, not just the active one, because ApplyToObject passes the whole array
  // on.
  for (LegendSettingsEntry& e : array)
    e.settings.options = static_cast<WORD>(e.settings.options & ~LEG_UNLINK);
  const WORD options = array[static_cast<size_t>(m_active)].settings.options;
  CreateInTree(tree, id);
  if (auto* frame = static_cast<COptionTreeItemComboBox*>(
          AddItem(vkpi::OT_KIND_COMBO, kLegendFrame, "Frame Style", "Select Frame Style", 0, nullptr, 0))) {
    frame->AddString("Rectangle");
    frame->AddString("Rounded rectangle");
    // The frame is one bit with two readings: set is the rectangle at position 0, clear is the
    // rounded rectangle at position 1. OnItemChanged turns the position back into the bit the same
    // way.
    frame->SetCurSel(options & LEG_RECT ? 0 : 1);
    frame->StoreOldValue();
  }
  if (auto* arrange = static_cast<COptionTreeItemComboBox*>(AddItem(
          vkpi::OT_KIND_COMBO, kLegendArrange, "Arrange Legends Orientation", "Arrange Legends", 0, nullptr, 0))) {
    arrange->AddString("Horizontally");
    arrange->AddString("Vertically");
    arrange->SetCurSel(options & LEG_VERT_LEGENDS ? 1 : 0);
    arrange->StoreOldValue();
    arrange->ReadOnly(array.size() == 1);
  }
  AddCheck(this, kLegendDefaultSize, "Default Legend Size", "Default Legend Size", false);
  // The row's parameter is the document pointer itself, which the section does not own.
  AddItem(PI_KIND_DLGBTN, kLegendDialog, "Full Legend Dialog", "Open Full Legend Dialog",
          reinterpret_cast<LPARAM>(doc), nullptr, 0);
}

// Defined here and not in the header because unique_ptr can delete Entries only where the type is
// complete.
CPILegendSection::~CPILegendSection() = default;

int CPILegendSection::GetEntryCount() const { return static_cast<int>(m_entries->array.size()); }

// The index is not checked, so it must lie between 0 and GetEntryCount() - 1.
const LegendSettingsEntry& CPILegendSection::GetEntry(int index) const
{
  return m_entries->array[static_cast<size_t>(index)];
}

void CPILegendSection::OnItemChanged(COptionTreeItem* item)
{
  // A reference into the array, so the edits below change the active layer's entry in place. The
  // entries of the other covered layers keep their options.
  LegendProps& active = m_entries->array[static_cast<size_t>(m_active)].settings;
  DWORD bits = 0;
  switch (item->GetCtrlID()) {
    case kLegendFrame:
      if (auto* frame = dynamic_cast<COptionTreeItemComboBox*>(item); frame && frame->GetCurSel() >= 0) {
        active.options = static_cast<WORD>(frame->GetCurSel() == 0 ? active.options | LEG_RECT
                                                                    : active.options & ~LEG_RECT);
        bits = PI_LEGEND_FRAME;
      }
      break;
    case kLegendArrange:
      if (auto* arrange = dynamic_cast<COptionTreeItemComboBox*>(item); arrange && arrange->GetCurSel() >= 0) {
        active.options = static_cast<WORD>(arrange->GetCurSel() == 1 ? active.options | LEG_VERT_LEGENDS
                                                                      : active.options & ~LEG_VERT_LEGENDS);
        bits = PI_LEGEND_ARRANGE;
      }
      break;
    case kLegendDefaultSize:
      // Held beside the entries and handed to ApplyLayerLegendSettings as an argument, since it
      // belongs to no single layer.
      m_defaultSize = Checked(this, kLegendDefaultSize);
      bits = PI_LEGEND_DEFAULT_SIZE;
      break;
    default:
      return;
  }
  NoteChange(bits);
}

bool CPILegendSection::ApplyToObject(DisplayObject* object, DWORD mask)
{
  // The object only shows that a legend is selected. Everything after this works on the document's
  // active layer and the entry array.
  if (object->m_kind != DOK_LEGEND || !m_doc)
    return false;
  PlotLayer* layer = m_doc->GetActiveLayer();
  if (!layer)
    return false;
  LegendSettingsArray& array = m_entries->array;
  // The frame and background the Line and Fill sections hold go to every
  // covered layer's block.
  if (auto* line = dynamic_cast<CPILineSection*>(FindSection(m_tree, PI_SECTION_LINE)))
    for (LegendSettingsEntry& e : array)
      e.settings.frameLine.CopyFields(line->GetLine());
  // Without a Fill section the cast gives null and each entry keeps its own background. The frame
  // line above is treated in the same way.
  if (auto* fill = dynamic_cast<CPIFillSection*>(FindSection(m_tree, PI_SECTION_FILL)))
    for (LegendSettingsEntry& e : array)
      e.settings.background.CopyFields(fill->GetFill());
  ApplyLayerLegendSettings(layer, array, m_defaultSize, false);
  // Other layers whose legends cover this one are built again.
  std::vector<PlotLayer*> others;
  for (POSITION pos = m_doc->m_layers.GetHeadPosition(); pos;) {
    PlotLayer* other = m_doc->m_layers.GetNextLayer(pos);
    if (other != layer && other->m_pLegend && other->GetMapType() != MAP_BASE)
      others.push_back(other);
  }
  for (PlotLayer* other : others) {
    // Makes the other layer the active one for a single turn of the loop, so its covered layers
    // are collected and its legend rebuilt with that layer active. The scope also ends when the
    // loop is left by break.
    ActiveLayerScope scope(&m_doc->m_layers, other);
    LegendSettingsArray covered;
    CollectLegendLayers(m_doc, other, covered);
    // A legend that does not include the changed layer is left alone, which spares it a needless
    // rebuild.
    const bool covers = std::any_of(covered.begin(), covered.end(),
                                    [layer](const LegendSettingsEntry& e) { return e.layer == layer; });
    if (covers && !UpdateLayerLegend(other))
      break;
  }
  // True when a bit other than the frame bit is set. A mask of 1 gives false; a mask of 3, frame
  // and arrangement, leaves 2 and gives true.
  return (mask & ~DWORD(PI_LEGEND_FRAME)) != 0;
}
