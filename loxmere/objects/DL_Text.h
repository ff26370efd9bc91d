// DL_Text: texts (kind 3) and the ID labels of other objects (kinds 10 PID,
// 11 SID). This is the least the display list and the journal need: the
// anchor, alignment, label flags, the text, the font record and the owner
// link. Placement, drawing and the text tools come with the text objects'
// own code, which extends this class and its record.
//
// Record after the common header (this form is extended by the text code):
//   D anchor x, D anchor y, WORD alignment, WORD label flags, string text,
//   FONTBUNDLE record.
#pragma once

#include "objects/DisplayObject.h"

class DL_Text : public DisplayObject {
  DECLARE_SERIAL(DL_Text)
 public:
  DL_Text();
  explicit DL_Text(BYTE kind);
  ~DL_Text() override;

  void Serialize(CArchive& ar) override;
  DisplayObject* Clone(CDisplayList* target) override;
  void RecordUndo() override;
  bool IsKindShown() const override { return KindShownInList(); }
  void ApplyKindShown() override { ApplyKindShownBase(); }
  void Draw(CProgressGDC*) override {}
  CString GetTypeName() const override { return GetKindDisplayName(m_kind); }
  int GetInfoValue(int code, CString& out, double* value) override;
  void DeselectIfKindHidden() override { DeselectIfKindHiddenBase(); }
  bool PrepareLabelLinks(CIdPairArray& table, DWORD identifier) override;
  void ResolveLabelLinks(CIdPairArray&, int*) override {}
  int GetVertexCount() const override { return 1; }
  bool GetFontBundle(FONTBUNDLE* out) const override { *out = m_font; return true; }
  FONTBUNDLE* FontBundlePtr() override { return &m_font; }
  DWORD GetEditCapabilities() const override { return 1; }

  // Multiplies the font height by |factor| (0 and 1 change nothing) and
  // divides the page units per point by it, recorded for undo; a height
  // that would reach 720 points stays as it is. True when it changed.
  bool ScaleFontSize(double factor);

  // A label whose owner is gone becomes a free text.
  void MakeFreeText()
  {
    m_kind = DOK_TEXT;
    m_pOwner = nullptr;
  }

  GPOINT m_anchor{0, 0};
  WORD m_alignment = 0;
  WORD m_labelFlags = 0;
  CString m_text;
  FONTBUNDLE m_font;
  double m_pageUnitsPerPoint;  // page units of one point of the font's height
  DisplayObject* m_pOwner = nullptr;  // owner of a PID / SID label, else null
};

// Makes a text object of the kind (3, 10, 11) at a page point with bounds.
DL_Text* MakeTextObject(BYTE kind, const char* text, const RECT& bounds);
