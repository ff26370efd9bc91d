/*
 * Measures and draws a map scale bar: a row of cycles, each as long on the page as its ground
 * spacing divided by the ground units per page unit, with labels and stacked texts around it. One
 * text layout serves two passes, first on a measuring context to find the frame, then on the real
 * context to draw. Drawing does not refresh the frame, so a change that moves or resizes the bar
 * or its texts has to be followed by UpdateBounds. Facts about the document's scale and projection
 * come through one shared set of hooks, each tested for null before it is called. RefreshScale
 * pulls new values through them and ends by recomputing the bounds.
 */
#include "objects/DL_ScaleBar.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "attributes/PageTransform.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "objects/DisplayList.h"
#include "objects/ExportAttributes.h"
#include "objects/FrameObjects.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "objects/RecordBlocks.h"
#include "view/DrawingContexts.h"

IMPLEMENT_SERIAL(DL_Scale, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// Shared by every scale bar; until SetScaleBarHooks runs, all entries are null and the code falls
// back to stored or default values.
ScaleBarHooks g_scaleHooks;

constexpr double kDegree = 0.017453292519943334;

void Line(CProgressGDC* dc, double x1, double y1, double x2, double y2)
{
  // A null context is accepted so that DrawScaleBarShape can be called just for its rectangle.
  if (!dc)
    return;
  const GPOINT p[2] = {{x1, y1}, {x2, y2}};
  dc->Polyline(p, 2);
}

void Cell(CProgressGDC* dc, double x1, double y1, double x2, double y2)
{
  if (!dc)
    return;
  const GPOINT p[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
  dc->Polygon(p, 5);
}

void Outline(CProgressGDC* dc, double x, double y, double w, double h)
{
  if (!dc)
    return;
  const GPOINT p[5] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
  dc->Polyline(p, 5);
}

// Style 6 ("Rail"): the baseline, the cycle and subdivision strokes and the
// middle segments.
void DrawRail(CProgressGDC* dc, double X, double Y, double H, WORD flags, int n, int m, double d)
{
  const double W = n * d;
  // The baseline lies on the side away from the cycle labels: at the bottom edge when they are
  // above, at the top edge when they are below.
  const double base = (flags & SBF_LABEL_ABOVE) ? Y + H : Y;
  const double mid = Y + H / 2;
  Line(dc, X, base, X + W, base);
  if ((flags & SBF_SHOW_SUBDIVISION) && m > 0) {
    const double s = d / m;
    // The strokes start at j = 0, which is the bar's left end, and stop before j = m, because the
    // cycle loop below draws that one at X + d.
    for (int j = 0; j < m; ++j) {
      Line(dc, X + j * s, Y, X + j * s, Y + H);
      if (j % 2 == 0)
        Line(dc, X + j * s, mid, X + (j + 1) * s, mid);
    }
  } else {
    // Without subdivisions nothing else draws the left end, as the cycle loop starts at 1.
    Line(dc, X, Y, X, Y + H);
  }
  for (int i = 1; i <= n; ++i) {
    Line(dc, X + i * d, Y, X + i * d, Y + H);
    // Middle segments fill every second cycle after the first. With n = 4 they run from d to 2d
    // and from 3d to 4d; i < n keeps a segment from starting at the right end.
    if (i % 2 == 1 && i < n)
      Line(dc, X + i * d, mid, X + (i + 1) * d, mid);
  }
}

}  // namespace

// Replaces the whole set and hands back the previous one, so a caller can put it back later.
ScaleBarHooks SetScaleBarHooks(const ScaleBarHooks& hooks)
{
  ScaleBarHooks old = g_scaleHooks;
  g_scaleHooks = hooks;
  return old;
}

const ScaleBarHooks& GetScaleBarHooks() { return g_scaleHooks; }

// The three bundles have no initialisers in the class, so they must be set up here before anything
// copies, reads into or releases them.
DL_Scale::DL_Scale() : DisplayObject(DOK_SCALE)
{
  InitDefaultLineBundle(&m_line);
  InitDefaultFontBundle(&m_labelFont);
  InitDefaultLabelFormat(&m_labelFormat);
}

DL_Scale::~DL_Scale()
{
  ReleaseLineBundle(&m_line);
  ReleaseFontBundle(&m_labelFont);
  ReleaseLabelFormat(&m_labelFormat);
}

// Reading must follow the writing order field by field, since the record carries no tags. Integers
// go through int32_t to keep their stored width fixed.
void DL_Scale::Serialize(CArchive& ar)
{
  SerializeHeader(ar);
  CObjectStreamContext* ctx = GetObjectStreamContext();
  const int version = ctx ? ctx->fileVersion : kCurrentFileVersion;
  if (ar.IsStoring()) {
    ar << m_scaleFlags << static_cast<int32_t>(m_numCycles) << static_cast<int32_t>(m_subDivision);
    ar << m_anchor.x << m_anchor.y;
    WriteLineBundle(ar, &m_line);
    WriteFontBundle(ar, &m_labelFont);
    WriteLabelFormat(ar, &m_labelFormat);
    ar << static_cast<int32_t>(m_labelRotation);
    ar << m_frame.left << m_frame.top << m_frame.right << m_frame.bottom;
    ar << m_cycleSpacing << static_cast<int32_t>(m_unitType) << m_unitsPerPageUnit << m_trueScaleLatitude;
    WriteArchiveString(ar, m_description);
    WriteArchiveString(ar, m_unitName);
    ar << static_cast<int32_t>(m_style);
    return;
  }
  int32_t cycles, subdivisions, rotation, unit, style = 0;
  ar >> m_scaleFlags >> cycles >> subdivisions;
  ar >> m_anchor.x >> m_anchor.y;
  ReadLineBundle(ar, &m_line);
  ReadFontBundle(ar, &m_labelFont);
  ReadLabelFormat(ar, &m_labelFormat);
  ar >> rotation;
  ar >> m_frame.left >> m_frame.top >> m_frame.right >> m_frame.bottom;
  ar >> m_cycleSpacing >> unit >> m_unitsPerPageUnit >> m_trueScaleLatitude;
  ReadArchiveString(ar, m_description);
  ReadArchiveString(ar, m_unitName);
  // Records before version 500 hold no style, so they get style 0, and the unit name is switched
  // on for them.
  if (version >= 500)
    ar >> style;
  else
    m_scaleFlags |= SBF_SHOW_UNIT_NAME;
  if (version < 600)
    m_scaleFlags &= ~SBF_SHOW_RF_SCALE;
  // The denominator has to be read even when no hook wants it, or the next object in the stream
  // would start eight bytes too early.
  if (version >= 600 && version < 700) {
    double denominator;
    ar >> denominator;
    if (g_scaleHooks.storeMapScale)
      g_scaleHooks.storeMapScale(denominator);
  }
  m_numCycles = cycles;
  m_subDivision = subdivisions;
  m_labelRotation = rotation;
  m_unitType = unit;
  m_style = style;
  // Dividing the units per page unit keeps the bar in step with the scaled page. With factor 2,
  // 100 ground units per page unit become 50, so a cycle of the same ground spacing comes out
  // twice as long.
  if (ctx && ctx->factor != 1.0) {
    ctx->ScalePoint(&m_anchor);
    ctx->ScaleDoubleRect(&m_frame);
    m_unitsPerPageUnit /= ctx->factor;
  }
}

// Returns a copy already placed in the target list. The bundles go through their own copy
// functions because each object releases its own in the destructor.
DisplayObject* DL_Scale::Clone(CDisplayList* target)
{
  auto* copy = new DL_Scale;
  CopyBaseTo(copy);
  copy->m_pList = nullptr;
  copy->m_scaleFlags = m_scaleFlags;
  copy->m_numCycles = m_numCycles;
  copy->m_subDivision = m_subDivision;
  copy->m_anchor = m_anchor;
  CopyLineBundle(&copy->m_line, &m_line);
  CopyFontBundle(&copy->m_labelFont, &m_labelFont);
  CopyLabelFormat(&copy->m_labelFormat, &m_labelFormat);
  copy->m_labelRotation = m_labelRotation;
  copy->m_frame = m_frame;
  copy->m_cycleSpacing = m_cycleSpacing;
  copy->m_unitType = m_unitType;
  copy->m_unitsPerPageUnit = m_unitsPerPageUnit;
  copy->m_trueScaleLatitude = m_trueScaleLatitude;
  copy->m_description = m_description;
  copy->m_unitName = m_unitName;
  copy->m_style = m_style;
  AppendRecorded(target, copy);
  MarkCurrentDocumentModified();
  return copy;
}

// Covers only the base state, the anchor and the frame. The setters and RefreshScale record the
// other fields they change themselves.
void DL_Scale::RecordUndo()
{
  RecordUndoBase();
  RecordUndoValue(&m_anchor);
  RecordUndoValue(&m_frame);
}

int DL_Scale::GetInfoValue(int code, CString& out, double* value)
{
  if (value)
    *value = 0;
  switch (code) {
    case 5:
      out = "NA";
      return 1;
    case 7:
      out = "NA";
      return 4;
    case 8:
      out = "1";
      return 0;
    default:
      FramedInfoValue(this, code, out, value);
      return 0;
  }
}

int DL_Scale::GetFrameCorners(GPOINT out[4]) const { return FrameCorners(m_frame, out); }

void DL_Scale::EditProperties()
{
  if (g_scaleHooks.editProperties)
    g_scaleHooks.editProperties(this);
}

bool DL_Scale::SetLineBundle(const LINEBUNDLE* line, WORD mask, bool)
{
  ModifyLineRecorded(&m_line, mask, line);
  return true;
}

bool DL_Scale::SetFontBundle(const FONTBUNDLE* font, WORD mask, bool update)
{
  // The old bytes are recorded before the merge, so undo gets the state from before the change.
  // The bounds follow only on request, because a new font changes the size of the frame.
  RecordUndoBytes(&m_labelFont, static_cast<int>(sizeof m_labelFont));
  MergeTextAttributes(&m_labelFont, mask, font);
  if (update)
    UpdateBounds(false, false, false, false, false, false);
  MarkCurrentDocumentModified();
  return true;
}

// The mask is ignored: the whole format is replaced, not merged.
bool DL_Scale::SetLabelFormat(const LABELFORMAT* format, WORD, bool update)
{
  RecordUndoBytes(&m_labelFormat, static_cast<int>(sizeof m_labelFormat));
  CopyLabelFormat(&m_labelFormat, format);
  if (update)
    UpdateBounds(false, false, false, false, false, false);
  MarkCurrentDocumentModified();
  return true;
}

bool DL_Scale::GetLabelFormat(LABELFORMAT* out) const
{
  CopyLabelFormat(out, &m_labelFormat);
  return true;
}

// Reacts to code 1 only, by measuring the bar again. The answer is false in either case.
bool DL_Scale::Notify(int code, int, void*)
{
  if (code != 1)
    return false;
  // The old bounds are kept and joined with the new ones, so that a bar that shrinks or moves is
  // also repainted where it used to be.
  RECT dirty = m_bounds;
  UpdateBounds(false, false, false, false, false, false);
  RectUnion(&dirty, &m_bounds);
  if (CObjectDocument* doc = GetCurrentObjectDocument()) {
    doc->InvalidateViews(&dirty);
    doc->MarkModified();
  }
  return false;
}

// Computes the frame in the bar's own coordinates first, then takes it through the object's
// transform to page bounds. The order matters because the bounds are derived from the fresh frame.
void DL_Scale::UpdateBounds(bool a, bool b, bool c, bool d, bool e, bool noUndo)
{
  DisplayObject::UpdateBounds(a, b, c, d, e, noUndo);
  if (!noUndo)
    RecordUndoObjectRect(this);
  ComputeFrame();
  GRECT r = m_frame;
  TransformRectToPage(&m_bounds, &r, m_pTransform, CurrentObjectDocumentOrDefault().GetObjectMatrix());
  // Strokes are centred on their path, so half the line width sticks out on each side. A width of
  // -1 means realWidth holds the width in page units; otherwise the width counts thousandths of an
  // inch: 20 at 1000 units per inch gives 20 * 1000 / 2000 = 10.
  LONG grow = 0;
  if (m_line.style != 5) {
    if (m_line.width == -1)
      grow = static_cast<LONG>(std::lround(m_line.realWidth / 2));
    else if (m_line.width > 0)
      grow = static_cast<LONG>(m_line.width * g_logPerInch / 2000);
  }
  m_bounds.left -= grow;
  m_bounds.top -= grow;
  m_bounds.right += grow;
  m_bounds.bottom += grow;
}

void DL_Scale::ComputeFrame()
{
  RecordUndoValue(&m_frame);
  const double d = GetCyclePageLength();
  // The bare bar comes first and the texts then widen it. With a spacing of 10 and 0.02 ground
  // units per page unit a cycle is 500 long, so four cycles give a bar 2000 wide.
  GRECT bar{m_anchor.x, m_anchor.y, m_anchor.x + m_numCycles * d, m_anchor.y + GetScaleBarHeight(m_style)};
  CHdcGDC measure(nullptr);
  // Texts of the page's own units are far too tall for the measuring
  // context's pixels (it measures nothing above its glyph limit): they are
  // measured as at a thousand units per inch, the bounds coming back in page
  // units through the context's transform.
  const double down = g_logPerInch > 1000 ? 1000.0 / g_logPerInch : 1.0;
  const IMAXFORM scale{down, 0, 0, down, 0, 0};
  measure.SetCTM(&scale, 0);
  // The centre is taken before the texts grow the rectangle and equals the one DrawScaleBar
  // passes, which keeps the measured and the drawn texts in the same place.
  DrawTexts(&measure, (bar.left + bar.right) / 2, d, &bar, false);
  m_frame = bar;
}

// A bar that is hidden, left out of an export or cannot push its transform still answers true, so
// the caller's pass goes on. Only the progress call at the end can give false.
bool DL_Scale::DrawScaleBar(CProgressGDC* dc)
{
  if (IsHidden())
    return true;
  // an export that draws no symbols leaves the bar out; others take its
  // attributes with its drawing
  if (dc->GetGDCType() == GDC_EXPORT) {
    if (dc->GetOutputCaps(IMA_CAP_NO_SYMBOLS))
      return true;
    SendExportAttributes(dc, this);
  }
  const CObjectDocument& doc = DrawingObjectDocument();
  bool pushed = false;
  // The bar and its texts are laid out without the object's transform, so it is applied through
  // the context and taken off again at the end.
  if (m_pTransform) {
    if (!dc->PushCTM())
      return true;
    IMAXFORM xf{m_pTransform->m11, m_pTransform->m12, m_pTransform->m21, m_pTransform->m22, m_pTransform->dx,
                m_pTransform->dy};
    dc->SetCTM(&xf, 1);
    pushed = true;
  }
  dc->SetLineBundle(&m_line, doc.GetLineStyleTable());
  // Filled cells take the line colour, so the bar has a single colour throughout.
  dc->SetFillColor(m_line.color);
  dc->SetFillStyle(IMA_FS_SOLID);
  const double d = GetCyclePageLength();
  GRECT bar;
  // The shape looks only at the subdivision and label-above bits, and both lie in the low byte
  // that is passed on.
  DrawScaleBarShape(dc, m_style, m_anchor, static_cast<WORD>(m_scaleFlags & 0xFF), m_numCycles, m_subDivision, d,
                    GetScaleBarHeight(m_style), &bar);
  DrawTexts(dc, m_anchor.x + d * m_numCycles / 2, d, &bar, true);
  if (pushed)
    dc->PopCTM();
  return !dc->CallProgress();
}

// Works outward from the bar: each text is placed against the current edge of the rectangle, which
// then grows to take it in. The order of the blocks below is therefore the order of the texts away
// from the bar. Measuring and drawing differ only in the flags given to PlaceRotatedText.
void DL_Scale::DrawTexts(CProgressGDC* dc, double centreX, double cycle, GRECT* bar, bool draw)
{
  const CObjectDocument& doc = DrawingObjectDocument();
  FONTBUNDLE font;
  InitDefaultFontBundle(&font);
  font.CopyFields(m_labelFont);
  font.flags = static_cast<WORD>(font.flags & ~0x0F);
  // The font height is in points, 72 to the inch: 12 points at 1000 units per inch are about 167
  // units.
  const double height = g_logPerInch * m_labelFont.height / 72.0;
  dc->SetFontAttributes(&font, doc.GetFontTable(), height, 4);
  ReleaseFontBundle(&font);
  const double gap = g_logPerInch / 20.0;
  // Bounds are asked for even when drawing, because the next text is placed from them.
  const int flags = draw ? 3 : 2;
  auto stack = [&](const char* text, bool above, double x, double degrees) {
    GPOINT anchor{x, above ? bar->top - gap : bar->bottom + gap};
    GRECT placed;
    if (PlaceRotatedText(dc, above ? 3 : 4, &anchor, degrees, text, &placed, flags))
      bar->Union(placed);
  };
  if (m_numCycles >= 0) {
    const bool above = (m_scaleFlags & SBF_LABEL_ABOVE) != 0;
    // The height of the label row is fixed before the loop and the bar grows only after it, so all
    // cycle labels share one row however tall each of them is.
    const double y = above ? bar->top - gap : bar->bottom + gap;
    std::vector<GRECT> placedLabels;
    // There is one label more than there are cycles: four cycles of 10 are labelled 0, 10, 20, 30
    // and 40.
    for (int i = 0; i <= m_numCycles; ++i) {
      char text[257];
      vkc::FormatNumber(&m_labelFormat, i * m_cycleSpacing, text, 256);
      GPOINT anchor{m_anchor.x + i * cycle, y};
      GRECT placed;
      if (PlaceRotatedText(dc, above ? 3 : 4, &anchor, m_labelRotation, text, &placed, flags))
        placedLabels.push_back(placed);
    }
    for (const GRECT& r : placedLabels)
      bar->Union(r);
  }
  if ((m_scaleFlags & SBF_SHOW_UNIT_NAME) && !m_unitName.IsEmpty())
    stack((std::string("Scale in ") + m_unitName.c_str()).c_str(), (m_scaleFlags & SBF_UNIT_NAME_ABOVE) != 0, centreX, 0);
  if (m_scaleFlags & SBF_SHOW_RF_SCALE) {
    const double denominator = g_scaleHooks.mapScale ? g_scaleHooks.mapScale() : 1.0;
    char number[257];
    vkc::FormatNumber(&m_labelFormat, std::round(denominator), number, 256);
    stack((std::string("Scale 1 : ") + number).c_str(), (m_scaleFlags & SBF_RF_SCALE_ABOVE) != 0, centreX, 0);
  }
  if (m_scaleFlags & SBF_SHOW_STD_PARALLEL) {
    char note[256];
    GetTrueScaleNote(note);
    stack(note, (m_scaleFlags & SBF_STD_PARALLEL_ABOVE) != 0, centreX, 0);
  }
  if (!m_description.IsEmpty())
    stack(m_description.c_str(), (m_scaleFlags & SBF_DESCRIPTION_ABOVE) != 0, centreX, 0);
}

// Tries the hook first, then the fixed text for a coordinate system of kind -1, then the stored
// latitude. The buffer must hold 256 bytes; longer notes are cut to fit.
void DL_Scale::GetTrueScaleNote(char* buffer) const
{
  if (g_scaleHooks.trueScaleNote && g_scaleHooks.trueScaleNote(this, buffer))
    return;
  if (CurrentObjectDocumentOrDefault().GetCoordSystemKind() == -1) {
    std::snprintf(buffer, 256, "Parallel True to Scale: Anywhere in the map");
    return;
  }
  char number[257];
  vkc::FormatNumber(&m_labelFormat, m_trueScaleLatitude, number, 256);
  const std::string note = std::string("Parallel True to Scale: ") + number + "\xC2\xB0";
  std::snprintf(buffer, 256, "%s", note.c_str());
}

// Records the fields before any hook runs, then updates them in order: map scale, measurement,
// spacing and unit name, description, bounds. Later steps use the results of earlier ones.
bool DL_Scale::RefreshScale()
{
  RecordUndoValue(&m_scaleFlags);
  RecordUndoValue(&m_style);
  RecordUndoValue(&m_numCycles);
  RecordUndoValue(&m_subDivision);
  RecordUndoValue(&m_anchor);
  RecordUndoValue(&m_labelRotation);
  RecordUndoValue(&m_cycleSpacing);
  RecordUndoValue(&m_unitType);
  RecordUndoValue(&m_unitsPerPageUnit);
  RecordUndoValue(&m_trueScaleLatitude);
  RecordUndoString(&m_description);
  RecordUndoString(&m_unitName);
  if (g_scaleHooks.refreshMapScale)
    g_scaleHooks.refreshMapScale();
  if (g_scaleHooks.measure) {
    // The hook writes to locals, so a failed measurement leaves the bar's fields as they were.
    int unit = m_unitType;
    double latitude = 0, perUnit = 0, width = 0;
    if (g_scaleHooks.measure(&unit, &latitude, &perUnit, &width)) {
      m_trueScaleLatitude = latitude;
      m_unitsPerPageUnit = perUnit;
      // The cycle spacing is kept as long as the unit stays the same, and is chosen anew only when
      // the old number would mean another length. Counting twice the cycles aims at a bar of about
      // half the map width before rounding up.
      if (unit != m_unitType) {
        m_unitType = unit;
        m_cycleSpacing = NiceCycleSpacing(std::fabs(width), 2 * std::max(1, m_numCycles), perUnit);
        if (g_scaleHooks.unitName)
          m_unitName = g_scaleHooks.unitName(unit);
      }
    }
  }
  const std::string description = m_description.c_str();
  // Only a description that starts like a generated one is rewritten; other text stays. The
  // prefixes are in lower case because FormatScaleDescription lowers its whole result.
  if (description.rfind("1 inch on map =", 0) == 0 || description.rfind("1 centimeter on map =", 0) == 0) {
    const int pageUnits = g_scaleHooks.pageUnits ? g_scaleHooks.pageUnits() : 1;
    m_description = FormatScaleDescription(pageUnits, m_unitsPerPageUnit, m_unitName.c_str());
  }
  UpdateBounds(false, false, false, false, false, false);
  return true;
}

double GetScaleBarHeight(int style)
{
  const double tenth = g_logPerInch / 10.0;
  return style >= 1 && style <= 6 ? 2 * tenth : tenth;
}

void DrawScaleBarShape(CProgressGDC* dc, int style, const GPOINT& origin, WORD flags, int n, int m, double d,
                       double H, GRECT* bar)
{
  const double X = origin.x, Y = origin.y, W = n * d;
  *bar = GRECT{X, Y, X + W, Y + H};
  const bool sub = (flags & SBF_SHOW_SUBDIVISION) && m > 0;
  // The test on m avoids a division by zero when there are no subdivisions.
  const double s = m > 0 ? d / m : d;
  // Marks a halfway tick worth drawing longer. With m = 4 it is j = 2; with m = 2 the only tick is
  // the middle one, so it keeps the normal length.
  const bool evenM = m > 2 && m % 2 == 0;
  const double mid = Y + H / 2;
  if (style < 1 || style > 7)
    style = 0;
  switch (style) {
    case 0:
    case 2: {
      Outline(dc, X, Y, W, H);
      if (style == 2)
        Line(dc, X, mid, X + W, mid);
      for (int i = 0; i < n; ++i) {
        const double x = X + i * d;
        // Only the first cycle is subdivided; the others are drawn whole.
        if (i == 0 && sub) {
          for (int j = 0; j < m; ++j) {
            if (style == 0) {
              if (j % 2 == 0)
                Cell(dc, x + j * s, Y, x + (j + 1) * s, Y + H);
            } else {
              Cell(dc, x + j * s, j % 2 == 0 ? Y : mid, x + (j + 1) * s, j % 2 == 0 ? mid : Y + H);
            }
          }
          continue;
        }
        // Continues the alternation of the subdivided first cycle. With m = 5 its last part, j =
        // 4, is filled, so cycle 1 stays empty and cycle 2 is filled; with m = 4 the last part is
        // empty, so cycle 1 is filled. In style 2 the same test chooses the upper or the lower
        // half.
        const bool odd = (i % 2 + m % 2) % 2 == 1;
        if (style == 0) {
          if (odd)
            Cell(dc, x, Y, x + d, Y + H);
        } else {
          Cell(dc, x, odd ? Y : mid, x + d, odd ? mid : Y + H);
        }
      }
      break;
    }
    case 1:
      Outline(dc, X, Y, W, H);
      for (int i = 1; i < n; ++i)
        Line(dc, X + i * d, Y, X + i * d, Y + H);
      if (sub) {
        for (int j = 1; j < m; ++j) {
          const double t = (evenM && j == m / 2 ? 0.3 : 0.15) * H;
          Line(dc, X + j * s, Y, X + j * s, Y + t);
          Line(dc, X + j * s, Y + H - t, X + j * s, Y + H);
        }
      }
      break;
    case 3:
      DrawRail(dc, X, Y, H, flags, n, m, d);
      {
        // Adds the long edge that DrawRail leaves open, on the side of the labels.
        const double other = (flags & SBF_LABEL_ABOVE) ? Y : Y + H;
        Line(dc, X, other, X + W, other);
      }
      break;
    case 4: {
      const bool baseBottom = (flags & SBF_LABEL_ABOVE) != 0;
      const double base = baseBottom ? Y + H : Y;
      Line(dc, X, base, X + W, base);
      for (int i = 0; i <= n; ++i)
        Line(dc, X + i * d, Y, X + i * d, Y + H);
      if (sub) {
        for (int j = 1; j < m; ++j) {
          const double t = (evenM && j == m / 2 ? 0.5 : 0.25) * H;
          if (baseBottom)
            Line(dc, X + j * s, Y + H - t, X + j * s, Y + H);
          else
            Line(dc, X + j * s, Y, X + j * s, Y + t);
        }
      }
      break;
    }
    case 5:
      Line(dc, X, mid, X + W, mid);
      Line(dc, X, Y, X, Y + H);
      Line(dc, X + W, Y, X + W, Y + H);
      for (int i = 1; i < n; ++i)
        Line(dc, X + i * d, Y + 0.125 * H, X + i * d, Y + 0.875 * H);
      if (sub) {
        for (int j = 1; j < m; ++j) {
          const bool middle = evenM && j == m / 2;
          Line(dc, X + j * s, Y + (middle ? 0.25 : 0.375) * H, X + j * s, Y + (middle ? 0.75 : 0.625) * H);
        }
      }
      break;
    case 6:
      DrawRail(dc, X, Y, H, flags, n, m, d);
      break;
    case 7: {
      // Style 7 is a single square wave that changes side at each mark, so the marks have to be
      // collected from left to right first.
      std::vector<double> marks;
      if (sub) {
        for (int j = 0; j <= m; ++j)
          marks.push_back(X + j * s);
        // Starts at 2 because the subdivision loop has already put a mark at X + d with j = m.
        for (int i = 2; i <= n; ++i)
          marks.push_back(X + i * d);
      } else {
        for (int i = 0; i <= n; ++i)
          marks.push_back(X + i * d);
      }
      std::vector<GPOINT> points;
      points.reserve(2 * marks.size());
      bool up = true;
      // Each mark gives a vertical stroke, and flipping the direction makes the link to the next
      // mark run level. Two cycles give X bottom, X top, X + d top, X + d bottom, X + 2d bottom, X
      // + 2d top.
      for (double x : marks) {
        points.push_back(GPOINT{x, up ? Y + H : Y});
        points.push_back(GPOINT{x, up ? Y : Y + H});
        up = !up;
      }
      if (dc && !points.empty())
        dc->Polyline(points.data(), static_cast<int>(points.size()));
      break;
    }
  }
}

// Overwrites the anchor with the text's origin, so callers pass a point they can spare. Bounds are
// written only with flag 2, and before any drawing, so they are set even when the push fails.
bool PlaceRotatedText(CProgressGDC* dc, int alignment, GPOINT* anchor, double degrees, const char* text,
                      GRECT* bounds, int flags)
{
  IMARECT b{0, 0, 0, 0};
  dc->MTXGetTextBounds(text, &b);
  GRECT r{b.left, b.top, b.right, b.bottom};
  // Rotates the four corners of the text box about its origin and takes the upright rectangle
  // around them, so the alignment below works on the extent the rotated text really covers.
  if (degrees != 0) {
    const double a = -degrees * kDegree;
    const double c = std::cos(a), s = std::sin(a);
    const GPOINT corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    double l = 1e300, t = 1e300, rt = -1e300, bt = -1e300;
    for (const GPOINT& p : corners) {
      const double x = p.x * c - p.y * s;
      const double y = p.x * s + p.y * c;
      l = std::min(l, x), rt = std::max(rt, x), t = std::min(t, y), bt = std::max(bt, y);
    }
    r = GRECT{l, t, rt, bt};
  }
  // The offset of the text's origin from the anchor for the alignment.
  double dx = 0, dy = 0;
  // Moves the measured box so that the chosen edge or centre meets the anchor. With a box from 0
  // to 100 across and -20 to 5 down, alignment 3 at (500, 300) gives offsets -50 and -5, so the
  // origin is (450, 295) and the bottom edge lands on 300.
  switch (alignment) {
    case 0:
      dx = -(r.left + r.right) / 2, dy = -(r.top + r.bottom) / 2;
      break;
    case 1:
      dx = -r.right, dy = -(r.top + r.bottom) / 2;
      break;
    case 2:
      dx = -r.left, dy = -(r.top + r.bottom) / 2;
      break;
    case 3:
      dx = -(r.left + r.right) / 2, dy = -r.bottom;
      break;
    case 4:
      dx = -(r.left + r.right) / 2, dy = -r.top;
      break;
    default:
      ThrowInternalErrorAt("DL_Scale", 1);
  }
  const GPOINT origin{anchor->x + dx, anchor->y + dy};
  *anchor = origin;
  if (flags & 2)
    *bounds = GRECT{origin.x + r.left, origin.y + r.top, origin.x + r.right, origin.y + r.bottom};
  if (flags & 1) {
    if (degrees != 0) {
      if (!dc->PushCTM())
        return false;
      const double a = -degrees * kDegree;
      const double c = std::cos(a), s = std::sin(a);
      // A rotation about the origin point.
      IMAXFORM xf{c, s, -s, c, origin.x - c * origin.x + s * origin.y, origin.y - s * origin.x - c * origin.y};
      dc->SetCTM(&xf, 1);
    }
    // The origin is the fixed point of the rotation, so the same coordinates serve rotated and
    // level text.
    dc->MTXTextOut(origin.x, origin.y, text, nullptr);
    if (degrees != 0)
      dc->PopCTM();
  }
  return true;
}

// Rounds the wanted spacing up, never down. For width 30, count 8 and ratio 0.01, f is 3.75: 1 and
// 2 are too small, and 5 is taken as it spans 500 units. At ratio 0.02 it spans only 250, so the
// search moves on to 10, which spans 500.
double NiceCycleSpacing(double width, int count, double ratio)
{
  // Written as a negated comparison so that a width that is not a number is turned away too.
  if (!(width > 0) || count < 1)
    return 0;  // the callers report the internal error
  const double f = width / count;
  double power = std::pow(10.0, std::floor(std::log10(f)));
  static const double steps[3] = {1, 2, 5};
  // The limit ends the search even if no step ever meets both conditions.
  for (int guard = 0; guard < 400; ++guard) {
    for (double step : steps) {
      const double v = step * power;
      if (v >= f && v / ratio >= 400)
        return v;
    }
    power *= 10;
  }
  return power;
}

CString FormatScaleDescription(int pageUnits, double unitsPerPageUnit, const char* unitName)
{
  // Ground units per page unit times page units per inch gives ground units per inch. At 1000
  // units per inch, 0.01578 becomes 15.78, and dividing by 2.54 gives 6.21 for a centimetre.
  double v = g_logPerInch * unitsPerPageUnit;
  const char* lead = "1 inch on map =";
  if (pageUnits != 1) {
    lead = "1 centimeter on map =";
    v /= 2.54;
  }
  char text[512];
  std::snprintf(text, sizeof text, "%s %.2f %s", lead, v, unitName ? unitName : "");
  // The unit name is lowered along with the lead. The cast matters because tolower is undefined
  // for negative char values.
  for (char* p = text; *p; ++p)
    *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return text;
}
