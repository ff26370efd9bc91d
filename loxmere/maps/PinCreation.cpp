// The creation of a pin map's pins.
#include "maps/PinCreation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Input.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerUndo.h"
#include "document/MapTypeDispatch.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "link/WorksheetCells.h"
#include "maps/ChartMapSupport.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PinClasses.h"
#include "maps/PinLegend.h"
#include "maps/PinLocations.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "projection/DatumConverter.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"

namespace {

// Turns the worksheet rows accepted by CheckPinRecords into point objects with labels and swaps
// them for the layer's old pins. ApplyPinMap and RecomputePinMap both end in CreatePinObjects,
// which checks the rows, settles the document's map-to-page placement, builds the pins in a
// separate list, carries over label positions, removes the old pins and takes in the new ones. The
// placement in the document's map frame, scale and origins is shared state: it must be settled
// before a point is converted to the page, and it is put back on most early exits. The two mark
// bits are how later calls recognise pins and their labels.
PinPageFit g_fit = nullptr;
PinMapRefit g_refit = nullptr;
PinStoreHook g_storeHook = nullptr;

// Null is accepted and answers false. The kind is tested before the cast, because m_options is
// read through DL_Point.
bool IsPin(const DisplayObject* o)
{
  return o && o->m_kind == DOK_POINT && (static_cast<const DL_Point*>(o)->m_options & PIN_POINT_MARK);
}

bool IsPinLabel(const DisplayObject* o)
{
  return o && o->m_kind == DOK_SID && (static_cast<const DL_Text*>(o)->m_labelFlags & PIN_LABEL_MARK);
}

// A label without an owner, or an owner without a PID label, gives an empty text, so two such
// labels count as having the same owner in KeepPinLabelPositions.
std::string OwnerPid(const DL_Text* label)
{
  const DisplayObject* owner = label->m_pOwner;
  const DL_Text* pid = owner ? owner->GetPIDLabel() : nullptr;
  return pid ? std::string(static_cast<const char*>(pid->m_text)) : std::string();
}

// The label text of a row: its cell by the label format.
std::string LabelText(CWksDoc* data, const PinMapData& rec, int row)
{
  std::string text;
  GetCellString(data, row, rec.labelColumn, &rec.labelFormat, text);
  return text;
}

// The data point (in the data source's system) in the document's map
// coordinates: a source in another system than the document's goes
// through its inverse, when projected, the datum shift, when one was
// prepared, and the document's forward, when that is projected; without a
// projection on either side it stays.
bool ToMapCoordinates(const CPlotDoc& doc, const PinMapData& rec, CDatumConverter* datum, GPOINT* p)
{
  const CProjection& cs = doc.m_mapFrame.coordSystem;
  const CProjection& source = rec.projection;
  // With a datum converter two geographic systems still need the conversion, so the shortcuts for
  // equal systems hold just when datum is null.
  if (cs.IsNone() || source.IsNone() ||
      (!datum && ((cs.IsGeographic() && source.IsGeographic()) ||
                  (source.IsProjected() && ProjectionParamsEqual(cs, source)))))
    return true;
  // The steps work on a copy, so a point that fails halfway leaves *p with its source coordinates.
  PROJPOINT q{p->x, p->y};
  if (source.IsProjected() && source.Inverse(&q, 1) != 1)
    return false;
  if (datum && datum->Convert(&q, 1) != 1)
    return false;
  if (cs.IsProjected() && cs.Forward(&q, 1) != 1)
    return false;
  // A coordinate left at DBL_MAX counts as a failed conversion even when the calls reported
  // success.
  if (q.x == DBL_MAX || q.y == DBL_MAX)
    return false;
  *p = GPOINT{q.x, q.y};
  return true;
}

// A map rectangle a little larger than the extent, never empty.
GRECT Padded(const GRECT& e)
{
  double w = e.right - e.left, h = e.top - e.bottom;
  // The larger side decides the margin for both directions: an extent 10 wide and 4 high gets 0.5
  // on each side and becomes 11 by 5. A single point has no size, so the floor of 1e-6 gives it a
  // margin of 5e-8.
  double pad = std::max({w, h, 1e-6}) * 0.05;
  return GRECT{e.left - pad, e.top + pad, e.right + pad, e.bottom - pad};
}

}  // namespace

void SetPinPageFit(PinPageFit fit) { g_fit = fit; }

// Without a refit, appending pins that need a larger extent than the map's transform serves fails
// in CreatePinObjects.
void SetPinMapRefit(PinMapRefit refit) { g_refit = refit; }

