#include "objects/CloneStyles.h"

namespace {
CloneStyleMerge g_merge;
}  // namespace

CloneStyleMerge SetCloneStyleMerge(const CloneStyleMerge& merge)
{
  const CloneStyleMerge old = g_merge;
  g_merge = merge;
  return old;
}

void MergeCloneFont(const CDisplayList* from, const CDisplayList* to, FONTBUNDLE* font)
{
  if (font && from != to && g_merge.mergeFont)
    g_merge.mergeFont(from, to, font);
}

void MergeCloneMarker(const CDisplayList* from, const CDisplayList* to, MARKERBUNDLE* marker)
{
  if (marker && from != to && g_merge.mergeMarker)
    g_merge.mergeMarker(from, to, marker);
}
