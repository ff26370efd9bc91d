/*
 * Decides which commands are enabled, from a table that pairs ranges of command ids with test
 * functions. MapCommandState::Of first takes a snapshot of the active layer, its list, the
 * selection counts and the current tool; MapCommandRuleAllows then finds the row of a command and
 * runs its test on that snapshot. Tests that need more than counts walk a display list through
 * AnyObject. The snapshot holds plain pointers and copied counts, so it has to be taken again
 * after the document, its active layer or the selection changes.
 */
#include "mapview/MapCommandRules.h"

#include <algorithm>
#include <iterator>

#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"

namespace {

using S = MapCommandState;

// --- What the rules ask of the active layer's list --------------------------

template <class Test>
bool AnyObject(const CDisplayList* list, Test test, bool selectedOnly = false)
{
  // A missing list counts as an empty one, so a rule built on this answers false.
  if (!list)
    return false;
  // GetNextObject moves pos on before the object is tested, so the loop has no step of its own.
  // Null entries are passed over, and the walk stops at the first object that passes the test.
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o && (!selectedOnly || o->IsSelected()) && test(o))
      return true;
  }
  return false;
}

bool HasIDObjects(const S& s)
{
  return AnyObject(s.list, [](DisplayObject* o) { return o->SupportsIDs(); });
}
bool HasBoundaryObjects(const S& s)
{
  return AnyObject(s.list, [](DisplayObject* o) { return o->IsBoundaryObject(); });
}
// Any object of the list has a hyperlink. A layer without one is walked to
// its end at every update of the commands, so the walk asks for the objects
// a few places ahead of the one it reads: their memory is on its way while
// the earlier ones are read.
bool HasHyperlinks(const S& s)
{
  if (!s.list)
    return false;
  constexpr int kAhead = 16;
  // Two positions walk the same list, ahead running 16 places in front of pos. While the loop
  // below reads the object at place 0 it asks for the one at place 16, at place 1 for the one at
  // 17, and so on.
  POSITION ahead = s.list->GetHeadPosition();
  auto fetchAhead = [&] {
    // Past the end of the list ahead is null and the call does nothing. Only the address of
    // HyperlinkStr is formed here; the object itself is not read.
    if (DisplayObject* o = ahead ? s.list->GetNextObject(ahead) : nullptr)
      __builtin_prefetch(&o->HyperlinkStr);
  };
  // Asks for the first 16 objects before one of them is read. In a list of 5 the end is reached
  // after five rounds and the others do nothing.
  for (int i = 0; i < kAhead; ++i)
    fetchAhead();
  for (POSITION pos = s.list->GetHeadPosition(); pos;) {
    DisplayObject* o = s.list->GetNextObject(pos);
    fetchAhead();
    if (o && o->HasHyperlink())
      return true;
  }
  return false;
}
bool HasRegionMark(const S& s) { return s.list && s.list->FindLastMarked() != nullptr; }
bool LinkedWorksheet(const S& s) { return s.layer && s.layer->GetLinkedWorksheet(); }
bool ThematicRecord(const S& s) { return s.layer && s.layer->GetMapTypeData(); }
// The map type alone is not enough: a territory layer without its thematic record answers false.
bool TerritoryWithRecord(const S& s) { return s.mapType == MAP_TERRITORY && ThematicRecord(s); }
bool AnyLayerHasObjects(const S& s) { return s.doc && s.doc->AnyLayerHasObjects(false); }
int Count(const S& s) { return s.list ? s.list->CountObjects(true) : 0; }
// The one selected object when exactly one is selected.
DisplayObject* OnlySelected(const S& s)
{
  // With no object or several selected the result is null, which the callers have to test.
  return s.list && s.selected == 1 ? s.list->GetSelectedObject() : nullptr;
}
bool SelectedSpline(const S& s)
{
  // The counts are at hand, so a selection without areas and curves is turned down before the list
  // is walked.
  if (s.sel[DOK_AREA] + s.sel[DOK_CURVE] == 0)
    return false;
  return AnyObject(s.list, [](DisplayObject* o) { return o->IsSpline(); }, true);
}
// The last selected object can be rotated (its editing capability 1).
bool Rotatable(const S& s)
{
  DisplayObject* last = s.list && s.selected > 0 ? s.list->GetSelectedObject() : nullptr;
  // Only the lowest bit counts: capabilities of 5 (binary 101) pass, 4 (binary 100) do not.
  return last && (last->GetEditCapabilities() & 1) != 0;
}
// Some visible layer of the document holds a point.
bool VisiblePoints(const S& s)
{
  if (!s.doc)
    return false;
  // Goes through the layers of the whole document and not just s.list, so the answer can be true
  // while the active layer holds no point.
  const CLayerList& layers = s.doc->GetLayerList();
  for (POSITION pos = layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = layers.GetNextLayer(pos);
    if (layer && layer->IsVisible() &&
        AnyObject(layer->GetDisplayList(), [](DisplayObject* o) { return o->m_kind == DOK_POINT; }))
      return true;
  }
  return false;
}
// Redefine Attributes: boundary objects selected, with a linked worksheet
// or identifiers (labels) or hyperlinks on the selected ones.
bool RedefinableAttributes(const S& s)
{
  // A count above zero also means that Of found a list, so s.list can be used below without a
  // test.
  if (!s.unlocked || s.SelectedBoundaries() == 0)
    return false;
  // The worksheet link belongs to the layer and needs no walk, so it is tried first; the tests
  // after it are limited to the selected objects.
  return LinkedWorksheet(s) || s.list->HasPIDLabels(true) || s.list->HasSIDLabels(true) ||
         AnyObject(s.list, [](DisplayObject* o) { return o->HasHyperlink(); }, true);
}

