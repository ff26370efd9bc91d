// The program's worksheet document and window objects pass their worksheet
// members on to the worksheet library's own objects.
#pragma once

#include "com/com.h"

class CDocument;
class CView;

namespace automation {

// The object of a worksheet document (null for another document).
CDispatchBase* NewWorksheetDocumentObject(CDocument* doc);
// Calls the member of the program's interface info by the same name on the
// library's object, inside the call guard (a missing object is an internal
// error).
HRESULT ForwardToWorksheetLibrary(IDispatch* library, const InterfaceInfo* info, DISPID member, WORD flags,
                                  DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);
// The window object of a view (a reference for the caller).
IDispatch* WindowObject(CView* view);
// Where FindString found its last match (row, column).
struct FoundPlaceForTests {
  int row, column;
};
FoundPlaceForTests RememberedFindString();

}  // namespace automation
