// The prism map: heights, the rebuild and update entries, the render into
// an off-screen OpenGL picture, the picture cache and the drawing entry.
#include "maps/PrismMap.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "afx/Input.h"
#include "base/MemoryBlocks.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "core/ProgressGauge.h"
#include "document/LayerDraw.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ChartMapSupport.h"
#include "maps/MapTypeProtocol.h"
#include "maps/OffscreenGL.h"
#include "maps/PrismClasses.h"
#include "maps/PrismMapSheet.h"
#include "maps/PrismView.h"
#include "objects/DL_Text.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/GeometryBuffers.h"
#include "objects/RingRepair.h"
#include "shell/MapApp.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "vazudur2/VKBitmap.h"
#include "view/DrawingContexts.h"
#include "view/GLDib.h"

namespace {

// Replacement for the map's dialog, set by SetPrismMapDialogRunner. While it is null, EditPrismMap
// runs RunPrismMapSheet instead; when set, it gets the same layer and data path and its result is
// returned unchanged.
bool (*g_prismDialog)(PlotLayer*, const char*) = nullptr;
// Compared with the running thread to decide whether RenderPrisms may show a gauge and whether
// DrawPrismMap may write picture bounds back to the objects. The value from static initialisation
// is replaced by RegisterPrismMap, so that call has to come from the interface thread.
std::thread::id g_interfaceThread = std::this_thread::get_id();
// Counts renders that ran to the end, including one whose picture is then dropped because the
// generation moved on. A draw answered from the cache leaves it alone, so callers can tell a new
// render from a reuse.
std::atomic<std::uint64_t> g_renderCount{0};
// The "TransBlt" setting, read on the interface thread for the drawing threads.
std::atomic<int> g_transBlt{1};
// Called from RegisterPrismMap and at the start of ComputePrismHeights, so a changed setting takes
// effect with the next computation of heights. RenderPrismImage just loads the atomic and skips
// the depth mask when it is 0.
void ReadTransBltSetting() { g_transBlt = static_cast<int>(g_app.GetVersionedProfileInt("Settings", "TransBlt", 1)); }

// lightFlags
enum : WORD {
  // Bits of the record's materialFlags. LIGHT_WHITE_WALLS wins over the band colours in WallColor,
  // and LIGHT_ADD_EDGE both draws the edges and turns on the polygon offset that keeps them
  // visible.
  LIGHT_ENABLE = 0x1,
  LIGHT_EMISSION = 0x2,
  LIGHT_ADD_EDGE = 0x4,
  LIGHT_AREA_EDGE_COLOR = 0x8,
  LIGHT_WHITE_WALLS = 0x10,
  LIGHT_TOP_EDGE_ONLY = 0x20,
};
// Values of the record's colorMethod. RebuildPrismMap and UpdatePrismMap compare with a plain 0
// for COLOR_CLASSES, so the numbers must not be reordered.
enum { COLOR_CLASSES = 0, COLOR_OBJECTS = 1, COLOR_INTERPOLATED = 2 };

// A height of 0 is still a prism, a flat one. DBL_MAX, which ComputePrismHeights stores for
// objects without a usable value, fails the upper limit, and NaN fails both comparisons; such
// objects are drawn as flat outlines.
bool HasPrism(double h) { return h >= 0 && h < 2147483647.0; }

// ---- The cache of a layer's picture ----------------------------------------------

struct ProjectedObject {
  // A plain pointer that may outlive its object, as the picture can be made on another thread.
  // ApplyPrismPictureBounds looks it up in the display list before using it.
  DisplayObject* object = nullptr;
  RECT bounds = {0, 0, 0, 0};
  GPOINT centroid = {0, 0};
  bool hasCentroid = false;
};

// What is kept for one layer between draws. Every access goes through g_cacheMutex. The picture,
// its key and the projected bounds belong together and are replaced in one step at the end of a
// render; FreePrismImageCache clears them together too.
struct PrismCacheEntry {
  // Raised by ComputePrismHeights and MarkPrismForRender. It is part of the render key, so a new
  // number makes the old picture stale, and a render that began under an older number throws its
  // result away. It starts at 1 so that outlineGeneration 0 matches nothing.
  std::uint64_t generation = 1;
  // Set by MarkPrismForRender and cleared by ComputePrismHeights, not by a render. Until the
  // heights are computed again, the record's viewRect is not used, and the scene box comes from
  // the outlines or from the remembered outlineBox.
  bool needsRebuild = false;
  // Values of the colour-class variable, read on the interface thread.
  std::map<const DisplayObject*, double> classValues;
  // The objects' own label points, kept while their centroids show the 3D view.
  std::map<const DisplayObject*, GPOINT> ownCentroids;
  // The RenderKey text of the kept picture. A draw may reuse the picture when its own key is equal
  // and an image is present.
  std::string key;
  // Shared with the blits running at the same time: never changed once made.
  std::shared_ptr<const std::vector<BYTE>> image;
  std::shared_ptr<const std::vector<BYTE>> mask;
  PrismPictureInfo info;
  std::vector<ProjectedObject> projected;
  // True from the moment a render stores its projected bounds until ApplyPrismPictureBounds takes
  // them, so each picture's bounds are written to the objects once.
  bool projectedPending = false;
  // The scene box a render of this generation worked out from the objects'
  // outlines (after a change of their geometry), for the record it drew:
  // the draws that follow take it again instead of reading every object.
  std::uint64_t outlineGeneration = 0;
  // Address of the record the box was worked out for. It is compared, not dereferenced, so it may
  // point to a record that is gone.
  const void* outlineIdentity = nullptr;
  int outlineTallest = 0, outlinePixel = 0;
  GRECT outlineBox{0, 0, 0, 0};
  int outlineSceneHeight = 0;
};

// Not recursive, so code holding it must not call FreePrismImageCache, GetPrismPictureInfo or the
// like. It is released before the map record lock is taken, here and in the other direction, which
// keeps the two from waiting for each other.
std::mutex g_cacheMutex;
// Indexing with [] creates the entry of a layer, while find leaves the map as it is; the query
// functions use find so that asking about a layer without a picture adds nothing.
std::map<const PlotLayer*, PrismCacheEntry>& Cache()
{
  static std::map<const PlotLayer*, PrismCacheEntry> cache;
  return cache;
}

// Returns the layer's live record, or null when it has no prism record. Drawing code holds the
// shared record lock around this call and works on a copy or on values read under that lock.
const PrismMapData* LayerPrismRecord(const PlotLayer* layer)
{
  return static_cast<const PrismMapData*>(GetLayerRecordOfType(const_cast<PlotLayer*>(layer), MAPTYPE_PRISM));
}

// The caller owns the result. Changes are made on such a copy, so a failed rebuild leaves the
// layer's own record as it was.
PrismMapData* CopyPrism(const PrismMapData& source)
{
  auto* copy = new PrismMapData;
  copy->CopyFrom(source);
  return copy;
}

// Page units in one screen pixel, rounded to the nearest and at least 1. With 1000 units per inch
// and 96 dpi the result is 10. An unknown screen resolution gives 1.
int OnePixelInPage() { return std::max(1, g_screenDpiX > 0 ? MulDiv(1, g_logPerInch, g_screenDpiX) : 1); }

// ---- The snapshot a render works from --------------------------------------------

struct SnapObject {
  // One object as the passes need it, copied so that the long OpenGL work can run without the
  // record lock. The pointer is carried along to name the object in the projected bounds; the
  // passes do not read through it.
  DisplayObject* object = nullptr;
  BYTE kind = 0;
  double height = DBL_MAX;
  std::vector<GPOINT> points;
  // Vertex counts, one per ring, not start offsets. Points and curves have a single entry with all
  // their vertices. ForEachRing turns the counts into ranges.
  std::vector<int> rings;
  COLORREF objectColor = RGB(255, 255, 255);
  COLORREF lineColor = 0;
  bool hasClassValue = false;
  double classValue = 0.0;
  GPOINT centroid = {0, 0};
  bool hasCentroid = false;
};

struct Snapshot {
  std::vector<SnapObject> objects;
  // Box of the vertices taken so far. It starts inverted, so the first vertex sets all four sides,
  // and left > right afterwards means that no object was taken.
  GRECT ownBounds = kEmptyGRect;
};

// The colour used when the prisms take their objects' colours. An area gives its foreground colour
// for pattern -2 and its background colour when cover is 2, otherwise white. A curve of line style
// 5 is white too. Anything else uses the marker's fill colour, or 0 without a marker.
COLORREF ObjectColorOf(DisplayObject* obj)
{
  if (obj->m_kind == DOK_AREA) {
    FILLBUNDLE fill;
    if (!obj->GetFillBundle(&fill)) return RGB(255, 255, 255);
    if (fill.pattern == -2) return fill.fgColor;
    if (fill.pattern == -1 || fill.cover != 2) return RGB(255, 255, 255);
    return fill.bgColor;
  }
  if (obj->m_kind == DOK_CURVE) {
    LINEBUNDLE line;
    if (!obj->GetLineBundle(&line)) return RGB(255, 255, 255);
    return line.style == 5 ? RGB(255, 255, 255) : line.color;
  }
  MARKERBUNDLE marker;
  if (obj->GetMarkerBundle(&marker)) return marker.fillColor;
  return 0;
}

// Under the records' shared lock: what the passes draw, the objects taking
// part in display-list order.
Snapshot TakeSnapshot(PlotLayer* layer, const PrismCacheEntry* entry)
{
  Snapshot snap;
  // Held for the whole walk, since heights, vertices and centroids must belong to one state of the
  // objects. ComputePrismHeights changes them under the write scope.
  std::shared_lock<std::shared_mutex> lock(MapRecordMutex());
  CDisplayList* list = layer->GetDisplayList();
  if (!list) return snap;
  const bool hiddenThemes = (layer->GetFlags() & PLF_THEME_OF_HIDDEN) != 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (!obj || !obj->IsBoundaryObject()) continue;
    if (obj->IsHidden() && !hiddenThemes) continue;
    SnapObject s;
    s.object = obj;
    s.kind = obj->m_kind;
    s.height = obj->GetValue();
    CAutoBuffer pb, cb;
    GPOINT* pts = nullptr;
    int rings = 0;
    // The vertices may lie in the local buffers, so they are copied before the buffers go. An
    // object without vertices is skipped here, which is why the point branches later can read
    // points[0] without asking.
    const int n = obj->GetDrawVertices(&pts, &rings, &pb, &cb, true);
    if (n <= 0 || !pts) continue;
    s.points.assign(pts, pts + n);
    if (s.kind == DOK_AREA && rings > 0 && cb.Get()) {
      const int* counts = static_cast<const int*>(cb.Get());
      s.rings.assign(counts, counts + rings);
    } else {
      s.rings.push_back(n);
    }
    s.objectColor = ObjectColorOf(obj);
    LINEBUNDLE line;
    if (obj->GetLineBundle(&line)) s.lineColor = line.color;
    MARKERBUNDLE marker;
    if (s.kind == DOK_POINT && obj->GetMarkerBundle(&marker)) s.lineColor = marker.lineColor;
    if (entry) {
      auto it = entry->classValues.find(obj);
      if (it != entry->classValues.end()) {
        s.hasClassValue = true;
        s.classValue = it->second;
      }
      // The remembered label point comes first: after ApplyPrismPictureBounds the object's own
      // centroid holds a place in the picture, and projecting that again would shift it a second
      // time. Without an entry, the centroid is still the object's own.
      auto own = entry->ownCentroids.find(obj);
      if (own != entry->ownCentroids.end()) {
        s.centroid = own->second;
        s.hasCentroid = true;
      }
    }
    if (!s.hasCentroid) {
      if (GPOINT* c = obj->CentroidRef()) {
        s.centroid = *c;
        s.hasCentroid = true;
      }
    }
    for (const GPOINT& p : s.points) {
      snap.ownBounds.left = std::min(snap.ownBounds.left, p.x);
      snap.ownBounds.right = std::max(snap.ownBounds.right, p.x);
      snap.ownBounds.top = std::min(snap.ownBounds.top, p.y);
      snap.ownBounds.bottom = std::max(snap.ownBounds.bottom, p.y);
    }
    snap.objects.push_back(std::move(s));
  }
  return snap;
}

