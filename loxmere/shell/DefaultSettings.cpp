/*
 * Keeps the program's default settings as a table of texts, loads them from a settings file and
 * writes changes back. LoadSettingsFile splits each line into name, mark, value and comment and
 * stores the value under the index of the name. The typed getters convert and check the text anew
 * on every call and give the caller's default when it is unset or bad. The setters turn their
 * value into text and pass through SetDefSetText, where the mark read from the file decides
 * whether the value may change and whether it is to be saved. WriteBackSettingsFile rebuilds only
 * the records of changed entries, so load has to come before change and change before write-back.
 */
#include "shell/DefaultSettings.h"

#include <cfenv>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/DataFiles.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "win/files.h"
#include "win/replace.h"

namespace {

// The position of a name is its setting index, so the order has to follow the DS_ constants
// exactly; a name out of place would attach file values to the wrong setting. There must also be
// DS_COUNT names, because a missing one would be a null pointer that FindDefSetIndex passes to
// strcasecmp.
const char* const kSettingNames[DS_COUNT] = {
    // 0-24
    "foVKM", "fiAppend", "fiOptions", "fiScaleMap", "fiFile",
    "fxFile", "projInFile", "projOutFile", "projType", "alOrgLon",
    "alOrgLat", "alStdParal1", "alStdParal2", "alFalseEasting", "alFalseNorthing",
    "alScale", "miCentralMeridian", "miFalseEasting", "miFalseNorthing", "miScale",
    "moCentralMeridian", "moFalseEasting", "moFalseNorthing", "moScale", "vaCentralMeridian",
    // 25-49
    "vaFalseEasting", "vaFalseNorthing", "vaScale", "siCentralMeridian", "siFalseEasting",
    "siFalseNorthing", "siScale", "roFalseEasting", "roFalseNorthing", "roScale",
    "rsCentralMeridian", "rsFalseEasting", "rsFalseNorthing", "rsScale", "e4CentralMeridian",
    "e4FalseEasting", "e4FalseNorthing", "e4Scale", "e6CentralMeridian", "e6FalseEasting",
    "e6FalseNorthing", "e6Scale", "meCentralLon", "meCentralLat", "meFalseEasting",
    // 50-74
    "meFalseNorthing", "meScale", "caCentralLon", "caCentralLat", "caFalseEasting",
    "caFalseNorthing", "caScale", "boCentralLon", "boStdParal", "boFalseEasting",
    "boFalseNorthing", "boScale", "gnCentralLon", "gnStdParal", "gnFalseEasting",
    "gnFalseNorthing", "gnScale", "aeCentralLon", "aeStdParal", "aeFalseEasting",
    "aeFalseNorthing", "aeScale", "laCentralLon", "laStdParal", "laFalseEasting",
    // 75-99
    "laFalseNorthing", "laScale", "orCentralLon", "orCentralLat", "orFalseEasting",
    "orFalseNorthing", "orScale", "ecCentralLon", "ecStdParal", "ecFalseEasting",
    "ecFalseNorthing", "ecScale", "poCentralLon", "poCentralLat", "poFalseEasting",
    "poFalseNorthing", "poScale", "tmCentralLon", "tmCentralLat", "tmCentralScaleFactor",
    "tmFalseEasting", "tmFalseNorthing", "tmScale", "gaCentralLon", "gaCentralLat",
    // 100-124
    "gaCentralScaleFactor", "gaFalseEasting", "gaFalseNorthing", "gaScale", "psCentralLon",
    "psCentralLat", "psCentralScaleFactor", "psFalseEasting", "psFalseNorthing", "psScale",
    "lcOrgLon", "lcOrgLat", "lcStdParal1", "lcStdParal2", "lcFalseEasting",
    "lcFalseNorthing", "lcScale", "ecoOrgLon", "ecoOrgLat", "ecoStdParal1",
    "ecoStdParal2", "ecoFalseEasting", "ecoFalseNorthing", "ecoScale", "hoCentralLat",
    // 125-149
    "hoLonPoint1", "hoLatPoint1", "hoLonPoint2", "hoLatPoint2", "hoCentralScaleFactor",
    "hoUseAzimuthalForm", "hoAzimuthAngle", "hoCartesianCoord", "hoApplyOffset", "hoFalseEasting",
    "hoFalseNorthing", "hoScale", "omLonPoint1", "omLatPoint1", "omLonPoint2",
    "omLatPoint2", "omCentralScaleFactor", "omFalseEasting", "omFalseNorthing", "omScale",
    "datPID", "datFile", "datZIPFile", "datZIP", "datZIPCoordX",
    // 150-174
    "datZIPCoordY", "prReduce", "prScale", "prCopy", "prCenter",
    "prXover", "prYover", "prCollate", "prSelection", "PasteFmt",
    "PasteBreak", "selArea", "selCurve", "selPoint", "selText",
    "selRect", "selRoundRect", "selSquare", "selEllipse", "selCircle",
    "selLegend", "selPID", "selSID", "selBitmap", "selMetafile",
    // 175-199
    "selScale", "sbiFlags", "fobFindFlags", "fobObjArea", "fobObjCurve",
    "fobObjPoint", "fobObjRect", "fobObjRndRect", "fobObjSquare", "fobObjEllipse",
    "fobObjCircle", "fobObjText", "fobStrPID", "fobStrSID", "fobStrAttrib1",
    "fobStrAttrib2", "fobStrHyperlink", "swArea", "swCurve", "swPoint",
    "swText", "swRect", "swRoundRect", "swSquare", "swEllipse",
    // 200-224
    "swCircle", "swLegend", "swPID", "swSID", "swBitmap",
    "swMetafile", "swScale", "legUnlink", "legAscend", "legRect",
    "legVertLegends", "legNoSpace", "legNoEdge", "legVertSamples", "legVertVars",
    "legVertSampleLabel", "legTextOnLeftOfSample", "legClassName", "legColorDescOnly", "legClassHits",
    "legNSamples", "legNColumns", "legFormat", "legFill", "legLine",
    // 225-249
    "legFont", "legTitleFont", "sbBarStyle", "sbNCycle", "sbNSubdiv",
    "sbLabAng", "sbUnitType", "sbLine", "sbFont", "sbCycleSp",
    "sbLabFmt", "sbShowStdParallel", "sbShowStdParallelAbove", "sbShowLabelAbove", "sbShowUnitName",
    "sbShowUnitNameAbove", "sbShowDescAbove", "sbShowSubdivision", "sbShowRFScale", "sbShowRFScaleAbove",
    "arRotation", "dFlags", "dUserLimMin", "dUserLimMax", "hchFlags",
    // 250-274
    "hchRangeType", "hchDrawType", "hchWidth", "hchNRanges", "hchNoDataRange",
    "hchOtherRange", "hchSDUnitsInc", "hchUserLimMin", "hchUserLimMax", "hchFgClrFile",
    "hchBgClrFile", "hchPatFill", "denFlags", "denMaxDots", "denDotSum",
    "denSymbol", "denFillClr4Neg", "denEdgeClr4Neg", "pieFlagsGlobal", "pieFlagsPercentage",
    "pieFlagsUseAbsVal", "pieFlags3D", "pieFlags3DUseUniFill", "pieFlagsTextOutsidePie", "pieFlagsPropSqRoot",
    // 275-299
    "pieFlagsTextUsePieColor", "pieFlagsTextLeadUsePieColor", "pieFlagsHorzText", "pieFlagsTextLead", "pieFlagsMapMinRad2Dat0",
    "pieSizeMapping", "pieOffsetType", "pieOffsetX", "pieOffsetY", "pieLine",
    "pieLeadLine", "pieLeadES", "pieFont", "pieWallFill", "pieMinWallHeight",
    "pieMaxWallHeight", "pieTextOffset", "barFlagsProportion", "barFlagsGlobal", "barFlagsShading",
    "barFlags3D", "barFlags3DUseUniFill", "barFlagsAllowNegBar", "barFlagsBaseLine", "barFlagsStack",
    // 300-324
    "barFlagsHorizontal", "barFlagsMark", "barFlagsDrawText", "barFlagsTextToLeft", "barFlagsTextUseBarColor",
    "barFlagsTextLeadUseBarColor", "barFlagsAlignHorzBarText", "barOffsetType", "barOffsetX", "barOffsetY",
    "barLine", "barBaseline", "barBaselineFill", "bar3DSideFill", "barHorzLead",
    "barVertLead", "barFont", "barLeadLine", "barLeadES", "symFlags",
    "symMinSize", "symMaxSize", "symOrgX", "symOrgY", "symOffsetType",
    // 325-349
    "symOffsetX", "symOffsetY", "symSymbol", "symAngle", "symAngleCol",
    "symMinAngle", "symMaxAngle", "symFillClr4Neg", "symEdgeClr4Neg", "lgFlagsBaseline",
    "lgFlagsBreakline", "lgFlagsDescending", "lgFlagsHorizontal", "lgWidth", "lgGraphHeight",
    "lgBaseHeight", "lgOffsetType", "lgOffsetX", "lgOffsetY", "lgFill",
    "lgLine", "lgFill4Neg", "lgLine4Neg", "lgProfFill", "lgProfLine",
    // 350-374
    "lgBaseLine", "lgBreakLine", "flFlags", "flLine", "flLineES",
    "flMinWidth", "flMaxWidth", "flUserLimMin", "flUserLimMax", "flFlowMethod",
    "flDataMethod", "flEndColPID", "flEndOffset", "flShape", "flBulge",
    "flSDUnitsInc", "flClassMethod", "flNumClasses", "flLabelType", "prmZMin",
    "prmZMax", "prmVectorOffset", "prmRot", "prmTilt", "prmDist",
    // 375-399
    "prmPercent", "prmGlobal", "prmPerspective", "prmKeepPrism", "prmUserLim",
    "prmUserLimMin", "prmUserLimMax", "prmBehindBasemap", "prmConvertToPyramid", "prmStackVectorMap",
    "prmBoundingBox", "prmUseAbsVal", "prmMapMinHeight2Dat0", "prmMatFlagsEnableLight", "prmMatFlagsEmission",
    "prmMatFlagsAddEdge", "prmMatFlagsUseAreaEdgeColor", "prmMatFlagsTopsOnly", "prmMatFlagsAddTopEdgeOnly", "prmMatColorMethod",
    "prmMatTopDiffuse", "prmMatBotDiffuse", "prmMatTopShineness", "prmMatEdgeColor", "prmHorzLight",
    // 400-424
    "prmVertLight", "prmHeightClrFile", "prmTextureFlags", "prmTexturePattern", "prmTextureBitmapFile",
    "prmColorColFlags", "prmColorCol", "prmClassMethod", "prmSDUnitsInc", "prmClassClrFile",
    "prmNClasses", "prmUndefinedColor", "prmClassUserMin", "prmClassUserMax", "pinFlags",
    "pinCoordUnits", "pinXCol", "pinYCol", "pinVarCol", "pinLabCol",
    "pinSymCol", "pinOffsetType", "pinOffsetX", "pinOffsetY", "pinSymAngle",
    // 425-449
    "pinLabAngle", "pinFreqency", "pinAppend", "pinScaleMap", "pinFont",
    "pinLabFmt", "pinLocMethod", "pinPinMethod", "pinSDUnitsInc", "pinClassMethod",
    "pinNumClasses", "pinUserLimMin", "pinUserLimMax", "pinAtt1Col", "pinAtt2Col",
    "pinHyperlinkCol", "pinConditionCol", "pinOp", "pinConditionStr", "pinSymAngleCol",
    "grdFlags", "grdClrFile", "grdColorMethod", "grdCornerColor", "gdAllLayers",
    // 450-474
    "gdNrow", "gdNcol", "gdMethod", "gdFileFormat", "gdNoSearch",
    "gdNumSect", "gdsDatPerSect", "gdsMaxEmpty", "gdsMinData", "gdsMaxData",
    "gdsRad1", "gdsRad2", "gdsAngle", "gdoPower", "gdoSmooth",
    "gdoAngle", "gdoRatio", "gdoRad1", "gdoRad2", "gdoDrift",
    "gdKrigType", "gdoMaxResid", "gdoMaxIter", "gdoIntTens", "gdoBndTens",
    // 475-499
    "gdoRelax", "gdoXorder", "gdoYorder", "gdoTotOrder", "gdoBasis",
    "gdoRsq", "gdoQuadN", "gdoWeightN", "gdoMetric", "gdoLPOrder",
    "terFlags", "terNumTerritories", "terFgClrFile", "terBgClrFile", "terPatFill",
    "terUndefFill", "terDrawType", "terWidth", "terClassVarCol", "terClassMethod",
    "terSDUnitsInc", "terClassUserMin", "terClassUserMax", "carFlags", "carAbsVal",
    // 500-524
    "carFriction", "carRatio", "carIteration", "carLine", "carFill",
    "conContourOnTop", "conContourBox", "conLimitToArea", "conKeepContours", "conAutoLevel",
    "conLevelCount", "conClassMethod", "conSDUnitsInc", "conLevelSrcType", "conMin",
    "conMax", "conInt", "conSmooth", "conSmoothAmt", "conBlnLine",
    "conBlnFill", "conFont", "conLabFmt", "conLLDist", "conLEDist",
    // 525-549
    "conLabUp", "conCurveTol", "conLabFirst", "conLabSet", "conLabSkip",
    "conHachDir", "conHachAll", "conSolidHach", "conMinHachWidth", "conHachESStart",
    "conHachESEnd", "conHachESScale", "conHachLen", "conHachFirst", "conHachSet",
    "conHachSkip", "conLineType", "conMinLine", "conMaxLineWidth", "conLineClr",
    "conMinLineData", "conMaxLineData", "conLineFirst", "conLineSet", "conLineSkip",
    // 550-574
    "conFill", "conMinFill", "conFillFgClr", "conMinFillFgData", "conMaxFillFgData",
    "conFillBgClr", "conMinFillBgData", "conMaxFillBgData", "conFillFirst", "conFillSet",
    "conFillSkip", "conInLvl", "conOutLvl", "vecFlags", "vecClrFile",
    "vecSym", "vecXFreq", "vecYFreq", "vecSymLine", "vecSymFill",
    "vecColorMethod", "vecSymOrg", "vecSclMethod", "vecReverse", "vecMinHead",
    // 575-599
    "vecMaxHead", "vecMinShaft", "vecMaxShaft", "vecMinWidth", "vecMaxWidth",
    "vecClassMethod", "vecSDUnitsInc", "vecNumClasses", "vecUndefColor", "tbbFlags",
    "tbbTextureBitmapFile", "bndEmphasize", "bndThinMethod", "bndThinDist", "bndThinNthVert",
    "bndThinAverage", "gratUnderMap", "gratAuto", "gratLimitLon", "gratLimitLat",
    "gratOnCurLayer", "gratShowBkFill", "gratBkFillUnderAll", "gratFlipText", "gratBkFill",
    // 600-624
    "gratUnits", "gratLabUnits", "lonGratFlags", "lonGratFreq", "lonGratOffset",
    "lonGratLine", "lonGratFont", "lonGratFormat", "latGratFlags", "latGratFreq",
    "latGratOffset", "latGratLine", "latGratFont", "latGratFormat", "bzFlags",
    "bzDist", "wqFlags", "wqBndFlags", "wqVerb", "wqRegion",
    "wqExpr", "wqLine", "wqFill", "wqSymbol", "wqMQEFile",
    // 625-649
    "dqFlags", "dqBndFlags", "dqVerb", "dqRegion", "dqFields",
    "dqTables", "dqExpr", "dqLine", "dqFill", "dqSymbol",
    "dfsFlags", "dfsMiscFlags", "dfsAction", "dfsDist", "dfsLine",
    "dfsFill", "dfsSymbol", "qsdFlags", "qsdAction", "qsdMethod",
    "qsdNumObjs", "qsdNthVal", "qsdLine", "qsdFill", "qsdSymbol",
    // 650-674
    "sqlQueryStr", "vrLine", "vrFill", "vrSymbol", "ipSymbol",
    "chLine", "chFill", "dsLeadLine", "dsLeadES", "aatLeadLine",
    "aatLeadES", "bbBufferDist", "bbInnerColor", "bbOuterColor", "mcCollarLine",
    "mcCollarFill", "mcShowUnitName", "mcLimUnitType", "mcInShowTic", "mcInShowMinorTic",
    "mcInNumSubDiv", "mcInUnitType", "mcInMajorLen", "mcInMajorLine", "mcInMajorShowLab",
    // 675-699
    "mcInMajorLabAng", "mcInMajorLabOrien", "mcInMajorLabFreq", "mcInMajorLabOffset", "mcInMajorLabFont",
    "mcInMajorLabFmt", "mcInMinorLen", "mcInMinorLine", "mcInMinorShowLab", "mcInMinorLabAng",
    "mcInMinorLabOrien", "mcInMinorLabFreq", "mcInMinorLabOffset", "mcInMinorLabFont", "mcInMinorLabFmt",
    "mcOutShowTic", "mcOutShowMinorTic", "mcOutNumSubDiv", "mcOutUnitType", "mcOutMajorLen",
    "mcOutMajorLine", "mcOutMajorShowLab", "mcOutMajorLabAng", "mcOutMajorLabOrien", "mcOutMajorLabFreq",
    // 700-724
    "mcOutMajorLabOffset", "mcOutMajorLabFont", "mcOutMajorLabFmt", "mcOutMinorLen", "mcOutMinorLine",
    "mcOutMinorShowLab", "mcOutMinorLabAng", "mcOutMinorLabOrien", "mcOutMinorLabFreq", "mcOutMinorLabOffset",
    "mcOutMinorLabFont", "mcOutMinorLabFmt", "fpeEnable", "fpeDisable", "xPageSize",
    "yPageSize", "psLandscape", "gcDataSourceType", "gcVKIRootFolder", "gcGDTRootFolder",
    "gcGDTSHPRootFolder", "gcAddressCol", "gcAddress2Col", "gcCityCol", "gcStateCol",
    // 725-733
    "gcZIPCol", "gcSeparateCols", "gcAddress2Exist", "gcClosestMatch", "gcZIPCentroid",
    "gcOutputRetStr", "gcLabelFirstRow", "gcInteractive", "wmcSymbol",
};

// Ties a setting to the letters its value may begin with. The position of a letter in the string
// is the number the choice getters work with.
struct ChoiceLetters {
    int index;
    const char* letters;
};

// The order of the letters is their meaning: in "nlq" n is 0, l is 1 and q is 2. Where a letter
// occurs twice the first place wins, so in "diklmsvanprst" the letter s gives 5, and position 11
// can be chosen only by number. A setting not listed here is no choice, and GetChoicePosition
// throws for it.
const ChoiceLetters kChoiceLetters[] = {
    {DS_prReduce, "tfiv"},
    {DS_prCollate, "ny"},
    {DS_prSelection, "ny"},
    {DS_PasteBreak, "ny"},
    {DS_gdMethod, "diklmsvanprst"},
    {DS_gdFileFormat, "bax"},
    {DS_gdoDrift, "nlq"},
    {DS_gdKrigType, "pb"},
    {DS_gdoBasis, "ilqnt"},
    {DS_gdoMetric, "mlduxriqesvcamscdnaosa"},
    {DS_vecColorMethod, "lfcintu"},
    {DS_vecSymOrg, "tch"},
    {DS_vecSclMethod, "lso"},
    {DS_psLandscape, "ny"},
};

// Field limits of a record (the file format's).
const size_t kMaxName = 79;
// SplitSettingRecord cuts names, values and comments to these lengths without a report; only a
// record that is too long as a whole is an error.
const size_t kMaxValue = 199;
const size_t kMaxComment = 349;
// A record with its line break holds at most 399 characters.
const size_t kMaxRecord = 399;

} // namespace

