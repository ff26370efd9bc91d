// The call guard, the argument helpers and the objects in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "afx/DocView.h"
#include "automation/AutoBase.h"
#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "automation/AutoServer.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "com/LocalServer.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "worksheet/LXWorksheet.h"
#include "in_process_objects.h"

namespace {

struct Report {
  HRESULT hr = S_OK;
  std::string description;
  std::string source;
  DWORD helpContext = 0;
};

template <class F>
Report Guarded(F&& f)
{
  InstallAutomationErrorHook();
  SetErrorInfo(0, nullptr);
  Report r;
  r.hr = GuardedCall([&] {
    f();
    return S_OK;
  });
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) == S_OK) {
    info->GetDescription(&r.description);
    BSTR source;
    info->GetSource(&source);
    r.source = source;
    info->GetHelpContext(&r.helpContext);
    info->Release();
  }
  return r;
}

TEST(AutomationGuard, NumericChecksReportTheirMessage)
{
  struct Case {
    int kind;
    double value, low, high;
    const char* message; // empty: passes
  } cases[] = {
      {4, 2.0, 1, 2, ""},
      {4, 2.5, 1, 2, "Parameter 1 must be >= 1 and <= 2"},
      {4, 0.999, 1, 2, "Parameter 1 must be >= 1 and <= 2"},
      {2, 0, 0, 0, ""},
      {3, 0, 0, 0, "Parameter 1 must be > 0"},
      {5, 2, 1, 2, "Parameter 1 must be >= 1 and < 2"},
      {6, 1, 1, 2, "Parameter 1 must be > 1 and <= 2"},
      {7, 1.5, 1, 2, ""},
      {8, 3, 0, 2.5, "Parameter 1 must be <= 2.5"},
      {9, 2.5, 0, 2.5, "Parameter 1 must be < 2.5"},
      {10, 0, 0, 0, "Parameter 1 must not be 0"},
      {1, -1e300, 0, 0, ""},
      {4, NAN, 1, 2, "Parameter 1 must be >= 1 and <= 2"},
  };
  for (const auto& c : cases) {
    Report r = Guarded([&] { CheckNumericArgument(0, c.value, c.kind, c.low, c.high); });
    if (!*c.message) {
      EXPECT_EQ(r.hr, S_OK) << "kind " << c.kind << " value " << c.value;
      continue;
    }
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION) << "kind " << c.kind;
    EXPECT_EQ(r.description, c.message) << "kind " << c.kind;
    EXPECT_EQ(r.helpContext & 0xFFFF0000u, 0x30000u);
  }
  Report third = Guarded([] { CheckNumericArgument(2, 5, 4, 1, 2); });
  EXPECT_EQ(third.description, "Parameter 3 must be >= 1 and <= 2");
  EXPECT_EQ(third.helpContext, 0x30000u + 5164);
}

TEST(AutomationGuard, PageUnitsToInternalRoundsAndSaturates)
{
  uint16_t saved = g_pageUnits;
  struct Case {
    uint16_t units;
    double value;
    int internal;
  } cases[] = {
      {1, 2.5, 2500},          {2, 1.0, 394},          {1, -1e10, INT32_MIN}, {1, 1e10, INT32_MAX},
      {1, 0.0005, 1},          {1, -0.0005, -1},       {2, 2.54, 1000},       {1, NAN, INT32_MIN},
  };
  for (const auto& c : cases) {
    g_pageUnits = c.units;
    EXPECT_EQ(PageUnitsToInternal(c.value), c.internal) << c.value << " in units " << c.units;
  }
  g_pageUnits = 2;
  EXPECT_NEAR(InternalToPageUnits(1000), 2.54, 1e-12);
  g_pageUnits = 1;
  EXPECT_NEAR(InternalToPageUnits(2500), 2.5, 1e-12);
  g_pageUnits = saved;
}

