// The look of a layer's legend: option bits, title and fonts, background,
// frame line, number format and two layout counts. Every layer holds one;
// the legend object is built from it and reports its look back into one.
#pragma once

#include "VoDivUze3/vkc.h"
#include "afx/CString.h"
#include "win/types.h"

class CArchive;
class PlotLayer;
class IShapeWrapper;

// Legend option bits (0xFFFF: never set, the legend defaults apply).
enum : WORD {
  LEG_VERT_LEGENDS = 0x0001,
  LEG_UNLINK = 0x0002,
  LEG_ASCEND = 0x0004,
  LEG_RECT = 0x0008,
  LEG_HAS_TITLE = 0x0010,
  LEG_VERT_SAMPLES = 0x0020,
  LEG_NO_SPACE = 0x0040,
  LEG_NO_EDGE = 0x0080,
  LEG_VERT_VARS = 0x0100,
  LEG_TEXT_LEFT_OF_SAMPLE = 0x0200,
  LEG_VERT_SAMPLE_LABEL = 0x0400,
  LEG_CLASS_HITS = 0x0800,
  LEG_CLASS_NAME = 0x1000,
  LEG_COLOR_DESC_ONLY = 0x2000,
  LEG_OPTIONS_UNSET = 0xFFFF,
};

struct LegendProps {
  WORD options;
  CString title;
  FONTBUNDLE titleFont;
  FILLBUNDLE background;
  LINEBUNDLE frameLine;
  FONTBUNDLE itemFont;
  LABELFORMAT numberFormat;
  int32_t sampleCount;
  int32_t columnCount;

  LegendProps();
  ~LegendProps();
  LegendProps(const LegendProps& other);
  LegendProps& operator=(const LegendProps& other) { return CopyFrom(other); }

  // Copies every field; the bundles' automation wrappers stay this record's.
  LegendProps& CopyFrom(const LegendProps& source);
  bool IsUnset() const { return options == LEG_OPTIONS_UNSET; }

  // The record in a document (version 500 and later): WORD options, title,
  // background fill, frame line, item font, title font, label format, DWORD
  // samples, DWORD columns (from 600; older files give 1).
  void Write(CArchive& ar) const;
  void Read(CArchive& ar, int fileVersion);
};

// Keeps a layer's legend automation wrapper while the legend object is
// rebuilt, so that scripts keep a live legend.
class LegendWrapperKeeper {
 public:
  explicit LegendWrapperKeeper(PlotLayer* layer);
  ~LegendWrapperKeeper() { Restore(); }
  LegendWrapperKeeper(const LegendWrapperKeeper&) = delete;
  LegendWrapperKeeper& operator=(const LegendWrapperKeeper&) = delete;

  // Gives the kept wrapper to the layer's legend object (possibly a new
  // one); without a legend the wrapper stays kept and detached.
  void Restore();
  IShapeWrapper* GetKeptWrapper() const { return m_pWrapper; }

 private:
  PlotLayer* m_pLayer;
  IShapeWrapper* m_pWrapper = nullptr;
};
