#include "shell/RunSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/Rounding.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "win/win.h"

namespace {

const char kSettings[] = "Settings";
const char kProductSection[] = "Loxmere";

int ProfileInt(const char* key, int def)
{
  return static_cast<int>(g_app.GetVersionedProfileInt(kSettings, key, def));
}

bool ProfileBool(const char* key, int def) { return ProfileInt(key, def) != 0; }

// The number at the start of an ini value, as the ini reader takes it. A
// value that holds no number at all is reported and gives the default, so
// that a typing error does not, for example, switch every message off.
long long MapIniNumber(const char* file, const char* key, long long def)
{
  char text[256] = {0};
  GetPrivateProfileStringA(kProductSection, key, "", text, sizeof text, file);
  if (!text[0])
    return def;
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE) {
    SET_ERRLOC();
    ReportError(0, "The value \"%s\" of %s in section [%s] of %s is not a number; %lld is used.",
                text, key, kProductSection, file, def);
    return def;
  }
  return value;
}

}  // namespace

void ReadProfileRunSettings()
{
  g_handleSize = ProfileInt("HandleSize", 63);
  if (g_handleSize == 0)
    g_handleSize = 63;
  g_aperture = ProfileInt("Aperture", 50);
  if (g_aperture == 0)
    g_aperture = 50;
  g_pageUnits = static_cast<uint16_t>(ProfileInt("PageUnits", 1));
  g_backupOnSave = ProfileBool("Backup", 0);
  g_partialSel = ProfileBool("PartialSel", 0);
  g_rulerOrgAtTopLeft = ProfileBool("RulerOrgAtTopLeft", 0);
  g_showThemeOfHiddenObj = ProfileBool("ShowThemeOfHiddenObj", 0);
  g_projectBitmap = ProfileBool("ProjectBitmap", 0);
  g_saveLineAfterMeasuring = ProfileBool("SaveLineAfterMeasuring", 0);
  g_dblClkToEndSplineDraw = ProfileBool("DblClkToEndSplineDraw", 1);
  g_refineBlockSelect = ProfileBool("RefineBlockSelect", 0);
  g_allowCheckForUpdate = ProfileBool("AllowCheckForUpdatePeriodically", 0);
}

void ReadMapIniRunSettings(const char* mapIniPath)
{
  // 0 is the default; a negative number or one past the page's integer
  // range cannot be units per inch
  const long long perInch = MapIniNumber(mapIniPath, "LogPerInch", 1000000);
  g_logPerInch = perInch == 0 ? 1000000 : static_cast<int>(perInch);
  if (perInch < 0 || perInch > INT_MAX) {
    SET_ERRLOC();
    ReportError(0, "The value %lld of %s in section [%s] of %s is out of range; %d is used.", perInch, "LogPerInch",
                kProductSection, mapIniPath, 1000000);
    g_logPerInch = 1000000;
  }
  g_errFlags = static_cast<uint32_t>(MapIniNumber(mapIniPath, "ErrFlags", 146));
  // Read unsigned: a negative value wraps and falls outside the range.
  unsigned logSpace = static_cast<unsigned>(MapIniNumber(mapIniPath, "LogSpace", 240));
  g_logSpace = (logSpace < 10 || logSpace > 2000) ? 240 : logSpace;
}

void ApplyMessageSwitches(bool logAll, bool report)
{
  if (logAll)
    g_errFlags = 335;
  // The switch stands for "all levels, with module, file and line, into the
  // report window": the bits are set, not added (an addition carries into
  // neighbouring bits, giving 146 + 0x410F = level 1 without the dialog).
  if (report)
    g_errFlags |= 0x410F;
}

void SetPageCoordinateLimits(unsigned logSpace)
{
  g_logSpace = logSpace;
  g_logSpaceMax = RoundToInt(static_cast<double>(logSpace) * 0.5 * g_logPerInch);
  g_logSpaceMin = -g_logSpaceMax;
  g_maxPoints = 0x0FFFFFFF;
}

void WriteProfileRunSettings(bool startupFinished)
{
  if (startupFinished) {
    g_app.WriteVersionedProfileInt(kSettings, "Backup", g_backupOnSave ? 1 : 0);
    g_app.WriteVersionedProfileInt(kSettings, "PartialSel", g_partialSel ? 1 : 0);
  }
  g_app.WriteVersionedProfileInt(kSettings, "ShowThemeOfHiddenObj", g_showThemeOfHiddenObj ? 1 : 0);
  g_app.WriteVersionedProfileInt(kSettings, "CheckUpdate", 0);
}
