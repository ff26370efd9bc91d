/*
 * Carries edited property values from the rows of a section into the map objects. A derived
 * section checks a value with one of the Validate functions and reports it through NoteChange,
 * which collects bits in m_changeMask. With Auto Update on, the bits go straight to
 * ApplySectionChanges; otherwise they wait until the pane collects them. ApplySectionChanges walks
 * the active layer's display list under the write lock, hands the masks to the sections'
 * ApplyToObject, and then redraws or remakes the map and closes the undo step. AddItem builds the
 * rows that need the program's own item classes.
 */
#include "inspector/PISection.h"

#include <optional>

#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/DocumentUi.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/LegendBuild.h"
#include "geom/Rect.h"
#include "inspector/InspectorItems.h"
#include "base/Undo.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"

// Shared by the sections and the pane: NoteChange reads it to choose between applying and
// collecting, and the pane sets it from the stored setting and its check box.
bool g_piAutoUpdate = true;

namespace {
constexpr int kEditPropertiesUndo = 7326;
constexpr int kPrismMap = 1086;
// the gradient, territory, cartogram, contour and vector maps
constexpr int kFirstDerivedMap = 1090, kLastDerivedMap = 1094;
constexpr int kPageLengthMessage = 5051;  // "Value must be >= %lG and <= %lG"
constexpr int kRangeMessage = 5049;       // "Value must be > %lG and <= %lG"
}  // namespace

CLXPISection::CLXPISection(const char* title, CPlotDoc* doc) : vkpi::CPISection(title, doc), m_doc(doc) {}

bool CLXPISection::CreateInTree(vkpi::COptionTree* tree, UINT id)
{
  if (!Create(tree))
    return false;
  SetCtrlID(id);
  return true;
}

// Works in two passes: the first switch makes the item object, the second creates its window once
// the item has been inserted in the tree and has its label and id. A new kind therefore needs a
// case in both; kinds missing from the first switch go to the base class.
vkpi::COptionTreeItem* CLXPISection::AddItem(int kind, UINT id, const char* label, const char* info, LPARAM data,
                                             vkpi::COptionTreeItem* anchor, int mode)
{
  vkpi::COptionTreeItem* item = nullptr;
  switch (kind) {
    case PI_KIND_HYPERLINK:
      item = new CLXOptionTreeItemHyperlink;
      break;
    case PI_KIND_SYMBOL:
      item = new CLXOptionTreeItemSymbol;
      break;
    case PI_KIND_FONTEDIT:
      item = new CLXOptionTreeItemFontEdit;
      break;
    case PI_KIND_SCALEBAR:
      item = new CLXOptionTreeItemScaleBar;
      break;
    case PI_KIND_DLGBTN:
      item = new CLXOptionTreeItemDlgBtn;
      break;
    default:
      return vkpi::CPISection::AddItem(kind, id, label, info, data, anchor, mode);
  }
  // Without a tree nothing takes the item over, so it is deleted here and the caller gets null.
  if (!m_tree) {
    delete item;
    return nullptr;
  }
  if (kind == PI_KIND_HYPERLINK || kind == PI_KIND_SCALEBAR || kind == PI_KIND_DLGBTN)
    item->SetItemType(kind);
  InsertRow(item, anchor, mode);
  item->SetLabelText(label);
  item->SetInfoText(info);
  item->SetCtrlID(id);
  // For the hyperlink and text rows, data is a pointer to a string, and 0 gives an empty text. The
  // dialog button takes the same argument as a plain number and does not use this pointer.
  const char* text = data ? reinterpret_cast<const char*>(data) : "";
  switch (kind) {
    case PI_KIND_HYPERLINK:
      static_cast<CLXOptionTreeItemHyperlink*>(item)->CreateHyperlinkWindow(text, vkpi::OT_FIELD_EDITABLE);
      break;
    case PI_KIND_SYMBOL:
      static_cast<CLXOptionTreeItemSymbol*>(item)->CreateSymbolWindow();
      break;
    case PI_KIND_FONTEDIT: {
      auto* edit = static_cast<CLXOptionTreeItemFontEdit*>(item);
      edit->CreateEditItem(vkpi::OT_EDIT_MULTILINE);
      edit->SetItemHeight(78);
      edit->SetWindowText(text);
      // The starting text is stored as the old value, so the row has something to go back to when
      // an edit is reverted.
      edit->StoreOldValue();
      break;
    }
    case PI_KIND_SCALEBAR:
      static_cast<CLXOptionTreeItemScaleBar*>(item)->CreatePreviewWindow();
      break;
    case PI_KIND_DLGBTN:
      static_cast<CLXOptionTreeItemDlgBtn*>(item)->CreateDlgBtnWindow("Click Here to Open It",
                                                                       static_cast<DWORD_PTR>(data));
      break;
  }
  return item;
}

