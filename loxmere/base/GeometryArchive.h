// Archive forms of the geometry types: little-endian IEEE doubles in field
// order, no header. GRECT 32 bytes (left, top, right, bottom), CAffine2D 48
// bytes (m11, m12, m21, m22, dx, dy), CMatrix4x4 128 bytes (index order).
// Writing to a loading archive or reading from a storing one raises the
// archive exception (read-only / write-only).
#pragma once

#include "base/Transform.h"

class CArchive;

CArchive& operator<<(CArchive& ar, const GRECT& r);
CArchive& operator>>(CArchive& ar, GRECT& r);
CArchive& operator<<(CArchive& ar, const CAffine2D& m);
CArchive& operator>>(CArchive& ar, CAffine2D& m);
CArchive& operator<<(CArchive& ar, const CMatrix4x4& m);
CArchive& operator>>(CArchive& ar, CMatrix4x4& m);
