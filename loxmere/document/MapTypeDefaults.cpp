// The remembered defaults of the bar, pie and line-graph maps and of the
// gridding options, over the default-settings table and the versioned
// profile.
#include "document/MapTypeDefaults.h"

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "attributes/Attributes.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "thematic/ChartRecords.h"
#include "thematic/GridMapRecords.h"

namespace {

// The limits of single precision held as doubles, used below as bounds for radii and the
// anisotropy ratio.
constexpr double kFloatMin = 1.1754943508222875e-38;
constexpr double kFloatMax = 3.4028234663852886e38;
constexpr double kFloatEpsilon = 1.1920928955078125e-7;
constexpr const char* kBarVars = "Bar Vars";

// A flag setting: 0-65535, any non-zero value sets the bit.
void FlagBit(int index, WORD bit, WORD* flags)
{
  // This only adds a bit and never clears one, so each loader sets its flag word to 0 before the
  // first call.
  uint16_t v = 0;
  GetDefSetUShort(index, 0, v, DSCHECK_GE_LE, 0, 65535);
  if (v)
    *flags |= bit;
}

int Int(int index, int def, int check = DSCHECK_ANY, int min = 0, int max = 0)
{
  // Starts at the default, so the result is defined even if the service leaves it alone. Callers
  // with a one-sided check such as DSCHECK_GE pass only min and leave max at 0.
  int32_t v = def;
  GetDefSetInt(index, def, v, check, min, max);
  return v;
}

double Double(int index, double def, int check = DSCHECK_ANY, double min = 0, double max = 0)
{
  double v = def;
  GetDefSetDouble(index, def, v, check, min, max);
  return v;
}

int Choice(int index, int def)
{
  int v = def;
  GetDefSetChoice(index, def, v, 0);
  return v;
}

// The current document's default line and fill (the built-in ones without
// a document).
void DocumentLine(LINEBUNDLE* out)
{
  if (CPlotDoc* doc = GetCurrentPlotDoc())
    doc->GetDefaultLine(out);
  else
    InitDefaultLineBundle(out);
}

void DocumentFill(FILLBUNDLE* out)
{
  if (CPlotDoc* doc = GetCurrentPlotDoc())
    doc->GetDefaultFill(out);
  else
    InitDefaultFillBundle(out);
}

void Line(int index, LINEBUNDLE* out)
{
  // The fallback is taken from the current document at the time of the call, so the same missing
  // setting can give different lines in different documents.
  LINEBUNDLE def;
  DocumentLine(&def);
  GetDefSetLine(index, &def, out);
}

void Fill(int index, FILLBUNDLE* out)
{
  FILLBUNDLE def;
  DocumentFill(&def);
  GetDefSetFill(index, &def, out);
}

// Grey on white without a pattern: the 3-D sides and walls.
void GreyFill(int index, FILLBUNDLE* out)
{
  FILLBUNDLE def;
  vkc::InitFillBundle(&def, 0xB3B3B3, 0xFFFFFF, 2, vkc::FP_NONE, 1.0, 2);
  GetDefSetFill(index, &def, out);
}

// Face 0, no flags, 3 points, black on white.
void ChartFont(int index, FONTBUNDLE* out)
{
  FONTBUNDLE def;
  def.font = 0;
  def.flags = 0;
  def.height = 3.0;
  def.color = 0;
  def.bkColor = 0xFFFFFF;
  GetDefSetFont(index, &def, out);
}

void LineEnds(int index, LINEENDSTYLE* out)
{
  LINEENDSTYLE def;
  GetDefSetLineEnds(index, &def, out);
}

// The per-bar values remembered in the profile (texts); a script's maps
// start from the built-in ones.
int ProfileInt(const char* name, int i, int def)
{
  if (g_nonInteractive)
    return def;
  // The key is the name followed by the zero-based bar number, such as Width2 for the third bar.
  char key[64];
  std::snprintf(key, sizeof key, "%s%d", name, i);
  // Kept as text, as the bar sheet writes them.
  CString text = ProgramContext().GetVersionedProfileString(kBarVars, key, "");
  long value = 0;
  // A long may be wider than an int, so the range is checked before the cast. Only the start of
  // the text has to be a number: "750x" gives 750, while "x750" gives the default.
  if (text.IsEmpty() || std::sscanf(text.c_str(), "%ld", &value) != 1 || value < INT32_MIN || value > INT32_MAX)
    return def;
  return static_cast<int>(value);
}

double ProfileDouble(const char* name, int i, double def)
{
  if (g_nonInteractive)
    return def;
  char key[64];
  std::snprintf(key, sizeof key, "%s%d", name, i);
  CString text = ProgramContext().GetVersionedProfileString(kBarVars, key, "");
  if (text.IsEmpty())
    return def;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // When strtod converts nothing, end stays at the start of the text. That tells unreadable text
  // from a real 0, which is returned as 0.
  return end && end != text.c_str() ? v : def;
}

}  // namespace

