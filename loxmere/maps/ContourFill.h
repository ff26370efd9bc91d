// Filled contours: the traced pieces of each level linked into closed
// rings (border lines closed along the grid border), grouped into bands.
// A band of level k stands for the values from level k up to the next level
// that has lines; its rings outline the region at or above level k and keep
// it on their right. Filled with even-odd filling, a band's rings together
// with the next band's rings (its holes), and the grid rectangle for the
// band at the border, cover the values of that band only.
//
// The set keeps the lines it links alive (shared), so a set kept by the
// undo journal after the lines were rebuilt never points into freed lines.
#pragma once

#include <memory>
#include <vector>

#include "geom/Rect.h"
#include "maps/ContourTrace.h"

// Level index of the band below the first level.
constexpr int CONTOUR_BAND_BELOW = -1;

class ContourFillSet {
 public:
  struct Band {
    int firstRing = 0;
    int ringCount = 0;
    int vertexTotal = 0;
    int level = 0;
  };
  struct Ring {
    int firstPiece = 0;
    int pieceCount = 0;
  };
  // A piece is a whole line's points (line >= 0) or a run of the corner
  // ring (line -1, from entry cornerStart).
  struct Piece {
    int line = -1;
    int cornerStart = 0;
    int count = 0;
  };

  // Links the lines. levels: the level values (ascending); zMin, zMax and
  // the first node's value (row 0, column 0) with its blank state are the
  // grid's. Internal errors (a broken chain) raise the internal error.
  ContourFillSet(std::shared_ptr<const ContourLineSet> lines, std::vector<double> levels, double zMin, double zMax,
                 double firstNode, bool firstNodeBlank);

  const std::vector<Band>& Bands() const { return m_bands; }
  const std::vector<Ring>& Rings() const { return m_rings; }
  const std::vector<Piece>& Pieces() const { return m_pieces; }
  const ContourLineSet& Lines() const { return *m_lines; }
  // The level index of the band at the grid border (-1 below the first
  // level, -2 blanked).
  int OuterBand() const { return m_outerBand; }
  // The largest vertex and ring counts of two consecutive bands (buffer
  // sizes of the filling).
  int MaxVertices() const { return m_maxVertices; }
  int MaxRings() const { return m_maxRings; }

  // The points of one ring, closed (first point repeated at the end).
  void RingPoints(int ring, std::vector<GPOINT>* out) const;
  // The poly-polygon that fills band b: the grid rectangle when b is the
  // outer band, b's rings and, unless b is the last band, the next band's.
  // Rings of 3 points or fewer are left out. Returns the ring count.
  int BandPolygon(int band, std::vector<GPOINT>* points, std::vector<int>* counts) const;

  // The unit-square corner ring (0,1), (1,1), (1,0), (0,0) twice over.
  static const GPOINT kCorners[8];

 private:
  void ComputeOuterBand(double zMin, double zMax, double firstNode, bool firstNodeBlank);
  int HighestLevelNotAbove(double value) const;
  void OpenBand(int level);
  void AddChain(int line, std::vector<char>* linked);
  void AddCorners(int fromSide, int count);
  int PieceSize(const Piece& piece) const;

  std::shared_ptr<const ContourLineSet> m_lines;
  std::vector<double> m_levels;
  std::vector<Band> m_bands;
  std::vector<Ring> m_rings;
  std::vector<Piece> m_pieces;
  int m_outerBand = CONTOUR_BAND_BELOW;
  int m_maxVertices = 0;
  int m_maxRings = 0;
};

// Without lines the grid lies wholly between two levels: the level whose
// fill covers the whole grid, the highest below (zMin + zMax) / 2; -1 when
// no level is below it.
int ContourLevelWithoutLines(const std::vector<double>& levels, double zMin, double zMax);