// ---- OpenGL passes ------------------------------------------------------------

struct RenderState {
  // Shared by the passes of one render. RenderPrismImage fills in the record, heights, layout and
  // texture state; RenderPrisms adds the texture frame and the matrices, which
  // ProjectPrismObjectBounds then relies on.
  const PrismMapData* rec = nullptr;
  int tallest = 0;
  // Every prism of one height (minimum = maximum): no span of heights to
  // spread the spectrum over, so each takes its first colour.
  bool oneHeight = false;
  double stackLevel = 0;
  PrismPictureInfo info;
  std::vector<ProjectedObject>* projected = nullptr;
  bool projectBounds = true;
  // The texture is loaded and applies (tops, and walls unless top only).
  bool textured = false;
  // Points to a local of RenderPrisms and is valid only while that function runs.
  const GLTextureFrame* frame = nullptr;
};

// Texture coordinates of a wall vertex, from its ground position.
void WallTexCoord(const RenderState& st, const GPOINT& p)
{
  // The coordinate is the share of the frame passed from its origin: with x0 = 100 and width =
  // 200, x = 150 gives 0.25. A frame without width or height gives 0 instead of a division by
  // zero. With a top-only texture the walls are untextured and need no coordinates.
  if (!st.textured || !st.frame || (st.rec->texture.flags & PRISM_TEXTURE_TOP_ONLY)) return;
  const GLTextureFrame& f = *st.frame;
  glTexCoord2d(f.width != 0 ? (p.x - f.x0) / f.width : 0, f.height != 0 ? std::fabs(p.y - f.y0) / f.height : 0);
}

