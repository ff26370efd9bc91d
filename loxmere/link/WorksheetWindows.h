// What the link library needs of the program's worksheet windows: making a
// worksheet document, showing it, closing its windows and closing it. The
// program installs its own (documents in the worksheet template with MDI
// windows); without one, worksheets are documents of this library alone,
// without windows.
#pragma once

#include <vector>

class LXWksDoc;

class WorksheetWindows {
 public:
  virtual ~WorksheetWindows() = default;
  virtual LXWksDoc* NewDocument();
  // Shows the worksheet in a window (made when it has none).
  virtual bool Show(LXWksDoc* worksheet, bool activate);
  virtual bool HasWindow(LXWksDoc* worksheet);
  // The windows go; the document stays open, hidden.
  virtual void CloseWindows(LXWksDoc* worksheet);
  // The document and its windows go.
  virtual void Destroy(LXWksDoc* worksheet);
  virtual std::vector<LXWksDoc*> Documents();
  // Offers to save a modified sheet: false when the user cancelled.
  virtual bool QuerySave(LXWksDoc* worksheet, bool withCancel);

 protected:
  std::vector<LXWksDoc*> m_own;
};

WorksheetWindows& GetWorksheetWindows();
// Installs the program's windows (null: this library's own again).
void SetWorksheetWindows(WorksheetWindows* windows);
