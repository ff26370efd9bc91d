/*
 * Answers which map document and view the program works on, and keeps profile values under a
 * section that starts with the major version. The first CProgramContext constructed serves the
 * whole program; while there is none, ProgramContext() hands out a static fallback.
 * CurrentDocScope forces a document and view for the length of a block, and both lookups start
 * from that pair.
 */
#include "core/ProgramContext.h"

#include "afx/DocView.h"
#include "afx/WinApp.h"
#include "core/Messages.h"

namespace {

const int kMajorVersion = 7;

CProgramContext* g_programContext = nullptr;

// Looks the class up by name, so this code needs no header for it; a null object or an unknown
// name gives false.
bool IsOfClassNamed(const CObject* object, const char* className)
{
  if (!object)
    return false;
  const CRuntimeClass* cls = CRuntimeClass::FromName(className);
  return cls && object->IsKindOf(cls);
}

}  // namespace

CProgramContext::CProgramContext()
{
  if (!g_programContext)
    g_programContext = this;
}

// Does not register itself, so a context made later can still become the program's.
CProgramContext::CProgramContext(Fallback) {}

CProgramContext::~CProgramContext()
{
  // A second context was not registered, so its end must leave the first in place.
  if (g_programContext == this)
    g_programContext = nullptr;
}

CProgramContext& ProgramContext()
{
  if (g_programContext)
    return *g_programContext;
  static CProgramContext fallback{CProgramContext::Fallback{}};
  return fallback;
}

// ===========================================================================
// Current document and view

bool CProgramContext::IsMapDocument(const CObject* doc) { return IsOfClassNamed(doc, "CPlotDoc"); }

bool CProgramContext::IsMapView(const CObject* view) { return IsOfClassNamed(view, "CPlotView"); }

// A forced document wins over the forced view's; with neither the result is null, whatever the
// argument.
CDocument* CProgramContext::GetCurrentDocument(bool)
{
  if (m_pForcedDoc)
    return m_pForcedDoc;
  if (m_pForcedView && IsMapView(m_pForcedView)) {
    CDocument* doc = m_pForcedView->GetDocument();
    if (!IsMapDocument(doc)) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return doc;
  }
  return nullptr;
}

CView* CProgramContext::GetCurrentView(bool mayBeNull)
{
  if (m_pForcedView)
    return m_pForcedView;
  if (!m_pForcedDoc) {
    if (mayBeNull)
      return nullptr;
    SET_ERRLOC();
    ThrowError(-1);
  }
  if (!IsMapDocument(m_pForcedDoc)) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // The active view counts only if it shows the forced document; otherwise the first view is
  // taken, or null if there is none.
  if (m_pActiveView && m_pActiveView->GetDocument() == m_pForcedDoc)
    return m_pActiveView;
  POSITION pos = m_pForcedDoc->GetFirstViewPosition();
  return pos ? m_pForcedDoc->GetNextView(pos) : nullptr;
}

CurrentDocScope::CurrentDocScope(CDocument* doc, CView* view)
    : m_prevDoc(ProgramContext().GetForcedDocument()), m_prevView(ProgramContext().GetForcedView())
{
  if (doc && !CProgramContext::IsMapDocument(doc)) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  if (view && !CProgramContext::IsMapView(view)) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // Comes after both checks: a constructor that throws runs no destructor, so nothing would
  // restore the old pair.
  ProgramContext().SetForcedPair(doc, view);
}

CurrentDocScope::~CurrentDocScope() { ProgramContext().SetForcedPair(m_prevDoc, m_prevView); }

// ===========================================================================
// Versioned profile

CWinApp* CProgramContext::ProfileApp() const { return m_pProfileApp ? m_pProfileApp : AfxGetApp(); }

CString CProgramContext::GetVersionedSection(const char* section)
{
  CString text;
  // Section "Settings" becomes "7\Settings".
  text.Format("%d\\%s", kMajorVersion, section ? section : "");
  return text;
}

UINT CProgramContext::GetVersionedProfileInt(const char* section, const char* key, int def)
{
  CWinApp* app = ProfileApp();
  // Without an application, reads give the default and writes fail; a default of -1 then comes
  // back as 4294967295.
  return app ? app->GetProfileInt(GetVersionedSection(section), key, def) : static_cast<UINT>(def);
}

bool CProgramContext::WriteVersionedProfileInt(const char* section, const char* key, int value)
{
  CWinApp* app = ProfileApp();
  return app && app->WriteProfileInt(GetVersionedSection(section), key, value);
}

CString CProgramContext::GetVersionedProfileString(const char* section, const char* key,
                                                   const char* def)
{
  CWinApp* app = ProfileApp();
  return app ? app->GetProfileString(GetVersionedSection(section), key, def) : CString(def ? def : "");
}

bool CProgramContext::WriteVersionedProfileString(const char* section, const char* key,
                                                  const char* text)
{
  CWinApp* app = ProfileApp();
  return app && app->WriteProfileString(GetVersionedSection(section), key, text);
}