// --- The rules --------------------------------------------------------------

struct Rule {
  // Both ends belong to the range; a row for a single command repeats its id, as in 1277, 1277.
  UINT first, last;
  // Null where the row puts no condition on the command and is there for its toolCheck, as for
  // 1025 to 1027.
  bool (*allows)(const S&);
  // Has no part in enabling the command; it is what MapCommandHasToolCheck answers.
  bool toolCheck;
};

bool Unlocked(const S& s) { return s.unlocked; }
bool HasObjects(const S& s) { return s.hasObjects; }
bool Selected(const S& s) { return s.selected > 0; }
bool UnlockedSelected(const S& s) { return s.unlocked && s.selected > 0; }
bool NotPrism(const S& s) { return s.NotPrism(); }
// "As 1101": unlocked, not prism or cartogram, an area selected.
bool AreasSelected(const S& s) { return s.unlocked && s.NotPrismOrCartogram() && s.sel[DOK_AREA] > 0; }
// Draw commands.
bool DrawShape(const S& s) { return s.unlocked && s.noInset; }
bool DrawLine(const S& s) { return s.unlocked && s.noInset && s.NotPrism(); }
bool UnlockedNotPrism(const S& s) { return s.unlocked && s.NotPrism(); }
bool RegionTool(const S& s) { return s.unlocked && s.noInset && s.NotPrism(); }
bool OneBitmap(const S& s)
{
  // Null unless a single object is selected, hence the test of the pointer before its kind is
  // read.
  DisplayObject* one = OnlySelected(s);
  return s.unlocked && s.NotPrism() && one && one->m_kind == DOK_BITMAP;
}
bool MarkedRegions(const S& s) { return s.unlocked && HasRegionMark(s); }
bool Territory(const S& s) { return s.unlocked && TerritoryWithRecord(s); }
bool Rotate(const S& s) { return s.unlocked && s.selected > 0 && Rotatable(s) && s.NotPrismOrCartogram(); }

