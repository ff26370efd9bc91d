#include "thematic/MapGrid.h"

#include <cstring>
#include <new>
#include <vector>

#include "afx/Archive.h"
#include "objects/DisplayObject.h"
#include "thematic/SharedRecords.h"

namespace {

double Spacing(double lo, double hi, int n) {
  return (n <= 1 || !(hi > lo)) ? 0.0 : (hi - lo) / (n - 1);
}

// Reads n doubles in pieces, so that a count beyond the data ends at the end
// of the data before anything large is allocated.
void ReadDoubles(CArchive& ar, std::vector<double>& out, long long n) {
  out.clear();
  const long long piece = 65536;
  for (long long done = 0; done < n;) {
    long long take = n - done < piece ? n - done : piece;
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(take));
    for (long long i = 0; i < take; ++i) ar >> out[at + static_cast<size_t>(i)];
    done += take;
  }
}

}  // namespace

void CMapGrid::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<int>(m_nCol) << static_cast<int>(m_nRow);
    ar << m_xMin << m_xMax << m_yMin << m_yMax << m_zMin << m_zMax;
    ar << Spacing(m_xMin, m_xMax, m_nCol) << Spacing(m_yMin, m_yMax, m_nRow);
    ar << static_cast<int>(m_FileFormat);
    WriteArchiveString(ar, CString(m_FileName));
    const double* nodes = GetData();
    BYTE hasNodes = nodes ? 1 : 0;
    ar << hasNodes;
    if (nodes) {
      long long n = static_cast<long long>(m_nRow) * m_nCol;
      for (long long i = 0; i < n; ++i) ar << nodes[i];
    }
    const grd::CFaults& faults = GetFaults();
    ar << faults.GetPolylineCount();
    for (int i = 0; i < faults.GetPolylineCount(); ++i) {
      const grd::CFaults::Polyline& line = faults.GetPolyline(i);
      ar << static_cast<int>(line.size());
      for (const grd::xy& v : line) ar << v.x << v.y;
    }
    return;
  }

  Initialize();
  try {
    Load(ar);
  } catch (const std::bad_alloc&) {
    Initialize();
    AfxThrowMemoryException();
  } catch (CException*) {
    Initialize();
    throw;
  }
}

void CMapGrid::Load(CArchive& ar) {
  int nCol = 0, nRow = 0;
  ar >> nCol >> nRow;
  double xMin, xMax, yMin, yMax, zMin, zMax, dx, dy;
  ar >> xMin >> xMax >> yMin >> yMax >> zMin >> zMax >> dx >> dy;
  int format = 0;
  ar >> format;
  CString name;
  ReadArchiveString(ar, name);
  BYTE hasNodes = 0;
  ar >> hasNodes;
  std::vector<double> nodes;
  if (hasNodes) {
    CheckCount(nRow, 1, kMaxAllocDim);
    CheckCount(nCol, 1, kMaxAllocDim);
    ReadDoubles(ar, nodes, static_cast<long long>(nRow) * nCol);
  }
  int faultCount = 0;
  ar >> faultCount;
  CheckCount(faultCount, 0, 0x7FFFFFFF);
  grd::CFaults faults;
  for (int i = 0; i < faultCount; ++i) {
    int n = 0;
    ar >> n;
    CheckCount(n, 0, 0x7FFFFFFF);
    std::vector<double> xy;
    ReadDoubles(ar, xy, 2LL * n);
    grd::CFaults::Polyline line(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) line[static_cast<size_t>(k)] = {xy[2 * k], xy[2 * k + 1]};
    faults.AddPolyline(line);
  }

  // Everything is read: the grid takes it.
  if (hasNodes) {
    try {
      Allocate(nRow, nCol);
    } catch (int) {
      AfxThrowMemoryException();
    }
    std::memcpy(GetWritableData(), nodes.data(), nodes.size() * sizeof(double));
  }
  m_nCol = nCol;
  m_nRow = nRow;
  m_xMin = xMin;
  m_xMax = xMax;
  m_yMin = yMin;
  m_yMax = yMax;
  m_zMin = zMin;
  m_zMax = zMax;
  m_FileFormat = format;
  SetFileName(name);
  SetFaults(faults);
  InvalidateStatistics();
}
