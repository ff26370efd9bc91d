// Test fixture of the drawing tests: a scene that uses most kinds of
// primitive, drawn on any output context (no Qt: the program's tests use it
// too).
#pragma once

#include "vazudur2/Gdc.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

inline void SolidFill(CGDC& g, COLORREF c) {
  g.SetFillStyle(IMA_FS_SOLID);
  g.SetFillColor(c);
}

// The scene drawn on both devices: lines, fills, hatches, a lake, an
// ellipse and markers (text is left out: the two rasterisers place glyphs
// differently).
inline void Scene(CGDC& g) {
  g.SetLineColor(kBlack);
  g.SetLineWidth(30);
  SolidFill(g, RGB(200, 220, 40));
  g.Rectangle(20, 20, 180, 100);
  g.SetFillStyle(IMA_FS_CROSS);
  g.SetFillColor(kBlue);
  g.SetFillBkMode(IMA_OPAQUE);
  g.SetFillBkColor(RGB(255, 255, 200));
  IMAPOINT tri[] = {{200, 20}, {300, 120}, {200, 120}};
  g.Polygon(tri, 3);
  SolidFill(g, RGB(0, 160, 0));
  IMAPOINT island[] = {{40, 130}, {180, 130}, {180, 230}, {40, 230}, {80, 160}, {140, 160}, {140, 200}, {80, 200}};
  int rings[] = {4, 4};
  g.PolyPolygon(island, rings, 2);
  SolidFill(g, kRed);
  g.Ellipse(200, 140, 300, 220);
  g.SetLineWidth(80);
  g.SetLineColor(RGB(128, 0, 128));
  IMAPOINT zig[] = {{20, 260}, {100, 240}, {180, 280}, {300, 250}};
  g.Polyline(zig, 4);
  g.SetMarker(-1 - IMA_MK_SQUARE);
  g.SetMarkerSize(12);
  g.SetMarkerColors(kBlue, kBlack);
  IMAPOINT m[] = {{250, 280}, {280, 280}};
  g.DrawMarker(m, 2);
}

}  // namespace