// The extra last entry has a null name and marks the end of the table. Entry refuses its index.
DefaultSetting g_defaultSettings[DS_COUNT + 1] = {};

namespace {

// Fills the fixed fields of the table at first use, so that code running
// during static initialisation finds the names too.
void EnsureTable()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (int i = 0; i < DS_COUNT; ++i) {
        g_defaultSettings[i].name = kSettingNames[i];
        g_defaultSettings[i].letters = nullptr;
    }
    for (const ChoiceLetters& c : kChoiceLetters)
        g_defaultSettings[c.index].letters = c.letters;
    g_defaultSettings[DS_COUNT].name = nullptr;
}

// Fills the table during static initialisation, so that code which reads g_defaultSettings
// directly, without going through Entry, also finds the names.
struct TableInit {
    TableInit() { EnsureTable(); }
} g_tableInit;

// The place of the last hit, where FindDefSetIndex goes on. The start value -1 makes the first
// search begin at index 0.
int g_lastFound = -1;
std::string g_currentSettingsFile;

// The index check for the accessors: a bad index is a programming error and throws, whereas a bad
// value in the file is only reported.
DefaultSetting& Entry(int index)
{
    EnsureTable();
    if (index < 0 || index >= DS_COUNT) {
        SET_ERRLOC();
        ThrowError(-1);
    }
    return g_defaultSettings[index];
}

