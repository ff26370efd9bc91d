// The pictures of the map wizard's panel: for each map type a little map of
// six regions of a made-up land drawn the way that type shows its data,
// and for the thematic types a legend under it. White is the mask colour:
// the page's background shows there.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "afx/ListBoxDraw.h"
#include "linkcommands/MapWizard.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"

namespace {

// WindowProc leaves out pixels of exactly this value, so anything meant to be seen must differ
// from it, if only slightly.
constexpr COLORREF kMask = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(40, 40, 40);
constexpr COLORREF kPaper = RGB(250, 246, 232);  // no region is pure white

// The outline has eight points, corners and bent side middles in turn. The centre is the mean of
// the four corners alone: for the first region (40.75, 99).
struct Region {
  std::vector<IMAPOINT> outline;
  IMAPOINT centre;
  double value;      // 0..1
  int territory;     // 0..2
};

// The corners the regions share: three rows of four.
const IMAPOINT kCorner[3][4] = {{{12, 58}, {65, 46}, {118, 54}, {163, 64}},
                                {{16, 152}, {70, 140}, {112, 160}, {160, 146}},
                                {{22, 252}, {62, 266}, {121, 246}, {158, 258}}};
// A side from p to q bent a little at its middle: the same for both
// regions that share it (sides across by 5, sides down by -6).
IMAPOINT Bend(IMAPOINT p, IMAPOINT q, double by)
{
  // Moves the middle at right angles to the side. From (0,0) to (10,0) by 5 gives (5,5), lower on
  // the picture; from (0,0) to (0,10) by -6 gives (6,5), to the right. Swapping p and q bends the
  // other way, so each user of a side must pass its ends in the same order.
  const double mx = (p.x + q.x) / 2, my = (p.y + q.y) / 2, dx = q.x - p.x, dy = q.y - p.y;
  // At least 1, so that two equal points do not divide by zero.
  const double len = std::max(1.0, std::hypot(dx, dy));
  return IMAPOINT{mx - dy / len * by, my + dx / len * by};
}
constexpr double kAcross = 5, kDown = -6;

// Three columns and two rows of regions between the corners.
const std::vector<Region>& Regions()
{
  static const std::vector<Region> regions = [] {
    const double values[6] = {0.25, 0.9, 0.55, 0.7, 0.35, 0.6};
    const int territories[6] = {0, 0, 1, 2, 2, 1};
    std::vector<Region> out;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) {
        Region g;
        const IMAPOINT a = kCorner[r][c], b = kCorner[r][c + 1], d = kCorner[r + 1][c + 1], e = kCorner[r + 1][c];
        // The ring runs clockwise from the top left, yet the lower side is bent as (e, d) and the
        // left one as (a, e), left to right and top to bottom. The neighbours use the same order,
        // so shared sides meet without gaps or overlaps.
        g.outline = {a, Bend(a, b, kAcross), b, Bend(b, d, kDown), d, Bend(e, d, kAcross), e, Bend(a, e, kDown)};
        g.centre = {(a.x + b.x + d.x + e.x) / 4, (a.y + b.y + d.y + e.y) / 4};
        // Regions are numbered row by row: 0 to 2 above, 3 to 5 below.
        g.value = values[r * 3 + c];
        g.territory = territories[r * 3 + c];
        out.push_back(g);
      }
    return out;
  }();
  return regions;
}

COLORREF Blend(COLORREF a, COLORREF b, double t)
{
  // t must lie in 0 to 1: 0 gives a, 1 gives b, and values outside could leave the range of a
  // byte. Between 44 and 215, t 0.5 gives 129.5, rounded to 130.
  auto ch = [t](int x, int y) { return static_cast<BYTE>(std::lround(x + (y - x) * t)); };
  return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}
COLORREF Ramp(double t) { return Blend(RGB(253, 231, 150), RGB(178, 24, 43), t); }
const COLORREF kSeries[3] = {RGB(49, 112, 190), RGB(236, 152, 40), RGB(76, 160, 80)};