void SetPinStoreHook(PinStoreHook hook) { g_storeHook = hook; }

int ReleasePinObjects(PlotLayer* layer)
{
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list)
    return 0;
  int released = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (IsPin(o)) {
      auto* pin = static_cast<DL_Point*>(o);
      // The old options go to the undo journal before the bit is cleared; recorded afterwards,
      // undo would bring back the cleared value.
      RecordUndoValue(&pin->m_options);
      pin->m_options = static_cast<decltype(pin->m_options)>(pin->m_options & ~PIN_POINT_MARK);
      ++released;
    } else if (IsPinLabel(o)) {
      auto* label = static_cast<DL_Text*>(o);
      RecordUndoValue(&label->m_labelFlags);
      label->m_labelFlags = static_cast<WORD>(label->m_labelFlags & ~PIN_LABEL_MARK);
    }
  }
  return released;
}

int RemovePinObjects(CDisplayList* list)
{
  if (!list)
    return 0;
  // A pin goes with its labels. The pins and labels that lie together go as
  // runs, taken in one walk: removing a run leaves the other runs' places as
  // they are.
  auto goesWithAPin = [](DisplayObject* o) {
    if (IsPin(o))
      return true;
    if (!o->IsIDLabel())
      return false;
    // A label goes along when its owner is a pin and the pin still names it as its PID or SID
    // label, whether or not it carries the pin-label mark.
    DisplayObject* owner = static_cast<DL_Text*>(o)->m_pOwner;
    return IsPin(owner) && (owner->GetPIDLabel() == o || owner->GetSIDLabel() == o);
  };
  // Each run is the position of its first object and its length. For pin, PID, SID, other object,
  // pin, PID the walk gives two runs, of 3 and 2 objects.
  std::vector<std::pair<POSITION, int>> runs;
  std::vector<std::pair<DisplayObject*, POSITION>> pins;
  bool inRun = false;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    POSITION at = pos;
    DisplayObject* o = list->GetNextObject(pos);
    // An object that stays ends the run, so the next pin or label starts a new one.
    if (!goesWithAPin(o)) {
      inRun = false;
      continue;
    }
    if (IsPin(o))
      pins.emplace_back(o, at);
    if (inRun)
      ++runs.back().second;
    else
      runs.emplace_back(at, 1);
    inRun = true;
  }
  // A run that cannot go whole changes nothing; its pins then go one by one.
  for (auto [first, count] : runs)
    UndoableRemoveRun(list, first, count);
  // A pin whose m_pList is still this list was not taken out by its run, and its noted position is
  // used to remove it alone.
  for (auto [o, at] : pins)
    if (o->m_pList == list)
      UndoableRemoveObject(o, at);
  if (!pins.empty())
    if (CPlotDoc* doc = GetCurrentPlotDoc())
      doc->SetModifiedFlag(true);
  return static_cast<int>(pins.size());
}

void KeepPinLabelPositions(CDisplayList* oldList, CDisplayList* newList)
{
  if (!oldList || !newList || oldList->IsEmpty())
    return;
  // A tenth of an inch in logical units: with 1000 units to the inch, the owners' corners must lie
  // less than 100 apart.
  const LONG near = static_cast<LONG>(g_logPerInch * 0.1);
  // The search position is kept from one new label to the next. When both lists follow the same
  // row order, the match is found after a few steps instead of a walk from the head each time.
  POSITION search = oldList->GetHeadPosition();
  for (POSITION pos = newList->GetHeadPosition(); pos;) {
    DisplayObject* o = newList->GetNextObject(pos);
    if (!o || o->m_kind != DOK_SID)
      continue;
    auto* label = static_cast<DL_Text*>(o);
    const std::string pid = OwnerPid(label);
    // From the search position to the end, then from the head up to it.
    const POSITION began = search;
    DL_Text* match = nullptr;
    for (int round = 0; round < 2 && !match; ++round) {
      POSITION p = round == 0 ? began : oldList->GetHeadPosition();
      while (p && !(round == 1 && p == began)) {
        DisplayObject* old = oldList->GetNextObject(p);
        // The position already points past the object just looked at, so the next label's search
        // starts behind this match.
        search = p;
        if (IsPinLabel(old) && static_cast<DL_Text*>(old)->m_text == label->m_text &&
            OwnerPid(static_cast<DL_Text*>(old)) == pid) {
          match = static_cast<DL_Text*>(old);
          break;
        }
      }
    }
    // The last search may have ended at the tail, which leaves a null position; the next label
    // then starts at the head.
    if (!search)
      search = oldList->GetHeadPosition();
    if (!match || !match->m_pOwner || !label->m_pOwner)
      continue;
    // The owners' bounds are compared, not the labels', because the label's own place is what the
    // user may have changed.
    const RECT& a = match->m_pOwner->m_bounds;
    const RECT& b = label->m_pOwner->m_bounds;
    if (std::abs(a.left - b.left) >= near || std::abs(a.top - b.top) >= near)
      continue;
    // The new label's transform is replaced outright, so an old label without one leaves the new
    // label without one too. The values are copied, since the old label keeps its own transform.
    delete label->m_pTransform;
    label->m_pTransform = nullptr;
    if (match->m_pTransform)
      *label->EnsureTransform() = *match->m_pTransform;
    label->m_anchor = match->m_anchor;
    // The extent and bounds depend on the transform and anchor just taken over, so they are worked
    // out again last.
    label->RecalcExtent();
    label->UpdateBounds(false, false, false, false, false, true);
  }
}