TEST(AutomationGuard, NestedFailingCallRestoresTheFlags)
{
  const uint32_t before = g_errFlags;
  const unsigned char nonInteractive = g_nonInteractive;
  uint32_t inside = 0;
  HRESULT inner = S_OK;
  Report outer = Guarded([&] {
    inside = g_errFlags;
    inner = GuardedCall([] {
      CheckNumericArgument(0, 9, 4, 1, 2);
      return S_OK;
    });
    // the outer call goes on after the inner one failed, and fails
    CheckNumericArgument(1, 9, 4, 1, 2);
  });
  EXPECT_EQ(inner, DISP_E_EXCEPTION);
  EXPECT_EQ(outer.hr, DISP_E_EXCEPTION);
  // the inner guard is a call of its own: its message was that call's
  // first; the outer call carries the first message of its own, the one
  // that ended it (a map recomputed inside a call reports the same way)
  EXPECT_EQ(outer.description, "Parameter 2 must be >= 1 and <= 2");
  EXPECT_EQ(outer.helpContext, 0x30000u + 5164);
  EXPECT_TRUE(inside & ERRF_AUTOMATION);
  EXPECT_FALSE(inside & (ERRF_DIALOG | ERRF_BEEP));
  EXPECT_EQ(g_errFlags, before);
  EXPECT_EQ(g_nonInteractive, nonInteractive);
  EXPECT_FALSE(IsUndoRecordingSuspended());
}

// A call that goes on after a message (caught where it was thrown) and
// reports another: the exception carries the first, with the source and
// the context of its message.
TEST(AutomationGuard, ACallThatReportsTwiceCarriesItsFirstMessage)
{
  Report r = Guarded([] {
    try {
      CheckNumericArgument(2, 0, 4, 1, 6);
    } catch (CException* e) {
      e->Delete();
    }
    SET_ERRLOC();
    ThrowError(5057);
  });
  EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(r.description, "Parameter 3 must be >= 1 and <= 6");
  EXPECT_EQ(r.source, "Loxmere.Application.1");
  EXPECT_EQ(r.helpContext, 0x30000u + 5164);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_FALSE) << "the information is handed out once";
  // the next call starts afresh
  Report next = Guarded([] {
    SET_ERRLOC();
    ThrowError(5057);
  });
  EXPECT_EQ(next.description, "Insufficient data in worksheet");
  EXPECT_EQ(next.helpContext, 0x30000u + 5057);
}

TEST(AutomationGuard, TheNextUserCommandEmptiesEveryUndoList)
{
  CPlotDoc a, b;
  for (CPlotDoc* d : {&a, &b}) {
    CurrentDocScope scope(d, nullptr);
    ASSERT_TRUE(BeginUndo(7361));
    d->GetLayerList().AddLayer("Roads", true);
    ASSERT_TRUE(EndUndo(true));
    ASSERT_EQ(d->m_nUndoCount, 1);
  }
  // a call changes nothing that can be undone
  Report r = Guarded([&] {
    CurrentDocScope scope(&a, nullptr);
    EXPECT_TRUE(IsUndoRecordingSuspended());
    a.GetLayerList().AddLayer("Rivers", false);
  });
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(a.m_nUndoCount, 1);
  {
    CurrentDocScope scope(&b, nullptr);
    ASSERT_TRUE(BeginUndo(7361));
    EXPECT_EQ(a.m_nUndoCount, 0);
    EXPECT_EQ(b.m_nUndoCount, 0);
    b.GetLayerList().AddLayer("Towns", true);
    ASSERT_TRUE(EndUndo(true));
  }
  EXPECT_EQ(b.m_nUndoCount, 1);
}

TEST(AutomationHelpers, VariantReadersLeaveTheDefaultWhenMissing)
{
  LONG l = 77;
  EXPECT_FALSE(VariantToLong(VariantMissing(), &l));
  EXPECT_EQ(l, 77);
  EXPECT_TRUE(VariantToLong(VariantR8(1.7), &l));
  EXPECT_EQ(l, 2);
  EXPECT_TRUE(VariantToLong(VariantR8(2.5), &l));
  EXPECT_EQ(l, 2);
  EXPECT_FALSE(VariantToLong(VariantBstr("abc"), &l));
  bool b = false;
  EXPECT_TRUE(VariantToBool(VariantI4(3), &b));
  EXPECT_TRUE(b);
  VARIANT inner = VariantBstr("x");
  VARIANT ref;
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &inner;
  EXPECT_EQ(GetVariantType(ref), VT_BSTR);
}

