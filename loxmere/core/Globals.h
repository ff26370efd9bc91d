// Program-wide values set at start-up from map.ini (section "Loxmere") and
// the "Settings" section of the profile (shell/RunSettings.h reads them).
#pragma once

#include <cstdint>

// Logical page units per inch (map.ini LogPerInch; 0 there gives 1000000).
extern int g_logPerInch;
// Page-coordinate limits: -max..max with max = LogSpace x 0.5 x g_logPerInch
// rounded and saturated to 32 bits (+-120000000 before start-up).
extern int g_logSpaceMin;
extern int g_logSpaceMax;
// The largest vertex count of one object.
extern int g_maxPoints;

// Profile values of "Settings" read at start-up.
extern int g_handleSize;            // HandleSize, 0 gives 63
extern int g_aperture;              // Aperture, 0 gives 50
extern uint16_t g_pageUnits;        // PageUnits, default 1
extern bool g_backupOnSave;         // Backup
extern bool g_partialSel;           // PartialSel
extern bool g_rulerOrgAtTopLeft;    // RulerOrgAtTopLeft
extern bool g_showThemeOfHiddenObj; // ShowThemeOfHiddenObj
extern bool g_projectBitmap;        // ProjectBitmap
extern bool g_saveLineAfterMeasuring;  // SaveLineAfterMeasuring
extern bool g_dblClkToEndSplineDraw;   // DblClkToEndSplineDraw, default 1
extern bool g_refineBlockSelect;       // RefineBlockSelect
extern bool g_allowCheckForUpdate;     // AllowCheckForUpdatePeriodically

// The LogSpace value in use (inches of page space; 240 unless map.ini says
// otherwise within 10..2000).
extern unsigned g_logSpace;
