#include "automation/AutoObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <strings.h>

#include "afx/DocView.h"
#include "afx/Exceptions.h"
#include "afx/Frame.h"
#include "afx/Wnd.h"
#include "automation/AutoBase.h"
#include "automation/AutoGuard.h"
#include "automation/AutoWorksheet.h"
#include "base/Rounding.h"
#include "core/AutomationOwner.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "worksheet/WksAutomation.h"
#include "worksheet/WksDocView.h"
#include "document/PlotLayer.h"
#include "win/files.h"

#include "com/LocalServer.h"

extern const char kLoxmereTypeLibraryText[];

const CLSID CLSID_LoxmereApplication = [] {
  CLSID c;
  GuidFromString("{1A03CE55-B581-4979-A342-DC0F7B8AFBFF}", &c);
  return c;
}();

const TypeLibrary& LoxmereTypeLibrary()
{
  static TypeLibrary* lib = [] {
    auto* l = new TypeLibrary;
    std::string error;
    if (!l->Parse(kLoxmereTypeLibraryText, &error)) {
      std::fprintf(stderr, "type library: %s\n", error.c_str());
      std::abort();
    }
    return l;
  }();
  return *lib;
}

AutomationHost& GetAutomationHost()
{
  static AutomationHost host;
  return host;
}

using namespace automation;

