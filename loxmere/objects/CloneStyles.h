// Clones going into the list of another document take their line style,
// fill pattern, font and symbol font into that document's tables: the document
// layer installs how a list's document is found and how a record merges
// into its tables. Without that (or within one document) indexes stay.
#pragma once

#include "VoDivUze3/Attrib.h"

class CDisplayList;

struct CloneStyleMerge {
  // Re-indexes the record from the source list's document tables into the
  // target list's (nothing when both lists belong to the same document or
  // either belongs to none).
  void (*mergeFont)(const CDisplayList* from, const CDisplayList* to, FONTBUNDLE* font) = nullptr;
  void (*mergeMarker)(const CDisplayList* from, const CDisplayList* to, MARKERBUNDLE* marker) = nullptr;
  void (*mergeLine)(const CDisplayList* from, const CDisplayList* to, LINEBUNDLE* line) = nullptr;
  void (*mergeFill)(const CDisplayList* from, const CDisplayList* to, FILLBUNDLE* fill) = nullptr;
};

// Installs the merge (empty members: none); returns the one it replaces.
CloneStyleMerge SetCloneStyleMerge(const CloneStyleMerge& merge);
void MergeCloneFont(const CDisplayList* from, const CDisplayList* to, FONTBUNDLE* font);
void MergeCloneMarker(const CDisplayList* from, const CDisplayList* to, MARKERBUNDLE* marker);
void MergeCloneLine(const CDisplayList* from, const CDisplayList* to, LINEBUNDLE* line);
void MergeCloneFill(const CDisplayList* from, const CDisplayList* to, FILLBUNDLE* fill);
