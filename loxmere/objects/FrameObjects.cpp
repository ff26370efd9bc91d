/*
 * Serves objects placed in a rectangle: it lists the corners, derives the page bounds through the
 * object's transform and answers information codes as text.
 */
#include "objects/FrameObjects.h"

#include <algorithm>

#include "attributes/PageTransform.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"

int FrameCorners(const GRECT& frame, GPOINT out[4])
{
  out[0] = {frame.left, frame.top};
  out[1] = {frame.right, frame.top};
  out[2] = {frame.right, frame.bottom};
  out[3] = {frame.left, frame.bottom};
  return 4;
}

void SetBoundsFromFrame(DisplayObject* obj, const GRECT& frame, bool noUndo)
{
  // Recording has to precede the assignment of the new bounds, or undo would store those instead
  // of the old ones.
  if (!noUndo)
    RecordUndoObjectRect(obj);
  // Works on a copy since the frame may arrive flipped: left 10, right 2 becomes left 2, right 10.
  GRECT r = frame;
  if (r.left > r.right)
    std::swap(r.left, r.right);
  if (r.top > r.bottom)
    std::swap(r.top, r.bottom);
  TransformRectToPage(&obj->m_bounds, &r, obj->m_pTransform, CurrentObjectDocumentOrDefault().GetObjectMatrix());
}

int FramedInfoValue(const DisplayObject* obj, int code, CString& out, double* value)
{
  if (value)
    *value = 0;
  switch (code) {
    case 0:
      out = obj->GetTypeName();
      break;
    case 3:
      out = obj->Attrib1;
      break;
    case 4:
      out = obj->Attrib2;
      break;
    case 8:
      out = "4";
      break;
    case 13:
      out = obj->HyperlinkStr;
      break;
    default:
      out = "NA";
      break;
  }
  return 0;
}
