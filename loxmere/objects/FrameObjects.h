// What the objects placed in a frame rectangle (solids, images, pictures)
// share: the frame's corners, the bounds of the frame through the object's
// transform, and the information codes of the framed kinds.
#pragma once

#include "objects/DisplayObject.h"

// The corners (left, top), (right, top), (right, bottom), (left, bottom); 4.
int FrameCorners(const GRECT& frame, GPOINT out[4]);
// The object's bounds: the frame (normalised) through its transform and the
// document's matrix; the old bounds recorded unless noUndo.
void SetBoundsFromFrame(DisplayObject* obj, const GRECT& frame, bool noUndo);
// Codes 0 type name, 3 Attrib1, 4 Attrib2, 8 "4" (four corners), 13 the
// hyperlink, any other "NA"; the value 0. Always 0.
int FramedInfoValue(const DisplayObject* obj, int code, CString& out, double* value);