bool LoadBarDefaults(BarMapData* r)
{
  r->flags = 0;
  FlagBit(DS_barFlagsProportion, 1, &r->flags);
  FlagBit(DS_barFlagsGlobal, 2, &r->flags);
  FlagBit(DS_barFlagsShading, 4, &r->flags);
  FlagBit(DS_barFlags3D, 8, &r->flags);
  FlagBit(DS_barFlags3DUseUniFill, 16, &r->flags);
  FlagBit(DS_barFlagsAllowNegBar, 32, &r->flags);
  FlagBit(DS_barFlagsBaseLine, 64, &r->flags);
  FlagBit(DS_barFlagsStack, 128, &r->flags);
  FlagBit(DS_barFlagsHorizontal, 256, &r->flags);
  FlagBit(DS_barFlagsMark, 512, &r->flags);
  FlagBit(DS_barFlagsDrawText, 1024, &r->flags);
  // The last three bits are not in numeric order, and bit 2048 is not loaded at all, so it stays
  // clear.
  FlagBit(DS_barFlagsTextLeadUseBarColor, 0x4000, &r->flags);
  FlagBit(DS_barFlagsTextUseBarColor, 0x1000, &r->flags);
  FlagBit(DS_barFlagsAlignHorzBarText, 0x2000, &r->flags);
  Line(DS_barLine, &r->outline);
  Line(DS_barBaseline, &r->baseline);
  Fill(DS_barBaselineFill, &r->baselineFill);
  // The check admits 0 to 5, so the cast to WORD loses nothing.
  r->offsetType = static_cast<WORD>(Int(DS_barOffsetType, 0, DSCHECK_GE_LT, 0, 6));
  r->offsetX = Int(DS_barOffsetX, 0);
  r->offsetY = Int(DS_barOffsetY, 0);
  GreyFill(DS_bar3DSideFill, &r->sideFill3D);
  ChartFont(DS_barFont, &r->font);
  // The alignment sits in the low two bits of the font's flags, so this must follow ChartFont,
  // which fills the whole font. Setting 1 becomes 2, setting 2 becomes 1 and anything else 0. With
  // font flags 5 and setting 1, clearing the low bits leaves 4 and the result is 6.
  uint16_t toLeft = 0;
  GetDefSetUShort(DS_barFlagsTextToLeft, 0, toLeft, DSCHECK_GE_LE, 0, 65535);
  WORD align = toLeft == 1 ? 2 : toLeft == 2 ? 1 : 0;
  r->font.flags = static_cast<WORD>((r->font.flags & ~3) | align);
  r->horzLead = Int(DS_barHorzLead, 200);
  r->vertLead = Int(DS_barVertLead, 200);
  Line(DS_barLeadLine, &r->leadLine);
  LineEnds(DS_barLeadES, &r->leadEnds);
  // Only the count is set here; the values of the bars themselves come from LoadBarMapDefaults.
  r->numBars = 1;
  return true;
}

bool LoadBarMapDefaults(BarMapData* r, const BarMapData* old, int count, const int* columns,
                        const FILLBUNDLE* fills)
{
  BarClass* bars = r->Bars();
  // Carries bar 0's increment through the loop, whether that bar is copied or new, so all new bars
  // mark the same step. With two old bars and a count of 4, bars 0 and 1 are copied, and bars 2
  // and 3 read their own sizes from the profile but take the increment of bar 0.
  double markIncrement = 1000000.0;
  for (int i = 0; i < count; ++i) {
    BarClass& b = bars[i];
    // The last test keeps a bar from being copied onto itself. If both records share one array,
    // its bars are filled like new ones.
    if (old && i < old->numBars && old->Bars() != bars) {
      b.CopyFrom(old->Bars()[i]);
      if (i == 0)
        markIncrement = b.markIncrement;
      continue;
    }
    b.minHeight = ProfileInt("MinHeight", i, 0);
    b.maxHeight = ProfileInt("MaxHeight", i, 750);
    b.width = ProfileInt("Width", i, 100);
    b.thickness = ProfileInt("Thickness", i, 50);
    b.baseValue = ProfileDouble("BaseValue", i, 0.0);
    if (i == 0)
      markIncrement = ProfileDouble("MarkIncVal", 0, 1000000.0);
    b.markIncrement = markIncrement;
    // The fill starts from the caller's entry for this bar, or else from the document's fill, and
    // the profile is then applied over it unless a script is running. The fills array is indexed
    // by bar number, not by new bar, so it must reach up to count even when the first bars are
    // copied.
    FILLBUNDLE fill;
    if (fills)
      fill.CopyFields(fills[i]);
    else
      DocumentFill(&fill);
    if (!g_nonInteractive)
      GetProfileFill(kBarVars, i, &fill);
    CopyFillBundle(&b.fill, &fill);
    // The range starts inverted, with the minimum above the maximum, to mark that no data has been
    // seen: any ordinary first value is below the one and above the other.
    b.dataMin = DBL_MAX;
    b.dataMax = -DBL_MAX;
    b.dataExtra = DBL_MAX;
  }
  // A separate loop, because copied bars leave the first one early and must get their new column
  // as well. Without a column array, copied bars keep the column of the old record and new ones
  // are left as they were.
  for (int i = 0; columns && i < count; ++i)
    bars[i].column = columns[i];
  return true;
}