// The walls of a textured map: repeated texture, or none with top only.
class WallTextureScope {
 public:
  // Lives for the walls of one object. Its destructor turns texturing on again, since the next
  // object or pass expects it on; when the map has no texture, neither end touches the state.
  explicit WallTextureScope(const RenderState& st) : m_on(st.textured)
  {
    if (!m_on) return;
    if (st.rec->texture.flags & PRISM_TEXTURE_TOP_ONLY) {
      glDisable(GL_TEXTURE_2D);
    } else {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
  }
  ~WallTextureScope()
  {
    if (m_on) glEnable(GL_TEXTURE_2D);
  }
  WallTextureScope(const WallTextureScope&) = delete;
  WallTextureScope& operator=(const WallTextureScope&) = delete;

 private:
  bool m_on;
};

void GLColor(COLORREF c)
{
  float f[4];
  ColorToGLFloats(c, f);
  glColor4fv(f);
}

void SetupPrismLighting(const PrismMapData& rec)
{
  constexpr double kPi = 3.1415926535898;
  // Relies on RenderPrismImage having set the view transform: OpenGL multiplies a light position
  // by the modelview matrix current at the glLightfv call. It also clears colour and depth, so it
  // has to run before anything is drawn.
  glShadeModel(GL_SMOOTH);
  // Turns the horizontal light angle round and into radians. A horzLight of 135 gives 45 degrees,
  // so the cosine and sine are both about 0.707 before they are scaled by c.
  const double a = (180.0 - rec.horzLight) * kPi / 180.0;
  const double v = rec.vertLight * kPi / 180.0;
  // Exactly 90 degrees is taken apart because the cosine of a rounded pi / 2 is a tiny number
  // rather than 0; the light then falls straight down with no sideways part.
  const double c = rec.vertLight == 90.0 ? 0.0 : std::cos(v);
  // The fourth component 0 makes this a direction, as from a light infinitely far away. The z part
  // is scaled by percent; with percent = 50 the vertical part is halved and the light comes in
  // flatter.
  GLfloat dir[4] = {static_cast<GLfloat>(std::cos(a) * c), static_cast<GLfloat>(std::sin(a) * c),
                    static_cast<GLfloat>(std::sin(v) * rec.percent / 100.0), 0.0f};
  GLdouble mv[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  // Takes the translation out of the matrix, so the light direction follows the rotation of the
  // view but not its position. The push and pop leave the view matrix itself unchanged for the
  // drawing.
  mv[12] = mv[13] = mv[14] = 0;
  glPushMatrix();
  glLoadMatrixd(mv);
  glLightfv(GL_LIGHT0, GL_POSITION, dir);
  glPopMatrix();
  const GLfloat white[4] = {1, 1, 1, 1};
  const GLfloat black[4] = {0, 0, 0, 1};
  glLightfv(GL_LIGHT0, GL_AMBIENT, white);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  if (rec.materialFlags & LIGHT_ENABLE) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  }
  // Which material parts follow glColor. The mode is set before GL_COLOR_MATERIAL is enabled,
  // because enabling copies the current colour into the parts of the mode in force.
  glColorMaterial(GL_FRONT_AND_BACK, rec.colorMethod == COLOR_INTERPOLATED ? GL_AMBIENT_AND_DIFFUSE : GL_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glMaterialf(GL_FRONT, GL_SHININESS, 80.0f);
  glClearColor(1, 1, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  // Moves filled faces slightly back in depth, so that edges drawn at the same place win the depth
  // test instead of flickering through the faces.
  if (rec.materialFlags & LIGHT_ADD_EDGE) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1, 1);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void SetPrismObjectColor(const RenderState& st, const SnapObject& o, COLORREF* top, COLORREF* bottom)
{
  // Chooses the colours, makes the top colour current and returns both for the walls. In the class
  // method an object without a class value, or with one outside every class, gets undefinedColor;
  // a class keeps its colour in the field named reserved.
  const PrismMapData& rec = *st.rec;
  switch (rec.colorMethod) {
    case COLOR_CLASSES: {
      COLORREF c = rec.undefinedColor;
      if (o.hasClassValue) {
        const int k = FindPrismClass(rec.colorClasses.classes, rec.colorClasses.classes ? rec.colorClasses.numClasses : 0,
                                     o.classValue);
        if (k >= 0) c = static_cast<COLORREF>(rec.colorClasses.classes[k].reserved);
      }
      *top = *bottom = c;
      break;
    }
    case COLOR_INTERPOLATED: {
      // Position in the spectrum: height 500 with tallest 2000 gives 0.25. The bottom takes the
      // colour at 0, so walls run from the first colour up to that of the height. A tallest of 0,
      // or a single height, gives 0 and avoids the division.
      const double x = st.tallest > 0 && !st.oneHeight ? o.height / st.tallest : 0.0;
      *top = rec.heightColors.GetColor(x);
      *bottom = rec.heightColors.GetColor(0);
      break;
    }
    default:
      *top = *bottom = o.objectColor;
  }
  GLColor(*top);
  if (rec.materialFlags & LIGHT_EMISSION) {
    float f[4];
    ColorToGLFloats(*top, f);
    glMaterialfv(GL_FRONT, GL_EMISSION, f);
  }
}

// A horizontal slice of a wall from z0 to z1, with colour c0 at its foot and c1 at its upper end.
struct Band {
  double z0, z1;
  COLORREF c0, c1;
};

// The colour bands of a wall of height h.
std::vector<Band> ColorBands(const RenderState& st, double h, COLORREF top, COLORREF bottom)
{
  const PrismMapData& rec = *st.rec;
  std::vector<Band> bands;
  // Without a spectrum of at least two nodes, or with one height for all, the wall is a single
  // band from 0 to h.
  if (rec.colorMethod != COLOR_INTERPOLATED || rec.heightColors.GetCount() < 2 || st.oneHeight) {
    bands.push_back({0, h, bottom, top});
    return bands;
  }
  const ColorMap& map = rec.heightColors;
  // Number of nodes that start a band for this height. With nodes at 0, 0.5 and 1, tallest 1000
  // and h = 700, a count of 2 gives the bands 0 to 500 and 500 to 700. The last one ends at h in
  // the top colour, not at the next node.
  const int n = map.FindInterval(st.tallest > 0 ? h / st.tallest : 0.0);
  const ColorNode* nodes = map.GetNodes();
  // ComputePrismHeights sets dataMin to 0 and dataMax to the tallest height in page units, so node
  // positions from 0 to 1 become real z values here.
  const double lo = map.dataMin, hi = map.dataMax;
  for (int i = 0; i < n; ++i) {
    Band b;
    b.z0 = lo + (hi - lo) * nodes[i].position;
    b.c0 = nodes[i].color;
    if (i + 1 < n) {
      b.z1 = lo + (hi - lo) * nodes[i + 1].position;
      b.c1 = nodes[i + 1].color;
    } else {
      b.z1 = h;
      b.c1 = top;
    }
    bands.push_back(b);
  }
  return bands;
}

void WallColor(const PrismMapData& rec, COLORREF bandColor, COLORREF objectColor)
{
  // White walls come first, then the band colour of the interpolated method, then the object
  // colour passed in. The emission has to follow the same choice, or the walls would glow in the
  // colour of the top.
  COLORREF c = objectColor;
  if (rec.materialFlags & LIGHT_WHITE_WALLS)
    c = RGB(255, 255, 255);
  else if (rec.colorMethod == COLOR_INTERPOLATED)
    c = bandColor;
  GLColor(c);
  if (rec.materialFlags & LIGHT_EMISSION) {
    float f[4];
    ColorToGLFloats(c, f);
    glMaterialfv(GL_FRONT, GL_EMISSION, f);
  }
}

void TriangleNormal(const double a[3], const double b[3], const double c[3], double n[3])
{
  // Cross product of c - a and b - a, not scaled to length 1; GL_NORMALIZE does that. With a =
  // (0,0,1), b = (0,0,0) and c = (1,0,0) the result is (0,1,0), so a wall running along x faces
  // along y. Swapping b and c would turn the normal round.
  const double u[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double v[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  n[0] = u[1] * v[2] - u[2] * v[1];
  n[1] = u[2] * v[0] - u[0] * v[2];
  n[2] = u[0] * v[1] - u[1] * v[0];
}

// Calls f with the first vertex and the length of each ring. A count larger than what is left is
// cut down: counts 5 and 4 over 8 vertices give rings of 5 and 3. A ring without vertices ends the
// walk.
template <class F>
void ForEachRing(const SnapObject& o, F f)
{
  int start = 0;
  for (int count : o.rings) {
    const int n = std::min<int>(count, static_cast<int>(o.points.size()) - start);
    if (n <= 0) break;
    f(&o.points[start], n);
    start += n;
  }
}

void DrawPrismWalls(const RenderState& st, const SnapObject& o, COLORREF top, COLORREF bottom)
{
  const PrismMapData& rec = *st.rec;
  const std::vector<Band> bands = ColorBands(st, o.height, top, bottom);
  WallTextureScope texture(st);
  // A point has no sides, so its prism is an upright line, one strip per band, coloured at both
  // ends.
  if (o.kind == DOK_POINT) {
    const GPOINT& p = o.points[0];
    for (const Band& b : bands) {
      glBegin(GL_LINE_STRIP);
      WallColor(rec, b.c1, top);
      WallTexCoord(st, p);
      glVertex3d(p.x, p.y, b.z1);
      WallColor(rec, b.c0, bottom);
      WallTexCoord(st, p);
      glVertex3d(p.x, p.y, b.z0);
      glEnd();
    }
    return;
  }
  // Walls of one colour take it once; interpolated bands colour their
  // vertices.
  const bool banded = rec.colorMethod == COLOR_INTERPOLATED && !(rec.materialFlags & LIGHT_WHITE_WALLS);
  ForEachRing(o, [&](const GPOINT* ring, int n) {
    for (const Band& b : bands) {
      if (!banded) WallColor(rec, b.c1, top);
      glBegin(GL_QUADS);
      // Each pair of neighbouring vertices gives one quad. An area's ring repeats its first vertex
      // at the end, so a square of 5 vertices gets 4 walls; an open curve gets no closing wall.
      for (int k = 1; k < n; ++k) {
        const GPOINT& p0 = ring[k - 1];
        const GPOINT& p1 = ring[k];
        const double a[3] = {p0.x, p0.y, b.z1}, bb[3] = {p0.x, p0.y, b.z0}, c[3] = {p1.x, p1.y, b.z0};
        double nrm[3];
        TriangleNormal(a, bb, c, nrm);
        glNormal3dv(nrm);
        // OpenGL attaches the current colour to each vertex, so the upper colour is set before the
        // two upper vertices and the lower one before the two lower. Smooth shading blends between
        // them and makes the gradient of the band.
        if (banded) WallColor(rec, b.c1, top);
        WallTexCoord(st, p0);
        glVertex3d(p0.x, p0.y, b.z1);
        WallTexCoord(st, p1);
        glVertex3d(p1.x, p1.y, b.z1);
        if (banded) WallColor(rec, b.c0, bottom);
        WallTexCoord(st, p1);
        glVertex3d(p1.x, p1.y, b.z0);
        WallTexCoord(st, p0);
        glVertex3d(p0.x, p0.y, b.z0);
      }
      glEnd();
    }
  });
}

// A point of a segment end moved toward the apex by z / h.
GPOINT TowardApex(const GPOINT& p, const GPOINT& apex, double t)
{
  // t = 0 gives the vertex itself and t = 1 the apex; from x = 0 to an apex at x = 10, t = 0.25
  // gives 2.5.
  return {p.x + (apex.x - p.x) * t, p.y + (apex.y - p.y) * t};
}

void DrawPyramidWalls(const RenderState& st, const SnapObject& o, COLORREF top, COLORREF bottom)
{
  const PrismMapData& rec = *st.rec;
  const double h = o.height;
  const std::vector<Band> bands = ColorBands(st, h, top, bottom);
  ForEachRing(o, [&](const GPOINT* ring, int n) {
    // Each ring gets a pyramid of its own, with an apex above a point inside that ring.
    // DrawPrismEdges and ProjectPrismObjectBounds find the apex the same way, so edges, faces and
    // bounds agree.
    GPOINT apex;
    GetInteriorPoint(ring, n, &apex);
    for (size_t bi = 0; bi < bands.size(); ++bi) {
      const Band& b = bands[bi];
      const bool last = bi + 1 == bands.size();
      // How far the lower and upper ends of the band have moved toward the apex: with h = 200, a
      // band from 50 to 100 has t0 = 0.25 and t1 = 0.5. A pyramid of height 0 runs from 0 to 1, so
      // it still covers its base without dividing by zero.
      const double t0 = h > 0 ? b.z0 / h : 0, t1 = h > 0 ? b.z1 / h : 1;
      for (int k = 1; k < n; ++k) {
        const GPOINT q0 = TowardApex(ring[k - 1], apex, t0), q1 = TowardApex(ring[k], apex, t0);
        const GPOINT u0 = TowardApex(ring[k - 1], apex, t1), u1 = TowardApex(ring[k], apex, t1);
        const double a[3] = {u0.x, u0.y, b.z1}, bb[3] = {q0.x, q0.y, b.z0}, c[3] = {q1.x, q1.y, b.z0};
        double nrm[3];
        TriangleNormal(a, bb, c, nrm);
        glBegin(GL_POLYGON);
        glNormal3dv(nrm);
        WallColor(rec, b.c1, top);
        // The last band ends at h, where both upper corners meet in the apex. One vertex makes it
        // a triangle instead of a quad with two equal corners.
        if (last) {
          glVertex3d(apex.x, apex.y, h);
        } else {
          glVertex3d(u0.x, u0.y, b.z1);
          glVertex3d(u1.x, u1.y, b.z1);
        }
        WallColor(rec, b.c0, bottom);
        glVertex3d(q1.x, q1.y, b.z0);
        glVertex3d(q0.x, q0.y, b.z0);
        glEnd();
      }
    }
  });
}

// Draws lines in their plain colour, without light or texture, for as long as it lives. Texture
// and light come back as they were found. It must be made and destroyed outside glBegin and glEnd,
// where OpenGL does not accept these state changes.
class IsolatedLines {
 public:
  IsolatedLines()
  {
    m_texture = glIsEnabled(GL_TEXTURE_2D);
    m_lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
  ~IsolatedLines()
  {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (m_texture) glEnable(GL_TEXTURE_2D);
    if (m_lighting) glEnable(GL_LIGHTING);
  }

 private:
  GLboolean m_texture, m_lighting;
};

void DrawPrismEdges(const RenderState& st, const SnapObject& o)
{
  const PrismMapData& rec = *st.rec;
  IsolatedLines iso;
  // With LIGHT_AREA_EDGE_COLOR each object keeps its own line colour; otherwise all edges share
  // the record's edgeColor. One glBegin then covers all rings of the object.
  GLColor((rec.materialFlags & LIGHT_AREA_EDGE_COLOR) ? o.lineColor : rec.edgeColor);
  const double h = o.height;
  const bool pyramid = o.kind == DOK_AREA && (rec.flags & PRISM_PYRAMIDS);
  // The strips of every segment, as the line segments they are made of:
  // the top edge, and unless only the top is edged the bottom edge and the
  // upright at each end (a pyramid: the slant from the apex and the foot).
  glBegin(GL_LINES);
  ForEachRing(o, [&](const GPOINT* ring, int n) {
    GPOINT apex{0, 0};
    if (pyramid) GetInteriorPoint(ring, n, &apex);
    for (int k = 1; k < n; ++k) {
      const GPOINT& a = ring[k - 1];
      const GPOINT& b = ring[k];
      if (pyramid) {
        glVertex3d(apex.x, apex.y, h);
        glVertex3d(b.x, b.y, 0);
        glVertex3d(b.x, b.y, 0);
        glVertex3d(a.x, a.y, 0);
      } else {
        glVertex3d(a.x, a.y, h);
        glVertex3d(b.x, b.y, h);
        if (!(rec.materialFlags & LIGHT_TOP_EDGE_ONLY)) {
          glVertex3d(b.x, b.y, 0);
          glVertex3d(a.x, a.y, 0);
          // Neighbouring segments share their uprights: one each.
          glVertex3d(a.x, a.y, 0);
          glVertex3d(a.x, a.y, h);
          // Each segment draws the upright at its start, so the last one adds that at its end;
          // without it an open curve would miss its final upright. A closed square of 5 vertices
          // gives 4 top lines, 4 bottom lines and 5 uprights.
          if (k == n - 1) {
            glVertex3d(b.x, b.y, 0);
            glVertex3d(b.x, b.y, h);
          }
        }
      }
    }
  });
  glEnd();
}

void DrawObjectOutlineAtHeight(const SnapObject& o, double z)
{
  // Used for objects without a prism at z = 0 and for the stacked outlines at stackLevel. The line
  // colour is the object's own, whatever the colour method.
  IsolatedLines iso;
  GLColor(o.lineColor);
  if (o.kind == DOK_POINT) {
    glBegin(GL_POINTS);
    glVertex3d(o.points[0].x, o.points[0].y, z);
    glEnd();
    return;
  }
  ForEachRing(o, [&](const GPOINT* ring, int n) {
    glBegin(GL_LINE_STRIP);
    for (int k = 0; k < n; ++k) glVertex3d(ring[k].x, ring[k].y, z);
    glEnd();
  });
}

bool TessellateTopFace(GLTextureFrame* frame, const SnapObject& o, double z, GLUtesselator* tess)
{
  if (o.rings.empty()) return true;
  std::vector<double> coords;
  try {
    // The tessellator keeps the pointers it is given until gluTessEndPolygon, so the array gets
    // its full size first and must not grow while vertices are added. Each ring uses fewer than
    // its n places.
    coords.resize(o.points.size() * 3);
  } catch (const std::bad_alloc&) {
    SET_ERRLOC();
    ReportError(5001);
    return false;
  }
  gluTessBeginPolygon(tess, frame);
  int start = 0;
  size_t used = 0;
  for (int count : o.rings) {
    const int n = std::min<int>(count, static_cast<int>(o.points.size()) - start);
    if (n <= 0) break;
    gluTessBeginContour(tess);
    const double* prev = nullptr;
    // Starts at n - 2 because the last vertex repeats the first and the tessellator closes
    // contours itself. The ring is handed over in reverse order.
    for (int i = n - 2; i >= 0; --i) {
      double* v = &coords[3 * used++];
      v[0] = o.points[start + i].x;
      v[1] = o.points[start + i].y;
      v[2] = z;
      // A vertex within 1e-6 of the one before it is dropped, as coinciding vertices upset the
      // tessellation. A ring of n = 4 has just three corners and would fall below a triangle, so
      // its vertex is moved by 1e-6 in x and kept.
      if (prev && std::fabs(v[0] - prev[0]) <= 1e-6 && std::fabs(v[1] - prev[1]) <= 1e-6) {
        if (n > 4) continue;
        v[0] += 1e-6;  // a small ring keeps its vertex
      }
      gluTessVertex(tess, v, v);
      prev = v;
    }
    gluTessEndContour(tess);
    start += n;
  }
  gluTessEndPolygon(tess);
  return true;
}

void ProjectPrismObjectBounds(RenderState& st, const SnapObject& o)
{
  // Works out where one object appears on the page, from its ground vertices and its top, using
  // the matrices RenderPrisms stored in st.info. The result goes into the list that
  // ApplyPrismPictureBounds later writes to the objects.
  if (!st.projectBounds || !st.projected) return;
  const PrismMapData& rec = *st.rec;
  const bool stack = (rec.flags & PRISM_STACK_VECTOR) != 0;
  GRECT win = kEmptyGRect;
  auto extend = [&](double x, double y, double z) {
    double wx, wy;
    // A vertex that cannot be projected is left out. If none can, win stays inverted and the
    // object gets an empty rectangle.
    if (!ProjectPrismPoint(st.info, x, y, z, &wx, &wy)) return;
    win.left = std::min(win.left, wx);
    win.right = std::max(win.right, wx);
    win.top = std::min(win.top, wy);
    win.bottom = std::max(win.bottom, wy);
  };
  for (const GPOINT& p : o.points) extend(p.x, p.y, 0);
  double topZ = 0;
  bool hasTop = false;
  if (stack) {
    topZ = st.stackLevel;
    hasTop = true;
  } else if (HasPrism(o.height)) {
    topZ = o.height;
    hasTop = true;
  }
  if (hasTop) {
    // A pyramid reaches its height only at the apex of each ring, so taking its outline at the top
    // would make the bounds too large. In a stacked map the raised outline counts, even for
    // objects without a prism.
    if (stack || o.kind != DOK_AREA || !(rec.flags & PRISM_PYRAMIDS)) {
      for (const GPOINT& p : o.points) extend(p.x, p.y, topZ);
    } else {
      ForEachRing(o, [&](const GPOINT* ring, int n) {
        GPOINT apex;
        GetInteriorPoint(ring, n, &apex);
        extend(apex.x, apex.y, topZ);
      });
    }
  }
  ProjectedObject po;
  po.object = o.object;
  if (win.left <= win.right) {
    // Window y runs upward and page y downward, so the corners change places in the conversion.
    // That is why the rectangle below takes the smaller and larger of a and b again.
    const GPOINT a = PrismImagePointToPage(st.info, win.left, win.top);
    const GPOINT b = PrismImagePointToPage(st.info, win.right, win.bottom);
    // Rounds to the nearest unit, 12.5 to 13, and holds the value inside the page's coordinate
    // range before it becomes a LONG.
    auto clampi = [](double v) {
      return static_cast<LONG>(std::clamp(std::floor(v + 0.5), static_cast<double>(g_logSpaceMin),
                                          static_cast<double>(g_logSpaceMax)));
    };
    po.bounds = {clampi(std::min(a.x, b.x)), clampi(std::min(a.y, b.y)), clampi(std::max(a.x, b.x)),
                 clampi(std::max(a.y, b.y))};
  } else {
    RectSetEmpty(&po.bounds);
  }
  if (o.hasCentroid) {
    double wx, wy;
    // The label point is lifted to where the object is seen: the stacking level, the top of the
    // prism, or the ground for an object without one.
    const double cz = stack ? st.stackLevel : (HasPrism(o.height) ? o.height : 0.0);
    if (ProjectPrismPoint(st.info, o.centroid.x, o.centroid.y, cz, &wx, &wy)) {
      po.centroid = PrismImagePointToPage(st.info, wx, wy);
      po.hasCentroid = true;
    }
  }
  st.projected->push_back(po);
}

void DrawPrismBoundingBox(const RenderState& st, const GRECT& box)
{
  const PrismMapData& rec = *st.rec;
  const int px = OnePixelInPage();
  // The scene box was made one screen pixel wider than the objects. Going in by the same amount
  // puts the frame on their real extent and keeps its lines inside the picture.
  const double l = box.left + px, r = box.right - px, t = box.top + px, b = box.bottom - px;
  double top = st.tallest;
  // Here the offset is rounded on its own and added to tallest, so that the upper frame lies at
  // the level of the raised outlines.
  if (rec.flags & PRISM_STACK_VECTOR) top += MulDiv(rec.vectorOffset, g_logPerInch, 1000);
  IsolatedLines iso;
  GLColor(0);
  for (double z : {0.0, top}) {
    glBegin(GL_LINE_STRIP);
    glVertex3d(l, t, z);
    glVertex3d(r, t, z);
    glVertex3d(r, b, z);
    glVertex3d(l, b, z);
    glVertex3d(l, t, z);
    glEnd();
  }
  glBegin(GL_LINES);
  for (const auto& p : {std::pair{l, t}, {r, t}, {r, b}, {l, b}}) {
    glVertex3d(p.first, p.second, 0);
    glVertex3d(p.first, p.second, top);
  }
  glEnd();
}

bool RenderPrisms(RenderState& st, CProgressGDC* dc, const Snapshot& snap, const GRECT& box)
{
  const PrismMapData& rec = *st.rec;
  // Needs the OpenGL state RenderPrismImage has set up: transform, viewport, lighting and, if
  // used, the loaded texture. Returns false when the tessellator cannot be made or the user stops;
  // the caller then keeps nothing of this render.
  GLTextureFrame frame = ComputeTextureFrame(box.left, box.top, box.right, box.bottom, st.textured, nullptr, false);
  st.frame = &frame;
  // Saved now, while the view transform is current, since the bounds below and later calls of
  // ProjectPrismPoint and ProjectPrismOutlines need the same matrices after the drawing is over.
  glGetDoublev(GL_MODELVIEW_MATRIX, st.info.modelView);
  glGetDoublev(GL_PROJECTION_MATRIX, st.info.projection);
  GLUtesselator* tess = gluNewTess();
  if (!tess) {
    SET_ERRLOC();
    ReportError(5001);
    return false;
  }
  RegisterTessCallbacks(tess, false);
  bool stopped = false;
  // The gauge of the passes (on the interface thread; a drawing thread
  // answers to its context's progress): a step per prism and pass.
  long long prisms = 0;
  for (const SnapObject& o : snap.objects) prisms += HasPrism(o.height) ? 1 : 0;
  // The walls count for one pass, the top faces for one unless pyramids are drawn, the stacked
  // outlines for one more. A stacked map of flat-topped prisms has 3 passes, so 100 prisms make
  // 300 steps; a plain pyramid map has 1.
  const long long passes =
      1 + ((rec.flags & PRISM_PYRAMIDS) ? 0 : 1) + ((rec.flags & PRISM_STACK_VECTOR) ? 1 : 0);
  std::optional<CProgressGauge> gauge;
  if (std::this_thread::get_id() == g_interfaceThread) gauge.emplace("Rendering prisms...", std::max(1LL, prisms * passes));
  long long done = 0;
  // Advances the gauge for prisms only and returns false once the user has stopped. Flat objects
  // pass false, so they cost no step but still notice a stop.
  const auto step = [&](bool prism) {
    if (prism && gauge && !gauge->Step(++done)) stopped = true;
    return !stopped;
  };
  // Stacked vector map: every outline at the stacking level.
  if (rec.flags & PRISM_STACK_VECTOR) {
    for (const SnapObject& o : snap.objects) {
      DrawObjectOutlineAtHeight(o, st.stackLevel);
      if (!step(HasPrism(o.height))) break;
    }
  }
  // Top faces of the area prisms.
  if (!stopped && !(rec.flags & PRISM_PYRAMIDS)) {
    for (const SnapObject& o : snap.objects) {
      // Only areas have a face to fill, and a pyramid has none, so points, curves and pyramids are
      // left to the wall pass.
      if (o.kind != DOK_AREA || !HasPrism(o.height)) continue;
      COLORREF top, bottom;
      SetPrismObjectColor(st, o, &top, &bottom);
      // Light falls on a flat top by this normal; it is set after the colour and holds for all
      // vertices the tessellator sends.
      glNormal3d(0, 0, 1);
      TessellateTopFace(&frame, o, o.height, tess);
      if ((dc && dc->CallProgress()) || !step(true)) {
        stopped = true;
        break;
      }
    }
  }
  // Walls, edges, flat outlines and picture bounds.
  for (size_t i = 0; !stopped && i < snap.objects.size(); ++i) {
    const SnapObject& o = snap.objects[i];
    // An object without a height is drawn as its outline on the ground, but its bounds are still
    // recorded: its place in the picture differs from its place on the page.
    if (!HasPrism(o.height)) {
      DrawObjectOutlineAtHeight(o, 0);
      ProjectPrismObjectBounds(st, o);
      continue;
    }
    COLORREF top, bottom;
    SetPrismObjectColor(st, o, &top, &bottom);
    if (o.kind == DOK_AREA && (rec.flags & PRISM_PYRAMIDS))
      DrawPyramidWalls(st, o, top, bottom);
    else
      DrawPrismWalls(st, o, top, bottom);
    if (o.kind != DOK_POINT && (rec.materialFlags & LIGHT_ADD_EDGE)) DrawPrismEdges(st, o);
    ProjectPrismObjectBounds(st, o);
    // The drawing context is asked after every 100th object here, but after each top face above,
    // where a single face with many vertices can take long.
    if ((i % 100) == 99 && dc && dc->CallProgress()) stopped = true;
    if (!stopped) step(true);
  }
  if (!stopped && (rec.flags & PRISM_STACK_VECTOR) && (rec.flags & PRISM_BOUNDING_BOX)) DrawPrismBoundingBox(st, box);
  gluDeleteTess(tess);
  // Waits until OpenGL has carried out all commands, so the pixels and depths read next are
  // complete.
  glFinish();
  return !stopped;
}

// The fill pattern of a texture over the whole area, without an outline.
bool DrawTexturePattern(CProgressGDC* dc, const GRECT* area, void* argument)
{
  LINEBUNDLE line;
  InitLineBundle(&line, 0, 5, 0);
  dc->SetLineBundle(&line, nullptr);
  dc->SetFillBundle(static_cast<const FILLBUNDLE*>(argument), nullptr);
  return dc->Rectangle(area->left, area->top, area->right, area->bottom);
}

std::string RenderKey(const void* identity, const PrismMapData& r, const PrismCacheEntry& e, const GRECT& box, int height, int w, int h)
{
  std::ostringstream k;
  // 17 digits write a double so that different values give different text; fewer would let a small
  // change of angle or limit pass as the same picture.
  k.precision(17);
  // The bitmap enters by its size and file name, not by its pixels, and the objects only through
  // the generation. A change the key cannot see must therefore raise the generation, as
  // MarkPrismForRender does.
  k << identity << '|' << e.generation << '|' << r.flags << ' ' << r.zMin << ' ' << r.zMax << ' ' << r.vectorOffset << ' '
    << r.rotation << ' ' << r.tilt << ' ' << r.distance << ' ' << r.percent << ' ' << r.horzLight << ' '
    << r.vertLight << ' ' << r.undefinedColor << ' ' << r.materialFlags << ' ' << r.edgeColor << ' ' << r.colorMethod
    << '|' << r.texture.flags << ' ' << r.texture.pattern.pattern << ' ' << r.texture.pattern.fgColor << ' '
    << r.texture.pattern.bgColor << ' ' << (r.texture.bitmap ? r.texture.bitmap->GetPackedDibSize() : 0) << ' '
    << r.texture.bitmapFile << '|' << box.left << ' ' << box.top << ' ' << box.right << ' ' << box.bottom << ' ' << height << '|' << w << 'x'
    << h << '|';
  for (int i = 0; i < r.heightColors.GetCount(); ++i)
    k << r.heightColors.GetNodes()[i].position << ':' << r.heightColors.GetNodes()[i].color << ' ';
  k << r.heightColors.dataMin << ' ' << r.heightColors.dataMax << '|';
  if (r.colorClasses.classes)
    for (int i = 0; i < r.colorClasses.numClasses; ++i) {
      const ValueClass& c = r.colorClasses.classes[i];
      k << c.min << ' ' << c.max << ' ' << c.reserved << ' ';
    }
  return k.str();
}

bool IsPrintLike(CProgressGDC* dc)
{
  // These targets make DrawPrismMap skip the render and put out the picture already in the cache.
  const int kind = dc->GetGDCType();
  return kind == GDC_PRINTER || kind == GDC_METAFILE || kind == GDC_EXPORT;
}

// Renders the layer's picture into the cache when it is missing or stale.
// False when the render failed (no picture is kept).
bool RenderPrismImage(const void* identity, const PrismMapData& rec, CProgressGDC* dc, PlotLayer* layer)
{
  // Steps: settle the scene box, try the cached picture, take a snapshot, draw without locks, then
  // store the result if the generation is still the same. A result of true can also mean there was
  // nothing to show.
  bool rebuild = false;
  std::uint64_t generation = 0;
  GRECT box{static_cast<double>(rec.viewRect.left), static_cast<double>(rec.viewRect.top),
            static_cast<double>(rec.viewRect.right), static_cast<double>(rec.viewRect.bottom)};
  int sceneHeight = rec.viewValue4;
  RenderState st;
  st.rec = &rec;
  // Heights are kept in thousandths of an inch: zMax 500 with 1440 units per inch gives 720. The
  // rounding must match that of ComputePrismHeights, which scales the objects' heights to this
  // value.
  st.tallest = MulDiv(rec.zMax, g_logPerInch, 1000);
  st.oneHeight = rec.zMin == rec.zMax;
  const int onePixel = OnePixelInPage();
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    PrismCacheEntry& e = Cache()[layer];
    rebuild = e.needsRebuild || rec.viewValue3 != 0;
    generation = e.generation;
    // An earlier render has already measured the outlines for this generation, record, height and
    // pixel size, so its box is used and the objects need not be read. A nonzero viewValue3 in the
    // record rules this out.
    if (rebuild && rec.viewValue3 == 0 && e.outlineGeneration == generation && e.outlineIdentity == identity &&
        e.outlineTallest == st.tallest && e.outlinePixel == onePixel) {
      box = e.outlineBox;
      sceneHeight = e.outlineSceneHeight;
      rebuild = false;
    }
  }
  st.stackLevel = MulDiv(rec.vectorOffset + rec.zMax, g_logPerInch, 1000);
  int size[2] = {0, 0}, viewport[4] = {0, 0, 0, 0}, used[4] = {0, 0, 0, 0};
  GRECT picture{0, 0, 0, 0};
  // The scene box and the picture's layout: false when there is nothing to show.
  const auto layout = [&]() {
    if (box.right <= box.left || box.bottom <= box.top) return false;
    double scale = 0;
    GRECT extent;
    CMatrix4x4 m;
    ComputePrismViewExtent(&box, (rec.flags & PRISM_PERSPECTIVE) != 0, sceneHeight, rec.rotation, rec.tilt,
                           rec.distance, rec.percent, &scale, &extent, &m);
    if (!ComputeGLImageLayout(dc, &box, &extent, scale, nullptr, nullptr, false, false, size, viewport, used, &picture)) {
      // Too small to show: nothing is drawn and no picture is kept.
      FreePrismImageCache(layer);
      return false;
    }
    return true;
  };
  const auto cached = [&](const std::string& key) {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    PrismCacheEntry& e = Cache()[layer];
    return e.key == key && e.image;
  };
  // Under the cache lock, for the generation read above.
  const auto RememberOutline = [&](PrismCacheEntry& e) {
    e.outlineGeneration = generation;
    e.outlineIdentity = identity;
    e.outlineTallest = st.tallest;
    e.outlinePixel = onePixel;
    e.outlineBox = box;
    e.outlineSceneHeight = sceneHeight;
  };
  // Gives RenderKey the generation read at the start rather than the entry's present one, which
  // another thread may have raised since.
  PrismCacheEntry probe;
  probe.generation = generation;
  std::string key;
  const bool stableBox = !rebuild && box.right > box.left && box.bottom > box.top;
  if (stableBox) {
    // The scene box is the record's: a picture of the same key is taken
    // again without reading the objects.
    if (!layout()) return true;
    key = RenderKey(identity, rec, probe, box, sceneHeight, size[0], size[1]);
    if (cached(key)) return true;
  }
  // A copy, so that TakeSnapshot can hold the record lock without the cache lock being held as
  // well.
  PrismCacheEntry shadow;  // what the snapshot needs of the entry
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    PrismCacheEntry& e = Cache()[layer];
    shadow.classValues = e.classValues;
    shadow.ownCentroids = e.ownCentroids;
  }
  Snapshot snap = TakeSnapshot(layer, &shadow);
  if (!stableBox) {
    // Geometry changed under the map: the scene box from the objects' own
    // outlines, one screen pixel wider.
    if (snap.ownBounds.left > snap.ownBounds.right) return true;
    const int px = onePixel;
    box = {std::floor(snap.ownBounds.left) - px, std::floor(snap.ownBounds.top) - px,
           std::ceil(snap.ownBounds.right) + px, std::ceil(snap.ownBounds.bottom) + px};
    // Same margin as the sides of the box, so the highest tops are not cut off at the edge of the
    // scene.
    sceneHeight = st.tallest + px;
    if (!layout()) return true;
    key = RenderKey(identity, rec, probe, box, sceneHeight, size[0], size[1]);
    if (cached(key)) {
      std::lock_guard<std::mutex> lock(g_cacheMutex);
      PrismCacheEntry& e = Cache()[layer];
      // The picture was already there, but the box was measured anew; it is remembered unless the
      // objects have changed since the measuring.
      if (e.generation == generation) RememberOutline(e);
      return true;
    }
  }
  st.info.width = size[0];
  st.info.height = size[1];
  st.info.imageRect = picture;
  std::copy(used, used + 4, st.info.viewport);
  std::vector<ProjectedObject> projected;
  st.projected = &projected;
  std::vector<BYTE> image, mask;
  {
    // The block keeps the picture alive until pixels and depths have been copied out, and releases
    // it before the cache lock is taken.
    CGLDib dib;
    dib.Create(size[0], size[1], 24, 0);
    SetupPrismViewTransform(&box, (rec.flags & PRISM_PERSPECTIVE) != 0, sceneHeight, rec.rotation, rec.tilt,
                            rec.distance, rec.percent, nullptr);
    glViewport(used[0], used[1], used[2], used[3]);
    SetupPrismLighting(rec);
    std::optional<GLTextureScope> texture;
    // PrismTextureApplies has checked that there is a pattern or a bitmap with data, so the bitmap
    // can be used below without a further test.
    if (PrismTextureApplies(rec)) {
      // The source covers the scene box; a bitmap that cannot be read
      // renders nothing.
      int tsize[2] = {0, 0};
      ComputeTextureSize(tsize, &box, size[0], size[1], dc, false);
      const bool pattern = (rec.texture.flags & PRISM_TEXTURE_PATTERN) != 0;
      FILLBUNDLE fill = rec.texture.pattern;
      const bool loaded =
          pattern ? RenderSourceToTexture(DrawTexturePattern, &fill, 1, &box, nullptr, nullptr, nullptr, false, dc, tsize)
                  : RenderSourceToTexture(nullptr, nullptr, 0, &box, &box,
                                          reinterpret_cast<const BITMAPINFOHEADER*>(rec.texture.bitmap->GetPackedDib()),
                                          nullptr, true, dc, tsize);
      if (!loaded) return false;
      // Made only after the texture has loaded. textured then makes the passes send coordinates;
      // left false, they would use plain colours.
      texture.emplace((rec.texture.flags & PRISM_TEXTURE_BLEND) != 0, false);
      st.textured = true;
    }
    if (!RenderPrisms(st, dc, snap, box)) return false;
    // Ends the texture state before the picture is read back.
    texture.reset();
    BITMAPINFOHEADER* packed = dib.GetPackedDIB(true);
    if (!packed) return false;
    const size_t bytes = CTextureImage::PackedDibSize(packed, SIZE_MAX / 2);
    image.assign(reinterpret_cast<BYTE*>(packed), reinterpret_cast<BYTE*>(packed) + bytes);
    FreeIfSet(packed);
    if (g_transBlt.load() != 0) {
      // The mask comes from the depth buffer of the same render, so it fits the picture pixel by
      // pixel. If it cannot be read, the picture is kept without one and later drawn with a null
      // mask.
      BITMAPINFOHEADER* m1 = ReadDepthMaskDIB(size[0], size[1]);
      if (m1) {
        const size_t mb = CTextureImage::PackedDibSize(m1, SIZE_MAX / 2);
        mask.assign(reinterpret_cast<BYTE*>(m1), reinterpret_cast<BYTE*>(m1) + mb);
        FreeIfSet(m1);
      }
    }
  }
  ++g_renderCount;
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  PrismCacheEntry& e = Cache()[layer];
  // The objects or settings changed while this thread was drawing. Storing the picture would show
  // the old state under the new generation, so it is dropped.
  if (e.generation != generation) return true;  // changed meanwhile: the next draw renders
  e.key = key;
  // A new vector is made instead of refilling the old one: a blit on another thread may still hold
  // the previous picture, which then lives until that blit lets go.
  e.image = std::make_shared<const std::vector<BYTE>>(std::move(image));
  e.mask = mask.empty() ? nullptr : std::make_shared<const std::vector<BYTE>>(std::move(mask));
  st.info.hasMask = e.mask != nullptr;
  e.info = st.info;
  e.projected = std::move(projected);
  e.projectedPending = true;
  if (!stableBox) RememberOutline(e);
  return true;
}

bool DrawKinds(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, bool (*wanted)(BYTE))
{
  CDisplayList* list = layer->GetDisplayList();
  if (!list) return true;
  // Draws the objects of the wanted kinds in list order and returns false when the context's
  // progress asks to stop. A null rect means no clipping test.
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (!obj || !wanted(obj->m_kind)) continue;
    if (selectedOnly && !obj->IsSelected()) continue;
    if (rect && !RectsIntersect(&obj->m_bounds, rect)) continue;
    obj->Draw(dc);
    if (dc->CallProgress()) return false;
  }
  return true;
}

// Tests a range, so it depends on the kinds from DOK_RECT to DOK_CIRCLE staying next to each
// other.
bool IsSolidKind(BYTE k) { return k >= DOK_RECT && k <= DOK_CIRCLE; }
bool IsTextOrLabelKind(BYTE k) { return k == DOK_TEXT || k == DOK_PID || k == DOK_SID; }

// Values of the class variable of the layer's objects (interface thread).
std::map<const DisplayObject*, double> ReadClassValues(PlotLayer* layer, const PrismMapData& rec)
{
  // Empty for the other colour methods, which saves reading the worksheet. Objects with no value,
  // the no-data value or NaN get no entry and so take undefinedColor in the render.
  std::map<const DisplayObject*, double> out;
  if (rec.colorMethod != COLOR_CLASSES) return out;
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec.colorClasses.colorColumn);
  CDisplayList* list = layer->GetDisplayList();
  if (!list) return out;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    double v;
    if (obj && obj->IsBoundaryObject() && values->GetObjectValue(obj, &v) && v != kNoDataValue && !std::isnan(v))
      out[obj] = v;
  }
  return out;
}

}  // namespace

