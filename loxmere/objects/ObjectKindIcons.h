// The small icons of the object kinds in the dialogs' lists of map objects
// (16 x 15 pixels, one image per kind: an item's image index is its
// object's kind).
#pragma once

class CImageList;

const CImageList& ObjectKindIcons();
