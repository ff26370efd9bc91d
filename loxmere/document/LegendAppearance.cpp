/*
 * Holds a legend's look as a value that can be copied, written to and read from an archive, or
 * collected from an existing legend object. The font, fill, line and label bundles need explicit
 * initialising, copying and releasing, which the constructors, CopyFrom and the destructor share
 * out. A separate keeper carries the automation wrapper across a rebuild of the legend.
 */
#include "document/LegendAppearance.h"
#include "document/LegendFromObject.h"

#include "afx/Archive.h"
#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"

LegendProps::LegendProps() : options(LEG_OPTIONS_UNSET), sampleCount(3), columnCount(1)
{
  InitDefaultFontBundle(&titleFont);
  titleFont.flags = 1;
  InitDefaultFillBundle(&background);
  InitDefaultLineBundle(&frameLine);
  InitDefaultFontBundle(&itemFont);
  InitDefaultLabelFormat(&numberFormat);
}

// Delegates to the default constructor first, so the bundles are initialised before CopyFrom
// writes into them.
LegendProps::LegendProps(const LegendProps& other) : LegendProps() { CopyFrom(other); }

LegendProps::~LegendProps()
{
  ReleaseFontBundle(&titleFont);
  ReleaseFillBundle(&background);
  ReleaseLineBundle(&frameLine);
  ReleaseFontBundle(&itemFont);
  ReleaseLabelFormat(&numberFormat);
}

LegendProps& LegendProps::CopyFrom(const LegendProps& source)
{
  if (this == &source)
    return *this;
  options = source.options;
  title = source.title;
  CopyFillBundle(&background, &source.background);
  CopyLineBundle(&frameLine, &source.frameLine);
  CopyFontBundle(&itemFont, &source.itemFont);
  CopyFontBundle(&titleFont, &source.titleFont);
  CopyLabelFormat(&numberFormat, &source.numberFormat);
  sampleCount = source.sampleCount;
  columnCount = source.columnCount;
  return *this;
}

// The order is the file format and must match Read step by step; the item font comes before the
// title font, unlike in the struct.
void LegendProps::Write(CArchive& ar) const
{
  ar << options;
  WriteArchiveString(ar, title);
  WriteFillBundle(ar, &background);
  WriteLineBundle(ar, &frameLine);
  WriteFontBundle(ar, &itemFont);
  WriteFontBundle(ar, &titleFont);
  WriteLabelFormat(ar, &numberFormat);
  ar << static_cast<DWORD>(sampleCount);
  ar << static_cast<DWORD>(columnCount);
}

void LegendProps::Read(CArchive& ar, int fileVersion)
{
  ar >> options;
  ReadArchiveString(ar, title);
  ReadFillBundle(ar, &background);
  ReadLineBundle(ar, &frameLine);
  ReadFontBundle(ar, &itemFont);
  ReadFontBundle(ar, &titleFont);
  ReadLabelFormat(ar, &numberFormat);
  DWORD samples = 0;
  ar >> samples;
  sampleCount = static_cast<int32_t>(samples);
  columnCount = 1;
  // Version 599 has no column count, so 1 stays and nothing is read; reading one there would
  // consume the bytes of whatever follows.
  if (fileVersion >= 600) {
    DWORD columns = 0;
    ar >> columns;
    columnCount = static_cast<int32_t>(columns);
  }
}

LegendWrapperKeeper::LegendWrapperKeeper(PlotLayer* layer) : m_pLayer(layer)
{
  if (layer && layer->m_pLegend) {
    m_pWrapper = layer->m_pLegend->m_pAutoShape;
    // Detached so that the old legend no longer refers to the wrapper when it is replaced.
    layer->m_pLegend->m_pAutoShape = nullptr;
  }
}

// May be called early: success clears the kept pointer, so the destructor's call then does
// nothing.
void LegendWrapperKeeper::Restore()
{
  if (!m_pLayer || !m_pWrapper || !m_pLayer->m_pLegend)
    return;
  m_pLayer->m_pLegend->m_pAutoShape = m_pWrapper;
  m_pWrapper = nullptr;
}

void GetLegendPropsFromLegend(PlotLayer* layer, DL_Legend* legend, LegendProps& props)
{
  DL_Text* title = legend->GetTitleText();
  // The flag decides: a title text without it gives an empty title.
  props.title = (legend->m_legendFlags & LEG_HAS_TITLE) && title ? title->m_text : CString("");
  props.options = legend->m_legendFlags;
  CopyLabelFormat(&props.numberFormat, &legend->m_format);
  props.sampleCount = legend->m_nSamples;
  props.columnCount = legend->m_nColumns;
  CPlotDoc* doc = layer->GetDocument();
  // Without a frame the document's defaults are used; without a document too, props keeps what it
  // came with.
  if (DL_Solid* frame = legend->GetFrame()) {
    props.background = frame->m_fill;
    props.frameLine = frame->m_line;
  } else if (doc) {
    props.background = doc->m_defFill;
    props.frameLine = doc->m_defLine;
  }
  if (DL_Text* first = legend->GetFirstText()) {
    props.itemFont.CopyFields(first->m_font);
  } else if (doc) {
    props.itemFont.CopyFields(doc->m_defFont);
    props.itemFont.flags = 1;
  }
  // Comes last because it copies the item font settled just above.
  props.titleFont.CopyFields(props.itemFont);
}
