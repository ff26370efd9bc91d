// The attribute library's drawing context: the image library's output
// context with the attribute records set in one call each. Style, pattern
// and font fields are looked up in the tables passed with the record (the
// library's global tables when none is passed).
#pragma once

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/Tables.h"
#include "vazudur2/Gdc.h"

namespace vkc {

class VkcDC : public CGDC {
 public:
  VkcDC() = default;
  ~VkcDC() override = default;

  // Colour, style (built-in, invisible 5, or table style 1000 + n: a dash
  // pattern of type 3 draws its lengths in thousandths of an inch) and
  // width (thousandths of an inch; -1: the real width in logical units).
  virtual void SetLineBundle(const LINEBUNDLE* rec, const CLineStyleTable* table);
  // Colours, background mode, pattern (none, solid, built-in hatch, or a
  // table pattern: 8 x 8 rows, or a picture registered by name) and scale.
  virtual void SetFillBundle(const FILLBUNDLE* rec, const CFillPatternTable* table);
  // Face and pitch from the record's font table entry, text and background
  // colours and alignment from the record, height in logical units, flags
  // the text attribute word (weight 4 / 7, 0x10 italic, 0x20 underline,
  // 0x40 strike-out). A background box (flag bits 0xF000) makes the text
  // background opaque.
  virtual void SetFontAttributes(const FONTBUNDLE* rec, const CFontTable* table, double height,
                                 int flags);
  // Marker symbol, face (from the font table; -1 the built-in symbols),
  // colours and size in logical units.
  virtual void SetMarkerBundle(const MARKERBUNDLE* rec, const CFontTable* table, double size);
  // Origin (device pixels) and scale of vector and pixel fill patterns on
  // the screen, so that a swatch shows its pattern from its own corner.
  virtual void SetScreenFillVectorPatternParams(double originX, double originY, double scale);
};

// Picture fill patterns (table patterns of type -4000) by name: 32-bit
// pixels 0x00RRGGBB, top row first. A picture pattern without a registered
// picture draws its 8 x 8 rows.
void RegisterPicturePattern(const char* name, const DWORD* pixels, int width, int height);

// Page units of the library's dialogs and spin controls: 1 inches, 2
// centimetres.
void SetPageUnits(int units);
int GetPageUnits();

}  // namespace vkc
