// The benchmarks' longitude/latitude shapefile: rows of 1 000 ellipses round
// the globe from 75 degrees south, each of `vertices` vertices, with a
// two-field table (PID, VALUE) and a .prj of WGS 84 when asked.
#pragma once

#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace lxbench {

// base: the path without its extension.
inline void WriteLonLatShapefile(const std::string& base, int polygons, int vertices, bool withPrj)
{
  SHPHandle shp = SHPCreate(base.c_str(), SHPT_POLYGON);
  DBFHandle dbf = DBFCreate(base.c_str());
  DBFAddField(dbf, "PID", FTString, 12, 0);
  DBFAddField(dbf, "VALUE", FTDouble, 12, 3);
  std::vector<double> x(static_cast<size_t>(vertices));
  std::vector<double> y(static_cast<size_t>(vertices));
  for (int i = 0; i < polygons; ++i) {
    const double cx = (i % 1000) * 0.36 - 180 + 0.18;
    const double cy = (i / 1000) * 1.5 - 75 + 0.75;
    for (int k = 0; k < vertices - 1; ++k) {
      const double a = -2 * M_PI * k / (vertices - 1);
      x[static_cast<size_t>(k)] = cx + 0.15 * std::cos(a);
      y[static_cast<size_t>(k)] = cy + 0.6 * std::sin(a);
    }
    x[static_cast<size_t>(vertices - 1)] = x[0];
    y[static_cast<size_t>(vertices - 1)] = y[0];
    SHPObject* o = SHPCreateSimpleObject(SHPT_POLYGON, vertices, x.data(), y.data(), nullptr);
    SHPWriteObject(shp, -1, o);
    SHPDestroyObject(o);
    DBFWriteStringAttribute(dbf, i, 0, ("P" + std::to_string(i)).c_str());
    DBFWriteDoubleAttribute(dbf, i, 1, i * 0.5);
  }
  SHPClose(shp);
  DBFClose(dbf);
  if (withPrj)
    if (FILE* f = std::fopen((base + ".prj").c_str(), "w")) {
      std::fputs("GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                 "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]",
                 f);
      std::fclose(f);
    }
}

}  // namespace lxbench
