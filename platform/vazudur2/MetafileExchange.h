// Metafiles of the library on the clipboard and between programs.
//
// A CF_ENHMETAFILE block holds a metafile's stored form (the bytes of
// GetEnhMetaFileBits). A CF_METAFILEPICT block holds a METAFILEPICT
// (mapping mode and extents, 32 bits each, little-endian) followed by the
// picture: a stored form of the library, or the bytes of a 16-bit Windows
// metafile. Other programs give and take vector pictures as SVG documents
// ("image/svg+xml"): a metafile goes as an SVG of its frame's size in
// millimetres; an SVG comes as a metafile recorded from its drawing (paths
// as polygons and polylines, texts as texts, images as DIBs) and as a
// metafile picture whose extents are its size in 0.01 mm, or, for an SVG
// that gives no size of its own (only a view box), its proportions as
// negative extents.
#pragma once

#include <cstddef>
#include <string>

#include "vazudur2/Gdc.h"
#include "win/memory.h"

struct METAFILEPICT {
  LONG mm;    // mapping mode: 7 isotropic, 8 anisotropic
  LONG xExt;  // positive: 0.01 mm; negative: proportions only; 0: none
  LONG yExt;
};
static_assert(sizeof(METAFILEPICT) == 12);

// The stored form in a moveable global block; null without memory.
HGLOBAL MetafileToBlock(HENHMETAFILE picture);
// The metafile of a stored form; null when the bytes are none or damaged.
HENHMETAFILE MetafileFromBlock(const void* bytes, size_t size);
// A metafile picture block of the header and the picture's stored form.
HGLOBAL MetafilePictToBlock(const METAFILEPICT& header, HENHMETAFILE picture);
// The header and the picture of a metafile picture block (a stored form,
// or a Windows metafile played into one); null when the block is too short
// or its picture cannot be read (the header is filled all the same when
// the block holds one).
HENHMETAFILE MetafileFromPictBlock(const void* bytes, size_t size, METAFILEPICT* header);

// The picture as an SVG document of its frame's size; false when it has no
// frame or cannot be drawn.
bool MetafileToSvg(HENHMETAFILE picture, std::string* svg);

// The size an SVG document gives itself: with physical, its width and
// height in 0.01 mm (from absolute units, px at 96 per inch); otherwise only
// proportions: its view box's width and height (or those of the size it
// would be drawn at, in pixels).
struct SvgPictureSize {
  bool physical = false;
  double width = 0, height = 0;
};
// The picture of an SVG document recorded as a metafile whose frame is its
// size in device pixels of the screen (a document without a size of its
// own: its view box as pixels of 1/96 inch); null when the bytes are no SVG
// document or draw nothing.
HENHMETAFILE MetafileFromSvg(const void* bytes, size_t size, SvgPictureSize* pictureSize);

// The clipboard's exchange of metafiles with other programs: CF_ENHMETAFILE
// as "image/svg+xml" both ways, and CF_METAFILEPICT from it. Once; later
// calls do nothing.
void InstallMetafileClipboardFormats();