bool IsBlank(char c)
{
    // Line breaks count as blank here, which is why SplitSettingRecord tests for them separately
    // before it skips a blank.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Stores a value text: unchanged text changes nothing; empty or null frees.
void StoreValue(DefaultSetting& e, const char* text)
{
    // Together with the lines below this keeps a rule the getters rely on: an entry that is set
    // has a value of at least one character.
    if (!text || !*text) {
        e.isSet = false;
        e.value.clear();
        return;
    }
    // Leaving equal text alone also keeps a pointer obtained from GetDefSetValue valid.
    if (e.isSet && e.value == text)
        return;
    e.value = text;
    e.isSet = true;
}

bool HasExtension(const std::string& path)
{
    // The question is whether there is an extension at all, not which one.
    return GetFileExtension(path.c_str()) != nullptr;
}

// Reads a file's lines (LF, CR LF and CR ends), without their line breaks.
// `breaks` gets, per line, whether it ended with a line break.
// Only a regular file of no more than the settings limit is read: a link
// to a device or a FIFO is refused at once. `err` gets the reader's errno
// value when the file cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::vector<bool>* breaks, int* err)
{
    std::string data;
    if (!lxwin::ReadBoundedFile(path, data, lxwin::kSettingsFileLimit, err))
        return false;
    std::string cur;
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            // The LF of a CR LF pair is skipped, so the pair ends one line and line numbers in
            // messages stay right.
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
            lines.push_back(cur);
            if (breaks)
                breaks->push_back(true);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // A last line without a break is kept and noted as such, while a file that ends with a break
    // gets no additional empty line.
    if (!cur.empty()) {
        lines.push_back(cur);
        if (breaks)
            breaks->push_back(false);
    }
    return true;
}

// Common part of the number getters: false with `def` kept when the value is
// not set, "auto", not a number or outside the limits.
bool GetCheckedNumber(int index, double& number, int check, double min, double max)
{
    DefaultSetting& e = Entry(index);
    // The test relies on DSCHECK_ANY being the lowest and DSCHECK_LT the highest of the check
    // constants. A new kind of check has to lie between them and needs its own case below.
    if (check < DSCHECK_ANY || check > DSCHECK_LT) {
        SET_ERRLOC();
        ThrowError(-1);
    }
    // Any value beginning with a or A counts as "auto" and gives the default without a message.
    if (!e.isSet || e.value.empty() || e.value[0] == 'a' || e.value[0] == 'A')
        return false;
    const char c = e.value[0];
    double v = 0;
    // The test of the first character refuses words such as "nan" and "inf", which sscanf would
    // accept; "-inf" gets past it and is stopped by isfinite. Text after the number is ignored, so
    // "12 mm" reads as 12.
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') ||
        std::sscanf(e.value.c_str(), "%lf", &v) != 1 || !std::isfinite(v)) {
        SET_ERRLOC();
        ReportError(5061, e.name);
        return false;
    }
    bool ok = true;
    int msg = 0;
    // Each kind of check has its own message, chosen here together with the comparison.
    // DSCHECK_ANY leaves ok true, so min and max play no part in it.
    switch (check) {
    case DSCHECK_ANY: break;
    case DSCHECK_GE: ok = v >= min; msg = 5079; break;
    case DSCHECK_GT: ok = v > min; msg = 5080; break;
    case DSCHECK_GE_LE: ok = min <= v && v <= max; msg = 5081; break;
    case DSCHECK_GE_LT: ok = min <= v && v < max; msg = 5082; break;
    case DSCHECK_GT_LE: ok = min < v && v <= max; msg = 5083; break;
    case DSCHECK_GT_LT: ok = min < v && v < max; msg = 5084; break;
    case DSCHECK_LE: ok = v <= max; msg = 5085; break;
    case DSCHECK_LT: ok = v < max; msg = 5086; break;
    }
    if (!ok) {
        SET_ERRLOC();
        // The arguments have to suit the message: a one-sided check passes the one limit it used,
        // a range passes both.
        switch (check) {
        case DSCHECK_GE: case DSCHECK_GT: ReportError(msg, e.name, min); break;
        case DSCHECK_LE: case DSCHECK_LT: ReportError(msg, e.name, max); break;
        default: ReportError(msg, e.name, min, max); break;
        }
        return false;
    }
    // The result is written only when every test has passed, so the caller's variable keeps its
    // content on failure.
    number = v;
    return true;
}

