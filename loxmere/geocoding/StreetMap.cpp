/*
 * Turns a county street file into labelled curves on the active layer of the current plot
 * document. ImportStreetFile finds the file, shows the options if asked, sorts the road class
 * styles and calls BuildStreetMapLayer. That function settles projection and extent, then reads
 * the name records in file order and makes one curve for each polyline it keeps. New objects wait
 * in a private list until the whole file is read, so a failure or a cancel adds none of them to
 * the layer. The field choices last for the run of the program, while the styles are kept in the
 * profile.
 */
#include "geocoding/StreetMap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/Undo.h"
#include "core/Messages.h"
#include "data/Import.h"
#include "data/ImportCoordinates.h"
#include "data/ImportState.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeUi.h"
#include "geocoding/StreetMapOptionsDlg.h"
#include "afx/WinApp.h"
#include <filesystem>
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "shell/AttribSettings.h"

namespace {
constexpr char kStreetMapSection[] = "Street Map";
}  // namespace

// Later steps win over earlier ones: the class table, the document's default line and font, the
// text height of 0.2, then the profile. Without a document the defaults of RoadClassStyle stand in
// for the second step.
void LoadStreetMapStyles(CPlotDoc* doc, std::vector<RoadClassStyle>* styles) {
  styles->assign(kRoadClassCount, RoadClassStyle());
  for (int i = 0; i < kRoadClassCount; ++i) {
    RoadClassStyle& s = (*styles)[i];
    std::memcpy(s.code, g_roadClassTable[i].code, sizeof s.code);
    std::memcpy(s.name, g_roadClassTable[i].name, sizeof s.name);
    if (doc) {
      doc->GetDefaultLine(&s.line);
      doc->GetDefaultFont(&s.font);
    }
    s.font.height = 0.2;
    // the class's own line and font, as the options dialog last kept them
    GetProfileNumberedLine(kStreetMapSection, "Road", i, &s.line);
    GetProfileFont(kStreetMapSection, i, &s.font);
  }
}

// Entries are stored by position, and LoadStreetMapStyles reads them back by position in
// g_roadClassTable. The list must therefore be saved before SortStreetMapStyles reorders it, or
// styles would come back under other classes.
void SaveStreetMapStyles(const std::vector<RoadClassStyle>& styles) {
  for (size_t i = 0; i < styles.size(); ++i) {
    WriteProfileNumberedLine(kStreetMapSection, "Road", static_cast<int>(i), &styles[i].line);
    WriteProfileFont(kStreetMapSection, static_cast<int>(i), &styles[i].font);
  }
}

void SortStreetMapStyles(std::vector<RoadClassStyle>* styles) {
  if (styles->size() < 2) return;
  auto last = styles->end() - 1;  // "All Others" stays last
  // The sort is stable, so among equal codes the earlier entry stays in front and is the one
  // std::unique keeps. Codes B, A, a and the closing entry become A, B and the closing entry.
  std::stable_sort(styles->begin(), last, [](const RoadClassStyle& a, const RoadClassStyle& b) {
    return CompareNoCase(a.code, b.code) < 0;
  });
  auto dup = std::unique(styles->begin(), last, [](const RoadClassStyle& a, const RoadClassStyle& b) {
    return CompareNoCase(a.code, b.code) == 0;
  });
  styles->erase(dup, last);
}

