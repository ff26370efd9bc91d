// Packed device-independent bitmaps: a BITMAPINFOHEADER, its colour table
// and the pixel rows (bottom-up, each padded to 4 bytes) in one block, in
// heap memory (released with FreeIfSet) or in moveable global memory (for
// the clipboard); 24-bit colour reduced to the 8-bit cube of 6 x 6 x 6
// colours and 20 greys by ordered dithering.
#pragma once

#include "vazudur2/Gdi.h"
#include "win/memory.h"
#include "win/win.h"

#ifndef BI_BITFIELDS
#define BI_BITFIELDS 3
#endif

// The colours of a header: biClrUsed when set, else 2^bits up to 8 bits.
int DIBColorCount(const BITMAPINFOHEADER* header);
// Bytes of one row: ((width x bits + 31) / 32) x 4.
int DIBRowSize(int width, int bits);
// Header size, colour table (or the three masks of BI_BITFIELDS) and rows.
int DIBBlockSize(const BITMAPINFOHEADER* header);
// The first pixel row (after the header, the table and the masks).
BYTE* DIBBits(BITMAPINFOHEADER* header);

// The standard table of the depth: 1 bit black and white, 4 bits the 16
// colours, 8 bits the cube, the greys and black; other depths none.
void InitDIBColorTable(BITMAPINFOHEADER* header);
// size 40, planes 1, the bit count, no compression, image size and
// resolution 0, biClrUsed = biClrImportant = count; then the standard table.
void FillDIBInfoHeader(BITMAPINFOHEADER* header, int bits, int colors, int width, int height);
// A heap DIB of the full size, header filled (colors 0: 2^bits up to 8 bits).
BITMAPINFOHEADER* InitDIBHeader(int width, int height, int bits, int colors);
// The same in global memory; no memory: the memory exception.
HGLOBAL AllocDIBBlock(int width, int height, int bits, int colors);

// The 8x8 ordered-dither matrix entry of pixel (x, y), 0 to 50.
int DitherMatrixEntry(int x, int y);
// The cube level of a channel value at (x, y): v / 51, plus one when the
// matrix entry is below v mod 51 (255 gives 5 exactly).
int DitherLevel(int value, int x, int y);
// 24-bit rows (blue, green, red; rows padded to 4 bytes) into the pixels of
// an 8-bit DIB (its own row size; 12 bytes further with BI_BITFIELDS).
void DitherRGBToDIB8(BITMAPINFOHEADER* dib, const BYTE* rgb, int width, int height);
// 8-bit dithered DIBs from 24-bit rows: on the heap and in global memory.
BITMAPINFOHEADER* CreateDIBFromBits(int width, int height, const BYTE* rgb);
HGLOBAL Create8BitDIB(int width, int height, const BYTE* rgb);
// A heap 8-bit dithered copy of a packed 24-bit DIB (null for other depths).
BITMAPINFOHEADER* DIBTo8BitDIB(const BITMAPINFOHEADER* dib);

// A packed DIB of a bitmap: 1, 4 or 8 bits with the bitmap's colour table
// for those depths, 24 bits for more (16 and 32-bit pixels converted).
// Null when the bits cannot be read.
BITMAPINFOHEADER* BitmapToDIBBlock(HBITMAP bitmap);
HGLOBAL BitmapToDIB(HBITMAP bitmap);