// The search stops at the first section with the id. If that section is not a CLXPISection the
// result is null, even if a later one would match.
CLXPISection* CLXPISection::FindSection(vkpi::COptionTree* tree, UINT id)
{
  if (!tree)
    return nullptr;
  for (int i = 0; i < tree->GetSectionCount(); ++i)
    if (tree->GetSection(i)->GetCtrlID() == id)
      return dynamic_cast<CLXPISection*>(tree->GetSection(i));
  return nullptr;
}

// Any unit code other than 2, and a missing document, count as inches.
int CLXPISection::GetPageUnits() const { return m_doc && m_doc->GetPageUnits() == 2 ? 2 : 1; }

// The limits are converted, not the value: in a centimetre document, limits of 0 and 10 inches
// become 0 and 25.4, and the value is compared, and the message written, in centimetres. Limits in
// the wrong order are a programming error and raise an internal error before any conversion.
bool CLXPISection::ValidatePageLength(vkpi::COptionTreeItem* item, double value, double min, double max, bool store)
{
  if (max < min)
    ThrowInternalErrorAt("LXPISection", 166);
  if (GetPageUnits() == 2) {
    min *= 2.54;
    max *= 2.54;
  }
  return ValidateMinMax(item, value, min, max, store);
}

namespace {
// A refused value: the message with the limits, the row's old value back.
bool Refuse(vkpi::COptionTreeItem* item, int message, double min, double max)
{
  SET_ERRLOC();
  ReportError(message, min, max);
  if (item)
    item->RevertValue();
  return false;
}
}  // namespace

// The test is written as a negated "in range", so a NaN, for which each comparison is false, is
// refused too.
bool CLXPISection::ValidateMinMax(vkpi::COptionTreeItem* item, double value, double min, double max, bool store)
{
  if (!(value >= min && value <= max))
    return Refuse(item, kPageLengthMessage, min, max);
  return DV_MinMaxDouble(item, value, min, max, store);
}

// The lower limit itself is refused: with min 0 and max 5, 0 fails and 5 passes. With store set,
// the accepted value becomes the one a later refusal goes back to.
bool CLXPISection::ValidateRange(vkpi::COptionTreeItem* item, double value, double min, double max, bool store)
{
  if (!(value > min && value <= max))
    return Refuse(item, kRangeMessage, min, max);
  if (store && item)
    item->StoreOldValue();
  return true;
}

// With Auto Update off the bits add up in the mask until the pane applies or drops them. The pane
// applies waiting bits before it turns Auto Update on, which is why clearing the whole mask
// afterwards loses nothing.
void CLXPISection::NoteChange(DWORD bits)
{
  if (!bits)
    return;
  m_changeMask |= bits;
  if (!g_piAutoUpdate)
    return;
  // Only the bits of this change; earlier ones were applied already.
  ApplySectionChanges(m_doc, {{this, bits}});
  m_changeMask = 0;
}

