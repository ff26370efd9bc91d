// Start-up and exit: the program-wide values of core/Globals.h read from
// map.ini (section "Loxmere") and the "Settings" section of the profile, and
// the message switches of the command line.
#pragma once

// Reads the "Settings" values above from the profile.
void ReadProfileRunSettings();
// Reads LogPerInch, ErrFlags and LogSpace from section "Loxmere" of the
// given map.ini. A value that is not a number is reported (naming the file,
// section and key) and its default is used.
void ReadMapIniRunSettings(const char* mapIniPath);
// The command line's message switches: the log switch makes g_errFlags 335
// (all levels to the message log with module, file and line, no dialogs);
// the Report switch sets the bits 0x410F (all levels, location, report
// window).
void ApplyMessageSwitches(bool logAll, bool report);
// Sets g_logSpaceMin/g_logSpaceMax from logSpace and g_logPerInch, and
// g_maxPoints.
void SetPageCoordinateLimits(unsigned logSpace);
// The values written back to the profile at exit: Backup and PartialSel when
// start-up finished, ShowThemeOfHiddenObj and CheckUpdate = 0 always.
void WriteProfileRunSettings(bool startupFinished);