void Fill(CGDC& g, COLORREF colour, int style = IMA_FS_SOLID)
{
  // These settings stay on the context, so every shape with another fill needs its own call. The
  // paper background shows between the lines of a hatch.
  g.SetFillColor(colour);
  g.SetFillBkColor(kPaper);
  g.SetFillBkMode(IMA_OPAQUE);
  g.SetFillStyle(style);
}
void Line(CGDC& g, COLORREF colour, double width = 1)
{
  // Sets the solid style each time, because borderless shapes leave the null line style behind.
  g.SetLineStyle(IMA_LS_SOLID);
  g.SetLineColor(colour);
  g.SetLineWidthLogical(width);
}

// The regions, each filled by its colour (none: paper), outlined.
template <class ColourOf>
void DrawRegions(CGDC& g, ColourOf colourOf, double width = 1, int style = IMA_FS_SOLID)
{
  for (size_t i = 0; i < Regions().size(); ++i) {
    const Region& r = Regions()[i];
    Fill(g, colourOf(r, i), style);
    Line(g, kInk, width);
    g.Polygon(r.outline.data(), static_cast<int>(r.outline.size()));
  }
}
void DrawPlainRegions(CGDC& g)
{
  DrawRegions(g, [](const Region&, size_t) { return kPaper; });
}

// Swatches with short bars for labels, under the map.
void DrawLegend(CGDC& g, const std::vector<COLORREF>& colours, bool circles = false)
{
  // Starts below the land, whose lowest corner is at 266. Entries are 20 apart and 14 high, so a
  // fourth ends at 366; a fifth would run past the picture's 380.
  double y = 292;
  for (size_t i = 0; i < colours.size(); ++i, y += 20) {
    Fill(g, colours[i]);
    Line(g, kInk);
    if (circles) {
      // Radii of 5, 7.5 and 10 around x 40, the middle of the rectangular swatches, hint at
      // growing sizes.
      const double s = 5 + 2.5 * static_cast<double>(i);
      g.Ellipse(40 - s, y + 7 - s, 40 + s, y + 7 + s);
    } else {
      g.Rectangle(28, y, 52, y + 14);
    }
    Fill(g, RGB(150, 150, 150));
    g.SetLineStyle(IMA_LS_NULL);
    // The label bars are 60, 52 and 44 long, then 60 again, to look like words of different
    // length.
    g.Rectangle(64, y + 5, 64 + 60 - 8 * static_cast<double>(i % 3), y + 9);
  }
}