bool LoadPieDefaults(PieMapData* r)
{
  // FlagBit can only add bits, so whatever the record held before is dropped here. Bits 2048 and
  // 4096 have no setting below and stay clear.
  r->flags = 0;
  FlagBit(DS_pieFlagsGlobal, 1, &r->flags);
  FlagBit(DS_pieFlagsPercentage, 2, &r->flags);
  FlagBit(DS_pieFlagsUseAbsVal, 4, &r->flags);
  FlagBit(DS_pieFlags3D, 16, &r->flags);
  FlagBit(DS_pieFlags3DUseUniFill, 32, &r->flags);
  FlagBit(DS_pieFlagsTextOutsidePie, 64, &r->flags);
  FlagBit(DS_pieFlagsPropSqRoot, 8, &r->flags);
  FlagBit(DS_pieFlagsTextUsePieColor, 128, &r->flags);
  FlagBit(DS_pieFlagsTextLeadUsePieColor, 256, &r->flags);
  FlagBit(DS_pieFlagsHorzText, 512, &r->flags);
  FlagBit(DS_pieFlagsTextLead, 1024, &r->flags);
  // The size mapping is a field of its own among the flags, and its value is taken without a range
  // check.
  r->sizeMapping = Int(DS_pieSizeMapping, 0);
  FlagBit(DS_pieFlagsMapMinRad2Dat0, 8192, &r->flags);
  Line(DS_pieLine, &r->outline);
  ChartFont(DS_pieFont, &r->font);
  r->offsetType = static_cast<WORD>(Int(DS_pieOffsetType, 0, DSCHECK_GE_LT, 0, 6));
  r->offsetX = Int(DS_pieOffsetX, 0);
  r->offsetY = Int(DS_pieOffsetY, 0);
  r->minWallHeight = Int(DS_pieMinWallHeight, 20);
  r->maxWallHeight = Int(DS_pieMaxWallHeight, 50);
  r->textOffset = Int(DS_pieTextOffset, 100);
  Line(DS_pieLeadLine, &r->leadLine);
  LineEnds(DS_pieLeadES, &r->leadEnds);
  GreyFill(DS_pieWallFill, &r->wallFill);
  r->numSlices = 1;
  return true;
}

bool LoadLineGraphDefaults(LineGraphMapData* r)
{
  // Bits 1 and 2 have no setting here, so they are clear after a load even if the record had them.
  r->flags = 0;
  FlagBit(DS_lgFlagsBaseline, 4, &r->flags);
  FlagBit(DS_lgFlagsBreakline, 8, &r->flags);
  FlagBit(DS_lgFlagsDescending, 16, &r->flags);
  FlagBit(DS_lgFlagsHorizontal, 32, &r->flags);
  // A value outside the range falls back to the default and is not clamped: a stored width of 5
  // loads as 500, not 10.
  r->width = Int(DS_lgWidth, 500, DSCHECK_GE_LE, 10, 10000);
  r->graphHeight = Int(DS_lgGraphHeight, 500, DSCHECK_GE_LE, 10, 10000);
  r->baseHeight = Int(DS_lgBaseHeight, 10, DSCHECK_GE_LE, 0, 10000);
  r->offsetType = static_cast<WORD>(Int(DS_lgOffsetType, 0, DSCHECK_GE_LT, 0, 6));
  r->offsetX = Int(DS_lgOffsetX, 0);
  r->offsetY = Int(DS_lgOffsetY, 0);
  Fill(DS_lgFill, &r->fill);
  Line(DS_lgLine, &r->line);
  Fill(DS_lgFill4Neg, &r->negativeFill);
  Line(DS_lgLine4Neg, &r->negativeLine);
  Fill(DS_lgProfFill, &r->profileFill);
  Line(DS_lgProfLine, &r->profileLine);
  Line(DS_lgBaseLine, &r->baseLine);
  Line(DS_lgBreakLine, &r->breakLine);
  r->breakIndex = 0;
  // The column array must be null or come from malloc, so the record has to be initialised before
  // it is loaded for the first time. Clearing the pointer and the count together lets the same
  // record be loaded again without freeing the array twice.
  std::free(r->columns);
  r->columns = nullptr;
  r->numColumns = 0;
  return true;
}