namespace {

// ---- PageSetup -------------------------------------------------------------------------

class CAutoPageSetup final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoPageSetup>("IPageSetup", [](DispatchTable& t) {
      t.Bind<&CAutoPageSetup::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPageSetup::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPageSetup::get_Orientation>("Orientation", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPageSetup::put_Orientation>("Orientation", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPageSetup::get_Width>("Width", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPageSetup::put_Width>("Width", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoPageSetup::get_Height>("Height", INVOKE_PROPERTYGET);
      t.Bind<&CAutoPageSetup::put_Height>("Height", INVOKE_PROPERTYPUT);
    });
  }
  explicit CAutoPageSetup(CPlotDoc* doc) : CAutoObject(&Table(), doc), m_doc(doc) {}
  static IDispatch* Of(CPlotDoc* doc)
  {
    return SlotObject<CAutoPageSetup>(doc->m_pAutoPageSetup, doc);
  }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out) { return HandOutOwned(automation::DocumentObject(m_doc), out); }
  HRESULT get_Orientation(LONG* out)
  {
    PageSetupInfo p;
    m_doc->GetPageSetup(&p);
    *out = p.landscape ? 2 : 1;
    return S_OK;
  }
  HRESULT put_Orientation(LONG value)
  {
    CheckNumericArgument(0, value, 4, 1, 2);
    PageSetupInfo p;
    m_doc->GetPageSetup(&p);
    if (value != (p.landscape ? 2 : 1)) {
      p.landscape = value - 1;
      std::swap(p.width, p.height);
      m_doc->ApplyPageSetup(p, true);
      MarkModified(m_doc);
    }
    return S_OK;
  }
  HRESULT get_Width(double* out)
  {
    const RECT& r = m_doc->GetPageRect();
    *out = m_doc->LogicalToPage(r.right - r.left);
    return S_OK;
  }
  HRESULT get_Height(double* out)
  {
    const RECT& r = m_doc->GetPageRect();
    *out = m_doc->LogicalToPage(r.bottom - r.top);
    return S_OK;
  }
  HRESULT put_Width(double value) { return PutSize(value, true); }
  HRESULT put_Height(double value) { return PutSize(value, false); }

private:
  HRESULT PutSize(double value, bool width)
  {
    const double lower = RoundToMultiple(2.0, 0.01);
    const double upper =
        RoundToMultiple(MulDiv(g_logSpaceMax - g_logSpaceMin, 1000, g_logPerInch) / 1000.0, 0.01);
    CheckPagePositionArgument(0, value, 4, lower, upper, m_doc);
    PageSetupInfo p;
    m_doc->GetPageSetup(&p);
    (width ? p.width : p.height) = m_doc->PageToInternal(value);
    m_doc->ApplyPageSetup(p, true);
    MarkModified(m_doc);
    return S_OK;
  }
  CPlotDoc* m_doc;
};

// ---- Windows -------------------------------------------------------------------------------

class CAutoWindow final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoWindow>("IPlotWindow", &BindCommon);
  }
  // The members every window has (a worksheet window's own go to the library).
  static void BindCommon(DispatchTable& t)
  {
    t.Bind<&CAutoWindow::get_Application>("Application", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::get_Parent>("Parent", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::get_Caption>("Caption", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::get_Type>("Type", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::get_Parent>("Document", INVOKE_PROPERTYGET);
    t.Bind<&CAutoWindow::get_Index>("Index", INVOKE_PROPERTYGET);
  }
  static const DispatchTable& WksTable()
  {
    struct WksWindowTag {};
    return TableOf<WksWindowTag>("IWksWindow", &BindCommon);
  }
  explicit CAutoWindow(CView* view)
      : CAutoObject(dynamic_cast<CWksView*>(view) ? &WksTable() : &Table(), view->GetDocument()), m_view(view)
  {
    if (dynamic_cast<CWksView*>(view))
      m_library = ComPtr<IDispatch>::Attach(GetWksAutomationObject(view->GetSafeHwnd(), true));
  }
  // A worksheet window's own members go on to the library's window object.
  HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override
  {
    if (member >= 50 && dynamic_cast<CWksView*>(m_view)) {
      if (IsDisconnected())
        return RPC_E_DISCONNECTED;
      return ForwardToWorksheetLibrary(m_library.get(), Info(), member, flags, params, result, excepInfo, argErr);
    }
    return CAutoObject::Invoke(member, iid, lcid, flags, params, result, excepInfo, argErr);
  }
  static IDispatch* Of(CView* view)
  {
    static std::map<CView*, CAutoWindow*>* cache = new std::map<CView*, CAutoWindow*>;
    (void)cache;
    auto* w = new CAutoWindow(view); // one object per request; all cut off with the document
    return static_cast<IDispatch*>(w);
  }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out)
  {
    if (!m_view->GetDocument()) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    return HandOutOwned(automation::DocumentObject(m_view->GetDocument()), out);
  }
  HRESULT get_Caption(BSTR* out)
  {
    *out = GetViewCaption(m_view);
    return S_OK;
  }
  HRESULT get_Type(LONG* out)
  {
    *out = dynamic_cast<CPlotDoc*>(m_view->GetDocument()) ? 1 : 2;
    return S_OK;
  }
  HRESULT get_Index(LONG* out)
  {
    auto views = AllViews();
    auto it = std::find(views.begin(), views.end(), m_view);
    *out = it == views.end() ? 0 : static_cast<LONG>(it - views.begin()) + 1;
    return S_OK;
  }

private:
  CView* m_view;
  ComPtr<IDispatch> m_library;
};

class CAutoWindows final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoWindows>("IWindows", [](DispatchTable& t) {
      t.Bind<&CAutoWindows::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoWindows::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoWindows::get_Count>("Count", INVOKE_PROPERTYGET);
      t.Bind<&CAutoWindows::get__NewEnum>("_NewEnum", INVOKE_PROPERTYGET);
      t.Bind<&CAutoWindows::Item>("Item", INVOKE_FUNC);
    });
  }
  explicit CAutoWindows(CDocument* doc) : CAutoObject(&Table(), doc), m_doc(doc) {}

  std::vector<CView*> Views() const
  {
    std::vector<CView*> out;
    for (CView* v : AllViews())
      if (!m_doc || v->GetDocument() == m_doc)
        out.push_back(v);
    return out;
  }
  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out)
  {
    return HandOutOwned(m_doc ? automation::DocumentObject(m_doc) : AppObject(), out);
  }
  HRESULT get_Count(LONG* out)
  {
    *out = static_cast<LONG>(Views().size());
    return S_OK;
  }
  HRESULT get__NewEnum(IUnknown** out)
  {
    std::vector<VARIANT> items;
    for (CView* v : Views()) {
      VARIANT x;
      x.vt = VT_DISPATCH;
      x.pdispVal = CAutoWindow::Of(v);
      items.push_back(std::move(x));
    }
    auto* e = new CEnumVariant(std::move(items));
    if (m_doc) {
      e->AddRef();
      Hold(m_doc, e);
    }
    *out = e;
    return S_OK;
  }
  HRESULT Item(const VARIANT& index, IDispatch** out)
  {
    *out = nullptr;
    auto views = Views();
    if (GetVariantType(index) != VT_BSTR) {
      LONG n;
      if (!VariantToLong(index, &n) || n < 1 || n > static_cast<LONG>(views.size()))
        return DISP_E_BADINDEX;
      *out = CAutoWindow::Of(views[n - 1]);
      return S_OK;
    }
    std::string name;
    VariantToString(index, &name);
    for (CView* v : views)
      if (strcasecmp(GetViewCaption(v).c_str(), name.c_str()) == 0) {
        *out = CAutoWindow::Of(v);
        return S_OK;
      }
    return DISP_E_BADINDEX;
  }

private:
  CDocument* m_doc;
};

