/*
 * Turns attribute records into setter calls on the CGDC base. Each bundle setter ignores a null
 * record, looks up table entries in the passed table or else the global one, and falls back to a
 * solid line, a solid fill or an empty face when an entry cannot be found. Picture patterns live
 * in one map shared by all contexts: RegisterPicturePattern fills it and SetFillBundle reads it,
 * both under the same mutex.
 */
#include "VoDivUze3/VkcDC.h"

#include <strings.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vkc {

namespace {
struct Picture {
  std::vector<DWORD> pixels;
  int width = 0, height = 0;
};
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};
std::mutex g_picturesLock;
std::map<std::string, Picture, NoCase> g_pictures;
int g_pageUnits = 1;
}  // namespace

void RegisterPicturePattern(const char* name, const DWORD* pixels, int width, int height) {
  if (!name || !pixels || width <= 0 || height <= 0) return;
  std::lock_guard<std::mutex> lock(g_picturesLock);
  Picture& p = g_pictures[name];
  // The pixels are copied, and registering a name again, in upper or lower case, replaces its
  // picture. The cast makes the product a size_t, since 50000 x 50000 overflows int.
  p.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
  p.width = width;
  p.height = height;
}

void SetPageUnits(int units) {
  if (units == 1 || units == 2) g_pageUnits = units;
}
int GetPageUnits() { return g_pageUnits; }

void VkcDC::SetLineBundle(const LINEBUNDLE* rec, const CLineStyleTable* table) {
  if (!rec) return;
  SetLineColor(rec->color);
  int style = rec->style;
  if (style >= LS_TABLE_BASE) {
    const CLineStyleTable* t = table ? table : &GetGlobalLineStyleTable();
    LINEITEM item;
    // Only dash patterns with at least two lengths are drawn as dashes; other table entries become
    // solid.
    if (t->Get(style - LS_TABLE_BASE, &item) && item.type == 3 && item.count >= 2) {
      double lengths[5];
      int n = item.count > 5 ? 5 : item.count;
      for (int i = 0; i < n; ++i) lengths[i] = item.values[i];
      SetLineDashes(lengths, n);
    } else {
      SetLineStyle(IMA_LS_SOLID);
    }
  } else if (style >= LS_SOLID && style <= LS_INVISIBLE) {
    SetLineStyle(style);
  } else {
    SetLineStyle(IMA_LS_SOLID);
  }
  if (rec->width == -1)
    SetLineWidthLogical(rec->realWidth);
  else
    SetLineWidth(rec->width < 0 ? 0 : rec->width);
}

void VkcDC::SetFillBundle(const FILLBUNDLE* rec, const CFillPatternTable* table) {
  if (!rec) return;
  SetFillColor(rec->fgColor);
  SetFillBkColor(rec->bgColor);
  SetFillBkMode(rec->bkMode == FILL_TRANSPARENT ? IMA_TRANSPARENT : IMA_OPAQUE);
  SetFillPatternScale(rec->scale > 0 ? rec->scale : 1.0);
  int pattern = rec->pattern;
  if (pattern >= 0) {
    const CFillPatternTable* t = table ? table : &GetGlobalFillPatternTable();
    PATITEM item;
    if (!t->Get(pattern, &item)) {
      SetFillStyle(IMA_FS_SOLID);
      return;
    }
    if (item.type == PAT_BITMAP) {
      // The lock is held through SetFillPicture, which gets a pointer into the map's pixels that a
      // new registration could free. A name without a picture falls through to the rows.
      std::lock_guard<std::mutex> lock(g_picturesLock);
      auto it = g_pictures.find(item.name);
      if (it != g_pictures.end()) {
        SetFillPicture(it->second.pixels.data(), it->second.width, it->second.height);
        return;
      }
    }
    SetFillPattern8x8(item.rows);
    return;
  }
  if (pattern >= FP_DIAGCROSS && pattern <= FP_NONE)
    SetFillStyle(pattern);
  else
    SetFillStyle(IMA_FS_SOLID);
}

void VkcDC::SetFontAttributes(const FONTBUNDLE* rec, const CFontTable* table, double height,
                              int flags) {
  if (!rec) return;
  const CFontTable* t = table ? table : &GetGlobalFontTable();
  FONTITEM item;
  if (t->Get(rec->font, &item)) {
    SetTextFace(item.face);
    SetTextPitchFamily(item.pitchFamily);
  } else {
    SetTextFace("");
    SetTextPitchFamily(0);
  }
  // Height and attribute word come from the arguments; the record's flags give only background and
  // alignment here.
  SetTextHeight(height);
  SetTextAttrib(flags);
  SetTextColor(rec->color);
  SetTextBkColor(rec->bkColor);
  SetTextBkMode((rec->flags & FONT_BACKGROUND) ? IMA_OPAQUE : IMA_TRANSPARENT);
  SetTextAlign((rec->flags & FONT_HALIGN_MASK) | (rec->flags & FONT_VALIGN_MASK));
}

void VkcDC::SetMarkerBundle(const MARKERBUNDLE* rec, const CFontTable* table, double size) {
  if (!rec) return;
  if (rec->font < 0) {
    // Built-in symbols go out as negative codes, 0 as -1 and 3 as -4, while font symbols are
    // shifted up by 32, so 33 gives 65.
    SetMarker(-1 - rec->symbol);
    SetMarkerFace("");
  } else {
    const CFontTable* t = table ? table : &GetGlobalFontTable();
    FONTITEM item;
    SetMarkerFace(t->Get(rec->font, &item) ? item.face : "");
    SetMarker(rec->symbol + 32);
  }
  SetMarkerColors(rec->fillColor, rec->lineColor);
  SetMarkerSize(size);
}

// Call this after SetFillBundle, which sets the pattern scale itself; a scale of 0 or less keeps
// the current one.
void VkcDC::SetScreenFillVectorPatternParams(double originX, double originY, double scale) {
  SetFillPatternOrigin(originX, originY);
  if (scale > 0) SetFillPatternScale(scale);
}

}  // namespace vkc