bool CreatePinObjects(PlotLayer* layer, const PinMapData& rec, bool keepLabels, const PinGauge& gauge)
{
  CPlotDoc* doc = layer ? layer->GetDocument() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!doc || !list)
    return false;
  CWksDoc* data = layer->GetLinkedWorksheet();
  const PinLocationFile location = LayerPinLocationFile(layer);
  CWaitCursor wait;
  PinCheckResult check;
  // One gauge for the run; its message names each stage.
  CStatusGauge status("Checking records...", GAUGE_ESC_CANCELS, 100);
  {
    auto percent = [&](int p) { return status.SetFraction(p / 100.0); };
    // No accepted rows ends the run here, before the document's placement or the layer's pins are
    // touched.
    if (CheckPinRecords(data, &location, rec, &check, percent) == 0)
      return false;
  }
  RecordUndoDocumentCoordinates(doc);
  const RECT oldBounds = doc->m_mapFrame.bounds;
  // A source on another datum than the map's is shifted onto it.
  std::unique_ptr<CDatumConverter> shift;
  if (rec.flag3) {
    shift = std::make_unique<CDatumConverter>();
    // When no shift can be prepared the pointer becomes null, which ToMapCoordinates takes as
    // having no datum step.
    if (!PrepareDatumShift(shift.get(), rec.projection, doc->m_mapFrame.coordSystem))
      shift.reset();
  }
  const WORD oldFlags = doc->m_mapFrame.flags;
  const GRECT oldPageMap = doc->m_mapFrame.pageMapRect, oldMap = doc->m_mapFrame.mapRect;
  const GPOINT oldScale = doc->m_mapToPageScale, oldMapOrigin = doc->m_mapOrigin, oldPageOrigin = doc->m_pageOrigin;
  // Puts back the whole placement as one set; flags, rectangles, scale and origins belong
  // together, and a mix of old and new values would convert points wrongly.
  auto restorePlacement = [&] {
    doc->m_mapFrame.flags = oldFlags;
    doc->m_mapFrame.pageMapRect = oldPageMap;
    doc->m_mapFrame.mapRect = oldMap;
    doc->m_mapToPageScale = oldScale;
    doc->m_mapOrigin = oldMapOrigin;
    doc->m_pageOrigin = oldPageOrigin;
  };
  // Pins not appended to a placed map make an image of their own: they are
  // laid out by a transform fitted to them alone, and the map keeps its own.
  const bool ownImage = (oldFlags & MFF_PLACED) && !rec.append;
  // Clearing the flag sends the run into the fitting branch below. The placement made there is
  // temporary and is undone once the pins have their page coordinates.
  if (ownImage)
    doc->m_mapFrame.flags &= static_cast<WORD>(~MFF_PLACED);
  // The pins' extent in the document's map coordinates.
  auto pinExtent = [&](GRECT* extent) {
    // Two opposite corners are converted and sorted again, so left stays at or below right and
    // bottom at or below top even if the conversion swaps them.
    GPOINT corners[2] = {{check.extent.left, check.extent.top}, {check.extent.right, check.extent.bottom}};
    for (GPOINT& c : corners)
      if (!ToMapCoordinates(*doc, rec, shift.get(), &c))
        return false;
    *extent = GRECT{std::min(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y),
                    std::max(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y)};
    return true;
  };
  if ((doc->m_mapFrame.flags & MFF_PLACED) && rec.append) {
    // Pins added to a map: the map's objects are placed again for the
    // combined extent unless the map's transform already serves it.
    status.SetMessage("Projecting coordinates");
    status.Restart();
    // If no bounds can be computed, the map counts as unplaced and the fitting branch below lays
    // it out for the pins alone.
    if (!doc->ComputeBounds(true, false, true, true, false, false, false, false)) {
      doc->m_mapFrame.flags &= static_cast<WORD>(~MFF_PLACED);
    } else {
      const RECT& b = doc->m_mapFrame.bounds;
      const GPOINT pageCorners[2] = {{double(b.left), double(b.top)}, {double(b.right), double(b.bottom)}};
      GPOINT mapCorners[2];
      GRECT extent;
      PageToMap(*doc, pageCorners, mapCorners, 2);
      if (!pinExtent(&extent))
        return false;
      // The map's present bounds, taken back from page to map coordinates, are joined with the
      // pins' extent: a map from 0 to 10 and pins from 8 to 15 give 0 to 15.
      extent.left = std::min({extent.left, mapCorners[0].x, mapCorners[1].x});
      extent.right = std::max({extent.right, mapCorners[0].x, mapCorners[1].x});
      extent.top = std::max({extent.top, mapCorners[0].y, mapCorners[1].y});
      extent.bottom = std::min({extent.bottom, mapCorners[0].y, mapCorners[1].y});
      if (MappingNeedsRefit(*doc, extent)) {
        bool removed = false;
        // Recorded before the refit, because the refit moves the objects of the whole document and
        // not just this layer's.
        RecordUndoWholeDocument();
        if (!g_refit || !g_refit(extent, &removed, nullptr)) {
          restorePlacement();
          return false;
        }
        {
          // These transformations make no undo entries of their own; the whole-document record
          // above covers them.
          CUndoSuspendScope suspend;
          doc->TransformLayers(true, true, true, false);
        }
        if (removed && !g_nonInteractive)
          ShowWarning(5143, "Some vertices are", "They have been removed.");
      }
    }
  }
  // Reached by a document that was never placed, by pins with an image of their own, and by a map
  // whose bounds could not be computed. MapToPage in the loop needs the transform fitted here.
  if (!(doc->m_mapFrame.flags & MFF_PLACED)) {
    GRECT extent;
    if (!pinExtent(&extent)) {
      restorePlacement();
      return false;
    }
    if (!g_fit || !g_fit(Padded(extent), doc->m_mapFrame.coordSystem.IsGeographic())) {
      restorePlacement();
      return false;
    }
    doc->m_mapFrame.flags |= MFF_PLACED;
  }
  const int n = static_cast<int>(check.rows.size());
  if (n > 200)
    RecordUndoRedrawMarker();
  list->DeselectAll(false, false);

  // Built apart from the layer's list, so a failure or cancel leaves the old pins in place, and
  // the old labels can still be compared with the new ones.
  CDisplayList fresh;
  bool failed = false, cancelled = false;
  {
    CUndoSuspendScope suspend;
    status.SetMessage("Processing records");
    status.Restart();
    // The gauge moves about a hundred times: 1000 rows give a step at each 10th row, fewer than
    // 200 rows one at each row.
    const int every = std::max(1, n / 100);
    for (int i = 0; i < n && !failed && !cancelled; ++i) {
      const int row = check.rows[i];
      GPOINT p = check.points[i];
      // A row whose point cannot be converted is left out without failing the run.
      if (!ToMapCoordinates(*doc, rec, shift.get(), &p))
        continue;
      GPOINT page;
      MapToPage(*doc, &p, &page, 1);
      double angle = rec.symbolAngle;
      if (rec.flags & PIN_ANGLE_FROM_COLUMN) {
        double a = 0;
        // A cell without a number gives angle 0, not the record's fixed angle.
        angle = PinCellNumber(data, row, rec.symbolAngleColumn, &a) ? a : 0.0;
      }
      const int cls = check.classes[i];
      MARKERBUNDLE marker;
      // A class index outside the record's classes, or a record without classes, falls back to the
      // default marker of class 0.
      if (rec.classes && cls >= 0 && cls < rec.numClasses)
        marker = rec.classes[cls].marker;
      else
        DefaultPinClassMarker(0, &marker);
      // Comes after the class marker is chosen, because the cell replaces symbol and font while
      // the size stays that of the class.
      if (rec.pinMethod == PIN_SYMBOL_COLUMN)
        SetSymbolFromData(data, rec, row, &marker);
      DL_Point* pin = nullptr;
      if (!g_storeHook || g_storeHook(row))
        pin = CreatePointObject(&fresh, page, &marker, angle * 3.1415926535898 / 180, 1, PIN_POINT_MARK, row);
      // The PID label is made for each pin even when labels are not shown: it ties the pin to its
      // worksheet ID and is what KeepPinLabelPositions compares.
      const std::string pid = PinIdText(data, row, layer->m_idColumn);
      if (!pin || !CreateLabelForObject(&fresh, pin, pid.c_str(), DOK_PID, 0.0, 0, nullptr, &doc->m_defFont)) {
        SET_ERRLOC();
        ReportError(5107);
        failed = true;
        break;
      }
      if (rec.flags & PIN_SHOW_LABELS) {
        const std::string text = LabelText(data, rec, row);
        if (!text.empty()) {
          const int offsets[2] = {rec.offsetX, rec.offsetY};
          DL_Text* label = CreateLabelForObject(&fresh, pin, text.c_str(), DOK_SID, rec.labelAngle * 0.017453292519943334,
                                                CheckedPinOffsetType(rec.offsetType), offsets, &rec.font);
          if (!label) {
            SET_ERRLOC();
            ReportError(5107);
            failed = true;
            break;
          }
          // Without this mark IsPinLabel would pass over the label, and its position could not be
          // carried to the next set of pins.
          label->m_labelFlags |= PIN_LABEL_MARK;
        }
      }
      if (rec.flags & PIN_ATTRIB1)
        pin->Attrib1 = PinCellText(data, row, rec.attrib1Column).c_str();
      if (rec.flags & PIN_ATTRIB2)
        pin->Attrib2 = PinCellText(data, row, rec.attrib2Column).c_str();
      if (rec.flags & PIN_HYPERLINK)
        pin->HyperlinkStr = PinCellText(data, row, rec.hyperlinkColumn).c_str();
      // The caller's gauge is asked after the status bar's own step, and not at all once that step
      // has cancelled.
      if (i % every == 0 && (!status.Step(i, n, 1) || (gauge && !gauge(i, n))))
        cancelled = true;
    }
  }
  if (failed || cancelled) {
    // The new pins go; the old ones stay.
    if (!(oldFlags & MFF_PLACED) || ownImage)
      restorePlacement();
    return !failed;
  }
  if (keepLabels) {
    status.SetMessage("Adjusting label positions");
    status.Restart();
    KeepPinLabelPositions(list, &fresh);
  }
  status.SetMessage("Cleaning up...");
  status.Restart();
  // The old pins must go before the new ones come in: both carry the same mark, and the other
  // order would remove the new pins as well. The label positions must be read before this point.
  RemovePinObjects(list);
  const int taken = list->TakeObjectsFrom(fresh, nullptr, nullptr, false);
  // The undo entry names a run of this many objects from the head of the list, so nothing may be
  // inserted between the two calls.
  RecordUndoRunInsertion(list, list->GetHeadPosition(), taken);
  // The pins already hold page coordinates, so giving the map its own transform back does not move
  // them.
  if (ownImage)
    restorePlacement();
  doc->SetModifiedFlag(true);
  // "Scale map if too big": pins beyond the page shrink the map onto it.
  if (rec.scaleMap)
    doc->FitAddedContent(oldBounds);
  doc->InvalidateViews(nullptr);
  return true;
}