class CAutoDocuments final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoDocuments>("IDocuments", [](DispatchTable& t) {
      t.Bind<&CAutoDocuments::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDocuments::get_Application>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDocuments::get_Count>("Count", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDocuments::get__NewEnum>("_NewEnum", INVOKE_PROPERTYGET);
      t.Bind<&CAutoDocuments::Item>("Item", INVOKE_FUNC);
      t.Bind<&CAutoDocuments::Add>("Add", INVOKE_FUNC);
      t.Bind<&CAutoDocuments::Open>("Open", INVOKE_FUNC);
      t.Bind<&CAutoDocuments::SaveAll>("SaveAll", INVOKE_FUNC);
      t.Bind<&CAutoDocuments::CloseAll>("CloseAll", INVOKE_FUNC);
    });
  }
  CAutoDocuments() : CAutoObject(&Table(), nullptr) {}

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Count(LONG* out)
  {
    *out = static_cast<LONG>(AllDocuments().size());
    return S_OK;
  }
  HRESULT get__NewEnum(IUnknown** out)
  {
    std::vector<VARIANT> items;
    for (CDocument* d : AllDocuments()) {
      VARIANT v;
      v.vt = VT_DISPATCH;
      v.pdispVal = automation::DocumentObject(d);
      if (v.pdispVal)
        items.push_back(std::move(v));
    }
    *out = new CEnumVariant(std::move(items));
    return S_OK;
  }
  HRESULT Item(const VARIANT& index, IDispatch** out)
  {
    *out = nullptr;
    auto docs = AllDocuments();
    if (GetVariantType(index) != VT_BSTR) {
      LONG n;
      if (!VariantToLong(index, &n) || n < 1 || n > static_cast<LONG>(docs.size()))
        return DISP_E_BADINDEX;
      *out = automation::DocumentObject(docs[n - 1]);
      return S_OK;
    }
    std::string name;
    VariantToString(index, &name);
    for (CDocument* d : docs)
      if (strcasecmp(GetDocumentFullName(d).c_str(), name.c_str()) == 0) {
        *out = automation::DocumentObject(d);
        return S_OK;
      }
    for (CDocument* d : docs)
      if (strcasecmp(static_cast<const char*>(d->GetTitle()), name.c_str()) == 0) {
        *out = automation::DocumentObject(d);
        return S_OK;
      }
    SET_ERRLOC();
    ThrowError(5172);
  }
  // A missing file is message 5015; a file that does not open answers with
  // the opening code's own report.
  HRESULT Open(const BSTR& fileName, const BSTR& options, IDispatch** out)
  {
    std::error_code ec;
    if (fileName.empty() || !std::filesystem::exists(fileName, ec)) {
      SET_ERRLOC();
      ThrowError(5015, fileName.c_str());
    }
    auto& h = GetAutomationHost();
    CDocument* doc = h.openDocument ? h.openDocument(fileName.c_str(), options.c_str()) : nullptr;
    if (!doc)
      return DISP_E_EXCEPTION;
    *out = automation::DocumentObject(doc);
    return S_OK;
  }
  HRESULT Add(LONG type, IDispatch** out)
  {
    CheckNumericArgument(0, type, 4, 1, 2);
    auto& h = GetAutomationHost();
    CDocument* doc = h.newDocument ? h.newDocument(type) : nullptr;
    if (!doc) {
      SET_ERRLOC();
      ThrowError(5173);
    }
    *out = automation::DocumentObject(doc);
    return S_OK;
  }
  // Saves every document that was changed; documents changed by scripts are
  // marked modified by the members that change them, so none is skipped.
  bool SaveEvery()
  {
    auto& h = GetAutomationHost();
    for (CDocument* d : AllDocuments())
      if (d->IsModified() && !(h.saveDocument && h.saveDocument(d, GetDocumentFullName(d).c_str())))
        return false;
    return true;
  }
  HRESULT SaveAll(VARIANT_BOOL, VARIANT_BOOL* out)
  {
    *out = SaveEvery() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT CloseAll(LONG saveChanges, VARIANT_BOOL* out)
  {
    CheckNumericArgument(0, saveChanges, 4, 1, 3);
    if (saveChanges != 2 && !SaveEvery()) {
      *out = VARIANT_FALSE;
      return S_OK;
    }
    auto& h = GetAutomationHost();
    for (CDocument* d : AllDocuments())
      if (h.closeDocument)
        h.closeDocument(d);
    *out = VARIANT_TRUE;
    return S_OK;
  }
};