bool LoadPrismTextureBitmap(PrismMapData* rec, const char* path)
{
  VKBitmap* loaded = nullptr;
  if (!LoadBitmapFile(path, &loaded)) return false;
  // Takes over the loaded bitmap so that every return frees it. The record's old texture is
  // deleted only after the new one is complete; on failure the record keeps what it had.
  std::unique_ptr<VKBitmap> own(loaded);
  auto image = std::make_unique<CTextureImage>();
  if (!image->SetPackedDib(own->Info(), own->GetPackedSize())) return false;
  delete rec->texture.bitmap;
  rec->texture.bitmap = image.release();
  return true;
}

bool PrismTextureApplies(const PrismMapData& rec)
{
  // Textures go only with the objects' own colours. A pattern counts unless it is -1, a bitmap
  // only when it holds data; RenderPrismImage relies on the latter before it reads the bitmap.
  if (rec.colorMethod != COLOR_OBJECTS || !(rec.texture.flags & PRISM_TEXTURE_APPLY)) return false;
  if (rec.texture.flags & PRISM_TEXTURE_PATTERN) return rec.texture.pattern.pattern != -1;
  return rec.texture.bitmap && rec.texture.bitmap->GetPackedDibSize() > 0;
}

StatisticsOptions PrismHeightOptions(const PrismMapData& rec)
{
  // Carries the record's settings into the statistics. userMin and userMax go in as limits and are
  // then replaced by ComputeHeightStatistics with the range found.
  StatisticsOptions o;
  o.kindMask = 7;
  o.global = (rec.variable.options & VAR_GLOBAL) != 0;
  o.limits = (rec.variable.options & VAR_USER_LIMITS) != 0;
  o.lower = rec.variable.userMin;
  o.upper = rec.variable.userMax;
  o.negativeMode = (rec.variable.options & VAR_ABSOLUTE) ? NEGATIVE_ABSOLUTE : NEGATIVE_USE;
  return o;
}