// Gets a whole number of any integer type by way of the checked double. The limits apply before
// the fraction is cut off: with a maximum of 1 under DSCHECK_GE_LE the value "1.5" is refused, not
// taken as 1, while "2.9" within its limits gives 2.
template <class T>
bool GetIntegral(int index, T def, T& out, int check, T min, T max)
{
    // Setting the default first means that each early return below leaves a usable value in out.
    out = def;
    double v;
    if (!GetCheckedNumber(index, v, check, static_cast<double>(min), static_cast<double>(max)))
        return false;
    const double t = std::trunc(v);
    // With DSCHECK_ANY this is the only range test, and converting a double that does not fit the
    // type is undefined in C++. A value of 70000 read as int16_t is reported here and the default
    // stays.
    if (t < static_cast<double>(std::numeric_limits<T>::min()) ||
        t > static_cast<double>(std::numeric_limits<T>::max())) {
        SET_ERRLOC();
        ReportError(5061, g_defaultSettings[index].name);
        return false;
    }
    out = static_cast<T>(t);
    return true;
}

// Position of a choice value, -1 when it is none of the setting's.
int ChoicePosition(const DefaultSetting& e)
{
    // Needs a setting with letters and a value that is not empty; GetChoicePosition makes sure of
    // both before the call.
    const int count = static_cast<int>(std::strlen(e.letters));
    const char c = e.value[0];
    // A value beginning with a digit is the position itself, counted from 0: for "nlq" the value
    // "2" means the same as "q", and "3" gives -1. The errno test catches numbers too large for
    // long.
    if (std::isdigit(static_cast<unsigned char>(c))) {
        char* end = nullptr;
        errno = 0;
        long pos = std::strtol(e.value.c_str(), &end, 10);
        return (errno == 0 && pos >= 0 && pos < count) ? static_cast<int>(pos) : -1;
    }
    // Only the first character counts, without case, so "Yes" is found as y.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char* p = std::strchr(e.letters, lower);
    // strchr also finds the terminating NUL, so a zero character is excluded; it would otherwise
    // give a position just past the last letter.
    return (p && lower) ? static_cast<int>(p - e.letters) : -1;
}