TEST(AutomationHelpers, SafeArrayReaders)
{
  std::vector<std::pair<double, double>> pts;
  double five[] = {1, 2, 3, 4, 5};
  SAFEARRAY* a = ArrayToSafeArray(VT_R8, 5, five);
  EXPECT_EQ(SafeArrayToPoints(a, &pts, false), 2);
  EXPECT_EQ(SafeArrayToPoints(a, &pts, true), 3);
  EXPECT_EQ(pts.back(), pts.front());
  SafeArrayDestroy(a);
  EXPECT_EQ(SafeArrayToPoints(nullptr, &pts, true), 0);

  std::vector<int32_t> longs;
  SAFEARRAY* f = SafeArrayCreateVector(VT_R4, 0, 2);
  float fl[2] = {1.5f, -2.0f};
  std::memcpy(f->bytes.data(), fl, sizeof fl);
  EXPECT_EQ(SafeArrayToLongs(f, &longs), 2); // 4-byte elements are taken bit for bit
  int32_t bits;
  std::memcpy(&bits, &fl[0], 4);
  EXPECT_EQ(longs[0], bits);
  SafeArrayDestroy(f);
  SAFEARRAY* d = SafeArrayCreateVector(VT_R8, 0, 2);
  Report r = Guarded([&] { SafeArrayToLongs(d, &longs); });
  EXPECT_EQ(r.description, "Expecting an array of type long");
  SafeArrayDestroy(d);
  SAFEARRAY* empty = SafeArrayCreateVector(VT_I4, 0, 0);
  r = Guarded([&] { SafeArrayToLongs(empty, &longs); });
  EXPECT_EQ(r.description, "Missing counts");
  SafeArrayDestroy(empty);
}

// The worksheet library's calls nest: only the outermost switches the
// program's flags, so an error reported in the outer call stays reported
// through an inner one, and the end of the outermost puts them back.
TEST(AutomationGuard, ANestedWorksheetCallChangesTheFlagsOnce)
{
  InstallWorksheetAutomationHost();
  const uint32_t before = g_errFlags;
  LXWksHost& host = GetLXWksHost();
  host.BeginCall();
  EXPECT_TRUE(g_errFlags & ERRF_AUTOMATION);
  g_errFlags |= ERRF_AUTO_ERROR_SET;  // the outer call reported an error
  const uint32_t outer = g_errFlags;
  host.BeginCall();
  EXPECT_EQ(g_errFlags, outer);
  host.EndCall();
  EXPECT_EQ(g_errFlags, outer);
  host.EndCall();
  EXPECT_EQ(g_errFlags, before);
  EXPECT_FALSE(host.IsInCall());
}

// ---- objects over documents and views of this process ------------------------------

// Closing every document without asking (Documents.CloseAll, and the last
// release of a program the user does not control): closing a map closes the
// worksheet its layers link too, and that worksheet is not closed again.
TEST_F(InProcessObjects, ClosingEveryDocumentSkipsTheOnesAnEarlierCloseTookAlong)
{
  for (const bool lastRelease : {false, true}) {
    SCOPED_TRACE(lastRelease ? "last release" : "CloseAll");
    auto* map = new CDocument;
    auto* sheet = new CDocument;
    std::vector<CDocument*> open{map, sheet};
    int stale = 0;
    AutomationHost& h = GetAutomationHost();
    h.documents = [&] { return open; };
    h.closeDocument = [&](CDocument* d) {
      auto it = std::find(open.begin(), open.end(), d);
      if (it == open.end()) {
        ++stale;  // a document already gone (deleted)
        return;
      }
      open.erase(it);
      if (d == map) {  // the map's linked worksheet goes with it
        open.erase(std::find(open.begin(), open.end(), sheet));
        delete sheet;
      }
      delete d;
    };
    if (lastRelease) {
      ASSERT_FALSE(automation::UserInControl());
      app.Reset();
    } else {
      VARIANT r;
      ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "CloseAll", DISPATCH_METHOD, {VariantI4(2)}, &r),
                S_OK);
      EXPECT_EQ(r.boolVal, VARIANT_TRUE);
    }
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(stale, 0);
    h.documents = [this] { return std::vector<CDocument*>{doc}; };
    h.closeDocument = nullptr;
  }
  void* out = nullptr;  // the fixture's application object again
  ASSERT_EQ(automation::CreateApplicationObject(IID_IDispatch, &out), S_OK);
  app = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
}

