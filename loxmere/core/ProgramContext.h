// What every library of the program reads of the running application: the
// current map document and view (forced for the length of a command or a
// drawing), the active view, and the versioned registry profile. The
// application object (shell/MapApp.h) is the context of the program; code
// below it reaches the context through ProgramContext().
#pragma once

#include "afx/CString.h"
#include "win/types.h"

class CDocument;
class CObject;
class CView;
class CWinApp;

class CProgramContext {
 public:
  // The first context made becomes the program's (see ProgramContext()).
  CProgramContext();
  virtual ~CProgramContext();
  CProgramContext(const CProgramContext&) = delete;
  CProgramContext& operator=(const CProgramContext&) = delete;

  // --- Current document and view -------------------------------------------
  // The forced document, else the forced view's document, else null.
  CDocument* GetCurrentDocument(bool flag = false);
  // The forced view; else, with no forced document, null when mayBeNull (the
  // internal error otherwise); else the active view when it shows the forced
  // document, else that document's first view.
  CView* GetCurrentView(bool mayBeNull);
  CDocument* GetForcedDocument() const { return m_pForcedDoc; }
  CView* GetForcedView() const { return m_pForcedView; }
  void SetForcedPair(CDocument* doc, CView* view)
  {
    m_pForcedDoc = doc;
    m_pForcedView = view;
  }

  // Whether a document / view is a map document / map view (CPlotDoc,
  // CPlotView by run-time class).
  static bool IsMapDocument(const CObject* doc);
  static bool IsMapView(const CObject* view);

  // --- Versioned profile ("7\<section>") ------------------------------------
  // Read and written through the application's profile (the context's own
  // application, else the class library's application object); without an
  // application a read gives the default and a write fails.
  static CString GetVersionedSection(const char* section);
  UINT GetVersionedProfileInt(const char* section, const char* key, int def);
  bool WriteVersionedProfileInt(const char* section, const char* key, int value);
  CString GetVersionedProfileString(const char* section, const char* key, const char* def);
  bool WriteVersionedProfileString(const char* section, const char* key, const char* text);

  CView* m_pActiveView = nullptr;  // kept by the views
  int m_activeViewKind = 0;        // 0 none, 1 worksheet view, 2 map view

 protected:
  // The application whose profile the versioned values use (null: the class
  // library's application object).
  CWinApp* m_pProfileApp = nullptr;

 private:
  struct Fallback {};
  explicit CProgramContext(Fallback);
  friend CProgramContext& ProgramContext();
  CWinApp* ProfileApp() const;

  CDocument* m_pForcedDoc = nullptr;
  CView* m_pForcedView = nullptr;
};

// The program's context: the first one made (the application object), or,
// in a program without one, a context of this library's own.
CProgramContext& ProgramContext();

// Forces a document and view for its lifetime and restores the previous pair
// at its end. A document that is not a map document, or a view that is not a
// map view, is the internal error.
class CurrentDocScope {
 public:
  CurrentDocScope(CDocument* doc, CView* view);
  ~CurrentDocScope();
  CurrentDocScope(const CurrentDocScope&) = delete;
  CurrentDocScope& operator=(const CurrentDocScope&) = delete;

 private:
  CDocument* m_prevDoc;
  CView* m_prevView;
};
