// DL_Scale: the scale bar (kind 14). It measures the document's map-to-page
// mapping when refreshed and keeps the ground length of one cycle; the bar
// is numCycles cycles long, drawn in one of eight styles, with its cycle
// labels and stacked texts (unit name, representative fraction, true-scale
// note, description). The layer draws it in a pass of its own
// (DrawScaleBar); its Draw does nothing.
//
// Record after the common header (little-endian): WORD flags, int cycles,
// int subdivisions, 2 D anchor, line record, font record, label format
// record, int label rotation, 4 D frame, D cycle spacing, int unit, D units
// per page unit, D true-scale latitude, string description, string unit
// name, int style (from version 500 on). Versions 600..699 carry one more
// double, the document's map-scale denominator.
#pragma once

#include "objects/DisplayObject.h"
#include "VoDivUze3/vkc.h"

class CProgressGDC;

enum : WORD {
  SBF_SHOW_STD_PARALLEL = 0x0001,
  SBF_STD_PARALLEL_ABOVE = 0x0002,
  SBF_LABEL_ABOVE = 0x0004,
  SBF_UNIT_NAME_ABOVE = 0x0008,
  SBF_DESCRIPTION_ABOVE = 0x0010,
  SBF_SHOW_SUBDIVISION = 0x0020,
  SBF_SHOW_UNIT_NAME = 0x0040,
  SBF_SHOW_RF_SCALE = 0x0080,
  SBF_RF_SCALE_ABOVE = 0x0100,
};

constexpr int kUnitMiles = 1;
constexpr int kUnitMapUnits = 14;

class DL_Scale : public DisplayObject {
  DECLARE_SERIAL(DL_Scale)
 public:
  DL_Scale();
  ~DL_Scale() override;

  void Serialize(CArchive& ar) override;
  DisplayObject* Clone(CDisplayList* target) override;
  void RecordUndo() override;
  bool IsKindShown() const override { return KindShownInList(); }
  void ApplyKindShown() override { ApplyKindShownBase(); }
  void Draw(CProgressGDC*) override {}
  CString GetTypeName() const override { return "Scale Bar"; }
  int GetInfoValue(int code, CString& out, double* value) override;
  bool SupportsAttribute(int code) const override { return code == 3 || code == 4 || code == 13; }
  bool SetAttributeText(int code, const char* text) override
  {
    return SupportsAttribute(code) ? SetAttributeTextBase(code, text) : false;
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
  int GetVertices(GPOINT** out) const override
  {
    *out = const_cast<GPOINT*>(&m_anchor);
    return 1;
  }
  int GetVertexCount() const override { return 1; }
  void EditProperties() override;
  bool SetLineBundle(const LINEBUNDLE* line, WORD mask, bool) override;
  bool GetLineBundle(LINEBUNDLE* out) const override
  {
    *out = m_line;
    return true;
  }
  bool SetFontBundle(const FONTBUNDLE* font, WORD mask, bool update) override;
  bool GetFontBundle(FONTBUNDLE* out) const override
  {
    out->CopyFields(m_labelFont);
    return true;
  }
  bool SetLabelFormat(const LABELFORMAT* format, WORD mask, bool update) override;
  bool GetLabelFormat(LABELFORMAT* out) const override;
  LINEBUNDLE* LineBundlePtr() override { return &m_line; }
  FONTBUNDLE* FontBundlePtr() override { return &m_labelFont; }
  LABELFORMAT* LabelFormatPtr() override { return &m_labelFormat; }
  DWORD GetEditCapabilities() const override { return 5; }
  bool Notify(int code, int argument, void* data) override;

  // The page length of one cycle.
  double GetCyclePageLength() const { return m_unitsPerPageUnit > 0 ? m_cycleSpacing / m_unitsPerPageUnit : 0; }
  // Draws the bar and its texts (nothing when hidden); false when stopped.
  bool DrawScaleBar(CProgressGDC* dc);
  // The frame: the bar and every text, before the object's transform.
  void ComputeFrame();
  // Places (and with dc's drawing on, draws) the texts about centre x,
  // growing bar.
  void DrawTexts(CProgressGDC* dc, double centreX, double cycle, GRECT* bar, bool draw);
  // The true-scale note of the document's coordinate system (256 bytes).
  void GetTrueScaleNote(char* buffer) const;
  // Re-measures the bar against the current document (true).
  bool RefreshScale();

  WORD m_scaleFlags = 0;  // the display options (SBF_ bits)
  int m_numCycles = 4;
  int m_subDivision = 5;
  GPOINT m_anchor{0, 0};
  LINEBUNDLE m_line;
  FONTBUNDLE m_labelFont;
  LABELFORMAT m_labelFormat;
  int m_labelRotation = 0;
  GRECT m_frame{0, 0, 0, 0};
  double m_cycleSpacing = 0.0;
  int m_unitType = kUnitMiles;
  double m_unitsPerPageUnit = 1.0;
  double m_trueScaleLatitude = 0.0;
  CString m_description;
  CString m_unitName;
  int m_style = 0;
};

// The bar height of a style: a tenth of an inch for 0 and 7 (and styles
// outside 1..6), a fifth for 1..6.
double GetScaleBarHeight(int style);
// Draws one style at origin (left, top) and gives the bar rectangle; styles
// outside 1..7 draw style 0. dc may be null (the rectangle only).
void DrawScaleBarShape(CProgressGDC* dc, int style, const GPOINT& origin, WORD flags, int cycles, int subdivisions,
                       double cycle, double height, GRECT* bar);
// One text at the anchor by the alignment (0 centred, 1 ending at it, 2
// beginning at it, 3 bottom at it, 4 top at it), rotated by degrees; flag 1
// draws, 2 gives the placed bounds. False when a transform could not be
// pushed.
bool PlaceRotatedText(CProgressGDC* dc, int alignment, GPOINT* anchor, double degrees, const char* text,
                      GRECT* bounds, int flags);
// The default cycle spacing: the first of 1, 2, 5 x 10^k not below
// width / count that spans at least 400 logical units at ratio
// unitsPerPageUnit. A width not positive or a count below 1 answers 0 (the
// caller's internal error).
double NiceCycleSpacing(double width, int count, double unitsPerPageUnit);
// "1 inch on map = 15.78 miles" (page units 1) or "1 centimeter on map =
// ..." in lower case.
CString FormatScaleDescription(int pageUnits, double unitsPerPageUnit, const char* unitName);

// What the scale bar asks of its document (installed by the scale-bar
// commands; null: the bar keeps what it has).
struct ScaleBarHooks {
  // Measures the current document: the unit (in, may change), latitude,
  // units per page unit, map width; false when it cannot be measured.
  bool (*measure)(int* unit, double* latitude, double* unitsPerPageUnit, double* mapWidth) = nullptr;
  // The current document's map-scale denominator, refreshed first.
  double (*refreshMapScale)() = nullptr;
  // The current document's map-scale denominator as stored.
  double (*mapScale)() = nullptr;
  // The current document's page units (1 inches).
  int (*pageUnits)() = nullptr;
  // The note of the current document's projection (256 bytes); false: the
  // latitude rule.
  bool (*trueScaleNote)(const DL_Scale* bar, char* buffer) = nullptr;
  // The unit's display name in the current document.
  const char* (*unitName)(int unit) = nullptr;
  void (*editProperties)(DL_Scale* bar) = nullptr;
  // Versions 600..699 store the map-scale denominator with each bar.
  void (*storeMapScale)(double denominator) = nullptr;
};
ScaleBarHooks SetScaleBarHooks(const ScaleBarHooks& hooks);
const ScaleBarHooks& GetScaleBarHooks();
