/*
 * Passes a copied style record to the hook held in the one shared table, g_merge, and leaves it
 * untouched when the record is null, both lists are the same or that hook is empty.
 */
#include "objects/CloneStyles.h"

namespace {
CloneStyleMerge g_merge;
}  // namespace

CloneStyleMerge SetCloneStyleMerge(const CloneStyleMerge& merge)
{
  // Copied before the overwrite so the caller can reinstall it later.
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

void MergeCloneLine(const CDisplayList* from, const CDisplayList* to, LINEBUNDLE* line)
{
  if (line && from != to && g_merge.mergeLine)
    g_merge.mergeLine(from, to, line);
}

void MergeCloneFill(const CDisplayList* from, const CDisplayList* to, FILLBUNDLE* fill)
{
  if (fill && from != to && g_merge.mergeFill)
    g_merge.mergeFill(from, to, fill);
}