int LabelPinsFromData(PlotLayer* layer)
{
  auto* rec = layer ? dynamic_cast<const PinMapData*>(layer->GetMapTypeData()) : nullptr;
  CWksDoc* data = layer ? layer->GetLinkedWorksheet() : nullptr;
  int firstRow = 0, firstCol = 0, lastRow = -1, lastCol = -1;
  // A sheet with a single used row is not enough; the last row must lie below the first.
  if (!rec || !(rec->flags & PIN_SHOW_LABELS) || !data ||
      !GetUsedExtent(data, &firstRow, &firstCol, &lastRow, &lastCol) || firstRow >= lastRow)
    return 0;
  CDisplayList* list = layer->GetDisplayList();
  // The pins are gathered first, because the second loop deletes and adds labels in the same list.
  std::vector<DL_Point*> pins;
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (DisplayObject* o = list->GetNextObject(pos); IsPin(o))
      pins.push_back(static_cast<DL_Point*>(o));
  const int offsets[2] = {rec->offsetX, rec->offsetY};
  int made = 0;
  for (DL_Point* pin : pins) {
    const int row = FindWorksheetRowOfObject(pin, data, layer->m_idColumn, firstRow, lastRow);
    if (row < 0)
      continue;
    const std::string text = LabelText(data, *rec, row);
    // An empty text leaves before the deletion below, so the pin keeps the SID label it had.
    if (text.empty())
      continue;
    if (DL_Text* old = pin->GetSIDLabel())
      DeleteDisplayObject(old);
    if (CreateLabelForObject(list, pin, text.c_str(), DOK_SID, rec->labelAngle * 0.017453292519943334,
                             CheckedPinOffsetType(rec->offsetType), offsets, &rec->font))
      ++made;
  }
  return made;
}