// ---- Application ------------------------------------------------------------------------

class CAutoApplication final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoApplication>("IApplication", [](DispatchTable& t) {
      t.Bind<&CAutoApplication::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Application>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_FullFileName>("FullFileName", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_ModuleFolder>("ModuleFolder", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Visible>("Visible", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_Visible>("Visible", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_Documents>("Documents", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Windows>("Windows", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Caption>("Caption", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_Caption>("Caption", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_Version>("Version", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Left>("Left", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Top>("Top", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::get_Width>("Width", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_Width>("Width", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::get_Height>("Height", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_Height>("Height", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::Quit>("Quit", INVOKE_FUNC);
      t.Bind<&CAutoApplication::get_PageUnits>("PageUnits", INVOKE_PROPERTYGET);
      t.Bind<&CAutoApplication::put_PageUnits>("PageUnits", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoApplication::Test>("Test", INVOKE_FUNC);
      t.Bind<&CAutoApplication::get_Name>("Name", INVOKE_PROPERTYGET);
    });
  }
  CAutoApplication() : CAutoObject(&Table(), nullptr)
  {
    m_documents = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(new CAutoDocuments));
  }

  // The final construction: the running-object table, and the external lock
  // while the user is in control.
  void FinalConstruct()
  {
    AddRef();
    RegisterActiveObject(static_cast<IDispatch*>(this), CLSID_LoxmereApplication, ACTIVEOBJECT_WEAK, &m_rot);
    if (automation::UserInControl()) {
      CoLockObjectExternal(static_cast<IDispatch*>(this), TRUE, TRUE);
      m_locked = true;
    }
    Release();
  }

  HRESULT get_Application(IDispatch** out) { return HandOut(static_cast<IDispatch*>(this), out); }
  HRESULT get_FullFileName(BSTR* out)
  {
    char path[4096] = {0};
    GetModuleFileNameA(nullptr, path, sizeof path - 1);
    *out = path;
    return S_OK;
  }
  HRESULT get_ModuleFolder(BSTR* out)
  {
    char path[4096] = {0};
    GetModuleFileNameA(nullptr, path, sizeof path - 1);
    std::string p = path;
    size_t slash = p.find_last_of('/');
    *out = slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
    return S_OK;
  }
  CWnd* Main()
  {
    auto& h = GetAutomationHost();
    return h.mainWindow ? h.mainWindow() : nullptr;
  }
  HRESULT get_Visible(VARIANT_BOOL* out)
  {
    CWnd* w = Main();
    *out = (w ? w->IsWindowVisible() != 0 : m_shown) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_Visible(VARIANT_BOOL value)
  {
    CWnd* w = Main();
    bool visible = w ? w->IsWindowVisible() != 0 : m_shown;
    if ((value != 0) == visible && (value == VARIANT_TRUE || value == 0))
      return S_OK;
    auto& h = GetAutomationHost();
    if (value != 0) {
      if (h.setDocumentTabs && h.documentTabs) {
        bool want = h.documentTabsWanted ? h.documentTabsWanted() : true;
        if (want != h.documentTabs())
          h.setDocumentTabs(want);
      }
    } else if (h.setDocumentTabs && h.documentTabs && h.documentTabs()) {
      h.setDocumentTabs(false);
    }
    bool show = value == VARIANT_TRUE;
    if (show != visible && h.showMainWindow)
      h.showMainWindow(show);
    m_shown = show;
    automation::SetUserInControl(show);
    if (show != m_locked) {
      m_locked = show;
      CoLockObjectExternal(static_cast<IDispatch*>(this), show, TRUE);
    }
    return S_OK;
  }
  HRESULT get_Documents(IDispatch** out) { return HandOut(m_documents.get(), out); }
  HRESULT get_Windows(IDispatch** out)
  {
    if (!m_windows)
      m_windows = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(new CAutoWindows(nullptr)));
    return HandOut(m_windows.get(), out);
  }
  HRESULT get_Caption(BSTR* out)
  {
    CString text;
    if (CWnd* w = Main())
      w->GetWindowText(text);
    *out = static_cast<const char*>(text);
    return S_OK;
  }
  HRESULT put_Caption(const BSTR& text)
  {
    if (CWnd* w = Main())
      w->SetWindowText(text.c_str());
    return S_OK;
  }
  HRESULT get_Version(BSTR* out)
  {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%u.%u", 7u, 4u, 2986u);
    *out = buf;
    return S_OK;
  }
  RECT Rect()
  {
    RECT r{0, 0, 0, 0};
    if (CWnd* w = Main())
      w->GetWindowRect(&r);
    return r;
  }
  HRESULT get_Left(LONG* out) { return *out = Rect().left, S_OK; }
  HRESULT get_Top(LONG* out) { return *out = Rect().top, S_OK; }
  HRESULT get_Width(LONG* out) { return *out = Rect().right - Rect().left, S_OK; }
  HRESULT get_Height(LONG* out) { return *out = Rect().bottom - Rect().top, S_OK; }
  HRESULT put_Width(LONG value)
  {
    if (value < 1) {
      SET_ERRLOC();
      ThrowError(5153, "Width", 0.0);
    }
    RECT r = Rect();
    if (CWnd* w = Main())
      w->MoveWindow(r.left, r.top, value, r.bottom - r.top);
    return S_OK;
  }
  HRESULT put_Height(LONG value)
  {
    if (value < 1) {
      SET_ERRLOC();
      ThrowError(5153, "Height", 0.0);
    }
    RECT r = Rect();
    if (CWnd* w = Main())
      w->MoveWindow(r.left, r.top, r.right - r.left, value);
    return S_OK;
  }
  // A program that the user does not control closes its documents without
  // asking and ends: nobody could answer a question of the hidden window.
  HRESULT Quit()
  {
    auto& h = GetAutomationHost();
    if (!automation::UserInControl()) {
      for (CDocument* d : AllDocuments())
        if (h.closeDocument)
          h.closeDocument(d);
      if (h.quit)
        h.quit();
    } else if (h.closeMainWindow) {
      h.closeMainWindow();
    }
    return S_OK;
  }
  HRESULT get_PageUnits(LONG* out) { return *out = g_pageUnits, S_OK; }
  HRESULT put_PageUnits(LONG value)
  {
    CheckNumericArgument(0, value, 4, 1, 2);
    g_pageUnits = static_cast<uint16_t>(value);
    return S_OK;
  }
  HRESULT Test(const VARIANT&, IDispatch** out)
  {
    *out = nullptr;
    return S_OK;
  }
  HRESULT get_Name(BSTR* out)
  {
    *out = g_productTitle ? g_productTitle : "Loxmere";
    return S_OK;
  }

protected:
  void OnFinalRelease() override
  {
    // a program that the user does not control closes its documents unsaved
    if (!automation::UserInControl()) {
      auto& h = GetAutomationHost();
      for (CDocument* d : AllDocuments())
        if (h.closeDocument)
          h.closeDocument(d);
    }
    if (m_rot)
      RevokeActiveObject(m_rot, nullptr);
    {
      std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
      if (Reg().application == this)
        Reg().application = nullptr;
    }
    m_documents.Reset();
    m_windows.Reset();
    delete this;
  }

private:
  ComPtr<IDispatch> m_documents;
  ComPtr<IDispatch> m_windows;
  DWORD m_rot = 0;
  bool m_locked = false;
  bool m_shown = false; // without a main window: what Visible last made it
};

class CApplicationFactory final : public CRefCounted<IClassFactory> {
public:
  HRESULT QueryInterface(REFIID iid, void** object) override
  {
    if (!object)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
  {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    if (outer)
      return CLASS_E_NOAGGREGATION;
    return automation::CreateApplicationObject(iid, object);
  }
  HRESULT LockServer(BOOL lock) override
  {
    if (lock)
      automation::LockModule();
    else
      automation::UnlockModule();
    return S_OK;
  }
};

} // namespace

namespace automation {

IDispatch* GetApplicationObject()
{
  std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
  if (!Reg().application)
    return nullptr;
  Reg().application->AddRef();
  return static_cast<IDispatch*>(Reg().application);
}

HRESULT CreateApplicationObject(REFIID iid, void** object)
{
  CAutoApplication* app = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    if (Reg().application) {
      SET_ERRLOC();
      ReportError(-1);
      return E_OUTOFMEMORY;
    }
    try {
      app = new CAutoApplication;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    Reg().application = app;
  }
  app->FinalConstruct();
  HRESULT hr = app->QueryInterface(iid, object);
  app->Release();
  return hr;
}

IDispatch* DocumentObject(CDocument* doc)
{
  if (!doc)
    return nullptr;
  std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
  auto it = Reg().documents.find(doc);
  CDispatchBase* d;
  if (it == Reg().documents.end()) {
    d = NewWorksheetDocumentObject(doc);
    if (!d)
      d = NewDocumentObject(doc);
    Reg().documents[doc] = d;
    Reg().held.emplace(doc, static_cast<IDispatch*>(d));
  } else {
    d = it->second;
  }
  d->AddRef();
  return static_cast<IDispatch*>(d);
}

IDispatch* PageSetupObject(CPlotDoc* doc) { return CAutoPageSetup::Of(doc); }

IDispatch* NewWindowsObject(CDocument* doc) { return static_cast<IDispatch*>(new CAutoWindows(doc)); }

IDispatch* WindowObject(CView* view) { return view ? CAutoWindow::Of(view) : nullptr; }

} // namespace automation

IClassFactory* NewApplicationClassFactory() { return new CApplicationFactory; }
