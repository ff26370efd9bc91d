/*
 * Implements scaled integer division and the rectangle helpers as functions without shared state.
 * The rectangle functions check their pointers first and report null through their BOOL result.
 * IsRectEmpty holds the single definition of emptiness, and the intersection and union both rely
 * on it. Those two finish reading their inputs before they write, so the destination may be one of
 * the sources.
 */
#include "win/types.h"

#include <cstdint>
#include <cstdlib>

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // Widened before multiplying, since the product of two ints can need 63 bits.
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const bool negative = (product < 0) != (c < 0);
  // Magnitudes fit: |product| <= 2^62, |c| <= 2^31.
  const std::uint64_t num =
      product < 0 ? static_cast<std::uint64_t>(-product) : static_cast<std::uint64_t>(product);
  // Widened before negating: -2147483648 has no positive counterpart in 32 bits.
  const std::uint64_t den = c < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(c))
                                  : static_cast<std::uint64_t>(c);
  // MulDiv(-7, 1, 2) has num 7 and den 2, so (7 + 1) / 2 = 4, and the sign gives -4. Working on
  // magnitudes makes both signs round alike.
  const std::uint64_t q = (num + den / 2) / den;  // halves away from zero
  if (q > 2147483647u) return -1;
  const std::int64_t r = static_cast<std::int64_t>(q);
  return static_cast<int>(negative ? -r : r);
}

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

// Null counts as empty.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  // Both sides move, so the width changes by 2 * dx. Negative values shrink: left 0, right 10 with
  // dx -6 becomes left 6, right 4, which is empty.
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b; }

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Takes the larger left and top and the smaller right and bottom. Spans 0 to 10 and 10 to 20
  // give left 10 and right 10, so touching rectangles do not intersect.
  RECT r{a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
         a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  const bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    SetRectEmpty(dst);
    return FALSE;
  }
  // An empty input is ignored; otherwise its coordinates would stretch the result, as an all-zero
  // rectangle would pull the corner to 0, 0.
  if (ea) {
    *dst = *b;
    return TRUE;
  }
  if (eb) {
    *dst = *a;
    return TRUE;
  }
  *dst = RECT{a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
              a->right > b->right ? a->right : b->right,
              a->bottom > b->bottom ? a->bottom : b->bottom};
  return TRUE;
}