namespace {

// The statistics of the height column into dataMin, dataMax: the number of
// values (5098 reported when asked and there are none).
int ComputeHeightStatistics(PlotLayer* layer, PrismMapData* rec, bool report)
{
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec->variable.column);
  DataStatistics stats;
  double lo = 0, hi = 0;
  // The found range is written only when there are values, so an empty or unreadable column leaves
  // the record's limits as they were.
  const int n = ComputeColumnStatistics(*values, PrismHeightOptions(*rec), &lo, &hi, &stats, nullptr);
  if (n > 0) {
    rec->variable.userMin = lo;
    rec->variable.userMax = hi;
  } else if (report) {
    const std::string letters = values->GetColumnLetters();
    SET_ERRLOC();
    ReportError(5098, letters.c_str());
  }
  return n;
}

}  // namespace

// ---- Heights ------------------------------------------------------------------------

bool PrismHeightOfValue(const PrismMapData& rec, double v, int shortest, int tallest, int* height)
{
  const WORD o = rec.variable.options;
  // The sign goes before the limits are tested, so with VAR_ABSOLUTE a value of -60 is judged and
  // scaled as 60.
  if (v < 0 && (o & VAR_ABSOLUTE)) v = -v;
  const double lo = rec.variable.userMin, hi = rec.variable.userMax;
  if ((o & VAR_USER_LIMITS) && (v < lo || v > hi)) return false;
  double t;
  if (lo == hi)
    t = 0;
  else if ((o & VAR_ABSOLUTE) && (rec.flags & PRISM_MIN_HEIGHT_IS_ZERO))
    t = hi != 0 ? v / hi : 0;
  else
    t = (v - lo) / (hi - lo);
  // With limits 10 to 110, shortest 100 and tallest 1100, the value 60 gives t = 0.5 and height
  // 600. When absolute values start at zero height, t is 60 / 110 and the height 645. Equal limits
  // give the shortest height, and the result is held in the page's range before it becomes an int.
  const double hgt = t * (tallest - shortest) + shortest;
  const double r = std::clamp(std::floor(hgt + 0.5), static_cast<double>(g_logSpaceMin), static_cast<double>(g_logSpaceMax));
  *height = static_cast<int>(r);
  return true;
}

