/*
 * Prepares the data of a map collar before it is edited or drawn: unit codes, default limits, tick
 * spacing and the stored defaults. UpdateUnits ties the first steps together. It settles the tick
 * units, then computes spacing and limits only for a collar that is not yet shown, and marks it as
 * shown. Limits stay in page units in the record, while callers receive them converted to the
 * coordinate unit. The loading and saving of defaults address entries by the same fixed offsets,
 * so the two sides must be changed together.
 */
#include "collar/MapCollar.h"

#include <cfloat>
#include <cmath>

#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "objects/DL_ScaleBar.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"

namespace {

constexpr int kMapUnits = 14;
constexpr int kMiles = 1;

// distance unit -> coordinate unit, by distance unit code 1..14
constexpr int kDistToCoord[15] = {0, 8, 5, 4, 6, 7, 11, 12, 10, 9, 13, 14, 15, 16, 3};

}  // namespace

int CollarDistanceToCoordUnit(int unit)
{
  // Element 0 of the table is only a filler. Without the lower bound, code 0 would return it with
  // no error reported.
  if (unit < 1 || unit > 14) {
    SET_ERRLOC();
    ReportError(5000);
    return 0;
  }
  return kDistToCoord[unit];
}

int CollarCoordToDistanceUnit(int coord)
{
  // Starts at 1 so that a coordinate unit of 0 cannot match the filler. The table's values are all
  // different, so at most one distance unit fits: 13 gives 10.
  for (int d = 1; d <= 14; ++d)
    if (kDistToCoord[d] == coord)
      return d;
  SET_ERRLOC();
  ReportError(5000);
  return 0;
}

// Running this twice changes nothing further. With a coordinate system, a set that already has a
// unit other than map units keeps it.
void NormalizeCollarUnits(const CPlotDoc& doc, MapCollarRecord* c)
{
  for (CollarTicks* t : {&c->Inner, &c->Outer}) {
    if (doc.m_mapFrame.coordSystem.IsNone())
      t->UnitType = kMapUnits;
    else if (t->UnitType == kMapUnits)
      t->UnitType = doc.m_distUnits == kMapUnits ? kMiles : doc.m_distUnits;
  }
}

bool CollarLimitsToUnit(const CPlotDoc& doc, const GRECT& limits, int unit, GPOINT out[2])
{
  out[0] = {limits.left, limits.top};
  out[1] = {limits.right, limits.bottom};
  // Both conversions work in place on out, so its content is overwritten even when the result is
  // false.
  PageToMap(doc, out, out, 2);
  return MapToCoordUnits(doc, unit, out, 2, false) && out[0].x != DBL_MAX && out[1].x != DBL_MAX;
}

void MapCollarRecord::SetDefaultLimits(CPlotDoc& doc, GPOINT out[2])
{
  doc.ComputeBounds(true, false, true, true, false, false, false, true);
  const MapFrameRecord& f = doc.m_mapFrame;
  GRECT r{double(f.bounds.left), double(f.bounds.top), double(f.bounds.right), double(f.bounds.bottom)};
  // Two points enclose no area, so an outline counts only from three points on.
  if ((f.flags & MFF_CLIP_OUTLINE) && f.outline.points && f.outline.count > 2)
    r = f.outline.bounds;
  // The negated comparisons also catch NaN, which a plain test for right <= left would let
  // through. Bounds without width or height give way to the whole page.
  if (!(r.right > r.left) || !(r.bottom > r.top)) {
    const RECT& page = doc.GetPageRect();
    r = GRECT{double(page.left), double(page.top), double(page.right), double(page.bottom)};
  }
  Limits = r;
  CollarLimitsToUnit(doc, Limits, LimUnitType, out);
}

void MapCollarRecord::UpdateUnits(CPlotDoc& doc, GPOINT out[2])
{
  // The units must be settled first, because the spacing below is measured in them.
  NormalizeCollarUnits(doc, this);
  if (ShowCollar) {
    CollarLimitsToUnit(doc, Limits, LimUnitType, out);
    return;
  }
  DefaultTickSpacing(doc, &Inner);
  DefaultTickSpacing(doc, &Outer);
  SetDefaultLimits(doc, out);
  // Set last, so that a later call takes the branch above and keeps the limits and spacing.
  ShowCollar = 1;
}

void DefaultTickSpacing(CPlotDoc& doc, CollarTicks* ticks)
{
  const ScaleBarHooks& hooks = GetScaleBarHooks();
  if (!hooks.measure)
    return;
  // The measuring hook receives no document, so the right one has to be current during the call.
  CurrentDocScope scope(&doc, nullptr);
  int unit = ticks->UnitType;
  double latitude = 0, ratio = 0, width = 0;
  if (!hooks.measure(&unit, &latitude, &ratio, &width))
    return;
  ticks->UnitType = unit;
  const double spacing = NiceCycleSpacing(std::fabs(width), 20, ratio);
  // An empty map or a failed division could give zero, infinity or NaN; the old spacing then
  // stays.
  if (spacing > 0 && std::isfinite(spacing))
    ticks->TickSpacing = spacing;
}

