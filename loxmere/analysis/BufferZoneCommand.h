// Buffer zones around the selected areas, curves and points of the active
// layer: region areas covering everything within a width of them, with the
// selected areas cut out of the zones around them (outside buffers) or the
// bands inside the areas (inside buffers, negative widths).
#pragma once

#include <cstdint>

// Object-kind bits of the zones: points, areas, curves.
enum : std::uint16_t { BZ_POINTS = 1, BZ_AREAS = 2, BZ_CURVES = 4 };

// Makes the zones in one undo transaction "Creation" and selects only them,
// at the top of the active layer's drawing order. The width is in the
// document's distance units (0 makes nothing), the tolerance a fraction of
// it. Every zone is computed before the document changes. Answers true only
// when a zone was made; a locked layer is refused with message 5207.
bool CreateBufferZones(std::uint16_t kinds, double width, double tolerance);
