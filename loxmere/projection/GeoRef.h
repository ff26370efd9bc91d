// Placement of imported boundary data: a fixed transform written in the
// source (a 4x4 matrix or six affine parameters) or a georeference system
// fitted to control points by the projection library.
#pragma once

#include "base/Rect.h"
#include "base/Transform.h"
#include "zoride/zoride.h"

class CGeoRefSystem {
 public:
  CGeoRefSystem() = default;
  virtual ~CGeoRefSystem();
  CGeoRefSystem(const CGeoRefSystem&) = delete;
  CGeoRefSystem& operator=(const CGeoRefSystem&) = delete;

  // Deletes an existing system, then fits one; true when the library made
  // one (the previous system is gone in either case).
  bool Create(const ZORide::GEOREF& georef);
  void Release();
  bool HasSystem() const { return m_handle != nullptr; }
  // Source to map coordinates in place; false without a system.
  bool Forward(GPOINT* points, int n);

 private:
  ZORide::HGEOREF m_handle = nullptr;
};

class CCoordTransform {
 public:
  CCoordTransform();
  virtual ~CCoordTransform() = default;

  // x' = a0 x + a1 y + a2, y' = a3 x + a4 y + a5; the matrix becomes the
  // identity, mode 2.
  void SetAffine(double a0, double a1, double a2, double a3, double a4, double a5);
  // Mode 1: points go through the matrix (z = 0, perspective divide).
  void SetMatrix(const CMatrix4x4& matrix);
  // Null objects are the program's internal error. Always true.
  static bool Apply(CCoordTransform* transform, GPOINT* points, int n);
  static void ApplyAffine(CCoordTransform* transform, GPOINT* points, int n);

  CMatrix4x4 matrix;
  double affine[6] = {};
  int mode = 0;  // 0 none, 1 matrix, 2 affine
  int set = 0;   // 1 once given parameters
};

struct ImportGeoReference {
  BYTE georeferenced = 0;
  BYTE useTransform = 0;  // 1 the transform, 0 the control-point system
  CCoordTransform transform;
  CGeoRefSystem system;
};

// The import's placement of a batch of vertices (called only when the
// block's georeferenced flag is set); a system's failure leaves the points.
void ApplyImportTransform(ImportGeoReference* block, GPOINT* points, int n);
