// DL_Bitmap: a raster image placed in a frame rectangle of the page (kind
// 12), with an optional 1-bit transparency mask (set bit: visible) and a
// list of colours drawn transparent.
//
// Record after the common header (little-endian): W options, 4 x D frame,
// DWORD n and n bytes of the image: before version 500 a packed bitmap, from
// 500 on the compressed block; from 500 on DWORD m and m bytes of the mask's
// packed 1-bit bitmap (m = 0: none); from 600 on DWORD k and k colours.
// Every size, count and bitmap header is checked against what it describes;
// a record that does not hold together is refused whole (archive error).
#pragma once

#include <memory>
#include <vector>

#include "objects/DisplayObject.h"
#include "vazudur2/VKBitmap.h"

class DL_Bitmap : public DisplayObject {
  DECLARE_SERIAL(DL_Bitmap)
 public:
  DL_Bitmap();
  ~DL_Bitmap() override;

  void Serialize(CArchive& ar) override;
  DisplayObject* Clone(CDisplayList* target) override;
  void RecordUndo() override;
  bool IsKindShown() const override { return KindShownInList(); }
  void ApplyKindShown() override { ApplyKindShownBase(); }
  void Draw(CProgressGDC* dc) override;
  CString GetTypeName() const override { return "Bitmap"; }
  int GetInfoValue(int code, CString& out, double* value) override;
  bool SupportsAttribute(int code) const override { return code == 3 || code == 4 || code == 13; }
  bool SetAttributeText(int code, const char* text) override
  {
    return code == 3 || code == 4 || code == 13 ? SetAttributeTextBase(code, text) : false;
  }
  void UpdateBounds(bool a, bool b, bool c, bool d, bool e, bool noUndo) override;
  void DeselectIfKindHidden() override { DeselectIfKindHiddenBase(); }
  bool PrepareLabelLinks(CIdPairArray&, DWORD) override { return true; }
  void ResolveLabelLinks(CIdPairArray&, int*) override {}
  int GetFrameCorners(GPOINT out[4]) const override;
  bool GetFrameRect(GRECT* out) const override
  {
    *out = m_frame;
    return true;
  }
  // The four frame corners (a copy), as many as GetVertexCount says.
  int GetVertices(GPOINT** out) const override;
  int GetVertexCount() const override { return 4; }
  DWORD GetEditCapabilities() const override { return 9; }
  // "Properties" (596): the information text; changes nothing.
  void EditProperties() override;
  // 11: a new frame (four doubles in data), recorded for undo.
  bool Notify(int code, int argument, void* data) override;

  // Pixel positions to page positions over the frame (useFrame) or the
  // bounds; clamped to the page limits. False when a size is 0 or a value
  // was clamped.
  bool PixelsToPage(const POINT* pixels, GPOINT* points, int n, bool useFrame) const;
  bool PageToPixels(const GPOINT* points, POINT* pixels, int n, bool useFrame) const;
  // The mask the image is drawn with: the object's mask with the pixels of
  // the transparent colours cleared; empty when everything is drawn.
  std::vector<BYTE> DrawingMask() const;
  // The text of the properties dialog.
  CString GetInfoText() const;

  WORD m_options = 0;
  CBitmapImage m_image;
  CBitmapImage* m_pMask = nullptr;
  GRECT m_frame{0, 0, 0, 0};
  COLORREF* m_pTransparentColors = nullptr;
  int m_nTransparentColors = 0;

 private:
  mutable GPOINT m_cornerCopy[4] = {};
};

// A new image object in the list (options 1): the image copied, the mask
// taken over; options bit 0 bounds now, bit 1 redraw. Null when the image
// is empty (nothing added).
DL_Bitmap* CreateBitmapObject(CDisplayList* list, const CBitmapImage& image, CBitmapImage* mask,
                              const GRECT& frame, int options);
// A double point without a value (x or y DBL_MAX).
bool IsUnsetPoint(const GPOINT& p);

// The progress sink the long image operations are given
// (VKBitmap::SetProgressCallback): the percent done on the gauge (a
// CProgressGauge); 0, to stop the operation, once the user cancelled.
int BitmapProgressCallback(void* gauge, int percent);
