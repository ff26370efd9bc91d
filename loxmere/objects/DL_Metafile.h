// DL_Metafile: a recorded picture placed in a frame rectangle of the page
// (kind 13).
//
// Record after the common header (little-endian): 4 x D frame, BYTE
// enhanced, 4 x D played rectangle (read from version 500 on; before, it is
// invalid until the picture is drawn), DWORD size and the picture's stored
// form. An old-format picture keeps its stored form as read and is drawn
// through the picture it plays to. A stored form that cannot be made into a
// picture leaves the object without one: the list it is read into drops it.
#pragma once

#include <cstddef>
#include <vector>

#include "objects/DisplayObject.h"

class DL_Metafile : public DisplayObject {
  DECLARE_SERIAL(DL_Metafile)
 public:
  DL_Metafile();
  ~DL_Metafile() override;

  void Serialize(CArchive& ar) override;
  DisplayObject* Clone(CDisplayList* target) override;
  void RecordUndo() override;
  bool IsKindShown() const override { return KindShownInList(); }
  void ApplyKindShown() override { ApplyKindShownBase(); }
  void Draw(CProgressGDC* dc) override;
  CString GetTypeName() const override { return "Metafile"; }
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
  DWORD GetEditCapabilities() const override { return 5; }
  // "Properties" (595): the information text; changes nothing.
  void EditProperties() override;

  // The text of the information dialog.
  CString GetInfoText() const;

  bool m_enhanced = false;
  // The picture drawn: the enhanced picture, or the one an old-format
  // picture plays to.
  HENHMETAFILE m_hPicture = nullptr;
  // An old-format picture's stored form, written back as it was read.
  std::vector<BYTE> m_oldBits;
  GRECT m_frame{0, 0, 0, 0};
  GRECT m_played;  // filled when drawn; invalid (empty) until then

 private:
  mutable GPOINT m_cornerCopy[4] = {};
};

// A new object owning the picture, in the frame; flags bit 0: bounds now and
// redrawn. Recorded for undo.
DL_Metafile* CreateEnhancedMetafileObject(CDisplayList* list, HENHMETAFILE picture, const GRECT& frame, int flags);
// The same for an old-format picture's stored form; null when the bytes play
// to no picture.
DL_Metafile* CreateMetafileObject(CDisplayList* list, const BYTE* bits, size_t size, const GRECT& frame, int flags);
