// The attribute records of older map documents: lines, fills, fonts,
// markers and number formats of the stream family, the combined line and
// fill record of the directory family and its fill-pattern codes.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "document/OldDocInternal.h"
#include "document/PlotDoc.h"

namespace olddoc {

namespace {

// The old custom patterns: eight rows each, the pixels in the low byte.
const WORD kOldCustomPatterns[11][8] = {
    {0x7f, 0xff, 0xf7, 0xff, 0x7f, 0xff, 0xf7, 0xff}, {0x77, 0xff, 0xdd, 0xff, 0x77, 0xff, 0xdd, 0xff},
    {0x77, 0xdd, 0x77, 0xdd, 0x77, 0xdd, 0x77, 0xdd}, {0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa},
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}, {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0x11, 0xff, 0xff, 0xff, 0x00, 0xff, 0xff, 0xff}, {0x4e, 0xcf, 0xfc, 0xe4, 0x27, 0x3f, 0xf3, 0x72},
    {0xff, 0xef, 0xab, 0xd7, 0xef, 0x83, 0xff, 0xff}, {0xff, 0xc3, 0xb9, 0xfe, 0x6e, 0xfd, 0xd9, 0xff},
    {0xff, 0xef, 0xd7, 0xbb, 0xfd, 0xfe, 0xff, 0xff},
};

}  // namespace

const WORD* OldCustomPattern(int n) { return n >= 0 && n < 11 ? kOldCustomPatterns[n] : nullptr; }

void ReadLineB(const Bytes& b, size_t off, LINEBUNDLE* out)
{
  vkc::InitLineBundle(out, b.U32(off), b.S16(off + 4), b.S16(off + 6));
}

void ReadFillB(const Bytes& b, size_t off, FILLBUNDLE* out)
{
  vkc::InitFillBundle(out, b.U32(off), b.U32(off + 4), b.S16(off + 8), b.S16(off + 10), 1.0, 2);
}

void CorrectFontHeight(CPlotDoc*, FONTBUNDLE*)
{
  // The heights of old fonts are cell heights already in this program's
  // text measurement (the drawing contexts measure the cell), so the
  // reported height equals the stored one and nothing changes.
}

void ReadFontB(LoadState& st, const Bytes& b, size_t off, FONTBUNDLE* out)
{
  out->flags = b.U16(off);
  out->font = b.S16(off + 2);
  out->height = b.F32(off + 4);
  out->color = b.U32(off + 8);
  out->bkColor = b.U32(off + 12);
  // No text can be placed with the third horizontal alignment or a height
  // that is no size.
  if ((out->flags & vkc::FONT_HALIGN_MASK) == 3 || !std::isfinite(out->height) || out->height < 0 ||
      out->height > 1e6)
    OLD_FAIL(5017);
  CorrectFontHeight(st.doc, out);
}

void ReadMarkerB(const Bytes& b, size_t off, MARKERBUNDLE* out)
{
  out->font = b.S16(off);
  out->symbol = b.S16(off + 2);
  out->size = b.F32(off + 4);
  out->fillColor = b.U32(off + 8);
  out->lineColor = b.U32(off + 12);
}

void ReadLabelFormatB(const Bytes& b, size_t off, LABELFORMAT* out)
{
  out->kind = b.U8(off);
  out->digits = b.U8(off + 1);
  out->flags = b.U8(off + 2);
  std::string prefix = b.Str(off + 3, 32), suffix = b.Str(off + 35, 32);
  std::snprintf(out->prefix, sizeof out->prefix, "%s", prefix.c_str());
  std::snprintf(out->suffix, sizeof out->suffix, "%s", suffix.c_str());
}

void ReadLineA(const Bytes& b, size_t off, LINEBUNDLE* out)
{
  vkc::InitLineBundle(out, b.U32(off), b.S16(off + 10), b.S16(off + 12));
  out->realWidth = 0.0f;
}

void ConvertOldFill(CPlotDoc* doc, FILLBUNDLE* out, const Bytes& b, size_t off)
{
  COLORREF fg = b.U32(off), bg = b.U32(off + 4);
  SHORT kind = b.S16(off + 8);
  int p = b.S16(off + 10);
  int pattern = vkc::FP_SOLID;
  bool exchange = false;
  switch (p) {
    case 0: pattern = vkc::FP_NONE; break;
    case 1: pattern = vkc::FP_SOLID; exchange = true; break;
    case 2: pattern = -5; break;
    case 3: pattern = -4; break;
    case 4: pattern = -3; break;
    case 5: pattern = -6; break;
    case 6: pattern = -8; break;
    case 7: pattern = -7; break;
    default:
      if (p >= 8 && p <= 18) {
        vkc::PATITEM item;
        std::snprintf(item.name, sizeof item.name, "Old Custom %d", p - 8);
        const WORD* rows = OldCustomPattern(p - 8);
        for (int r = 0; r < 8; ++r)
          item.rows[r] = rows[r];
        pattern = doc->GetFillPatternTable().Add(item);
        if (pattern < 0)
          pattern = vkc::FP_SOLID;
      } else {
        exchange = true;
      }
  }
  if (exchange)
    std::swap(fg, bg);
  vkc::InitFillBundle(out, fg, bg, kind, pattern, 1.0, 2);
}

int FaceOfOldName(LoadState& st, const std::vector<std::string>& faces, int face)
{
  if (face < 0 || face >= static_cast<int>(faces.size()))
    return 0;
  const std::string& name = faces[static_cast<size_t>(face)];
  if (name.empty())
    return 0;
  vkc::FONTITEM item;
  std::strncpy(item.face, name.c_str(), vkc::STYLE_NAME_MAX);
  int index = st.doc->GetFontTable().Add(item);
  return index >= 0 ? index : st.doc->m_defFont.font;
}

void InitOldDefaultFont(FONTBUNDLE* f)
{
  f->flags = 0;
  f->font = 0;
  f->height = 12;
  f->color = 0;
  f->bkColor = 0xFFFFFF;
}

}  // namespace olddoc