bool KeepPinLabels(PlotLayer* layer, const PinMapData& rec, int idColumn)
{
  if (layer->GetMapType() != MAP_PIN)
    return false;
  const auto* old = dynamic_cast<const PinMapData*>(layer->GetMapTypeData());
  if (!old || !(old->flags & PIN_SHOW_LABELS) || !(rec.flags & PIN_SHOW_LABELS) || old->labelAngle != rec.labelAngle ||
      old->offsetType != rec.offsetType || old->offsetX != rec.offsetX || old->offsetY != rec.offsetY ||
      layer->m_idColumn != idColumn)
    return false;
  // With 5 old and 7 new classes the first 5 are compared and the rest do not matter. A change of
  // symbol or colour alone does not stop the labels from being kept.
  const int shared = std::min<int>(old->numClasses, rec.numClasses);
  for (int i = 0; i < shared; ++i)
    if (old->classes[i].min != rec.classes[i].min || old->classes[i].max != rec.classes[i].max ||
        old->classes[i].marker.size != rec.classes[i].marker.size)
      return false;
  return true;
}

bool ApplyPinMap(PlotLayer* layer, const PinMapData& settings, int idColumn)
{
  // Must be asked first: it compares the settings with the layer's present record and ID column,
  // and both are replaced below.
  const bool keep = KeepPinLabels(layer, settings, idColumn);
  // The pins first: a failed store leaves the layer as it was.
  const int oldId = layer->m_idColumn;
  RecordUndoValue(&layer->m_idColumn);
  // Set before the pins are made, because CreatePinObjects reads the layer's ID column for the PID
  // texts.
  layer->m_idColumn = idColumn;
  if (!CreatePinObjects(layer, settings, keep)) {
    layer->m_idColumn = oldId;
    return false;
  }
  auto* record = new PinMapData;
  record->CopyFrom(settings);
  // UpdatePinMap refuses a record without this type id.
  record->typeId = MAPTYPE_PIN;
  std::vector<int> columns = {settings.xColumn};
  // The y column counts as used just for location methods up to PINLOC_CITY_STATE.
  if (settings.locMethod <= PINLOC_CITY_STATE)
    columns.push_back(settings.yColumn);
  InstallChartMapRecord(layer, record, MAP_PIN, columns);
  return true;
}