bool GetChoicePosition(int index, int& position)
{
    DefaultSetting& e = Entry(index);
    // Asking for a choice on a setting without letters is an error in the calling code, so it
    // throws where a wrong value text would only be reported.
    if (!e.letters) {
        SET_ERRLOC();
        ThrowError(-1);
    }
    if (!e.isSet || e.value.empty())
        return false;
    // On failure position may hold -1, so callers may use it only when the result is true.
    position = ChoicePosition(e);
    if (position < 0) {
        SET_ERRLOC();
        ReportError(5061, e.name);
        return false;
    }
    return true;
}

void CopyText(const char* text, char* buffer, int length)
{
    // A null buffer or a length of 0 copies nothing, which lets a caller ask only whether the
    // setting is set.
    if (buffer && length > 0)
        StrCopyTerminated(buffer, text ? text : "", length);
}

std::string AddDefaultExtension(const std::string& name, const char* defExt)
{
    // An empty name stays empty; otherwise an unset file setting would turn into a name made of
    // the extension alone.
    if (!defExt || !*defExt || name.empty())
        return name;
    CString path(name);
    // The extension may come with or without its dot. The temporary string lives until the call
    // has returned, so its c_str() may be passed on.
    SetExtension(path, defExt[0] == '.' ? defExt : (std::string(".") + defExt).c_str(), false);
    return path.str();
}

// Where the value field of a record begins: after white space, the name
// (letters, digits, '_'), the mark, white space and one '='. `markPos` gets
// the mark's position or npos.
struct RecordLayout {
    // Offsets into the record for rewriting it in place. They hold only until the string changes
    // length, so RewriteSettingRecord computes them again after it has touched the mark.
    size_t nameEnd;
    size_t markPos;
    size_t fieldStart;
    size_t fieldEnd;
};

RecordLayout LayoutOf(const std::string& s)
{
    // For "foo* = 12 ; note" nameEnd and markPos are 3, fieldStart is 6, just after the '=', and
    // fieldEnd is 10, at the semicolon. The field thus includes the blanks around the value.
    RecordLayout r{};
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
        ++i;
    // This is also where a missing mark is inserted, directly behind the name, the one place where
    // SplitSettingRecord recognises it.
    r.nameEnd = i;
    r.markPos = std::string::npos;
    if (i < s.size() && (s[i] == '+' || s[i] == '*'))
        r.markPos = i++;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    if (i < s.size() && s[i] == '=')
        ++i;
    r.fieldStart = i;
    bool quoted = false;
    while (i < s.size()) {
        // A semicolon between quotes belongs to the value. SplitSettingRecord follows the same
        // rule, and the two have to agree, or a rewrite would overwrite part of a comment.
        if (s[i] == '"')
            quoted = !quoted;
        else if (s[i] == ';' && !quoted)
            break;
        ++i;
    }
    r.fieldEnd = i;
    return r;
}