// A binary search that needs the list sorted by SortStreetMapStyles and not empty. The search
// stops at size - 2 because the last entry is the fallback, returned for a null, empty or unknown
// type. The result refers into styles, so the list must not change while it is in use.
const RoadClassStyle& FindRoadClassStyle(const std::vector<RoadClassStyle>& styles, const char* type) {
  int lo = 0, hi = static_cast<int>(styles.size()) - 2;
  char code[6] = {};
  std::strncpy(code, type ? type : "", 5);
  while (lo <= hi && code[0]) {
    int mid = (lo + hi) / 2;
    int c = CompareNoCaseN(code, styles[mid].code, 5);
    if (c == 0) return styles[mid];
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return styles.back();
}

// A choice of 0 gives the name, 1 the type, 2 and 3 the odd and even number range, 4 and 5 the odd
// and even ZIP code; another value leaves the field empty. A range from 101 to 199 becomes "101 -
// 199". If several groups refer to the polyline, the last one wins for its side.
void FormatStreetIDFields(const StreetNameRecord& record, int polyline, const int choices[5], std::string fields[5],
                          std::string* oddZip, std::string* evenZip) {
  for (int f = 0; f < 5; ++f) fields[f].clear();
  oddZip->clear();
  evenZip->clear();
  char range[32];
  for (const StreetZipGroup& g : record.groups) {
    for (int side = 0; side < 2; ++side) {
      const std::vector<AddressRange>& list = side == 0 ? g.odd : g.even;
      for (const AddressRange& r : list) {
        if (r.polyline != polyline) continue;
        (side == 0 ? *oddZip : *evenZip) = g.zip;
        std::snprintf(range, sizeof range, "%d - %d", r.first, r.last);
        for (int f = 0; f < 5; ++f) {
          if (choices[f] == 2 + side) fields[f] = range;
          if (choices[f] == 4 + side) fields[f] = g.zip;
        }
        break;
      }
    }
  }
  for (int f = 0; f < 5; ++f) {
    if (choices[f] == 0) fields[f] = record.name;
    if (choices[f] == 1) fields[f] = record.type;
  }
}

namespace {

// A label of a street curve, placed against it with the placement code:
// 320 along the middle of the curve above it, 384 below it.
void AddStreetLabel(CDisplayList* list, DisplayObject* curve, const std::string& text, bool primary, WORD placement,
                    const FONTBUNDLE& font) {
  // An empty text or a curve without a centroid gets no label, so callers needn't test for either.
  if (text.empty() || !curve->CentroidRef()) return;
  auto* label = new DL_Text(static_cast<BYTE>(primary ? DOK_PID : DOK_SID));
  label->m_text = text.c_str();
  label->m_font = font;
  const GPOINT& at = *curve->CentroidRef();
  // The label starts at the centroid with an empty rectangle as its bounds; PlaceLabel gets it
  // after it has its text, font and owner and is in the list.
  label->m_anchor = at;
  const LONG x = static_cast<LONG>(std::lround(at.x)), y = static_cast<LONG>(std::lround(at.y));
  label->m_bounds = RECT{x, y, x, y};
  label->m_pOwner = curve;
  // Links the curve to its label, the counterpart of m_pOwner.
  if (DL_Text** slot = primary ? curve->PIDLabelRef() : curve->SIDLabelRef()) *slot = label;
  list->AddObject(label);
  RECT dirty{0, 0, 0, 0};
  curve->PlaceLabel(label, placement, &dirty);
}

constexpr WORD kPrimaryPlacement = 320, kSecondaryPlacement = 384;

// The whole line must lie in one of the rectangles; a line that crosses from one kept ZIP area
// into another is refused, even if each of its points is in one of them.
bool InsideZipExtent(const FloatPolyline& line, const std::vector<StreetZipRecord>& kept) {
  for (const StreetZipRecord& z : kept) {
    bool all = std::all_of(line.begin(), line.end(), [&](const FPOINT& p) {
      return p.x >= z.left && p.x <= z.right && p.y >= z.bottom && p.y <= z.top;
    });
    if (all) return true;
  }
  return false;
}

// The import road's conversion of imported points set up for the build,
// and the road's own state given back at its end.
class ImportConversionScope {
public:
  // The old values are copied in the initialiser list, before the body overwrites g_importState.
  // The destructor puts them back on each way out of the build, early returns included.
  ImportConversionScope(CPlotDoc* doc, const ImportProjection& source, bool convert)
      : m_document(g_importState.document), m_projection(g_importState.projection),
        m_convert(g_importState.convertCoordinates), m_limit(g_importState.limitToExistingMap) {
    g_importState.document = doc;
    g_importState.projection = source;
    g_importState.convertCoordinates = convert;
    g_importState.limitToExistingMap = false;
  }
  ~ImportConversionScope() {
    g_importState.document = m_document;
    g_importState.projection = m_projection;
    g_importState.convertCoordinates = m_convert;
    g_importState.limitToExistingMap = m_limit;
  }
  ImportConversionScope(const ImportConversionScope&) = delete;
  ImportConversionScope& operator=(const ImportConversionScope&) = delete;

private:
  CPlotDoc* m_document;
  ImportProjection m_projection;
  bool m_convert, m_limit;
};

// The objects of the build until they reach the layer: deleted unless
// handed over.
struct PendingObjects {
  CDisplayList list;
  std::vector<DisplayObject*> made;
  ~PendingObjects() {
    // Labels first, then the curves they belong to; a label leaves its
    // curve's slot as it is deleted, so the curve does not reach it again.
    // (an object leaves its list as it is deleted)
    for (int pass = 0; pass < 2; ++pass) {
      // The objects are gathered first because deleting one changes the list and could spoil the
      // position the walk is holding.
      std::vector<DisplayObject*> doomed;
      for (POSITION pos = list.GetHeadPosition(); pos;) {
        DisplayObject* o = list.GetNextObject(pos);
        if (o->IsIDLabel() == (pass == 0)) doomed.push_back(o);
      }
      for (DisplayObject* o : doomed)
        delete o;
    }
  }
};

}  // namespace

// Returns false without a layer, styles or name records. On success the map is marked as modified,
// even if the subset left no polyline to add.
bool BuildStreetMapLayer(const std::string& path, bool append, const int choices[5],
                         const std::vector<RoadClassStyle>& styles, bool subset,
                         const std::vector<StringPair>& subsetZips) {
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (!layer || styles.empty()) return false;
  StreetFileHandle h;
  StreetFileHeader header;
  std::vector<StreetZipRecord> zips;
  std::vector<int32_t> index;
  if (!LoadStreetFileIndex(path, h, &header, &zips, &index) || header.nameCount <= 0) return false;

  // The extent: the header's, or that of the chosen ZIP codes.
  GRECT extent{header.left, header.top, header.right, header.bottom};
  // The rectangles decide for unnamed streets and the codes for named ones, which carry ZIP codes
  // in their address ranges.
  std::vector<StreetZipRecord> kept;
  std::vector<std::string> keptZips;
  if (subset) {
    // Starts inside out, so the first match sets all four sides. If no ZIP code matches it stays
    // that way, the test below fails and the header's extent is kept.
    GRECT e{DBL_MAX, -DBL_MAX, -DBL_MAX, DBL_MAX};
    for (const StringPair& p : subsetZips)
      for (const StreetZipRecord& z : zips)
        if (CompareNoCaseN(z.zip, p.first.c_str(), 5) == 0) {
          kept.push_back(z);
          keptZips.push_back(std::string(z.zip, 5));
          e.left = std::min<double>(e.left, z.left);
          e.right = std::max<double>(e.right, z.right);
          e.top = std::max<double>(e.top, z.top);
          e.bottom = std::min<double>(e.bottom, z.bottom);
        }
    if (e.right >= e.left && e.top >= e.bottom) extent = e;
  }
  // The file may hold the two the other way round; from here on top is not below bottom.
  if (extent.top < extent.bottom) std::swap(extent.top, extent.bottom);

  // The points are longitude and latitude: the import road decides with
  // the document whether they are converted, and fits the map.
  ImportProjection source;
  source.system.params.type = 0;
  bool convert = false;
  // append goes in by address, so the test below works with whatever value this call leaves in it.
  if (!ResolveImportProjection(doc, source, &convert, path.c_str(), &append, true, extent)) return false;
  // A new map is fitted to the file; streets added to a map take its
  // transform as it is.
  if (!append &&
      !ComputeMapToPageTransform(&extent, nullptr, nullptr, nullptr, doc->m_mapFrame.coordSystem.IsGeographic(), true))
    return false;
  ImportConversionScope conversion(doc, source, convert);
  ObjectManagerUpdateLock holdPanes;

  PendingObjects pending;
  long n = header.nameCount;
  // About a hundred gauge steps: 2500 records give a step of 25, and fewer than 100 give 1, which
  // also keeps the remainder below from dividing by zero.
  long step = std::max(1L, n / 100);
  GeocodeUi().BeginGauge("Processing records...", n);
  bool ok = true, cancelled = false;
  // Recording is off while objects are made, as they are recorded together at the end. Errors in
  // the loop must leave it by break, because a return would skip ResumeUndoRecording.
  SuspendUndoRecording();
  std::vector<GPOINT> points;
  for (long i = 0; i < n && ok; ++i) {
    StreetNameRecord rec;
    // Works without a seek because LoadStreetFileIndex left the stream at the first record and
    // each read ends at the next one.
    if (!ReadStreetNameRecord(h, &rec)) {
      SET_ERRLOC();
      ReportError(5013, path.c_str());
      ok = false;
      break;
    }
    const RoadClassStyle& style = FindRoadClassStyle(styles, rec.type);
    for (size_t k = 0; k < rec.polylines.size() && ok; ++k) {
      const FloatPolyline& line = rec.polylines[k];
      std::string fields[5], oddZip, evenZip;
      bool unnamed = rec.name.empty();
      // An unnamed street in a subset is judged by its position alone and gets neither labels nor
      // attributes.
      if (subset && unnamed) {
        if (!InsideZipExtent(line, kept)) continue;
      } else {
        FormatStreetIDFields(rec, static_cast<int>(k), choices, fields, &oddZip, &evenZip);
        // One matching side is enough: a street on the border of two ZIP codes is kept if either
        // was chosen. A named line with no address range has two empty codes and is dropped from a
        // subset.
        if (subset && std::find(keptZips.begin(), keptZips.end(), oddZip) == keptZips.end() &&
            std::find(keptZips.begin(), keptZips.end(), evenZip) == keptZips.end())
          continue;
      }
      points.assign(line.size(), GPOINT{});
      for (size_t p = 0; p < line.size(); ++p) points[p] = GPOINT{line[p].x, line[p].y};
      // At least one element is asked for, since malloc of 0 bytes may return null and would be
      // taken for lack of memory.
      auto* block = static_cast<GPOINT*>(std::malloc(std::max<size_t>(1, points.size()) * sizeof(GPOINT)));
      if (!block) {
        SET_ERRLOC();
        ReportError(5001);
        ok = false;
        break;
      }
      // Converts the vector in place, so the copy into block has to come after it. The block
      // hasn't been handed to a curve yet and is freed here on failure.
      if (!ConvertImportedPoints(points.data(), static_cast<int>(points.size()))) {
        std::free(block);
        ok = false;
        break;
      }
      std::copy(points.begin(), points.end(), block);
      DL_Curve* curve =
          CreateCurveObject(&pending.list, 0, 1.0, block, static_cast<int>(points.size()), &style.line, nullptr, 1);
      if (!curve) {
        SET_ERRLOC();
        ReportError(5107);
        ok = false;
        break;
      }
      if (!(subset && unnamed)) {
        // the primary label along the curve above it, the secondary below
        AddStreetLabel(&pending.list, curve, fields[0], true, kPrimaryPlacement, style.font);
        AddStreetLabel(&pending.list, curve, fields[1], false, kSecondaryPlacement, style.font);
        curve->AssignAttrib1(fields[2].c_str());
        curve->AssignAttrib2(fields[3].c_str());
        curve->AssignHyperlink(fields[4].c_str());
      }
    }
    // StepGauge returning false means a cancel; clearing ok ends the loop and still lets recording
    // and the gauge be closed properly.
    if ((i + 1) % step == 0 && !GeocodeUi().StepGauge(i + 1)) {
      cancelled = true;
      ok = false;
    }
  }
  ResumeUndoRecording();
  GeocodeUi().EndGauge();
  // The destructor of pending deletes what was made so far, so the layer's list stays untouched.
  if (!ok) return false;
  (void)cancelled;
  // Every object moves to the end of the layer's list, recorded as one
  // inserted run (each curve's labels follow it, so the run keeps them).
  CDisplayList* target = layer->GetDisplayList();
  POSITION first = nullptr;
  int moved = 0;
  {
    CModelWriteScope write;
    for (POSITION pos = pending.list.GetHeadPosition(); pos;) {
      // GetNextObject moves pos on, so the object's own position is kept for RemoveAt, and the
      // walk already stands on the next entry when this one goes.
      POSITION at = pos;
      DisplayObject* o = pending.list.GetNextObject(pos);
      pending.list.RemoveAt(at, o);
      target->AddObject(o);
      // Marks where the run starts in the layer's list. This counts on AddObject putting objects
      // at the tail, as does the recorded length in moved.
      if (!first)
        first = target->GetTailPosition();
      ++moved;
    }
  }
  if (moved)
    RecordUndoRunInsertion(target, first, moved);
  doc->SetModifiedFlag(true);
  doc->InvalidateViews(nullptr);
  return true;
}

namespace {
// The import's choices for the run of the program and its two option bytes
// (a portion of the county, chosen by towns).
int g_streetChoices[5] = {0, 1, 2, 3, 4};
unsigned char g_loadPortion = 1, g_byTowns = 1;
}  // namespace

// The file is looked up before the dialog opens, so a missing one is reported at once. Cancelling
// returns false without building.
bool ImportStreetFile(const std::string& pathIn, bool append, bool showOptions) {
  std::string path = FindPathCaseBlind(pathIn);
  if (path.empty()) {
    SET_ERRLOC();
    return ReportError(5015, pathIn.c_str());
  }
  std::vector<RoadClassStyle> styles;
  LoadStreetMapStyles(GetCurrentPlotDoc(), &styles);
  // Without the dialog the whole county is loaded, whatever portion was chosen last time, while
  // the field choices of the last dialog still apply.
  bool portion = false;
  std::vector<StringPair> zips;
  if (showOptions) {
    StreetMapOptionsDlg dlg(AfxGetMainWnd());
    dlg.m_streetFolder = std::filesystem::path(path).parent_path().string();
    dlg.m_loadPart = g_loadPortion;
    dlg.m_byTowns = g_byTowns;
    std::copy(g_streetChoices, g_streetChoices + 5, dlg.m_idFields);
    dlg.m_styles = &styles;
    if (dlg.DoModal() != IDOK) return false;
    // The choices are taken over only after OK, so cancelling leaves those of the previous run of
    // the dialog.
    g_loadPortion = static_cast<unsigned char>(dlg.m_loadPart);
    g_byTowns = static_cast<unsigned char>(dlg.m_byTowns);
    std::copy(dlg.m_idFields, dlg.m_idFields + 5, g_streetChoices);
    SaveStreetMapStyles(styles);
    portion = dlg.m_loadPart != 0;
    zips = dlg.m_pairs;
    // The dialog may return another file than the one passed in, so the path is looked up again.
    path = FindPathCaseBlind(dlg.m_streetFile);
    if (path.empty()) {
      SET_ERRLOC();
      return ReportError(5015, dlg.m_streetFile.c_str());
    }
  }
  // Comes after the save, which needs the unsorted order, and before the build, whose style lookup
  // needs the sorted one.
  SortStreetMapStyles(&styles);
  return BuildStreetMapLayer(path, append, g_streetChoices, styles, portion, zips);
}
