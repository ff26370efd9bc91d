#include "automation/AutoBase.h"

#include <strings.h>

#include "afx/DocView.h"
#include "afx/Exceptions.h"
#include "afx/Frame.h"
#include "afx/Wnd.h"
#include "core/AutomationOwner.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"

namespace automation {

// ---- ownership and lifetime ------------------------------------------------------------

Registry& Reg()
{
  static Registry* r = new Registry;
  return *r;
}

void Hold(const void* owner, IUnknown* object)
{
  std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
  Reg().held.emplace(owner, object);
}

void LockModule()
{
  // from the first automation object on, model objects that go cut theirs
  // off, and reports in a call become the call's error information
  static const bool hooked =
      (SetAutomationOwnerGoneHook(&OwnerGone), InstallAutomationErrorHook(), InstallShapeObjects(), true);
  (void)hooked;
  std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
  ++Reg().locks;
}

void UnlockModule()
{
  bool end = false;
  {
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    end = --Reg().locks == 0 && !Reg().userInControl;
  }
  if (end && GetAutomationHost().quit)
    GetAutomationHost().quit();
}

int ModuleLockCount()
{
  std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
  return Reg().locks;
}

bool UserInControl()
{
  std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
  return Reg().userInControl;
}

void SetUserInControl(bool inControl)
{
  std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
  Reg().userInControl = inControl;
}

void OwnerGone(const void* owner)
{
  std::vector<CDispatchBase*> cut;
  std::vector<IUnknown*> release;
  {
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    auto range = Reg().dependents.equal_range(owner);
    for (auto it = range.first; it != range.second; ++it)
      cut.push_back(it->second);
    Reg().dependents.erase(range.first, range.second);
    auto held = Reg().held.equal_range(owner);
    for (auto it = held.first; it != held.second; ++it)
      release.push_back(it->second);
    Reg().held.erase(held.first, held.second);
    Reg().documents.erase(static_cast<const CDocument*>(owner));
  }
  for (CDispatchBase* d : cut)
    d->Disconnect();
  for (IUnknown* u : release) {
    if (auto* e = dynamic_cast<CEnumVariant*>(u))
      e->Disconnect();
    if (auto* d = dynamic_cast<CDispatchBase*>(u))
      d->Disconnect();
    u->Release();
  }
}

// ---- the base of the program's objects ------------------------------------------------

CAutoObject::CAutoObject(const DispatchTable* table, const void* owner) : CDispatchBase(table), m_owner(owner)
{
  automation::LockModule();
  if (owner) {
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    Reg().dependents.emplace(owner, this);
  }
}

void SetExceptionCode(HRESULT hr, EXCEPINFO* excepInfo)
{
  if (hr != DISP_E_EXCEPTION || !excepInfo || excepInfo->wCode || !(excepInfo->dwHelpContext & 0xFFFF))
    return;
  if (excepInfo->scode != 0 && excepInfo->scode != DISP_E_EXCEPTION)
    return;  // a code of its own
  excepInfo->wCode = static_cast<WORD>(excepInfo->dwHelpContext & 0xFFFF);
  excepInfo->scode = 0;
}

HRESULT CAutoObject::Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* excepInfo, UINT* argErr)
{
  if (IsDisconnected())
    return RPC_E_DISCONNECTED;
  // what a caller's structure held from an earlier call is not this call's
  if (excepInfo)
    *excepInfo = EXCEPINFO{};
  HRESULT hr = GuardedCall([&] {
    return CDispatchBase::Invoke(member, iid, lcid, flags, params, result, excepInfo, argErr);
  });
  if (hr == DISP_E_EXCEPTION && excepInfo && excepInfo->bstrDescription.empty())
    FillExcepInfoFromErrorInfo(excepInfo, DISP_E_EXCEPTION);
  SetExceptionCode(hr, excepInfo);
  if (hr == E_NOTIMPL) {
    // a member of the type library that this program does not carry out yet
    const FuncInfo* f = nullptr;
    for (INVOKEKIND k : {INVOKE_FUNC, INVOKE_PROPERTYGET, INVOKE_PROPERTYPUT, INVOKE_PROPERTYPUTREF})
      if (!f && (flags & k))
        f = Info()->Find(member, k);
    std::string text = "The member " + (f ? f->name : std::to_string(member)) + " is not available";
    SetErrorInfoText(kAutomationSource, text);
    if (excepInfo) {
      *excepInfo = EXCEPINFO{};
      excepInfo->bstrSource = kAutomationSource;
      excepInfo->bstrDescription = text;
      excepInfo->scode = E_NOTIMPL;
    }
  }
  return hr;
}

