// The longitude/latitude shapefile the import and choropleth benchmarks
// read: `polygons` ellipses of 100 vertices in rows of 1 000 round the
// globe from 75 degrees south, a PID text and a VALUE number per row, and a
// .prj of WGS 84 when asked.
#pragma once

#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace lonlatfile {

constexpr int kVertices = 100;

// The base path of the files written (folder/name + .shp, .shx, .dbf, .prj).
inline std::string Write(const std::string& folder, const std::string& name, int polygons, bool withPrj)
{
  std::string b = folder + "/" + name;
  SHPHandle shp = SHPCreate(b.c_str(), SHPT_POLYGON);
  DBFHandle dbf = DBFCreate(b.c_str());
  DBFAddField(dbf, "PID", FTString, 12, 0);
  DBFAddField(dbf, "VALUE", FTDouble, 12, 3);
  std::vector<double> x(kVertices);
  std::vector<double> y(kVertices);
  for (int i = 0; i < polygons; ++i) {
    const double cx = (i % 1000) * 0.36 - 180 + 0.18;
    const double cy = (i / 1000) * 1.5 - 75 + 0.75;
    for (int k = 0; k < kVertices - 1; ++k) {
      const double a = -2 * M_PI * k / (kVertices - 1);
      x[k] = cx + 0.15 * std::cos(a);
      y[k] = cy + 0.6 * std::sin(a);
    }
    x[kVertices - 1] = x[0];
    y[kVertices - 1] = y[0];
    SHPObject* o = SHPCreateSimpleObject(SHPT_POLYGON, kVertices, x.data(), y.data(), nullptr);
    SHPWriteObject(shp, -1, o);
    SHPDestroyObject(o);
    DBFWriteStringAttribute(dbf, i, 0, ("P" + std::to_string(i)).c_str());
    DBFWriteDoubleAttribute(dbf, i, 1, i * 0.5);
  }
  SHPClose(shp);
  DBFClose(dbf);
  if (withPrj)
    if (FILE* f = std::fopen((b + ".prj").c_str(), "w")) {
      std::fputs("GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                 "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]",
                 f);
      std::fclose(f);
    }
  return b;
}

}  // namespace lonlatfile