bool Inside(const std::vector<IMAPOINT>& ring, double x, double y)
{
  // Counts the sides crossed by a ray to the right of the point; an odd count means inside. A side
  // counts only when its ends lie on different sides of y, which leaves out level sides and with
  // them a division by zero. A corner on the ray is not counted twice.
  bool in = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    if ((ring[i].y > y) != (ring[j].y > y) &&
        x < (ring[j].x - ring[i].x) * (y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x)
      in = !in;
  return in;
}

void DrawPicture(CGDC& g, int type)
{
  const std::vector<Region>& regions = Regions();
  // The cases follow the indexes of the wizard's tree. The shapes overlap, so the order of drawing
  // within a case decides what stays visible.
  switch (type) {
    case 0:  // base map
      DrawPlainRegions(g);
      break;
    case 1:  // hatch map: classed colours and a hatch
      DrawRegions(g, [](const Region& r, size_t) { return Ramp(r.value); });
      // Paints the middle region of the lower row a second time, hatched, over its class colour.
      Fill(g, RGB(120, 60, 40), IMA_FS_FDIAGONAL);
      Line(g, kInk);
      g.Polygon(regions[4].outline.data(), static_cast<int>(regions[4].outline.size()));
      DrawLegend(g, {Ramp(0.1), Ramp(0.4), Ramp(0.7), Ramp(1.0)});
      break;
    case 2: {  // density map: dots by value
      DrawPlainRegions(g);
      // A fixed start value gives the same dots each time the picture is made. The unsigned
      // product may wrap, and 15 of its bits become a number from 0 to 1.
      unsigned seed = 12345;
      auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 16) & 0x7FFF) / 32767.0;
      };
      Fill(g, RGB(30, 30, 30));
      g.SetLineStyle(IMA_LS_NULL);
      for (const Region& r : regions) {
        int placed = 0;
        // A value of 0.25 asks for 17 dots (17.5 cut off). Points are drawn over one box for the
        // whole land, so many miss the region; the limit on tries ends the loop in any case.
        for (int tries = 0; placed < static_cast<int>(r.value * 70) && tries < 2000; ++tries) {
          const double x = 10 + next() * 155, y = 44 + next() * 224;
          if (Inside(r.outline, x, y)) {
            g.Rectangle(x - 1, y - 1, x + 1.5, y + 1.5);
            ++placed;
          }
        }
      }
      break;
    }
    case 3:  // pie map
      DrawPlainRegions(g);
      for (const Region& r : regions) {
        // The three parts add up to 1, so the slices close the circle. For 0.25 they are 0.25,
        // 0.45 and 0.3, or 90, 162 and 108 degrees.
        const double s = 14, parts[3] = {r.value, (1 - r.value) * 0.6, (1 - r.value) * 0.4};
        double at = 90;
        Line(g, kInk);
        for (int k = 0; k < 3; ++k) {
          Fill(g, kSeries[k]);
          g.Pie(r.centre.x - s, r.centre.y - s, r.centre.x + s, r.centre.y + s, at, at + parts[k] * 360);
          at += parts[k] * 360;
        }
      }
      DrawLegend(g, {kSeries[0], kSeries[1], kSeries[2]});
      break;
    case 4:  // bar map
      DrawPlainRegions(g);
      for (const Region& r : regions) {
        const double heights[3] = {r.value * 34, (1 - r.value) * 30, 12 + r.value * 10};
        Line(g, kInk);
        for (int k = 0; k < 3; ++k) {
          Fill(g, kSeries[k]);
          // Three bars of 8 make 24, so starting 12 to the left centres the group.
          const double x = r.centre.x - 12 + 8 * k;
          g.Rectangle(x, r.centre.y + 14 - heights[k], x + 8, r.centre.y + 14);
        }
      }
      DrawLegend(g, {kSeries[0], kSeries[1], kSeries[2]});
      break;
    case 5:  // symbol map: graduated circles
      DrawPlainRegions(g);
      for (const Region& r : regions) {
        // Radius 8.75 for the value 0.25 and 18.5 for 0.9.
        const double s = 5 + r.value * 15;
        Fill(g, RGB(214, 72, 52));
        Line(g, kInk);
        g.Ellipse(r.centre.x - s, r.centre.y - s, r.centre.x + s, r.centre.y + s);
      }
      DrawLegend(g, {RGB(214, 72, 52), RGB(214, 72, 52), RGB(214, 72, 52)}, true);
      break;
    case 6:  // prism map: each region raised by its value over its shadow
      // All shadows come before the first raised top; in a single loop a region's shadow would
      // cover part of a neighbour already drawn.
      for (const Region& r : regions) {
        std::vector<IMAPOINT> shadow = r.outline;
        for (IMAPOINT& p : shadow)
          p.y += 4;
        Fill(g, RGB(90, 90, 110));
        g.SetLineStyle(IMA_LS_NULL);
        g.Polygon(shadow.data(), static_cast<int>(shadow.size()));
      }
      for (const Region& r : regions) {
        std::vector<IMAPOINT> top = r.outline;
        // The value 0.9 lifts a region by 19.8. The lower row is drawn later and so stands in
        // front of the upper one.
        for (IMAPOINT& p : top)
          p.y -= r.value * 22;
        Fill(g, Blend(RGB(120, 170, 220), RGB(30, 70, 140), r.value));
        Line(g, kInk);
        g.Polygon(top.data(), static_cast<int>(top.size()));
      }
      // The middle colour is the even mix of the outer two, matching the blend used for the tops.
      DrawLegend(g, {RGB(120, 170, 220), RGB(75, 120, 180), RGB(30, 70, 140)});
      break;
    case 7: {  // pin map: pins at points of the data file
      DrawPlainRegions(g);
      const IMAPOINT pins[] = {{40, 90}, {92, 80}, {140, 104}, {55, 190}, {100, 214}, {138, 188}, {70, 120}};
      for (const IMAPOINT& p : pins) {
        Line(g, kInk, 1.5);
        // The stem runs 12 down from the listed point and the head is drawn over its upper end, so
        // the pin's tip is below that point.
        const IMAPOINT stem[2] = {{p.x, p.y}, {p.x, p.y + 12}};
        g.Polyline(stem, 2);
        Fill(g, RGB(220, 40, 40));
        g.Ellipse(p.x - 5, p.y - 5, p.x + 5, p.y + 5);
      }
      break;
    }
    case 8:  // line graph map
      DrawPlainRegions(g);
      for (const Region& r : regions) {
        Fill(g, RGB(252, 252, 252));
        Line(g, RGB(120, 120, 120));
        g.Rectangle(r.centre.x - 18, r.centre.y - 14, r.centre.x + 18, r.centre.y + 14);
        IMAPOINT graph[5];
        // The points go from 15 left to 15 right of the centre and from 10 below to 10 above it,
        // which keeps the curve inside its frame. The region's value changes the step of the sine,
        // so the curves differ.
        for (int k = 0; k < 5; ++k)
          graph[k] = {r.centre.x - 15 + 7.5 * k,
                      r.centre.y + 10 - 20 * std::fabs(std::sin((k + 1) * (0.7 + r.value)))};
        Line(g, kSeries[0], 2);
        g.Polyline(graph, 5);
      }
      break;
    case 9:  // flow map: arrows from one region to the others
      DrawPlainRegions(g);
      for (size_t i = 1; i < regions.size(); ++i) {
        const IMAPOINT from = regions[0].centre, to = regions[i].centre;
        // The width stands for the value: 0.9 gives 5.5.
        Line(g, RGB(40, 110, 190), 1 + 5 * regions[i].value);
        g.SetLineEnds(0, 2);
        g.SetLineEndScale(0.08);
        // Stops at 88 percent of the way, short of the target region's centre.
        const IMAPOINT arrow[2] = {from, {from.x + (to.x - from.x) * 0.88, from.y + (to.y - from.y) * 0.88}};
        g.Polyline(arrow, 2);
        // Line ends stay set on the context; without this, later lines would get arrow heads too.
        g.SetLineEnds(0, 0);
      }
      break;
    case 10: {  // gradient map: a surface of colour bands inside the land
      // cells of the surface whose middle lies in the land
      for (double y = 40; y < 272; y += 4)
        for (double x = 8; x < 168; x += 4) {
          // The product of sine and cosine lies between -1 and 1, so t keeps to the 0 to 1 that
          // Blend needs.
          const double t = 0.5 + 0.5 * std::sin(x / 28.0) * std::cos(y / 40.0);
          bool in = false;
          for (const Region& r : regions)
            in = in || Inside(r.outline, x + 2, y + 2);
          if (!in)
            continue;
          Fill(g, Blend(RGB(44, 123, 182), RGB(215, 25, 28), t));
          g.SetLineStyle(IMA_LS_NULL);
          g.Rectangle(x, y, x + 4, y + 4);
        }
      for (const Region& r : regions) {
        // Drawn after the cells and without a fill, so the outlines cover the stepped edge of the
        // surface and the bands stay visible.
        Fill(g, kMask, IMA_FS_NONE);
        Line(g, kInk);
        g.Polygon(r.outline.data(), static_cast<int>(r.outline.size()));
      }
      DrawLegend(g, {RGB(44, 123, 182), Blend(RGB(44, 123, 182), RGB(215, 25, 28), 0.5), RGB(215, 25, 28)});
      break;
    }
    case 11: {  // territory map: regions in three territories, their borders bold
      const COLORREF colours[3] = {RGB(141, 211, 199), RGB(251, 180, 174), RGB(190, 186, 218)};
      DrawRegions(g, [&colours](const Region& r, size_t) { return colours[r.territory]; });
      // the sides between territories: down between the middle and the
      // right column, across under the two left columns
      Fill(g, kMask, IMA_FS_NONE);
      Line(g, kInk, 3);
      // These sides follow from the territories given in Regions(), 0 0 1 above and 2 2 1 below; a
      // change there needs a change here. Bending with the same ends and amounts as the outlines
      // puts the bold line exactly on them.
      for (int r = 0; r < 2; ++r) {
        const IMAPOINT p = kCorner[r][2], q = kCorner[r + 1][2];
        const IMAPOINT side[3] = {p, Bend(p, q, kDown), q};
        g.Polyline(side, 3);
      }
      for (int c = 0; c < 2; ++c) {
        const IMAPOINT p = kCorner[1][c], q = kCorner[1][c + 1];
        const IMAPOINT side[3] = {p, Bend(p, q, kAcross), q};
        g.Polyline(side, 3);
      }
      DrawLegend(g, {colours[0], colours[1], colours[2]});
      break;
    }
    case 12:  // cartogram map: a circle for each region, sized by its value
      // The pale land is finished before the circles. Circles can reach into the next region,
      // which would otherwise be painted over them.
      for (const Region& r : regions) {
        Fill(g, RGB(236, 236, 236));
        Line(g, RGB(190, 190, 190));
        g.Polygon(r.outline.data(), static_cast<int>(r.outline.size()));
      }
      for (const Region& r : regions) {
        // Radius 15.5 for the value 0.25 and 29.8 for 0.9. Regions 1 and 2 are close enough for
        // their circles to overlap, the later one on top.
        const double s = 10 + r.value * 22;
        Fill(g, Ramp(r.value));
        Line(g, kInk);
        g.Ellipse(r.centre.x - s, r.centre.y - s, r.centre.x + s, r.centre.y + s);
      }
      DrawLegend(g, {Ramp(0.2), Ramp(0.6), Ramp(1.0)}, true);
      break;
    default:
      break;
  }
}

}  // namespace

