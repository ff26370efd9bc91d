// A double as an int: truncated toward zero, clamped to INT_MIN..INT_MAX
// (a NaN gives 0).
#pragma once

int ClampDoubleToInt(double x);