TEST_F(InProcessObjects, WindowsItemFindsACaptionWithoutCase)
{
  ComPtr<IDispatch> windows = Get(app.get(), "Windows");
  VARIANT r;
  ASSERT_EQ(DispatchGet(windows.get(), "Count", &r), S_OK);
  EXPECT_EQ(r.lVal, 2);
  ASSERT_EQ(DispatchCall(windows.get(), "Item", DISPATCH_METHOD, {VariantBstr("map1:2")}, &r), S_OK);
  ComPtr<IDispatch> w(r.pdispVal);
  VARIANT index, caption;
  ASSERT_EQ(DispatchGet(w.get(), "Index", &index), S_OK);
  EXPECT_EQ(index.lVal, 2);
  ASSERT_EQ(DispatchGet(w.get(), "Caption", &caption), S_OK);
  EXPECT_EQ(caption.bstrVal, "Map1:2");
  EXCEPINFO ei;
  EXPECT_EQ(DispatchCall(windows.get(), "Item", DISPATCH_METHOD, {VariantBstr("Map1:3")}, &r, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Window not found");
  EXPECT_EQ(DispatchCall(windows.get(), "Item", DISPATCH_METHOD, {VariantI4(3)}, &r), DISP_E_BADINDEX);
}

TEST_F(InProcessObjects, VisibleOneLeavesTheFrameHidden)
{
  VARIANT one; // a true that is not -1
  one.vt = VT_BOOL;
  one.boolVal = 1;
  ASSERT_EQ(DispatchPut(app.get(), "Visible", one), S_OK);
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(automation::UserInControl());
  ASSERT_EQ(DispatchPut(app.get(), "Visible", VariantBool(true)), S_OK);
  EXPECT_EQ(shown, std::vector<bool>{true});
  EXPECT_TRUE(automation::UserInControl());
}

TEST_F(InProcessObjects, PageWidthOfACentimetreDocument)
{
  doc->SetPageUnits(2);
  VARIANT r;
  ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
  ComPtr<IDispatch> d(r.pdispVal);
  ComPtr<IDispatch> page = Get(d.get(), "PageSetup");
  EXCEPINFO ei;
  EXPECT_EQ(DispatchCall(page.get(), "Width", DISPATCH_PROPERTYPUT, {VariantR8(5.0)}, nullptr, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription.rfind("Parameter 1 must be >= 5.08 and <= ", 0), 0u) << "[" << ei.bstrDescription << "]";
  EXPECT_EQ(DispatchPut(page.get(), "Width", VariantR8(5.1)), S_OK);
  ASSERT_EQ(DispatchGet(page.get(), "Width", &r), S_OK);
  EXPECT_NEAR(r.dblVal, 5.1, 0.002);
  ASSERT_EQ(DispatchPut(page.get(), "Orientation", VariantI4(2)), S_OK);
  ASSERT_EQ(DispatchGet(page.get(), "Height", &r), S_OK);
  EXPECT_NEAR(r.dblVal, 5.1, 0.002); // width and height exchanged
}

// The two locks that keep the server up: every object a client is given
// locks the module while it lives, and while the user is in control the
// Application object holds itself by an external lock. A client that takes
// objects, meets an error and lets go again, and a document that then goes,
// leave both where they began.
TEST_F(InProcessObjects, LockCountsEndWhereTheyBegan)
{
  IUnknown* self = nullptr;
  ASSERT_EQ(app->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self)), S_OK);
  self->Release();
  ComPtr<IDispatch> windows = Get(app.get(), "Windows");  // kept by the Application object
  const int modules = automation::ModuleLockCount();
  EXPECT_GE(modules, 1);  // the Application object's own
  EXPECT_EQ(com::ExternalLockCount(self), 0);
  ASSERT_EQ(DispatchPut(app.get(), "Visible", VariantBool(true)), S_OK);
  EXPECT_EQ(com::ExternalLockCount(self), 1);
  {
    VARIANT r;
    ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
    ComPtr<IDispatch> d(r.pdispVal);
    ComPtr<IDispatch> layers = Get(d.get(), "Layers");
    ASSERT_EQ(DispatchCall(layers.get(), "AddLayer", DISPATCH_METHOD, {VariantBstr("Roads")}, &r), S_OK);
    ComPtr<IDispatch> roads(r.pdispVal);
    EXCEPINFO ei;
    EXPECT_EQ(DispatchCall(windows.get(), "Item", DISPATCH_METHOD, {VariantBstr("Map1:3")}, &r, &ei),
              DISP_E_EXCEPTION);
    EXPECT_GT(automation::ModuleLockCount(), modules);
  }
  // the document goes, and with it the objects it kept for its clients
  doc->RemoveView(&v1);
  doc->RemoveView(&v2);
  delete doc;
  doc = nullptr;
  ASSERT_EQ(DispatchPut(app.get(), "Visible", VariantBool(false)), S_OK);
  EXPECT_EQ(com::ExternalLockCount(self), 0);
  EXPECT_EQ(automation::ModuleLockCount(), modules);
}

TEST_F(InProcessObjects, LayersByNameAndPositionAndACutOffLayer)
{
  VARIANT r;
  ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Item", DISPATCH_METHOD, {VariantBstr("MAP1.VKM")}, &r),
            S_OK);
  ComPtr<IDispatch> d(r.pdispVal);
  ComPtr<IDispatch> layers = Get(d.get(), "Layers");
  ASSERT_EQ(DispatchCall(layers.get(), "AddLayer", DISPATCH_METHOD, {VariantBstr("Roads")}, &r), S_OK);
  ComPtr<IDispatch> roads(r.pdispVal);
  ASSERT_EQ(DispatchCall(layers.get(), "Item", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  EXPECT_EQ(r.pdispVal, roads.get()); // one object per layer
  ComPtr<IDispatch> same(r.pdispVal);
  ASSERT_EQ(DispatchPut(roads.get(), "Name", VariantBstr("Streets")), S_OK);
  EXPECT_STREQ(doc->GetLayerList().GetLastLayer()->GetName().c_str(), "Streets");
  ASSERT_EQ(DispatchGet(layers.get(), "_NewEnum", &r), S_OK);
  ComPtr<IUnknown> oldEnum(r.punkVal);
  // the layer goes: its object is cut off
  PlotLayer* gone = doc->GetLayerList().GetLastLayer();
  {
    CurrentDocScope scope(doc, nullptr);
    CUndoSuspendScope suspend;
    doc->GetLayerList().RemoveLayer(gone); // not journaled: the layer is deleted
  }
  EXPECT_EQ(DispatchGet(roads.get(), "Name", &r), RPC_E_DISCONNECTED);
  ASSERT_EQ(DispatchGet(layers.get(), "Count", &r), S_OK);
  EXPECT_EQ(r.lVal, 1);
  // an older enumerator keeps the old set
  auto e = oldEnum.As<IEnumVARIANT>(IID_IEnumVARIANT);
  VARIANT items[3];
  ULONG got = 0;
  e->Next(3, items, &got);
  EXPECT_EQ(got, 2u);
}

} // namespace

namespace {

// An object whose table leaves the members of its interface unbound: each
// answers E_NOTIMPL with the member's name in the error information.
class CUnboundPlotDocument final : public automation::CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return automation::TableOf<CUnboundPlotDocument>("IPlotDocument", [](DispatchTable&) {});
  }
  CUnboundPlotDocument() : CAutoObject(&Table(), nullptr) {}
};

TEST(AutomationGuard, AMemberOfTheLibraryThatIsNotCarriedOutSaysSo)
{
  ComPtr<IDispatch> object = ComPtr<IDispatch>::Attach(new CUnboundPlotDocument);
  VARIANT r;
  EXCEPINFO ei;
  EXPECT_EQ(DispatchCall(object.get(), "CopyAllLayers", DISPATCH_METHOD, {}, &r, &ei), E_NOTIMPL);
  EXPECT_EQ(ei.bstrDescription, "The member CopyAllLayers is not available");
  EXPECT_EQ(ei.bstrSource, "Loxmere.Application.1");
  EXPECT_EQ(ei.scode, E_NOTIMPL);
}

} // namespace
