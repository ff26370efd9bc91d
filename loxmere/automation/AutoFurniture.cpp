// What the furniture, kind and selection objects share.
#include "automation/AutoFurniture.h"

#include <algorithm>

#include "automation/AutoBase.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"

namespace automation {

// The application object is fetched on every call instead of being kept here, so the reference
// handed out belongs to the one that exists now.
HRESULT ApplicationOrError(IDispatch** out)
{
  IDispatch* app = AppObject();
  if (!app) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return HandOutOwned(app, out);
}

HRESULT DocumentParent(CPlotDoc* doc, IDispatch** out)
{
  const auto docs = AllDocuments();
  // The pointer is only compared with the listed documents; DocumentObject gets it after a match,
  // so a document missing from the list ends in the error.
  if (std::find(docs.begin(), docs.end(), static_cast<CDocument*>(doc)) == docs.end()) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return HandOutOwned(DocumentObject(doc), out);
}

std::array<GPOINT, 2> PageCornersInUnit(CPlotDoc* doc, const GRECT& rect, int unit)
{
  std::array<GPOINT, 2> c{GPOINT{rect.left, rect.top}, GPOINT{rect.right, rect.bottom}};
  if (!PagePointsToCoordUnits(doc, unit, c.data(), 2)) {
    SET_ERRLOC();
    ThrowError(5220);
  }
  return c;
}

} // namespace automation