void ComputePrismHeights(PlotLayer* layer, PrismMapData* rec, bool repair, int updateFlags)
{
  ReadTransBltSetting();
  const int shortest = MulDiv(rec->zMin, g_logPerInch, 1000);
  const int tallest = MulDiv(rec->zMax, g_logPerInch, 1000);
  // ColorBands turns node positions into heights with these two, so they must be renewed whenever
  // zMax changes.
  rec->heightColors.dataMin = 0;
  rec->heightColors.dataMax = tallest;
  CDisplayList* list = layer->GetDisplayList();
  if (!list) return;
  // The worksheet is read first, without the records' lock; Esc in the
  // gauge leaves the objects not yet reached without a prism.
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, rec->variable.column);
  // Values are gathered here first and written under the lock afterwards, which keeps drawing
  // threads from waiting for the worksheet.
  std::vector<std::pair<DisplayObject*, double>> heights;
  {
    CProgressGauge gauge("Checking boundaries...", std::max<long long>(1, list->GetCount()));
    bool cancelled = false;
    long long done = 0;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* obj = list->GetNextObject(pos);
      if (!cancelled && !gauge.Step(++done)) cancelled = true;
      if (!obj || !obj->IsBoundaryObject()) continue;
      // DBL_MAX marks an object without a prism; it stays when there is no value, the value lies
      // outside the user limits, or the user has cancelled.
      double h = DBL_MAX, v = 0;
      int hi = 0;
      if (!cancelled && values->GetObjectValue(obj, &v) && v != kNoDataValue && !std::isnan(v) &&
          PrismHeightOfValue(*rec, v, shortest, tallest, &hi))
        h = hi;
      heights.emplace_back(obj, h);
    }
  }
  std::map<const DisplayObject*, double> classValues = ReadClassValues(layer, *rec);
  std::map<const DisplayObject*, GPOINT> ownCentroids;
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    PrismCacheEntry& e = Cache()[layer];
    // Taken out of the cache to be put back into the objects below. The map is then empty, so the
    // next picture records the label points afresh.
    ownCentroids.swap(e.ownCentroids);
    e.classValues = std::move(classValues);
    // Raised before the objects change, so a render already running will not store its picture.
    // The pending bounds are dropped as well, since they belong to the old picture.
    ++e.generation;
    e.needsRebuild = false;
    e.projectedPending = false;
  }
  RECT all;
  RectSetEmpty(&all);
  int count = 0;
  {
    MapRecordWriteScope lock;
    for (auto& [obj, h] : heights) {
      // Self-crossing rings are mended before they are extruded.
      if (repair && obj->m_kind == DOK_AREA) RepairAreaRings(static_cast<DL_Area*>(obj));
      if (double* slot = obj->ValueRef()) {
        // The old value has to be recorded before it is overwritten, or undo would bring back the
        // new height.
        RecordUndoValue(slot);
        *slot = h;
      }
      auto own = ownCentroids.find(obj);
      if (own != ownCentroids.end())
        if (GPOINT* c = obj->CentroidRef()) {
          RecordUndoValue(c);
          *c = own->second;
        }
      // The bounds may still be those of the picture, written by ApplyPrismPictureBounds, so they
      // are computed again from the vertices before they go into the union.
      obj->UpdateBounds(false, (updateFlags & 1) != 0, (updateFlags & 2) != 0, (updateFlags & 4) != 0, false, false);
      RectUnion(&all, &obj->m_bounds);
      ++count;
    }
    list->MarkExtentStale();
    rec->viewValue1 = count;
    if (all.left <= all.right && all.top <= all.bottom && count > 0) {
      const int px = OnePixelInPage();
      // One screen pixel wider on each side, as in the outline path of RenderPrismImage. Without
      // any objects the previous rectangle stays.
      rec->viewRect = {all.left - px, all.top - px, all.right + px, all.bottom + px};
      // Scene height: the tallest prism, the offset of a stacked map, and one pixel. With 1000
      // units per inch, zMax 1000, an offset of 250 and a pixel of 10 units this is 1260.
      int scene = tallest;
      if (rec->flags & PRISM_STACK_VECTOR) scene += MulDiv(rec->vectorOffset, g_logPerInch, 1000);
      rec->viewValue4 = scene + px;
    }
    // Tells RenderPrismImage that viewRect and viewValue4 fit the objects, so it need not measure
    // the outlines.
    rec->viewValue3 = 0;
  }
}