bool RecordTooLong()
{
    // Returns false so that the report and the result can be given in one expression.
    SET_ERRLOC();
    ReportError(0, "Setting record too long");
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Access by index

const char* GetDefSetName(int index)
{
    return Entry(index).name;
}

const char* GetDefSetValue(int index)
{
    DefaultSetting& e = Entry(index);
    // Null stands for "not set", so an empty string is never returned. The pointer reaches into
    // the table and holds until the value changes.
    return e.isSet ? e.value.c_str() : nullptr;
}

int GetDefSetMark(int index)
{
    return Entry(index).flags & DSFLAG_MARK_MASK;
}

bool IsDefSetChanged(int index)
{
    return (Entry(index).flags & DSFLAG_CHANGED) != 0;
}

void ReportBadDefSet(int index)
{
    const char* name = Entry(index).name;
    SET_ERRLOC();
    ReportError(5061, name);
}

int FindDefSetIndex(const char* name)
{
    EnsureTable();
    if (!name)
        return -1;
    // The search starts behind the last hit, wraps around and tries the last hit itself at the
    // end. Records in table order are thus found with a single comparison each, and a repeated
    // name costs one full round.
    for (int n = 1; n <= DS_COUNT; ++n) {
        const int i = (g_lastFound + n) % DS_COUNT;
        if (strcasecmp(g_defaultSettings[i].name, name) == 0) {
            g_lastFound = i;
            return i;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Getters

bool GetDefSetText(int index, const char* def, char* buffer, int length)
{
    DefaultSetting& e = Entry(index);
    // The text is given as stored, so "auto" is returned like any other word. The result says
    // whether the text came from the setting or is the default.
    CopyText(e.isSet ? e.value.c_str() : def, buffer, length);
    return e.isSet;
}

bool GetDefSetString(int index, const char* def, CString& out)
{
    DefaultSetting& e = Entry(index);
    out = e.isSet ? e.value.c_str() : (def ? def : "");
    return e.isSet;
}

bool GetDefSetFileName(int index, const char* def, const char* defExt, char* buffer, int length)
{
    CString s;
    // The whole name is built in a string first, so the extension is added before the text is
    // fitted into the caller's buffer.
    bool set = GetDefSetFileNameString(index, def, defExt, s);
    CopyText(s, buffer, length);
    return set;
}

bool GetDefSetFileNameString(int index, const char* def, const char* defExt, CString& out)
{
    bool set = GetDefSetString(index, def, out);
    // The extension is also added to the default name when the setting is not set.
    out = AddDefaultExtension(out.str(), defExt);
    return set;
}

bool GetDefSetDouble(int index, double def, double& out, int check, double min, double max)
{
    out = def;
    double v;
    // A separate variable takes the number, so out holds either the default or a checked value.
    if (!GetCheckedNumber(index, v, check, min, max))
        return false;
    out = v;
    return true;
}

bool GetDefSetInt(int index, int32_t def, int32_t& out, int check, int32_t min, int32_t max)
{
    return GetIntegral<int32_t>(index, def, out, check, min, max);
}

bool GetDefSetLong(int index, int32_t def, int32_t& out, int check, int32_t min, int32_t max)
{
    return GetIntegral<int32_t>(index, def, out, check, min, max);
}

bool GetDefSetULong(int index, uint32_t def, uint32_t& out, int check, uint32_t min, uint32_t max)
{
    return GetIntegral<uint32_t>(index, def, out, check, min, max);
}

bool GetDefSetShort(int index, int16_t def, int16_t& out, int check, int16_t min, int16_t max)
{
    return GetIntegral<int16_t>(index, def, out, check, min, max);
}

bool GetDefSetUShort(int index, uint16_t def, uint16_t& out, int check, uint16_t min, uint16_t max)
{
    return GetIntegral<uint16_t>(index, def, out, check, min, max);
}

bool GetDefSetBool(int index, unsigned char def, unsigned char& out)
{
    int32_t v;
    // The limits 0 and 1 are inclusive, so a value such as 2 is reported as out of range and the
    // default is used.
    bool set = GetIntegral<int32_t>(index, def ? 1 : 0, v, DSCHECK_GE_LE, 0, 1);
    out = set ? static_cast<unsigned char>(v != 0) : def;
    // The result is true only when the setting is set to 1. Unlike in the other getters it does
    // not tell whether the setting is set: a value of 0 and an unset one both return false and
    // differ only through out.
    return set && v != 0;
}

bool GetDefSetBool(int index, bool def, bool& out)
{
    unsigned char b;
    // The call fills b in every case, from the setting or from def, so b can be read whatever the
    // result.
    bool r = GetDefSetBool(index, static_cast<unsigned char>(def), b);
    out = b != 0;
    return r;
}

namespace {

// Thousandths of an inch in page units and back (the document's conversions).
double InternalToPageUnits(int32_t value, int pageUnits)
{
    // By the factors, page unit 1 is the inch and 2 the centimetre: 2500 becomes 2.5 in the one
    // and 6.35 in the other. Any other unit throws.
    if (pageUnits == 1)
        return value * 0.001;
    if (pageUnits == 2)
        return value * 0.00254;
    SET_ERRLOC();
    ThrowError(-1);
}

int32_t PageUnitsToInternal(double value, int pageUnits)
{
    double v;
    if (pageUnits == 1)
        v = value * 1000.0;
    else if (pageUnits == 2)
        v = value / 0.00254;
    else {
        SET_ERRLOC();
        ThrowError(-1);
    }
    // Clamping has to come before the cast, because converting a double outside the range of
    // int32_t is undefined.
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    // Rounds to the nearest, with halves going away from zero: 2.5 gives 3 and -2.5 gives -3.
    // Plain truncation would turn a quotient that falls just short of 1000 into 999.
    return static_cast<int32_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

} // namespace

bool GetDefSetPageLength(int index, int32_t def, int32_t& out, int check, double min, double max,
                         int pageUnits)
{
    double page;
    // The limits min and max are in page units, as the user writes them, while def and out are in
    // thousandths of an inch. Converting the default also makes an unknown page unit throw when
    // the setting is unset.
    bool set = GetDefSetDouble(index, InternalToPageUnits(def, pageUnits), page, check, min, max);
    // The default is returned directly, not by way of the conversion, so no rounding can alter it.
    out = set ? PageUnitsToInternal(page, pageUnits) : def;
    return set;
}

bool GetDefSetPageLengthShort(int index, int16_t def, int16_t& out, int check, double min, double max,
                              int pageUnits)
{
    int32_t v;
    bool set = GetDefSetPageLength(index, def, v, check, min, max, pageUnits);
    // The length was already rounded and clamped to 32 bits; here one that does not fit 16 bits is
    // reported and replaced by the default, not cut off.
    if (set && (v < INT16_MIN || v > INT16_MAX)) {
        ReportBadDefSet(index);
        set = false;
    }
    out = set ? static_cast<int16_t>(v) : def;
    return set;
}

bool GetDefSetChoice(int index, int def, int& out, int base)
{
    out = def;
    int pos;
    if (!GetChoicePosition(index, pos))
        return false;
    // Base shifts the position into the caller's numbering: "q" in "nlq" with base 1 gives 3. The
    // default is expected in that numbering already and is not shifted.
    out = base + pos;
    return true;
}

bool GetDefSetChoiceShort(int index, int16_t def, int16_t& out, int base)
{
    int v;
    bool set = GetDefSetChoice(index, def, v, base);
    // The value is cast without a test, so base plus the last position, and the default, have to
    // fit 16 bits.
    out = static_cast<int16_t>(v);
    return set;
}

bool GetDefSetChoiceBool(int index, bool def, bool& out)
{
    int v;
    bool set = GetDefSetChoice(index, def ? 1 : 0, v, 0);
    // Position 0 is false and every other one true, which suits the settings whose letters are
    // "ny".
    out = v != 0;
    return set;
}

// ---------------------------------------------------------------------------
// Setters

bool SetDefSetText(int index, const char* text)
{
    DefaultSetting& e = Entry(index);
    const int mark = e.flags & DSFLAG_MARK_MASK;
    // A setting without a mark is fixed by the file. The request is ignored, yet the result is
    // true, so callers cannot tell from it whether the value was taken.
    if (mark == DSMARK_NONE)
        return true;
    const bool wasSet = e.isSet;
    // The old text has to be copied before StoreValue replaces it, or there would be nothing left
    // to compare with.
    const std::string old = e.value;
    StoreValue(e, text);
    // Only the save mark leads to the changed flag; with the run mark the new value lasts in
    // memory and is not written to the file. Storing the same text again sets no flag, so it does
    // not cause the file to be rewritten.
    if (mark == DSMARK_SAVE && (wasSet != e.isSet || old != e.value))
        e.flags |= DSFLAG_CHANGED;
    return true;
}

bool SetDefSetInt(int index, int value)
{
    // The longest text, "-2147483648", needs 12 characters with its NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return SetDefSetText(index, text);
}

std::string FormatDefSetDouble(double value)
{
    char text[64];
    // Fourteen significant digits are kept, so a value such as one third does not read back as
    // exactly the same double.
    std::snprintf(text, sizeof text, "%.14G", value);
    std::string s = text;
    // The exponent has at least three digits.
    size_t e = s.find('E');
    // 1e20 is printed as "1E+20"; digits is then 3 and count 2, so one zero is put in and the
    // result is "1E+020". Texts without an exponent pass unchanged.
    if (e != std::string::npos && e + 1 < s.size()) {
        size_t digits = e + 2;  // after the sign
        size_t count = s.size() - digits;
        if (count < 3)
            s.insert(digits, 3 - count, '0');
    }
    return s;
}

bool SetDefSetDouble(int index, double value)
{
    return SetDefSetText(index, FormatDefSetDouble(value).c_str());
}

// ---------------------------------------------------------------------------
// The settings file

SettingRecordFields SplitSettingRecord(const char* line)
{
    // Takes a record apart in one pass from left to right. No form of line is refused: parts that
    // are missing stay empty, and it is for the caller to judge the name.
    SettingRecordFields r;
    const char* p = line ? line : "";
    while (*p && IsBlank(*p) && *p != '\n' && *p != '\r')
        ++p;
    const char* nameStart = p;
    while (*p && *p != '\n' && *p != '\r' && !IsBlank(*p) && *p != '=' && *p != '+' && *p != '*' && *p != ';')
        ++p;
    // The pointer has already moved past the whole name, so cutting an overlong one does not push
    // its rest into the value.
    r.name.assign(nameStart, std::min<size_t>(p - nameStart, kMaxName));
    // The mark has to follow the name directly. In "prScale + = 5" the blank comes first, so the
    // plus sign becomes the beginning of the value "+ = 5".
    if (*p == '+') {
        r.mark = DSMARK_RUN;
        ++p;
    } else if (*p == '*') {
        r.mark = DSMARK_SAVE;
        ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    // The equals sign may be missing; then the value begins at the next text after the name.
    if (*p == '=')
        ++p;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* valueStart = p;
    bool quoted = false;
    while (*p && *p != '\n' && *p != '\r') {
        // Quotes shield a semicolon but stay part of the value. After a quote that is not closed,
        // the rest of the line belongs to the value.
        if (*p == '"')
            quoted = !quoted;
        else if (*p == ';' && !quoted)
            break;
        ++p;
    }
    std::string value(valueStart, p - valueStart);
    // Takes off the blanks between value and comment, including those RewriteSettingRecord pads
    // the field with, so they do not count as part of the value on the next load.
    while (!value.empty() && IsBlank(value.back()))
        value.pop_back();
    if (value.size() > kMaxValue)
        value.resize(kMaxValue);
    r.value = value;
    if (*p == ';') {
        ++p;
        const char* commentStart = p;
        while (*p && *p != '\n' && *p != '\r')
            ++p;
        r.comment.assign(commentStart, std::min<size_t>(p - commentStart, kMaxComment));
        // Tells a record that ends in a bare semicolon from one without any comment, which the
        // empty text alone could not.
        r.hasComment = true;
    }
    return r;
}

bool ParseSettingRecord(const char* line, bool markChanged)
{
    SettingRecordFields f = SplitSettingRecord(line);
    // Blank lines and lines holding only a comment have no name and count as good.
    if (f.name.empty())
        return true;
    const int index = FindDefSetIndex(f.name.c_str());
    if (index < 0)
        return false;
    DefaultSetting& e = g_defaultSettings[index];
    // The flags are replaced, not added to, so a record also drops a change that was still pending
    // for its entry. When a name occurs twice in a file, the later record decides both mark and
    // value.
    e.flags = static_cast<uint16_t>(f.mark | (markChanged ? DSFLAG_CHANGED : 0));
    // A record with an empty value makes the setting unset.
    StoreValue(e, f.value.c_str());
    return true;
}

bool ReportRefusedSettingsFile(const std::string& path, int err, const char* consequence)
{
    // For other errors nothing is reported here, and false tells the caller to give its own
    // message.
    if (!lxwin::IsBoundedReadRefusal(err))
        return false;
    SET_ERRLOC();
    // The text is passed as an argument to "%s", so a percent sign in the path is not read as a
    // format.
    ReportError(0, "%s",
                ("The settings file " + path + " could not be read (" +
                 lxwin::BoundedReadProblem(err, lxwin::kSettingsFileLimit) + "); " + consequence + ".")
                    .c_str());
    return true;
}

bool LoadDefaultSettings(const char* commandLineFile)
{
    // A file given by the caller replaces the search for map.set altogether; if it cannot be read,
    // map.set is not tried.
    if (commandLineFile && *commandLineFile)
        return LoadSettingsFile(commandLineFile);
    char path[MAX_PATH + 1] = {};
    if (!FindDataFile("map.set", path, sizeof path, true)) {
        SET_ERRLOC();
        ReportError(5015, "map.set");
        return false;
    }
    return LoadSettingsFile(path);
}

bool LoadSettingsFile(const char* pathIn)
{
    std::string path = pathIn ? pathIn : "";
    if (!HasExtension(path))
        path += ".set";
    // Messages keep the path as the caller wrote it, while the file itself is opened under the
    // native form.
    const std::string native = lxwin::NativePath(path.c_str());
    std::vector<std::string> lines;
    int err = 0;
    if (path.empty() || !ReadLines(native, lines, nullptr, &err)) {
        if (!ReportRefusedSettingsFile(path, err, "its settings are not used")) {
            SET_ERRLOC();
            ReportError(5015, path.c_str());
        }
        return false;
    }
    // A bad line is reported (the first one in a dialog, every one in the
    // log when diagnostics are on) and skipped: the records after it still
    // apply, so one unknown or damaged record does not discard the user's
    // other settings.
    bool allGood = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        const long lineNo = static_cast<long>(i + 1);
        // One character is counted for the line break even on a last line that has none, so a
        // record may hold 398 characters of text. False is passed because values fresh from the
        // file are not changes to be saved. Entries the file does not mention keep what they had
        // before.
        const bool ok = lines[i].size() + 1 <= kMaxRecord && ParseSettingRecord(lines[i].c_str(), false);
        if (!ok) {
            SET_ERRLOC();
            if (allGood)
                ReportError(5060, lineNo, path.c_str());
            else
                LogDiagnostic(5060, lineNo, path.c_str());
            allGood = false;
        }
    }
    // The full path is remembered so that it still names the same file after a change of the
    // working folder. realpath gives null on failure, in which case the native path is used; free
    // accepts null. This step runs even when some lines were bad.
    char* full = ::realpath(native.c_str(), nullptr);
    SetCurrentSettingsFile(full ? full : native.c_str());
    std::free(full);
    return allGood;
}

bool RewriteSettingRecord(std::string& line, int mark, const char* value)
{
    // Work on the record without its line break; the break is kept as it was.
    std::string ending;
    // The characters come off the end one by one, so each is put in front of those already taken,
    // and CR LF keeps its order.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        ending.insert(ending.begin(), line.back());
        line.pop_back();
    }
    // A break counts as one character whether it is LF or CR LF, matching the way kMaxRecord is
    // defined.
    const size_t breakLength = ending.empty() ? 0 : 1;
    // Every exit goes through this function, so the caller's line gets its break back on failure
    // as well. The changes are made on the copy s, which leaves the text of a refused record as it
    // was.
    auto done = [&](bool ok) {
        line += ending;
        return ok;
    };
    if (line.size() + breakLength > kMaxRecord)
        return done(RecordTooLong());

    std::string s = line;
    RecordLayout r = LayoutOf(s);
    if (r.markPos != std::string::npos) {
        if (mark == DSMARK_NONE)
            s.erase(r.markPos, 1);
        else
            s[r.markPos] = mark == DSMARK_RUN ? '+' : '*';
    } else if (mark != DSMARK_NONE) {
        // Only a new mark makes the record longer at this point; replacing one keeps the length
        // and removing one shortens it.
        if (s.size() + 1 + breakLength > kMaxRecord)
            return done(RecordTooLong());
        s.insert(r.nameEnd, 1, mark == DSMARK_RUN ? '+' : '*');
    }
    // Inserting or erasing the mark has moved everything behind it by one.
    r = LayoutOf(s);
    size_t fieldLength = r.fieldEnd - r.fieldStart;
    if (value) {
        // The leading blank is part of what is needed. If that fits, the field keeps its length
        // and the comment its column: " 5 " takes the value 12 as " 12".
        const size_t need = 1 + std::strlen(value);
        if (need > fieldLength) {
            // When the value does not fit, the field grows just enough: "1234" needs 5 characters,
            // so a field of 3 becomes the 6 characters of " 1234 ".
            const size_t grown = need + 1;  // one space, the value, one space
            if (s.size() - fieldLength + grown + breakLength > kMaxRecord)
                return done(RecordTooLong());
            s.insert(r.fieldEnd, grown - fieldLength, ' ');
            fieldLength = grown;
        }
        std::string field = std::string(" ") + value;
        field.append(fieldLength - field.size(), ' ');
        s.replace(r.fieldStart, fieldLength, field);
    } else {
        // An unset value is blanked out at the same length, so the comment stays in its column and
        // the record reads as empty next time.
        s.replace(r.fieldStart, fieldLength, std::string(fieldLength, ' '));
    }
    line = s;
    return done(true);
}

bool RewriteSettingRecord(char* line, int mark, const char* value)
{
    std::string s = line ? line : "";
    bool ok = RewriteSettingRecord(s, mark, value);
    // The buffer is written only on success and has to offer room for the longer record, since the
    // field may have grown.
    if (ok && line)
        std::memcpy(line, s.c_str(), s.size() + 1);  // fits: at most 399 + NUL
    return ok;
}

bool WriteBackSettingsFile(const char* pathIn)
{
    bool anyChanged = false;
    for (int i = 0; i < DS_COUNT; ++i)
        anyChanged = anyChanged || (g_defaultSettings[i].flags & DSFLAG_CHANGED);
    // Without a pending change the file is not even opened, so its content and time stamp stay as
    // they are.
    if (!anyChanged)
        return true;

    const std::string path = pathIn ? pathIn : "";
    const std::string native = lxwin::NativePath(path.c_str());
    std::vector<std::string> lines;
    std::vector<bool> breaks;
    int err = 0;
    if (path.empty() || !ReadLines(native, lines, &breaks, &err)) {
        if (!ReportRefusedSettingsFile(path, err, "the changed settings are not stored in it")) {
            SET_ERRLOC();
            ReportError(5015, path.c_str());
        }
        return false;
    }

    // Every record of a changed entry is rebuilt (also a repeated one, which
    // would otherwise override the change at the next start).
    std::vector<bool> rewritten(DS_COUNT, false);
    std::string out;
    // Works through the file as it stands now, not as it was loaded, so edits made to other
    // records in the meantime are carried over.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        SettingRecordFields f = SplitSettingRecord(line.c_str());
        if (!f.name.empty()) {
            const int index = FindDefSetIndex(f.name.c_str());
            if (index >= 0 && (g_defaultSettings[index].flags & DSFLAG_CHANGED)) {
                const DefaultSetting& e = g_defaultSettings[index];
                // The break is put back for the call so that the length check counts it, and is
                // taken off again afterwards because the output gets its own.
                if (breaks[i])
                    line += '\n';
                // The mark is written again from the entry's flags, so the setting can still be
                // changed after the next load.
                if (!RewriteSettingRecord(line, e.flags & DSFLAG_MARK_MASK,
                                          e.isSet ? e.value.c_str() : nullptr)) {
                    SET_ERRLOC();
                    ReportError(5060, static_cast<long>(i + 1), path.c_str());
                    // Nothing has been written at this point: one record that cannot be rebuilt
                    // leaves the whole file untouched and all changes still flagged.
                    return false;
                }
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                    line.pop_back();
                rewritten[index] = true;
            }
        }
        out += line;
        // Line breaks are written as CR LF whatever they were before. A last line that had no
        // break does not get one.
        if (breaks[i])
            out += "\r\n";
    }

    // The settings file is replaced in one step (written beside it, flushed,
    // renamed over it, its mode kept): the old file stays whole until the new
    // one is complete, and no temporary file stays behind.
    lxwin::AtomicWriteFailure failure;
    if (!lxwin::WriteFileAtomic(native, out, nullptr, &failure)) {
        const std::string why =
            native + ": " + lxwin::ErrorText(lxwin::ErrorFromErrno(failure.error));
        SET_ERRLOC();
        // A failure to create the new file has a message of its own; the later steps share the
        // other.
        ReportError(failure.step == lxwin::AtomicWriteFailure::create ? 5012 : 5014, why.c_str());
        return false;
    }
    // The flags are cleared only after the file is in place. An entry that has no record in the
    // file keeps its flag, since its value was not stored.
    for (int i = 0; i < DS_COUNT; ++i)
        if (rewritten[i])
            g_defaultSettings[i].flags &= static_cast<uint16_t>(~DSFLAG_CHANGED);
    return true;
}

void FreeDefaultSettings()
{
    // Names, letters, marks and changed flags stay, only the values go: the getters then give
    // their defaults, and a file can be loaded again. Pointers from GetDefSetValue are no longer
    // valid after this.
    for (int i = 0; i < DS_COUNT; ++i) {
        g_defaultSettings[i].isSet = false;
        g_defaultSettings[i].value.clear();
        g_defaultSettings[i].value.shrink_to_fit();
    }
}

const char* GetCurrentSettingsFile()
{
    return g_currentSettingsFile.c_str();
}

void SetCurrentSettingsFile(const char* path)
{
    // Replacing the text ends the life of a pointer obtained earlier from GetCurrentSettingsFile.
    g_currentSettingsFile = path ? path : "";
}

// ---------------------------------------------------------------------------
// Floating-point mode

void SetFpuControlWord()
{
    // Reset: clear pending exceptions and mask all of them (the default).
    std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
    // Traps that an earlier call enabled are taken back first, so calling this again after the
    // settings have changed does not keep the old mode.
    fedisableexcept(FE_ALL_EXCEPT);
#endif
    std::fesetround(FE_TONEAREST);

    // Both values come from the settings table, so the settings have to be loaded before this
    // call; until then both are 0 and all exceptions stay masked.
    unsigned short enable = 0, disable = 0;
    GetDefSetUShort(DS_fpeEnable, 0, enable, 4, 0, 65535);
    GetDefSetUShort(DS_fpeDisable, 0, disable, 4, 0, 65535);
    // Any value other than 0 enables the same set of traps; its single bits are not looked at. The
    // enable setting wins when both are given.
    if (enable != 0) {
#if defined(__GLIBC__)
        // Invalid operation, division by zero, overflow and underflow; the
        // inexact exception stays masked. (The denormal-operand exception has
        // no portable switch.)
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
#endif
    } else if (disable != 0) {
#if defined(__GLIBC__)
        fedisableexcept(FE_ALL_EXCEPT);
#endif
    }
}