// FindRule takes the first row that covers an id, so ranges must not overlap: a second row for an
// id within 1080 to 1092, placed further down, would never be reached. A test has to be a plain
// function or a lambda without captures, since it is stored as a function pointer.
const Rule kRules[] = {
    // Territories
    {1277, 1277, Territory, false},
    {1276, 1276, Territory, false},
    {1275, 1275, [](const S& s) { return Territory(s) && s.selected > 0; }, false},
    {1279, 1279, TerritoryWithRecord, false},
    {1278, 1278, TerritoryWithRecord, false},
    {1203, 1203, TerritoryWithRecord, false},
    {1307, 1307, TerritoryWithRecord, false},
    {1204, 1204, [](const S& s) { return Territory(s) && LinkedWorksheet(s); }, true},
    // Thematic and data
    {1093, 1094, Unlocked, false},
    {1281, 1281, [](const S& s) { return s.unlocked && s.mapType != MAP_BASE && LinkedWorksheet(s); }, false},
    // Objects and analysis
    {1264, 1264, SelectedSpline, false},
    {1267, 1267,
     [](const S& s) {
       // The sum lets a mix of the three kinds through: a single point is enough, and objects of
       // other kinds may be selected with it.
       return s.unlocked && s.NotPrismOrCartogram() && s.sel[DOK_AREA] + s.sel[DOK_CURVE] + s.sel[DOK_POINT] > 0;
     },
     false},
    {1280, 1280,
     [](const S& s) {
       return s.unlocked && s.noInset && s.NotPrismOrCartogram() &&
              s.sel[DOK_AREA] + s.sel[DOK_RECT] + s.sel[DOK_SQUARE] + s.sel[DOK_CIRCLE] > 0;
     },
     false},
    {1128, 1128,
     [](const S& s) {
       // The same four kinds as for 1280, but looked for in the whole list of the layer, selected
       // or not. The counts in sel cannot answer that, so the list is walked, after the cheap
       // tests have passed.
       return s.unlocked && s.noInset && s.NotPrismOrCartogram() && AnyObject(s.list, [](DisplayObject* o) {
                return o->m_kind == DOK_AREA || o->m_kind == DOK_RECT || o->m_kind == DOK_SQUARE ||
                       o->m_kind == DOK_CIRCLE;
              });
     },
     false},
    {1103, 1104, [](const S& s) { return s.unlocked && s.NotPrismOrCartogram() && s.sel[DOK_AREA] >= 2; }, false},
    {1110, 1110,
     [](const S& s) {
       // Together the last two tests say that the one selected object is an area or a curve. With
       // an area and a point selected the sum is still 1, but selected is 2 and the command stays
       // off.
       return s.unlocked && s.NotPrismOrCartogram() && s.selected == 1 && s.sel[DOK_AREA] + s.sel[DOK_CURVE] == 1;
     },
     false},
    {1119, 1119, RedefinableAttributes, false},
    {1134, 1134, [](const S& s) { return s.unlocked && HasIDObjects(s) && s.NotPrismOrCartogram(); }, false},
    {1138, 1138, [](const S& s) { return s.unlocked && HasIDObjects(s) && s.NotPrismOrCartogram(); }, false},
    {1137, 1137, [](const S& s) { return s.unlocked && s.NotPrism() && s.sel[DOK_POINT] >= 2; }, false},
    {1135, 1135, [](const S& s) { return VisiblePoints(s) && s.NotPrismOrCartogram(); }, false},
    {1014, 1014, HasObjects, false},
    {1034, 1034, Unlocked, false},
    {57635, 57635, UnlockedSelected, false},
    {1044, 1044, HasIDObjects, false},
    // File
    {1000, 1000, Unlocked, false},
    {1002, 1002, Unlocked, false},
    // Edit
    {57637, 57637, Unlocked, false},
    {57632, 57632, UnlockedSelected, false},
    {1011, 1011, Selected, false},
    {1012, 1012, UnlockedSelected, false},
    {1013, 1013, HasObjects, false},
    {1015, 1015, HasObjects, false},
    {1016, 1016, HasIDObjects, false},
    {1017, 1017, HasObjects, false},
    {1018, 1018, Selected, false},
    {1019, 1020, HasObjects, false},
    {1189, 1189, [](const S& s) { return UnlockedNotPrism(s) && s.sel[DOK_METAFILE] > 0; }, false},
    // View
    {1021, 1021, [](const S& s) { return s.doc && !s.doc->HasNoObjects(); }, false},
    {1025, 1027, nullptr, true},
    {1028, 1028, Selected, false},
    {1029, 1030, nullptr, true},
    {1031, 1031, [](const S& s) { return s.unlocked && s.mapType == MAP_PRISM && ThematicRecord(s); }, true},
    {1043, 1043, [](const S& s) { return LinkedWorksheet(s) && s.SelectedBoundaries() > 0; }, false},
    {1046, 1046, HasHyperlinks, true},
    // Draw
    {1056, 1056, DrawShape, true},
    {1051, 1055, DrawLine, true},
    {1057, 1061, DrawShape, true},
    {1050, 1050, nullptr, true},
    {1062, 1062, Unlocked, false},
    // Arrange
    {1070, 1073, UnlockedSelected, false},
    {1209, 1209, [](const S& s) { return s.unlocked && Count(s) >= 2; }, false},
    {1074, 1074, Rotate, false},
    {1075, 1075, [](const S& s) { return Rotate(s) && s.noInset; }, true},
    {1300, 1305, [](const S& s) { return s.unlocked && s.selected >= 2 && s.NotPrismOrCartogram(); }, false},
    {1077, 1078, UnlockedNotPrism, false},
    // Map
    {1080, 1092, Unlocked, false},
    {1136, 1136, [](const S& s) { return s.unlocked && s.mapType != MAP_BASE; }, false},
    {1195, 1195, Unlocked, false},
    {1198, 1198, NotPrism, false},
    {1197, 1197, [](const S& s) { return s.unlocked && s.visible && s.mapType != MAP_BASE; }, false},
    {1244, 1244, [](const S& s) { return s.unlocked && s.visible && s.hasObjects && s.NotPrism(); }, false},
    {1245, 1245, [](const S& s) { return s.unlocked && AnyLayerHasObjects(s) && s.NotPrism(); }, false},
    {1246, 1246, [](const S& s) { return s.unlocked && AnyLayerHasObjects(s) && s.NotPrismOrCartogram(); }, false},
    {1096, 1096, [](const S& s) { return s.unlocked && AnyLayerHasObjects(s) && s.NotPrism(); }, true},
    {1097, 1097, [](const S& s) { return s.unlocked && s.noInset && s.NotPrism(); }, false},
    {1098, 1098, [](const S& s) { return s.unlocked && s.doc->GetCoordSystemKind() != -1 && s.NotPrism(); }, false},
    // Boundary
    {1101, 1101, AreasSelected, false},
    {1102, 1102, [](const S& s) { return s.unlocked && s.sel[DOK_AREA] >= 2; }, false},
    {1114, 1114, AreasSelected, false},
    {1115, 1115,
     [](const S& s) {
       // As for 1110, but also off while an inset is active or the tool with id 1032 is current.
       return s.unlocked && s.noInset && s.NotPrismOrCartogram() && s.selected == 1 &&
              s.sel[DOK_AREA] + s.sel[DOK_CURVE] == 1 && s.toolId != 1032;
     },
     true},
    {1105, 1105, [](const S& s) { return s.noInset && s.NotPrism(); }, true},
    {1106, 1107, AreasSelected, false},
    {1108, 1108, [](const S& s) { return s.unlocked && s.noInset && s.NotPrism() && s.SelectedBoundaries() > 0; }, false},
    {1109, 1109,
     [](const S& s) { return s.unlocked && s.NotPrismOrCartogram() && s.sel[DOK_AREA] + s.sel[DOK_CURVE] > 0; }, false},
    {1168, 1168, [](const S& s) { return UnlockedNotPrism(s) && s.sel[DOK_POINT] >= 2; }, false},
    {1169, 1169, [](const S& s) { return UnlockedNotPrism(s) && s.sel[DOK_CURVE] > 0; }, false},
    {1112, 1112, [](const S& s) { return UnlockedNotPrism(s) && s.sel[DOK_CURVE] > 0; }, false},
    {1165, 1165,
     [](const S& s) {
       // One area, one curve and nothing else: a third selected object makes selected 3 and
       // disables the command. The rule of 1166 is the looser one, which takes several of each and
       // other kinds beside them.
       return s.unlocked && s.selected == 2 && s.NotPrismOrCartogram() && s.sel[DOK_AREA] == 1 &&
              s.sel[DOK_CURVE] == 1;
     },
     false},
    {1117, 1117,
     [](const S& s) {
       int shapes = 0;
       // Relies on the kinds from DOK_RECT to DOK_CIRCLE having consecutive numbers; a kind put
       // between them would be counted here too.
       for (int k = DOK_RECT; k <= DOK_CIRCLE; ++k)
         shapes += s.sel[k];
       return UnlockedNotPrism(s) && shapes > 0;
     },
     false},
    {1113, 1113, AreasSelected, false},
    {1111, 1111, [](const S& s) { return s.unlocked && s.sel[DOK_CURVE] >= 2; }, false},
    {1116, 1116, [](const S& s) { return UnlockedNotPrism(s) && s.selected == 1 && s.sel[DOK_CURVE] == 1; }, true},
    {1118, 1118, [](const S& s) { return UnlockedNotPrism(s) && s.sel[DOK_CURVE] > 0; }, false},
    {1167, 1167, [](const S& s) { return s.unlocked && s.NotPrismOrCartogram() && s.sel[DOK_AREA] >= 2; }, false},
    {1166, 1166,
     [](const S& s) {
       return s.unlocked && s.selected >= 2 && s.NotPrismOrCartogram() && s.sel[DOK_AREA] > 0 && s.sel[DOK_CURVE] > 0;
     },
     false},
    {1190, 1190, [](const S& s) { return UnlockedNotPrism(s) && s.sel[DOK_POINT] >= 2; }, false},
    {1191, 1191,
     [](const S& s) {
       // At least two points, or exactly one area. Two areas and one point fail both halves.
       return s.unlocked && s.NotPrismOrCartogram() && (s.sel[DOK_POINT] >= 2 || s.sel[DOK_AREA] == 1);
     },
     false},
    {1192, 1192,
     [](const S& s) { return s.unlocked && s.NotPrismOrCartogram() && s.sel[DOK_AREA] + s.sel[DOK_CURVE] >= 2; }, false},
    {1194, 1194,
     [](const S& s) { return s.unlocked && s.NotPrismOrCartogram() && s.sel[DOK_AREA] + s.sel[DOK_CURVE] >= 2; }, false},
    {1193, 1193,
     [](const S& s) {
       // One area or curve will do, but of points alone there must be three.
       return s.unlocked && s.NotPrismOrCartogram() && (s.sel[DOK_AREA] + s.sel[DOK_CURVE] > 0 || s.sel[DOK_POINT] >= 3);
     },
     false},
    {1196, 1196, [](const S& s) { return UnlockedNotPrism(s) && s.selected > 0; }, false},
    {1324, 1324, AreasSelected, false},
    // Analysis
    {1120, 1120, [](const S& s) { return s.visible && s.unlocked && HasIDObjects(s) && s.NotPrism(); }, false},
    {1121, 1121,
     [](const S& s) {
       // Needs the worksheet link and the thematic record together, and a layer of type MAP_BASE
       // is turned down even with both.
       return s.visible && s.unlocked && LinkedWorksheet(s) && ThematicRecord(s) && s.mapType != MAP_BASE &&
              s.NotPrism();
     },
     false},
    {1122, 1122,
     [](const S& s) {
       DisplayObject* one = OnlySelected(s);
       return s.visible && s.unlocked && one && one->SupportsIDs() && s.NotPrismOrCartogram();
     },
     false},
    {1123, 1123,
     [](const S& s) {
       return s.unlocked && s.NotPrismOrCartogram() && s.sel[DOK_AREA] + s.sel[DOK_CURVE] + s.sel[DOK_POINT] >= 1;
     },
     false},
    {1124, 1127, RegionTool, false},
    {1129, 1129, MarkedRegions, false},
    {1130, 1130, NotPrism, false},
    {1131, 1131, MarkedRegions, false},
    {1133, 1133, [](const S& s) { return s.doc && !s.doc->HasNoObjects() && s.noInset && s.NotPrism(); }, true},
    {1240, 1240,
     [](const S& s) { return s.unlocked && s.NotPrismOrCartogram() && s.selected == 1 && s.sel[DOK_AREA] == 1; }, false},
    {1320, 1320, [](const S& s) { return s.unlocked && HasIDObjects(s) && s.NotPrism(); }, false},
    // Image
    {1140, 1140, [](const S& s) { return s.unlocked && s.mapType == MAP_BASE && HasBoundaryObjects(s); }, false},
    {1205, 1205, [](const S& s) { return s.unlocked && s.NotPrismOrCartogram() && HasBoundaryObjects(s); }, false},
    {1141, 1141,
     [](const S& s) {
       // One bitmap and at least one other object: two selected bitmaps give a count of 2 and
       // leave the command off.
       return s.unlocked && s.NotPrismOrCartogram() && s.selected >= 2 && s.hasObjects && s.sel[DOK_BITMAP] == 1;
     },
     false},
    {1142, 1148, OneBitmap, false},
    {1149, 1149, [](const S& s) { return OneBitmap(s) && s.noInset; }, false},
    // Tools
    {1005, 1005, Unlocked, false},
    {1243, 1243, Unlocked, false},
    {1008, 1008, LinkedWorksheet, false},
};

