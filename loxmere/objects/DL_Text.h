// DL_Text: texts (kind 3) and the ID labels of other objects (kinds 10 PID,
// 11 SID), and the label service that creates, links, re-places and edits
// ID labels.
//
// Record after the common header (little-endian):
//   D anchor x, D anchor y, D width, 4 x D box (left, top, right, bottom),
//   FONTBUNDLE record (24 bytes), WORD label flags, archive string text,
//   D page units per point, DWORD owner identifier (0: none).
// The owner identifier is resolved by the list from the owner's label
// references; a stream with a rescaling factor scales anchor, width, box and
// page units per point, and the extent is measured again after reading.
//
// Alignment lives in the font's flags word: bits 0-1 horizontal (0 start at
// the anchor, 1 centred, 2 end at it), bits 2-3 vertical (0 top, 4 baseline,
// 8 bottom, 12 middle). A flags word above 4095 draws an opaque background.
//
// Label flags: 0x0001 the block's vertical axis is flipped, 0x0002 a SID
// that stays shown and never stacks, 0x0004 linked ID label, mask 0x01F4
// placement bits of the owner's PlaceLabel, 0x8000 centred on its anchor
// (the unstacked state).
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
  void ApplyKindShown() override;
  void Draw(CProgressGDC* dc) override;
  CString GetDescription() const override;
  CString GetTypeName() const override { return GetKindDisplayName(m_kind); }
  int GetInfoValue(int code, CString& out, double* value) override;
  bool SupportsAttribute(int code) const override;
  bool SetAttributeText(int code, const char* text) override;
  void DeselectIfKindHidden() override { DeselectIfKindHiddenBase(); }
  bool PrepareLabelLinks(CIdPairArray& table, DWORD identifier) override;
  void ResolveLabelLinks(CIdPairArray&, int*) override {}
  void UpdateBounds(bool a, bool b, bool c, bool d, bool e, bool noUndo) override;
  bool GetFrameRect(GRECT* out) const override;
  int GetVertices(GPOINT** out) const override
  {
    *out = const_cast<GPOINT*>(&m_anchor);
    return 1;
  }
  int GetVertexCount() const override { return 1; }
  void SetTransform(const CAffine2D* m, int mode, double scale, bool bake, bool recordUndo) override;
  bool SetFontBundle(const FONTBUNDLE* font, WORD mask, bool update) override;
  bool GetFontBundle(FONTBUNDLE* out) const override
  {
    out->CopyFields(m_font);
    return true;
  }
  FONTBUNDLE* FontBundlePtr() override { return &m_font; }
  DWORD GetEditCapabilities() const override { return 5; }
  bool Notify(int, int, void*) override { return false; }
  // "Text Properties" on the font (recorded for undo) and the text; OK
  // sets the text edited (an empty one removes the object). The caller
  // holds the undo transaction.
  void EditProperties() override;
  // The "Text Properties" dialog on the text's font and words; whether OK
  // changed either.
  bool EditTextProperties();

  // The alignment bits of the font's flags word (low four bits).
  WORD GetAlignment() const { return static_cast<WORD>(m_font.flags & 0x0F); }
  void SetAlignment(WORD alignment)
  {
    m_font.flags = static_cast<WORD>((m_font.flags & ~0x0F) | (alignment & 0x0F));
  }
  // Page units of the font's height.
  double GetPageHeight() const { return m_pageUnitsPerPoint * m_font.height; }

  // The text (recorded for undo); an empty text removes the object through
  // the journal. The old and new bounds are redrawn.
  void SetText(const char* text);
  // Width and box of the string in the font at its page height (both 0 for
  // a height of 0).
  void RecalcExtent();
  // The frame taken through the object's and the document's transforms into
  // the bounding rectangle.
  void ComputeBounds();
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
  double m_width = 0;
  GRECT m_box{0, 0, 0, 0};
  FONTBUNDLE m_font;
  WORD m_labelFlags = 0;
  CString m_text;
  double m_pageUnitsPerPoint;  // page units of one point of the font's height
  DisplayObject* m_pOwner = nullptr;  // owner of a PID / SID label, else null
};

// Label flag bits.
enum : WORD {
  TLF_FLIPPED = 0x0001,
  TLF_SID_KEPT = 0x0002,
  TLF_LINKED = 0x0004,
  TLF_PLACEMENT = 0x01F4,
  TLF_CENTRED = 0x8000,
};

// The frame of a text block: the box shifted by the alignment from the
// anchor (flipped: offsets subtracted from the anchor's y). A negative width,
// an inverted box or a horizontal alignment of 3 is the internal error.
GRECT ComputeTextFrame(const GPOINT& anchor, double width, const GRECT& box, WORD alignment, bool flipped);

// Measures a (multi-line) string in a font at a page height: width and box
// relative to the anchor at the left of the baseline. False when no font
// measurement is possible (no window system): a fixed-proportion estimate
// is given then.
bool MeasureTextBlock(const FONTBUNDLE& font, double pageHeight, const char* text, double* width, GRECT* box);
// The drawing context's text attribute word of a font record: weight, the
// face's own attributes (from the table, the program's when null) and the
// style bits.
int FontAttribWord(const FONTBUNDLE& font, const vkc::CFontTable* table);

// Creates a text of kind 3, 10 or 11 at a page point. angle in radians,
// scale a horizontal stretch (1 none); createFlags bit 0 updates the bounds,
// bit 1 redraws them. Kinds 10 and 11 get label flag 0x0004; an empty text
// becomes one blank. Added to the list and recorded for undo.
DL_Text* CreateTextObject(CDisplayList* list, BYTE kind, const GPOINT& anchor, double angle,
                          const FONTBUNDLE* font, const char* text, WORD labelFlags, int createFlags,
                          double scale);
// A label next to an object: position 0 centred, 1 left, 2 right, 3 above,
// 4 below, 5 by offsets (thousandths of an inch, x right, y up). An owner
// without a label point gets an unlinked kind-3 text at its bounds' centre.
// Null for an empty text.
DL_Text* CreateLabelForObject(CDisplayList* list, DisplayObject* owner, const char* text, BYTE kind,
                              double angle, int position, const int offsets[2], const FONTBUNDLE* font);
// Creates, changes or deletes the owner's PID (primary) or SID label. The
// union of the rectangles touched comes back through out when given (a
// batch caller; the views are then not redrawn). True when it changed.
bool SetIDLabel(void* layer, DisplayObject* owner, const char* text, bool primary, bool notifyPanes,
                RECT* out);
// Changes a label's text or, for an empty text, deletes it (the result is
// then null). out gets the owner's and the label's rectangles.
DL_Text* ChangeLabelText(DL_Text* label, RECT* out, void* layer, const char* text);
// Both directions of the link, recorded for undo.
void LinkLabelToOwner(DisplayObject* owner, DL_Text* label);
// PID / SID stacking of one label; true when its state changed (also for
// labels that take no part).
bool PlaceIDLabel(DL_Text* label);
// Both labels of an owner; the changed rectangles join rect. True when any
// label moved.
bool PlaceObjectIDLabels(DisplayObject* owner, RECT* rect);
// Every ID label of the list.
void PlaceListIDLabels(CDisplayList* list);
// Every ID label moved back to its owner's label point, placed and stacked.
void RepositionIDLabels(CDisplayList* list);

// Makes a text object of the kind (3, 10, 11) whose block is the given
// rectangle, anchored at its top left corner with alignment 0; not measured
// (records and lists built by hand).
DL_Text* MakeTextObject(BYTE kind, const char* text, const RECT& bounds);