std::vector<uint32_t> MapWizardPicture(int index)
{
  // An index without a picture gives an empty vector, and the panel then shows only its
  // background.
  if (index < 0 || index > 12)
    return {};
  CDibGDC picture(kMapWizardPictureWidth, kMapWizardPictureHeight, 32);
  // Whatever the drawing does not touch keeps the mask colour and is left out by the panel.
  picture.FillDib(kMask);
  DrawPicture(picture, index);
  std::vector<uint32_t> pixels(static_cast<size_t>(kMapWizardPictureWidth) * kMapWizardPictureHeight);
  for (int y = 0; y < kMapWizardPictureHeight; ++y)
    for (int x = 0; x < kMapWizardPictureWidth; ++x) {
      const COLORREF c = picture.GetDibPixel(x, y);
      // A COLORREF has red in its lowest byte, the result has blue there. The pin red (220, 40,
      // 40) is 0x2828DC as a COLORREF and becomes 0xDC2828.
      pixels[static_cast<size_t>(y) * kMapWizardPictureWidth + x] =
          (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    }
  return pixels;
}

// ---- The panel ------------------------------------------------------------------------------

bool CMapWizPicture::CreateIn(CWnd* page, int type)
{
  m_type = type;
  RECT client;
  page->GetClientRect(&client);
  // 185 wide, which leaves 5 on each side of the picture. The page must already have been
  // enlarged: a client height of 480 gives exactly the 380 the picture needs.
  const RECT place{client.right - 200, 15, client.right - 15, client.bottom - 85};
  if (!Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(place.left, place.top, place.right, place.bottom), page,
              kMapWizardPictureId))
    return false;
  EnableWindowPainting(m_hWnd);  // WM_PAINT paints it
  return true;
}