void SaveLineGraphDefaults(const LineGraphMapData* r)
{
  // Each flag is stored as plain 0 or 1, although FlagBit would take any non-zero value. The masks
  // must match those in LoadLineGraphDefaults. The columns and the break index are not saved, as a
  // load resets them.
  SetDefSetInt(DS_lgFlagsBaseline, (r->flags & 4) ? 1 : 0);
  SetDefSetInt(DS_lgFlagsBreakline, (r->flags & 8) ? 1 : 0);
  SetDefSetInt(DS_lgFlagsDescending, (r->flags & 16) ? 1 : 0);
  SetDefSetInt(DS_lgFlagsHorizontal, (r->flags & 32) ? 1 : 0);
  // Values are written as they stand; their ranges are only checked when they are loaded again.
  SetDefSetInt(DS_lgWidth, r->width);
  SetDefSetInt(DS_lgGraphHeight, r->graphHeight);
  SetDefSetInt(DS_lgBaseHeight, r->baseHeight);
  SetDefSetInt(DS_lgOffsetType, r->offsetType);
  SetDefSetInt(DS_lgOffsetX, r->offsetX);
  SetDefSetInt(DS_lgOffsetY, r->offsetY);
  SetDefSetFill(DS_lgFill, &r->fill);
  SetDefSetLine(DS_lgLine, &r->line);
  SetDefSetFill(DS_lgFill4Neg, &r->negativeFill);
  SetDefSetLine(DS_lgLine4Neg, &r->negativeLine);
  SetDefSetFill(DS_lgProfFill, &r->profileFill);
  SetDefSetLine(DS_lgProfLine, &r->profileLine);
  SetDefSetLine(DS_lgBaseLine, &r->baseLine);
  SetDefSetLine(DS_lgBreakLine, &r->breakLine);
}

void LoadGridMapDefaults(GriddingOptions* o)
{
  o->searchRadius1 = Double(DS_gdsRad1, 1.0, DSCHECK_GT_LT, kFloatMin, kFloatMax);
  o->searchRadius2 = Double(DS_gdsRad2, 1.0, DSCHECK_GT_LT, kFloatMin, kFloatMax);
  o->searchAngle = Double(DS_gdsAngle, 0.0, DSCHECK_GE_LE, -360, 360);
  o->noSearch = Int(DS_gdNoSearch, 0);
  o->numSectors = Int(DS_gdNumSect, 1, DSCHECK_GE_LE, 1, 32);
  o->dataPerSector = Int(DS_gdsDatPerSect, 32, DSCHECK_GE, 1);
  // The upper bound is the sector count just read, so numSectors must be loaded first. With 4
  // sectors a stored 5 is refused and becomes 1, while with 8 sectors it is kept.
  o->maxEmptySectors = Int(DS_gdsMaxEmpty, 1, DSCHECK_GE_LE, 0, o->numSectors);
  o->minData = Int(DS_gdsMinData, 4, DSCHECK_GE, 1);
  o->maxData = Int(DS_gdsMaxData, 1000, DSCHECK_GE, 1);
  o->power = Double(DS_gdoPower, 2.0, DSCHECK_GE_LE, 0, 20);
  o->smoothing = Double(DS_gdoSmooth, 0.0, DSCHECK_GE, 0);
  o->anisotropyAngle = Double(DS_gdoAngle, 0.0, DSCHECK_GE_LE, -360, 360);
  // The lower bound lies just above zero, so a ratio of 0 or below is never loaded.
  o->anisotropyRatio = Double(DS_gdoRatio, 1.0, DSCHECK_GT_LT, kFloatEpsilon, 8388608);
  // Choices are read through their own service but saved as plain integers in SaveGridMapDefaults.
  o->drift = Choice(DS_gdoDrift, 0);
  o->krigingType = Choice(DS_gdKrigType, 0);
  // The smallest normal double as lower bound keeps out zero and negative residuals.
  o->maxResidual = Double(DS_gdoMaxResid, 1.0, DSCHECK_GE_LE, DBL_MIN, DBL_MAX);
  o->maxIterations = Int(DS_gdoMaxIter, 100000, DSCHECK_GE_LT, 1, 2147483647);
  o->internalTension = Double(DS_gdoIntTens, 0.0, DSCHECK_GE_LE, 0, 1);
  o->boundaryTension = Double(DS_gdoBndTens, 0.0, DSCHECK_GE_LE, 0, 1);
  // Both ends are excluded: 0 and 2 themselves are refused and give 1.
  o->relaxation = Double(DS_gdoRelax, 1.0, DSCHECK_GT_LT, 0, 2);
  o->radius1 = Double(DS_gdoRad1, 1.0, DSCHECK_GT_LT, kFloatMin, kFloatMax);
  o->radius2 = Double(DS_gdoRad2, 1.0, DSCHECK_GT_LT, kFloatMin, kFloatMax);
  o->xOrder = Int(DS_gdoXorder, 1, DSCHECK_GE_LE, 0, 10);
  o->yOrder = Int(DS_gdoYorder, 1, DSCHECK_GE_LE, 0, 10);
  // The limit of 20 is the sum of the largest x and y orders, 10 each.
  o->totalOrder = Int(DS_gdoTotOrder, 1, DSCHECK_GE_LE, 0, 20);
  o->basisFunction = Choice(DS_gdoBasis, 2);
  o->rSquared = Double(DS_gdoRsq, 1.0, DSCHECK_GE, 0);
  o->quadraticNeighbours = Int(DS_gdoQuadN, 13, DSCHECK_GE_LE, 3, 32767);
  o->weightNeighbours = Int(DS_gdoWeightN, 19, DSCHECK_GE_LE, 3, 32767);
  o->dataMetric = Choice(DS_gdoMetric, 15);
  o->localPolynomialOrder = Int(DS_gdoLPOrder, 1, DSCHECK_GE_LE, 1, 3);
}

