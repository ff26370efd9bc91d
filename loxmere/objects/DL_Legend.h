// DL_Legend: the legend of a thematic layer (kind 9). A composite object
// living in its layer's display list; it owns a private list (owner kind 2)
// of ordinary objects: item 0 is the frame (a rectangle or rounded
// rectangle), then per block its title text and the entries its map type
// adds. The layer draws the legend after its objects (DrawLegend); the
// legend's own Draw does nothing.
//
// Record after the common header (little-endian): WORD legend flags, WORD
// map type, int samples, label format record, int columns (from version 600
// on; older files give 1), the items' list record. Reading files older than
// 700 sets the basic-information bit (0x2000) for the classed kinds (1081,
// 1082, 1085, 1088, 1089, 1092); files older than 500 kept the title in two
// texts under bit 0x0020, which are merged into one two-line title.
#pragma once

#include "objects/DisplayObject.h"
#include "VoDivUze3/vkc.h"

class DL_Solid;

class DL_Legend : public DisplayObject {
  DECLARE_SERIAL(DL_Legend)
 public:
  DL_Legend();
  ~DL_Legend() override;

  void Serialize(CArchive& ar) override;
  DisplayObject* Clone(CDisplayList* target) override;
  void RecordUndo() override { RecordUndoBase(); }
  bool IsKindShown() const override { return KindShownInList(); }
  void ApplyKindShown() override { ApplyKindShownBase(); }
  void Draw(CProgressGDC*) override {}
  CString GetDescription() const override { return "Legend"; }
  CString GetTypeName() const override { return "Legend"; }
  int GetInfoValue(int code, CString& out, double* value) override;
  bool SupportsAttribute(int code) const override { return code == 3 || code == 4 || code == 13; }
  bool SetAttributeText(int code, const char* text) override
  {
    return SupportsAttribute(code) ? SetAttributeTextBase(code, text) : false;
  }
  // With a: every item updated (without its own record) and the bounds
  // their union; without: the frame's bounds. The old bounds are recorded
  // unless noUndo.
  void UpdateBounds(bool a, bool b, bool c, bool d, bool e, bool noUndo) override;
  void DeselectIfKindHidden() override { DeselectIfKindHiddenBase(); }
  bool PrepareLabelLinks(CIdPairArray&, DWORD) override { return true; }
  void ResolveLabelLinks(CIdPairArray&, int*) override {}
  int GetFrameCorners(GPOINT out[4]) const override;
  bool GetFrameRect(GRECT* out) const override;
  void EditProperties() override;
  bool SetLineBundle(const LINEBUNDLE* line, WORD mask, bool update) override;
  bool GetLineBundle(LINEBUNDLE* out) const override;
  bool SetFillBundle(const FILLBUNDLE* fill, WORD mask) override;
  bool GetFillBundle(FILLBUNDLE* out) const override;
  bool SetLabelFormat(const LABELFORMAT* format, WORD mask, bool update) override;
  bool GetLabelFormat(LABELFORMAT* out) const override;
  LINEBUNDLE* LineBundlePtr() override;
  FILLBUNDLE* FillBundlePtr() override;
  LABELFORMAT* LabelFormatPtr() override { return &m_format; }
  DWORD GetEditCapabilities() const override { return 5; }
  bool Notify(int, int, void*) override { return false; }
  CDisplayList* GetChildList() const override { return m_pItems; }

  // Item 0 when it is a solid of kind 4..8 (another first item is the
  // internal error); null for an empty list.
  DL_Solid* GetFrame() const;
  // The second item when it is a text.
  DL_Text* GetTitleText() const;
  // The first text item.
  DL_Text* GetFirstText() const;
  // Before an automation client deletes the legend: the owning layer's
  // legend reference is recorded and cleared (the document installs how).
  void DetachFromLayer();

  WORD m_legendFlags = 0;
  WORD m_mapType = 0;
  int m_nSamples = 3;
  int m_nColumns = 1;
  LABELFORMAT m_format;
  CDisplayList* m_pItems = nullptr;
};

// What the legend asks of the layers it belongs to (installed by the
// document and the legend commands; null: nothing).
struct LegendObjectHooks {
  // Edit Properties: the legend dialog on the active layer.
  void (*editProperties)(DL_Legend* legend) = nullptr;
  // Clears (recorded) the legend reference of the layer whose list holds
  // the legend; a clone in a layer's list becomes that layer's legend.
  void (*detachFromLayer)(DL_Legend* legend) = nullptr;
  void (*attachToLayer)(DL_Legend* legend) = nullptr;
};
LegendObjectHooks SetLegendObjectHooks(const LegendObjectHooks& hooks);

// Draws the legend's items that meet rect (all without one); nothing for a
// hidden legend. False when the drawing was stopped.
bool DrawLegend(DL_Legend* legend, CProgressGDC* dc, const RECT* rect);