// ---- Rebuild and update --------------------------------------------------------------

bool RebuildPrismMap(PlotLayer* layer, PrismMapData* rec, bool recompute, bool repair)
{
  if (recompute) {
    const int n = ComputeHeightStatistics(layer, rec, false);
    if (n < 1) {
      // A count of 0 on a layer that has objects is reported as a column without values; an empty
      // layer or a negative count goes without this message. In each case the layer becomes a base
      // map and the caller must not install its record.
      if (n == 0 && layer->GetDisplayList() && layer->GetDisplayList()->GetCount() > 0) {
        std::unique_ptr<MapValueSource> v = MakeLayerValueSource(layer, layer->m_idColumn, rec->variable.column);
        const std::string letters = v->GetColumnLetters();
        SET_ERRLOC();
        ReportError(5098, letters.c_str());
      }
      layer->ResetToBaseMap();
      UpdateLayerMapObjects(layer, true, false);
      return false;
    }
    // The classes are filled again within their outer limits, from the first minimum to the last
    // maximum, so their range survives new data.
    if (rec->colorClasses.classes && rec->colorClasses.numClasses > 0 && rec->colorMethod == 0) {
      const ValueClass* c = rec->colorClasses.classes;
      if (!ClassifyPrismMap(layer, rec, c[0].min, c[rec->colorClasses.numClasses - 1].max, false)) {
        layer->ResetToBaseMap();
        UpdateLayerMapObjects(layer, true, false);
        return false;
      }
    }
  }
  // The old picture goes before the heights change, so a failing render later cannot leave it on
  // show.
  FreePrismImageCache(layer);
  ComputePrismHeights(layer, rec, repair, 0);
  return true;
}

bool UpdatePrismMap(PlotLayer* layer, const void* changedRange)
{
  // Returns false when there is no prism map or the change does not touch it, so the caller can
  // tell that nothing was done.
  const PrismMapData* current = LayerPrismRecord(layer);
  if (!current) return false;
  // Only a change of the ID, height or (colour classes) class column
  // builds the prisms anew.
  std::vector<int> columns = {current->variable.column};
  if (current->colorMethod == 0) columns.push_back(current->colorClasses.colorColumn);
  if (!ChangedRangeConcerns(layer, columns, changedRange)) return false;
  return UpdatePrismLayer(layer, true, false);
}

bool UpdatePrismLayer(PlotLayer* layer, bool recompute, bool repair)
{
  const PrismMapData* current = LayerPrismRecord(layer);
  if (!current) return false;
  CWaitCursor wait;
  std::unique_ptr<PrismMapData> copy(CopyPrism(*current));
  // The work is done on a copy. On failure the layer has already become a base map and the copy is
  // dropped; the answer is still true, because the layer did change.
  if (!RebuildPrismMap(layer, copy.get(), recompute, repair)) return true;
  InstallLayerRecord(layer, copy.release(), MAP_PRISM);
  return true;
}

void MarkPrismForRender(PlotLayer* layer)
{
  // Keeps the picture, but the raised generation makes its key stale, so the next screen draw
  // renders again and measures the scene box from the outlines.
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  PrismCacheEntry& e = Cache()[layer];
  e.needsRebuild = true;
  ++e.generation;
}

bool EditPrismMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load) return g_prismDialog ? g_prismDialog(layer, dataPath) : RunPrismMapSheet(layer, dataPath);
  // A loaded record is already in the layer, so it is updated in place. A record of another type
  // gives null and ends in the failure branch, which refreshes the layer's objects.
  auto* rec = dynamic_cast<PrismMapData*>(layer->GetMapTypeData());
  bool ok = false;
  if (rec && RebuildLoadedMapRecord(layer, rec, MAPTYPE_PRISM, rec->variable.column, dataPath)) {
    std::unique_ptr<PrismMapData> copy(CopyPrism(*rec));
    if (ComputeHeightStatistics(layer, copy.get(), true) > 0) {
      ComputePrismHeights(layer, copy.get(), true, 0);
      {
        // Drawing threads copy the record under the shared lock; the write scope keeps them from
        // copying it half changed.
        MapRecordWriteScope lock;
        rec->CopyFrom(*copy);
      }
      ok = true;
    }
  }
  if (!ok) UpdateLayerMapObjects(layer, true, false);
  return ok;
}

void SetPrismMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath)) { g_prismDialog = run; }

// ---- Drawing --------------------------------------------------------------------------

bool DrawPrismMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  // Order on the page: solid shapes below, then the picture, then texts and labels. The boundary
  // objects themselves are not drawn, as the picture shows them. Without a record the layer is
  // drawn as a plain display list.
  std::unique_ptr<PrismMapData> rec = CopyRecordForDrawing<PrismMapData>(layer, MAPTYPE_PRISM, CopyPrism);
  const void* identity = nullptr;
  {
    std::shared_lock<std::shared_mutex> lock(MapRecordMutex());
    identity = LayerPrismRecord(layer);
  }
  if (!rec) return DrawDisplayList(layer->GetDisplayList(), dc, rect, selectedOnly);
  if (!DrawKinds(layer, dc, rect, selectedOnly, IsSolidKind)) return false;
  // The picture cannot be split by object, so drawing only the selection leaves it out, as does an
  // export context that reports capability 10014.
  if (!selectedOnly && !(dc->GetGDCType() == GDC_EXPORT && dc->GetOutputCaps(10014))) {
    if (!IsPrintLike(dc)) RenderPrismImage(identity, *rec, dc, layer);
    // Copies of the shared pointers keep picture and mask alive, so the blit below runs without
    // the cache lock even if the cache is freed meanwhile.
    std::shared_ptr<const std::vector<BYTE>> image, mask;
    PrismPictureInfo info;
    {
      std::lock_guard<std::mutex> lock(g_cacheMutex);
      auto it = Cache().find(layer);
      if (it != Cache().end() && it->second.image) {
        image = it->second.image;
        mask = it->second.mask;
        info = it->second.info;
      }
    }
    if (image)
      BlitCachedImage(dc, &info.imageRect, reinterpret_cast<const BITMAPINFOHEADER*>(image->data()),
                      mask ? reinterpret_cast<const BITMAPINFOHEADER*>(mask->data()) : nullptr);
  }
  // Comes before the texts, because it moves the ID labels to where the objects appear in the new
  // picture.
  if (std::this_thread::get_id() == g_interfaceThread) ApplyPrismPictureBounds(layer);
  return DrawKinds(layer, dc, rect, selectedOnly, IsTextOrLabelKind);
}

// ---- The picture cache -------------------------------------------------------------------

bool GetPrismPictureInfo(const PlotLayer* layer, PrismPictureInfo* out)
{
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  auto it = Cache().find(layer);
  if (it == Cache().end() || !it->second.image) return false;
  *out = it->second.info;
  return true;
}

