// The grid's resampling and file operations as members: each forwards to
// the code that does the work.
#include "meshcraft/Grid.h"

#include "meshcraft/GridIO/GridFiles.h"
#include "meshcraft/GridResample.h"

namespace grd {

double CGrid::Resample(double x, double y, int method) const { return grd::Resample(*this, x, y, method); }

double CGrid::ClippedResample(double x, double y, int method) const
{
    return grd::ClippedResample(*this, x, y, method);
}

bool CGrid::ClippedResample(double x, double y, int method, double& z) const
{
    return grd::ClippedResample(*this, x, y, method, z);
}

bool CGrid::ImportHeader(const char* path) { return ImportGridHeader(*this, path); }

bool CGrid::Import(const char* path, SubGrid* window) { return ImportGrid(*this, path, window); }

bool CGrid::Export(const char* path, int format, bool updateZLimits)
{
    return ExportGrid(*this, path, format, updateZLimits);
}

}  // namespace grd