void CMapWizPicture::SetType(int type)
{
  // Choosing the same type again keeps the pixels and avoids a repaint.
  if (type == m_type)
    return;
  m_type = type;
  // Empty pixels tell the next WM_PAINT to make the new picture. Before the window exists, storing
  // the type is enough.
  m_pixels.clear();
  if (GetSafeHwnd())
    Invalidate(TRUE);
}

LRESULT CMapWizPicture::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // A nonzero answer tells Windows that the background needs no erasing, which avoids a flicker
  // before the paint.
  if (message == WM_ERASEBKGND)
    return 1;  // painted whole with the background
  if (message != WM_PAINT)
    return CWnd::WindowProc(message, wParam, lParam);
  PAINTSTRUCT ps{};
  HDC hdc = BeginPaint(GetSafeHwnd(), &ps);
  if (hdc) {
    CHdcGDC dc(hdc);
    RECT client;
    GetClientRect(&client);
    // the page's background, then the picture centred, its white left out
    dc.SetFillColor(AfxGetSysColor(15));
    dc.SetFillStyle(IMA_FS_SOLID);
    dc.SetLineStyle(IMA_LS_NULL);
    dc.Rectangle(client.left, client.top, client.right + 1, client.bottom + 1);
    // The picture is made at the first paint after a change of type and reused for later ones.
    if (m_pixels.empty())
      m_pixels = MapWizardPicture(m_type);
    if (!m_pixels.empty()) {
      const int w = kMapWizardPictureWidth, h = kMapWizardPictureHeight;
      // Rows of a DIB are padded to a multiple of 4 bytes: 175 pixels take 525 bytes, padded to
      // 528, and in the mask 22, padded to 24.
      const LONG row = DibRowBytes(w, 24), maskRow = DibRowBytes(w, 1);
      std::vector<BYTE> info(sizeof(BITMAPINFOHEADER)), bits(static_cast<size_t>(row) * h);
      // The 8 extra bytes are the mask's two palette entries, which a 1-bit DIB needs after its
      // header.
      std::vector<BYTE> maskInfo(sizeof(BITMAPINFOHEADER) + 8, 0), mask(static_cast<size_t>(maskRow) * h, 0);
      auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
      *header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
      auto* maskHeader = reinterpret_cast<BITMAPINFOHEADER*>(maskInfo.data());
      *maskHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 1, BI_RGB, 0, 0, 0, 2, 2};
      // Makes the second entry white and leaves its reserved byte 0; the first stays black from
      // the zero fill.
      std::memset(maskInfo.data() + sizeof(BITMAPINFOHEADER) + 4, 0xFF, 3);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t c = m_pixels[static_cast<size_t>(y) * w + x];
          // A positive height in the header means the bottom row comes first, so row 0 of the
          // picture goes to row 379 here. The bytes of a pixel are in the order blue, green, red.
          BYTE* p = bits.data() + static_cast<size_t>(h - 1 - y) * row + 3 * x;
          p[0] = static_cast<BYTE>(c & 0xFF);
          p[1] = static_cast<BYTE>((c >> 8) & 0xFF);
          p[2] = static_cast<BYTE>((c >> 16) & 0xFF);
          // Sets the mask bit of each pixel that is to be drawn, the leftmost pixel in the highest
          // bit: x 10 is bit 0x20 of byte 1. White pixels keep 0.
          if (c != 0xFFFFFFu)
            mask[static_cast<size_t>(h - 1 - y) * maskRow + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
      // Integer division keeps the corner on whole pixels, and the target has the picture's own
      // size, so nothing is scaled.
      const double left = ((client.right - client.left) - w) / 2, top = ((client.bottom - client.top) - h) / 2;
      const IMARECT dest{left, top, left + w, top + h};
      dc.DrawDIB(reinterpret_cast<const BITMAPINFO*>(info.data()), bits.data(), &dest,
                 reinterpret_cast<const BITMAPINFO*>(maskInfo.data()), mask.data());
    }
  }
  // Pairs with BeginPaint even when that gave no context, and comes after dc has gone out of
  // scope, since the HDC is no longer valid from here on.
  EndPaint(GetSafeHwnd(), &ps);
  return 0;
}