void Unregister(const void* owner, CDispatchBase* object)
{
  std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
  auto range = Reg().dependents.equal_range(owner);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == object) {
      Reg().dependents.erase(it);
      break;
    }
}

CAutoObject::~CAutoObject()
{
  if (m_owner)
    Unregister(m_owner, this);
  automation::UnlockModule();
}

// ---- handing objects out and the helpers ---------------------------------------------------

HRESULT HandOutOwned(IDispatch* object, IDispatch** out)
{
  if (!out) {
    if (object)
      object->Release();
    return E_POINTER;
  }
  *out = object; // the caller's reference passes on
  return S_OK;
}

IDispatch* AppObject()
{
  IDispatch* app = automation::GetApplicationObject();
  if (!app) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return app;
}

std::string FileNamePart(const std::string& path)
{
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of a document for automation: its path, else its title with the
// template's default extension (map documents) or ".dat" (worksheets).
std::string GetDocumentFullName(CDocument* doc)
{
  std::string path = static_cast<const char*>(doc->GetPathName());
  if (!path.empty())
    return path;
  std::string title = static_cast<const char*>(doc->GetTitle());
  size_t dot = title.find_last_of('.');
  bool hasExt = dot != std::string::npos && title.find_first_of("/\\", dot) == std::string::npos;
  if (dynamic_cast<CPlotDoc*>(doc)) {
    CString ext;
    if (!hasExt && doc->GetDocTemplate() && doc->GetDocTemplate()->GetDocString(ext, CDocTemplate::filterExt) &&
        !ext.IsEmpty())
      title += static_cast<const char*>(ext);
    else if (!hasExt)
      title += ".vkm";
    return title;
  }
  std::string ext = hasExt ? title.substr(dot) : "";
  if (!hasExt || strcasecmp(ext.c_str(), ".MDB") == 0 || strcasecmp(ext.c_str(), ".DB") == 0)
    title = (hasExt ? title.substr(0, dot) : title) + ".dat";
  return title;
}

std::vector<CDocument*> AllDocuments()
{
  auto& h = GetAutomationHost();
  return h.documents ? h.documents() : std::vector<CDocument*>{};
}

CPlotDoc* InsetFrameDocument(const DisplayObject* object)
{
  if (!object || object->m_pList)
    return nullptr;
  for (CDocument* d : AllDocuments())
    if (auto* plot = dynamic_cast<CPlotDoc*>(d))
      for (const InsetRecord& inset : plot->m_insets.insets)
        if (&inset.frame == object)
          return plot;
  return nullptr;
}

std::vector<CView*> AllViews()
{
  auto& h = GetAutomationHost();
  return h.views ? h.views() : std::vector<CView*>{};
}

// The caption of a window for automation: its frame's text.
std::string GetViewCaption(CView* view)
{
  auto& h = GetAutomationHost();
  CWnd* frame = h.viewFrame ? h.viewFrame(view) : nullptr;
  CDocument* doc = view->GetDocument();
  if (!doc) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // A frame's caption carries its number when its document has several
  // windows and none when it is the only one; a view without a frame's
  // caption is numbered by its place among its document's views.
  CString text;
  if (frame)
    frame->GetWindowText(text);
  if (!text.IsEmpty())
    return static_cast<const char*>(text);
  std::string caption = static_cast<const char*>(doc->GetTitle());
  int n = 0;
  for (CView* v : AllViews())
    if (v->GetDocument() == doc) {
      ++n;
      if (v == view)
        break;
    }
  return caption + ":" + std::to_string(n);
}

void MarkModified(CDocument* doc)
{
  if (doc)
    doc->SetModifiedFlag(true);
}
} // namespace automation
