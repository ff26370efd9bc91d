/*
 * Defines the values in force until the settings are read; the limits match the others, as 240 x
 * 0.5 x 1000000 gives 120000000.
 */
#include "core/Globals.h"

int g_logPerInch = 1000000;
int g_logSpaceMin = -120000000;
int g_logSpaceMax = 120000000;
int g_maxPoints = 0x0FFFFFFF;
unsigned g_logSpace = 240;

int g_handleSize = 63;
int g_aperture = 50;
uint16_t g_pageUnits = 1;
bool g_backupOnSave = false;
bool g_partialSel = false;
bool g_rulerOrgAtTopLeft = false;
bool g_showThemeOfHiddenObj = false;
bool g_projectBitmap = false;
bool g_saveLineAfterMeasuring = false;
bool g_dblClkToEndSplineDraw = true;
bool g_refineBlockSelect = false;
bool g_allowCheckForUpdate = false;