const Rule* FindRule(UINT id)
{
  // The rows are grouped by subject and not sorted by id, so they are tried one after the other.
  for (const Rule& r : kRules)
    if (id >= r.first && id <= r.last)
      return &r;
  return nullptr;
}

}  // namespace

int MapCommandState::SelectedBoundaries() const
{
  // An object is counted under one kind, so the sum takes none twice. Bitmaps and metafiles are
  // not part of it.
  return sel[DOK_AREA] + sel[DOK_CURVE] + sel[DOK_POINT] + sel[DOK_RECT] + sel[DOK_ROUNDRECT] + sel[DOK_SQUARE] +
         sel[DOK_ELLIPSE] + sel[DOK_CIRCLE];
}

MapCommandState MapCommandState::Of(CPlotDoc* doc)
{
  // The defaults of the struct stand for what cannot be read: without a document the state says
  // locked, not visible, nothing selected, no active inset and tool id -1.
  MapCommandState s;
  s.doc = doc;
  s.layer = doc ? doc->GetActiveLayer() : nullptr;
  s.list = s.layer ? s.layer->GetDisplayList() : nullptr;
  if (s.layer) {
    s.unlocked = !s.layer->IsLocked();
    s.visible = s.layer->IsVisible();
    s.mapType = s.layer->GetMapType();
  }
  // True without a document as well, in line with the default of the field.
  s.noInset = !doc || !doc->m_insets.GetActive();
  if (s.list) {
    s.hasObjects = s.list->GetCount() > 0;
    s.selected = s.list->GetSelectedCount();
    // sel has 15 places, so DOK_COUNT must not exceed 15; more kinds need a larger array in the
    // header.
    for (int k = 0; k < DOK_COUNT; ++k)
      s.sel[k] = s.list->GetSelectedCountOfKind(k);
  }
  if (CTool* tool = doc ? doc->GetCurrentTool() : nullptr)
    s.toolId = tool->GetToolId();
  return s;
}

bool MapCommandRuleAllows(UINT id, const MapCommandState& state, bool* known)
{
  const Rule* rule = FindRule(id);
  // Also false for a row with a null test, though the command is in the table.
  if (known)
    *known = rule && rule->allows;
  // Comes before the test of the document, so a command without a condition is allowed even when
  // none is open.
  if (!rule || !rule->allows)
    return true;
  // Without a document or an active layer only the rules that ask for
  // neither could allow the command; none of the table's does.
  if (!state.doc || !state.layer)
    return false;
  // From here on doc and layer are set, and the rule of 1098 relies on it when it uses s.doc
  // untested. The return above also keeps commands such as 1130 off, whose test NotPrism would
  // pass on the default map type 0.
  return rule->allows(state);
}

// True for a row with a null test too, such as 1050, for which MapCommandRuleAllows sets *known to
// false.
bool MapCommandIsInTable(UINT id) { return FindRule(id) != nullptr; }

bool MapCommandHasToolCheck(UINT id)
{
  const Rule* rule = FindRule(id);
  return rule && rule->toolCheck;
}