// Runs in a fixed order: open the undo step, hide the handles, change the objects under the lock,
// clear the masks, redraw, end the step, show the handles. The work uses the masks in changes, not
// those held by the sections, so the caller must copy them beforehand.
bool ApplySectionChanges(CPlotDoc* doc, const std::vector<PISectionChange>& changes,
                         const std::unordered_set<const DisplayObject*>* objects)
{
  bool any = false;
  for (const PISectionChange& c : changes)
    any = any || c.mask != 0;
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  // With no bits set, or no display list to write to, the sections' masks are still cleared, so
  // the edits do not stay pending.
  if (!any || !list) {
    for (const PISectionChange& c : changes)
      c.section->ClearChangeMask();
    return false;
  }
  CurrentDocScope current(doc, nullptr);
  // Edits landing while another step is being recorded (a refresh from
  // inside a document change) join that step.
  std::optional<CUndoScope> undo;
  // A single section names the step itself; several together use the general name. When a step is
  // already open, undo stays empty and whoever opened that step ends it.
  if (!GetOpenUndoTransaction())
    undo.emplace(changes.size() == 1 ? changes[0].section->GetUndoNameId() : kEditPropertiesUndo);
  DocumentUi().ShowSelectionHandles(doc, false);
  RECT dirty;
  RectSetEmpty(&dirty);
  bool always = false, prismObjects = false, boundaryObjects = false, remake = false;
  // Changes with an empty mask are passed over in these questions, though their sections'
  // rectangles are still reset.
  for (const PISectionChange& c : changes) {
    c.section->ResetDirtyRect();
    always = always || (c.mask && c.section->AlwaysKeepsStep());
    remake = remake || (c.mask && c.section->RemakesDerivedMap(c.mask));
  }
  {
    // A drawing thread reads the objects: they change under the write lock.
    CModelWriteScope write;
    // Labels are made and deleted during the walk: the position is kept
    // valid by the list.
    POSITION pos = list->GetHeadPosition();
    // Takes the registered position out of the list again when the block is left, on an exception
    // as well; otherwise the list would keep a pointer to a local variable that is gone.
    struct LiveIterator {
      CDisplayList* list;
      POSITION* pos;
      ~LiveIterator() { list->RemoveIterator(pos); }
    } live{list, &pos};
    list->AddIterator(&pos, true);
    while (pos) {
      DisplayObject* object = list->GetNextObject(pos);
      // A given set of objects replaces the selection test completely: an object in the set is
      // changed even if it is no longer selected.
      if (objects ? !objects->count(object) : !object->IsSelected())
        continue;
      for (const PISectionChange& c : changes)
        prismObjects = prismObjects || (c.mask && c.section->AffectsPrismObject(object));
      boundaryObjects = boundaryObjects || object->m_kind <= DOK_POINT;
      // The bounds are joined before the change and again after it, so that both the old and the
      // new place are redrawn. An object that moves from 0-20 to 10-30 leaves 0-30 to draw.
      RectUnion(&dirty, &object->m_bounds);
      bool extent = false;
      // ApplyToObject is called for each change with bits, even after one has already reported a
      // new extent; the bounds are then recomputed once for all of them.
      for (const PISectionChange& c : changes)
        if (c.mask && c.section->ApplyToObject(object, c.mask))
          extent = true;
      if (extent) {
        object->UpdateBounds(false, false, true, false, false, false);
        RectUnion(&dirty, &object->m_bounds);
      }
    }
  }
  // A section's own rectangle is joined to the objects' bounds, so labels it made or moved outside
  // them are drawn too.
  for (const PISectionChange& c : changes)
    if (const RECT* own = c.section->GetDirtyRect())
      RectUnion(&dirty, own);
  for (const PISectionChange& c : changes)
    c.section->ClearChangeMask();
  // An empty rectangle means that nothing was touched; the step is then kept only if a section
  // asks for it through AlwaysKeepsStep.
  bool changed = always || dirty.left < dirty.right;
  if (changed) {
    if (prismObjects && layer->GetMapType() == kPrismMap) {
      // the prisms take their look from the objects: the map is made again,
      // its legends with it, and drawn whole (faces go in depth order)
      const MapTypeEntries* entries = FindMapTypeEntries(kPrismMap);
      if (entries && entries->update)
        changed = entries->update(layer, nullptr);
      RefreshDocumentLegends(doc);
      doc->InvalidateViews(nullptr);
    }
    if (dirty.left < dirty.right) {
      // Map types 1086 and 1090 to 1094 are made from their objects. Such a layer is remade only
      // if a section asks for it and one of the changed objects is of a kind up to DOK_POINT; in
      // other cases drawing the dirty area is enough.
      const int type = layer->GetMapType();
      const bool derived = type == kPrismMap || (type >= kFirstDerivedMap && type <= kLastDerivedMap);
      if (remake && boundaryObjects && derived)
        doc->RefreshMapTypeLayer(layer, false, false, false, true, &dirty, false);
      else
        doc->InvalidateViews(&dirty);
    }
    doc->SetModifiedFlag(true);
  }
  // The step ends after the map has been remade, so that work still falls inside it. The flag
  // tells the scope whether anything changed.
  if (undo)
    undo->End(changed);
  DocumentUi().ShowSelectionHandles(doc, true);
  return changed;
}