namespace {

// The map.set entries of one tick style, in the order length, line, show
// label, angle, orientation, frequency, offset, font, format.
struct StyleKeys {
  // The other eight entries follow at first + 1 to first + 8, so each style takes nine.
  int first;
  int length, showLabel, offset;  // the fixed defaults
};

BYTE Bit(int index, int16_t def)
{
  int16_t v = def;
  GetDefSetShort(index, def, v, DSCHECK_ANY, 0, 0);
  return v != 0 ? 1 : 0;
}

int32_t Number(int index, int32_t def, int check = DSCHECK_ANY, int32_t min = 0, int32_t max = 0)
{
  int32_t v = def;
  GetDefSetInt(index, def, v, check, min, max);
  return v;
}

void StyleDefaults(const CPlotDoc& doc, const StyleKeys& k, CollarTickStyle* s)
{
  s->TickLength = Number(k.first, k.length);
  LINEBUNDLE line;
  doc.GetDefaultLine(&line);
  GetDefSetLine(k.first + 1, &line, &s->TickLine);
  s->TickShowLab = Bit(k.first + 2, static_cast<int16_t>(k.showLabel));
  s->LabAngle = Number(k.first + 3, 0);
  s->SameLabOrient = Bit(k.first + 4, 0);
  s->LabFreq = Number(k.first + 5, 1);
  s->LabOffset = Number(k.first + 6, k.offset);
  FONTBUNDLE font;
  doc.GetDefaultFont(&font);
  GetDefSetFont(k.first + 7, &font, &s->TickLabFont);
  // The format being read is also its own default. The copy keeps the input apart from the output
  // that the call writes.
  const LABELFORMAT current = s->TickLabFormat;
  GetDefSetLabelFormat(k.first + 8, &current, &s->TickLabFormat);
}

void SaveStyle(int first, const CollarTickStyle& s)
{
  SetDefSetInt(first, s.TickLength);
  SetDefSetLine(first + 1, &s.TickLine);
  SetDefSetInt(first + 2, s.TickShowLab ? 1 : 0);
  SetDefSetInt(first + 3, s.LabAngle);
  SetDefSetInt(first + 4, s.SameLabOrient ? 1 : 0);
  SetDefSetInt(first + 5, s.LabFreq);
  SetDefSetInt(first + 6, s.LabOffset);
  SetDefSetFont(first + 7, &s.TickLabFont);
  SetDefSetLabelFormat(first + 8, &s.TickLabFormat);
}

// The first entry of a tick set (show ticks, show minor, subdivisions,
// unit, then the major and minor styles).
void TicksDefaults(const CPlotDoc& doc, int first, int16_t show, int majorShowLabel, CollarTicks* t)
{
  t->ShowTick = Bit(first, show);
  t->NumSubDivisions = Number(first + 2, 4, DSCHECK_GE_LE, 1, 10);
  t->ShowMinorTick = Bit(first + 1, 0);
  t->UnitType = Number(first + 3, 1, DSCHECK_GE_LE, 1, 15);
  StyleDefaults(doc, {first + 4, 200, majorShowLabel, 100}, &t->Major);
  // The major style fills offsets 4 to 12, so the minor one starts at 13 and ends at 21. A set
  // therefore takes 22 entries, and any added field shifts everything behind it.
  StyleDefaults(doc, {first + 13, 100, 0, 100}, &t->Minor);
}

void SaveTicks(int first, const CollarTicks& t)
{
  SetDefSetInt(first, t.ShowTick ? 1 : 0);
  SetDefSetInt(first + 1, t.ShowMinorTick ? 1 : 0);
  SetDefSetInt(first + 2, t.NumSubDivisions);
  SetDefSetInt(first + 3, t.UnitType);
  SaveStyle(first + 4, t.Major);
  SaveStyle(first + 13, t.Minor);
}

}  // namespace

// Leaves ShowCollar, the limits and the tick spacing alone. For a collar not yet shown,
// UpdateUnits has to follow and compute the last two from the map.
void ApplyCollarDefaults(const CPlotDoc& doc, MapCollarRecord* c)
{
  LINEBUNDLE line;
  doc.GetDefaultLine(&line);
  GetDefSetLine(DS_mcCollarLine, &line, &c->CollarLine);
  FILLBUNDLE fill;
  doc.GetDefaultFill(&fill);
  GetDefSetFill(DS_mcCollarFill, &fill, &c->CollarFill);
  c->ShowUnitName = Bit(DS_mcShowUnitName, 0);
  c->LimUnitType = Number(DS_mcLimUnitType, 1, DSCHECK_GE_LE, 1, 15);
  TicksDefaults(doc, DS_mcInShowTic, 0, 0, &c->Inner);
  TicksDefaults(doc, DS_mcOutShowTic, 1, 1, &c->Outer);
}

void SaveCollarDefaults(const MapCollarRecord& c)
{
  SetDefSetLine(DS_mcCollarLine, &c.CollarLine);
  SetDefSetFill(DS_mcCollarFill, &c.CollarFill);
  SetDefSetInt(DS_mcShowUnitName, c.ShowUnitName ? 1 : 0);
  SetDefSetInt(DS_mcLimUnitType, c.LimUnitType);
  SaveTicks(DS_mcInShowTic, c.Inner);
  SaveTicks(DS_mcOutShowTic, c.Outer);
}