void SaveGridMapDefaults(const GriddingOptions* o)
{
  // The same keys as in LoadGridMapDefaults, field for field. A new option has to be added to both
  // functions, or it will not survive from one session to the next.
  SetDefSetDouble(DS_gdsRad1, o->searchRadius1);
  SetDefSetDouble(DS_gdsRad2, o->searchRadius2);
  SetDefSetDouble(DS_gdsAngle, o->searchAngle);
  SetDefSetInt(DS_gdNoSearch, o->noSearch);
  SetDefSetInt(DS_gdNumSect, o->numSectors);
  SetDefSetInt(DS_gdsDatPerSect, o->dataPerSector);
  SetDefSetInt(DS_gdsMaxEmpty, o->maxEmptySectors);
  SetDefSetInt(DS_gdsMinData, o->minData);
  SetDefSetInt(DS_gdsMaxData, o->maxData);
  SetDefSetDouble(DS_gdoPower, o->power);
  SetDefSetDouble(DS_gdoSmooth, o->smoothing);
  SetDefSetDouble(DS_gdoAngle, o->anisotropyAngle);
  SetDefSetDouble(DS_gdoRatio, o->anisotropyRatio);
  SetDefSetInt(DS_gdoDrift, o->drift);
  SetDefSetInt(DS_gdKrigType, o->krigingType);
  SetDefSetDouble(DS_gdoMaxResid, o->maxResidual);
  SetDefSetInt(DS_gdoMaxIter, o->maxIterations);
  SetDefSetDouble(DS_gdoIntTens, o->internalTension);
  SetDefSetDouble(DS_gdoBndTens, o->boundaryTension);
  SetDefSetDouble(DS_gdoRelax, o->relaxation);
  SetDefSetDouble(DS_gdoRad1, o->radius1);
  SetDefSetDouble(DS_gdoRad2, o->radius2);
  SetDefSetInt(DS_gdoXorder, o->xOrder);
  SetDefSetInt(DS_gdoYorder, o->yOrder);
  SetDefSetInt(DS_gdoTotOrder, o->totalOrder);
  SetDefSetInt(DS_gdoBasis, o->basisFunction);
  SetDefSetDouble(DS_gdoRsq, o->rSquared);
  SetDefSetInt(DS_gdoQuadN, o->quadraticNeighbours);
  SetDefSetInt(DS_gdoWeightN, o->weightNeighbours);
  SetDefSetInt(DS_gdoMetric, o->dataMetric);
  SetDefSetInt(DS_gdoLPOrder, o->localPolynomialOrder);
}
