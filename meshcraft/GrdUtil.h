// Small helpers shared across the library: text and paths for the file
// readers, rounding, the diamond pseudo-angle and nice intervals.
#pragma once

#include <string>

namespace grd {

void CopyString(char* dst, const char* src, int size);
bool FormatString(std::string& text, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
const char* GetFileNamePart(const char* path);
const char* FindExtension(const char* path);
void ChangeExtension(char* path, const char* ext, bool replace);
void ChangeExtension(std::string& path, const char* ext, bool replace);
void CommasToSpaces(char* line);
double DiamondAngle(double angle);
double AngleFromDiamond(double p);
double RoundHalfAway(double x);
double RoundToSignificant(double x, int digits);
double TruncateToSignificant(double x, int digits);
double RoundUpToSignificant(double x, int digits);
double RoundToMultiple(double a, double b);
int RoundIntToMultiple(int a, int b);
double NiceInterval(double min, double max, int n, double* niceMin, double* niceMax);

}  // namespace grd