bool CopyPrismPicture(const PlotLayer* layer, std::vector<BYTE>* image, std::vector<BYTE>* mask)
{
  // Copies picture and mask in full under the lock, so the caller gets a matching pair. A picture
  // without a mask clears the caller's mask, so that no old one remains.
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  auto it = Cache().find(layer);
  if (it == Cache().end() || !it->second.image) return false;
  *image = *it->second.image;
  if (it->second.mask)
    *mask = *it->second.mask;
  else
    mask->clear();
  return true;
}

std::uint64_t GetPrismRenderCount() { return g_renderCount.load(); }

void FreePrismImageCache(const PlotLayer* layer)
{
  // Drops the picture and what belongs to it, but keeps the generation, class values, label points
  // and measured box, which the next render still needs.
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  auto it = Cache().find(layer);
  if (it == Cache().end()) return;
  it->second.key.clear();
  it->second.image.reset();
  it->second.mask.reset();
  it->second.projected.clear();
  it->second.projectedPending = false;
  it->second.info = PrismPictureInfo{};
}

bool ApplyPrismPictureBounds(PlotLayer* layer)
{
  std::vector<ProjectedObject> projected;
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = Cache().find(layer);
    if (it == Cache().end() || !it->second.projectedPending) return false;
    // Cleared together with taking the list, so a second call finds nothing to do and returns
    // false.
    it->second.projectedPending = false;
    projected = it->second.projected;
  }
  CDisplayList* list = layer->GetDisplayList();
  std::map<const DisplayObject*, GPOINT> own;
  {
    MapRecordWriteScope lock;
    // Only objects still in the list are touched.
    std::map<const DisplayObject*, bool> present;
    if (list)
      for (POSITION pos = list->GetHeadPosition(); pos;) present[list->GetNextObject(pos)] = true;
    for (const ProjectedObject& p : projected) {
      if (!present.count(p.object)) continue;
      // From here on hit tests and selection that use m_bounds meet the object where the picture
      // shows it, not where its vertices lie.
      p.object->m_bounds = p.bounds;
      if (p.hasCentroid)
        if (GPOINT* c = p.object->CentroidRef()) {
          // The point is saved before it is replaced, and the emplace below ignores objects
          // already known. On a second picture the centroid read here is the projected one of the
          // first, which must not replace the object's own.
          own[p.object] = *c;
          *c = p.centroid;
        }
    }
    if (list) {
      list->MarkExtentStale();
      list->MarkSelectionStale();
      // the ID labels next to the objects as the picture shows them
      if (!own.empty())
        RepositionIDLabels(list);
    }
  }
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  PrismCacheEntry& e = Cache()[layer];
  for (auto& [obj, c] : own) e.ownCentroids.emplace(obj, c);  // the first one is the object's own
  return true;
}

bool GetPrismThematicExtent(const PlotLayer* layer, RECT* out)
{
  const PrismMapData* rec = nullptr;
  RECT bounds;
  {
    // The rectangle is copied inside the lock; rec is not used afterwards, as it may be replaced
    // once the lock is gone.
    std::shared_lock<std::shared_mutex> lock(MapRecordMutex());
    rec = LayerPrismRecord(layer);
    if (!rec) return false;
    bounds = rec->viewRect;
  }
  PrismPictureInfo info;
  // With a picture, the extent is its rectangle rounded outward, so no part is cut off. Before the
  // first render, the record's ground rectangle stands in and counts only if it is not empty.
  if (GetPrismPictureInfo(layer, &info)) {
    *out = {static_cast<LONG>(std::floor(info.imageRect.left)), static_cast<LONG>(std::floor(info.imageRect.top)),
            static_cast<LONG>(std::ceil(info.imageRect.right)), static_cast<LONG>(std::ceil(info.imageRect.bottom))};
    return true;
  }
  *out = bounds;
  return bounds.left < bounds.right && bounds.top < bounds.bottom;
}

bool ProjectPrismPoint(const PrismPictureInfo& info, double x, double y, double z, double* wx, double* wy)
{
  GLdouble ox, oy, oz;
  // Gives window coordinates in pixels of the picture, with y upward from the bottom. On failure
  // the outputs are left untouched.
  if (gluProject(x, y, z, info.modelView, info.projection, info.viewport, &ox, &oy, &oz) != GL_TRUE) return false;
  *wx = ox;
  *wy = oy;
  return true;
}

GPOINT PrismImagePointToPage(const PrismPictureInfo& info, double wx, double wy)
{
  // Page units per pixel. A picture 200 wide over page x 1000 to 3000 gives 10, so wx = 50 lands
  // at 1500. The y axis is turned over: with 100 pixels over page y 0 to 1000, wy = 20 lands at
  // 800.
  const double sx = info.width > 0 ? (info.imageRect.right - info.imageRect.left) / info.width : 1.0;
  const double sy = info.height > 0 ? (info.imageRect.bottom - info.imageRect.top) / info.height : 1.0;
  return {info.imageRect.left + wx * sx, info.imageRect.bottom - wy * sy};
}

// ---- Switching to a base map ----------------------------------------------------------------

bool ProjectPrismOutlines(PlotLayer* layer, const PrismPictureInfo& info, GRECT* bounds)
{
  CDisplayList* list = layer->GetDisplayList();
  if (!list) return false;
  const bool hiddenThemes = (layer->GetFlags() & PLF_THEME_OF_HIDDEN) != 0;
  MapRecordWriteScope lock;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (!obj || !obj->IsBoundaryObject() || (obj->IsHidden() && !hiddenThemes)) continue;
    GPOINT* v = nullptr;
    const int n = obj->GetVertices(&v);
    if (!v || n <= 0) continue;
    // The vertices are overwritten in place with page positions in the picture, so they and the
    // bounds are recorded for undo first. This fits a layer that is giving up its prisms, since a
    // later render would project the points again.
    RecordUndoBytes(v, static_cast<int>(sizeof(GPOINT)) * n);
    RecordUndoValue(&obj->m_bounds);
    const double h = obj->GetValue();
    // A prism's outline is taken at its top, that of other objects on the ground. A vertex that
    // cannot be projected keeps its old place.
    const double z = HasPrism(h) ? h : 0.0;
    for (int i = 0; i < n; ++i) {
      double wx, wy;
      if (ProjectPrismPoint(info, v[i].x, v[i].y, z, &wx, &wy)) v[i] = PrismImagePointToPage(info, wx - 0.5, wy - 0.5);
    }
    obj->UpdateBounds(false, true, true, true, false, false);
  }
  list->MarkExtentStale();
  *bounds = info.imageRect;
  return true;
}

bool ConvertPrismMapToBitmap(PlotLayer* layer)
{
  const PrismMapData* rec = LayerPrismRecord(layer);
  // Does its work only when the map is to be kept and a picture exists; otherwise it returns false
  // before anything is changed.
  if (!rec || !(rec->flags & PRISM_KEEP)) return false;
  std::shared_ptr<const std::vector<BYTE>> image, mask;
  PrismPictureInfo info;
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = Cache().find(layer);
    if (it == Cache().end() || !it->second.image) return false;
    image = it->second.image;
    mask = it->second.mask;
    info = it->second.info;
  }
  const bool behind = (rec->flags & PRISM_BEHIND_BASEMAP) != 0;
  CBitmapImage picture;
  if (!picture.ChangeFromDIB(image->data(), image->size())) return false;
  std::unique_ptr<CBitmapImage> transparency;
  if (mask) {
    transparency = std::make_unique<CBitmapImage>();
    // If the mask cannot be read, the bitmap is still made, just without transparency.
    if (!transparency->ChangeFromDIB(mask->data(), mask->size())) transparency.reset();
  }
  GRECT bounds;
  ProjectPrismOutlines(layer, info, &bounds);
  CDisplayList* list = layer->GetDisplayList();
  // Remembered before the bitmap is added, as it tells where to move it so that it lies behind the
  // objects. In an empty list there is nothing to go behind.
  DisplayObject* head = list->GetCount() > 0 ? list->GetObjectAt(list->GetHeadPosition()) : nullptr;
  DL_Bitmap* bitmap = CreateBitmapObject(list, picture, transparency.release(), info.imageRect, 1 | 2);
  if (!bitmap) return false;
  if (behind && head && head != bitmap) list->MoveObjectTo(bitmap, nullptr, head, -1);
  FreePrismImageCache(layer);
  return true;
}

// ---- Registration ---------------------------------------------------------------------------

namespace {
// The extent function in place before ours. ThematicExtent passes layers on to it when there is no
// prism extent, so other map types keep working.
bool (*g_previousThematicExtent)(const PlotLayer*, RECT*) = nullptr;
bool ThematicExtent(const PlotLayer* layer, RECT* out)
{
  if (GetPrismThematicExtent(layer, out)) return true;
  return g_previousThematicExtent && g_previousThematicExtent(layer, out);
}
}  // namespace

void RegisterPrismMap()
{
  // Has to run on the interface thread, whose id is kept here, and before other threads draw prism
  // maps.
  g_interfaceThread = std::this_thread::get_id();
  ReadTransBltSetting();
  SetMapTypeDrawProc(MAP_PRISM, DrawPrismMap);
  MapTypeEntries entries;
  entries.edit = EditPrismMap;
  entries.legend = BuildPrismMapLegend;
  entries.update = UpdatePrismMap;
  entries.toBaseMap = [](PlotLayer* layer) { ConvertPrismMapToBitmap(layer); };
  SetMapTypeEntries(MAP_PRISM, entries);
  // Reads the present entries and changes two of them, so what other map types have registered
  // stays in place.
  MapTypeRefreshEntries refresh = GetMapTypeRefreshEntries();
  refresh.updatePrism = UpdatePrismLayer;
  refresh.markPrismForRender = MarkPrismForRender;
  SetMapTypeRefreshEntries(refresh);
  PlotLayerServices& services = GetPlotLayerServices();
  // A second registration would otherwise save ThematicExtent as its own predecessor, and the
  // fallback would call itself without end.
  if (services.thematicExtent != ThematicExtent) {
    g_previousThematicExtent = services.thematicExtent;
    services.thematicExtent = ThematicExtent;
  }
}