bool RecomputePinMap(PlotLayer* layer, PinMapData* rec)
{
  CWksDoc* data = layer->GetLinkedWorksheet();
  if (rec->pinMethod == PIN_NUMERIC_CLASSES && rec->numClasses > 0) {
    // ClassifyPinMap rewrites the classes in place, so their bytes are recorded first.
    RecordUndoBytes(rec->classes, sizeof(MarkerClass) * rec->numClasses);
    // The present outer limits are passed on as the range: classes 0 to 10 and 10 to 20 pass 0 and
    // 20. A failure here resets the layer, while a failed creation below merely returns false.
    if (!ClassifyPinMap(layer, data, rec, rec->classes[0].min, rec->classes[rec->numClasses - 1].max, false)) {
      layer->ResetToBaseMap();
      return false;
    }
  }
  return CreatePinObjects(layer, *rec, true);
}

bool UpdatePinMap(PlotLayer* layer, const void*)
{
  auto* rec = dynamic_cast<PinMapData*>(layer->GetMapTypeData());
  if (!rec || rec->typeId != MAPTYPE_PIN)
    return false;
  CWaitCursor wait;
  // The result is not passed on: true means that the layer holds a pin map, not that new pins were
  // made. The changed range is ignored and all pins are made again.
  RecomputePinMap(layer, rec);
  return true;
}
