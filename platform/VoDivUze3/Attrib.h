// Attribute records of everything drawn: lines, fills, fonts, markers, line
// ends and number label formats, with the library's initialisers and masked
// copies. Style, pattern and font fields index the style tables of the
// document (or stream) a record belongs to (VoDivUze3/Tables.h).
#pragma once

#include "win/win.h"

namespace vkc {

// The automation object a record may carry (created by the program on the
// first automation request). The record holds one reference; DetachRecord
// tells the object that the record goes away, Release drops the reference.
class IFormatWrapper {
 public:
  virtual void DetachRecord() = 0;
  virtual void Release() = 0;

 protected:
  ~IFormatWrapper() = default;
};

// Copying a record copies its attribute fields only: a copy starts without a
// wrapper, and assignment keeps the target's own wrapper.
#define VKC_RECORD_COPY(T)                                   \
  T(const T& o) { CopyFields(o); }                           \
  T& operator=(const T& o) {                                 \
    if (this != &o) CopyFields(o);                           \
    return *this;                                            \
  }

// Line styles: 0 solid, 1-4 dashed built-ins, 5 invisible, 1000 + n entry n
// of the line-style table. Width in thousandths of an inch; -1 means the real
// width (logical page units) applies.
enum : SHORT {
  LS_SOLID = 0,
  LS_DASH = 1,
  LS_DOT = 2,
  LS_DASHDOT = 3,
  LS_DASHDOTDOT = 4,
  LS_INVISIBLE = 5,
  LS_TABLE_BASE = 1000,
};

struct LINEBUNDLE {
  COLORREF color = 0;
  SHORT style = 0;
  SHORT width = 0;
  float realWidth = 0.0f;
  IFormatWrapper* wrapper = nullptr;

  LINEBUNDLE() = default;
  VKC_RECORD_COPY(LINEBUNDLE)
  void CopyFields(const LINEBUNDLE& o) {
    color = o.color;
    style = o.style;
    width = o.width;
    realWidth = o.realWidth;
  }
};

// Fill patterns: n >= 0 entry n of the fill-pattern table; -1 no fill; -2
// solid in the foreground colour; -3 to -8 the built-in hatches.
enum : SHORT {
  FP_NONE = -1,
  FP_SOLID = -2,
  FP_HORIZONTAL = -3,
  FP_VERTICAL = -4,
  FP_FDIAGONAL = -5,
  FP_BDIAGONAL = -6,
  FP_CROSS = -7,
  FP_DIAGCROSS = -8,
};

// Background modes
enum : SHORT { FILL_TRANSPARENT = 1, FILL_OPAQUE = 2 };

struct FILLBUNDLE {
  COLORREF fgColor = 0;
  COLORREF bgColor = 0;
  SHORT bkMode = 0;
  SHORT pattern = 0;
  float scale = 0.0f;
  SHORT cover = 0;
  IFormatWrapper* wrapper = nullptr;

  FILLBUNDLE() = default;
  VKC_RECORD_COPY(FILLBUNDLE)
  void CopyFields(const FILLBUNDLE& o) {
    fgColor = o.fgColor;
    bgColor = o.bgColor;
    bkMode = o.bkMode;
    pattern = o.pattern;
    scale = o.scale;
    cover = o.cover;
  }
};

// Font flags
enum : WORD {
  FONT_HALIGN_MASK = 0x0003,  // 0 left, 1 centre, 2 right
  FONT_VALIGN_MASK = 0x000C,  // 0 top, 1 baseline, 2 bottom, 3 vertical centre
  FONT_BOLD = 0x0010,
  FONT_ITALIC = 0x0020,
  FONT_STRIKEOUT = 0x0040,
  FONT_UNDERLINE = 0x0080,
  FONT_BACKGROUND = 0xF000,  // background box: all four set when on
};

struct FONTBUNDLE {
  WORD flags = 0;
  SHORT font = 0;
  double height = 0.0;  // points
  COLORREF color = 0;
  DWORD reserved = 0;
  COLORREF bkColor = 0;
  IFormatWrapper* wrapper = nullptr;

  FONTBUNDLE() = default;
  VKC_RECORD_COPY(FONTBUNDLE)
  void CopyFields(const FONTBUNDLE& o) {
    flags = o.flags;
    font = o.font;
    height = o.height;
    color = o.color;
    reserved = o.reserved;
    bkColor = o.bkColor;
  }
};

struct MARKERBUNDLE {
  SHORT font = -1;    // entry of the font table; -1 = built-in symbols
  SHORT symbol = 0;   // glyph 0-223 (character code symbol + 32) or built-in number
  double size = 0.0;  // thousandths of an inch
  COLORREF fillColor = 0;
  DWORD reserved = 0;
  COLORREF lineColor = 0;
  IFormatWrapper* wrapper = nullptr;

  MARKERBUNDLE() = default;
  VKC_RECORD_COPY(MARKERBUNDLE)
  void CopyFields(const MARKERBUNDLE& o) {
    font = o.font;
    symbol = o.symbol;
    size = o.size;
    fillColor = o.fillColor;
    reserved = o.reserved;
    lineColor = o.lineColor;
  }
};

// Line-end marks of curves: 0 none, 1 simple head, 2 filled head,
// 3 triangle head, 4 two-stick head.
struct LINEENDSTYLE {
  BYTE start = 0;
  BYTE end = 0;
  double scale = 1.0;
};

// Number label format kinds and flags
enum : BYTE { LF_FIXED = 0, LF_EXPONENTIAL = 1, LF_GENERAL = 2, LF_CHARACTER = 3 };
enum : WORD { LF_THOUSANDS = 0x1, LF_ABSOLUTE = 0x2 };
constexpr int LF_TEXT_MAX = 31;  // prefix and suffix: characters without terminator

struct LABELFORMAT {
  BYTE kind = LF_GENERAL;
  BYTE digits = 14;
  WORD flags = 0;
  char prefix[LF_TEXT_MAX + 1] = {};
  char suffix[LF_TEXT_MAX + 1] = {};
  IFormatWrapper* wrapper = nullptr;

  LABELFORMAT() = default;
  VKC_RECORD_COPY(LABELFORMAT)
  void CopyFields(const LABELFORMAT& o);
};

#undef VKC_RECORD_COPY

// Initialisers (the wrapper is untouched)
void InitLineBundle(LINEBUNDLE* rec, COLORREF color, int style, int width);
void InitFillBundle(FILLBUNDLE* rec, COLORREF fg, COLORREF bg, int bkMode, int pattern,
                    double scale, int cover);

// Masked copies (bits of the attribute dialogs' change masks)
enum : WORD {
  LB_COLOR = 0x01,
  LB_STYLE = 0x02,
  LB_WIDTH = 0x04,  // width and real width
};
enum : WORD {
  FB_FGCOLOR = 0x01,
  FB_BGCOLOR = 0x02,
  FB_BKMODE = 0x04,
  FB_PATTERN = 0x08,
  FB_SCALE = 0x10,
  FB_COVER = 0x20,
};
void ModifyLineBundle(LINEBUNDLE* target, WORD mask, const LINEBUNDLE* source);
void ModifyFillBundle(FILLBUNDLE* target, WORD mask, const FILLBUNDLE* source);

// Copies a text into a field of `size` bytes, cut to fit and terminated.
// Returns false when it had to be cut.
bool CopyField(char* field, size_t size, const char* text);

}  // namespace vkc

using vkc::FILLBUNDLE;
using vkc::FONTBUNDLE;
using vkc::LABELFORMAT;
using vkc::LINEBUNDLE;
using vkc::LINEENDSTYLE;
using vkc::MARKERBUNDLE;
