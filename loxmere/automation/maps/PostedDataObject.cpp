// The posted data's object (IPostData): each posted variable's columns,
// placement, offsets and font over a "Post Data" dialog object used
// without a window. A put commits as the dialog's OK does: the layer gets
// new settings (this object moves to them), the views are redrawn.
#include <algorithm>
#include <memory>

#include "automation/AutoBase.h"
#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "automation/maps/MapObjectBase.h"
#include "automation/maps/MapObjects.h"
#include "afx/Exceptions.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/PostData.h"
#include "thematic/PostSettings.h"

namespace mapautomation {

namespace {

// Declared noreturn, so callers can go on to use a pointer after the test that leads here.
[[noreturn]] void InternalError()
{
  SET_ERRLOC();
  ThrowError(-1);
}

// The settings' side of the object: what the settings keep (their
// reference is let go with Release, which the COM side names alike).
class PostSettingsSide : public IPostDataAutomationObject {
public:
  // COM's Release returns a count and this one returns nothing, so a single class could not
  // override both under one name. It is closed here and passed on under a name of its own.
  void Release() final { ReleaseSettingsReference(); }

protected:
  // Protected, so the object cannot be deleted through this type; it ends by its reference count.
  ~PostSettingsSide() = default;
  virtual void ReleaseSettingsReference() = 0;
};

// The order is fixed: AttachSettings, then BeginEdit, then the properties. Reads come from the
// edit copy, and each put changes the edit copy and calls Commit, which installs it on the layer.
// Changes in the font and format objects it hands out come back through OnChildChanged and commit
// too.
class CAutoPostData final : public automation::CAutoObject,
                            public PostSettingsSide,
                            public automation::IAutomationOwner {
public:
  static const DispatchTable& Table()
  {
    return automation::TableOf<CAutoPostData>("IPostData", [](DispatchTable& t) {
      using P = CAutoPostData;
      t.Bind<&P::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&P::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&P::get_VarCol>("VarCol", INVOKE_PROPERTYGET);
      t.Bind<&P::put_VarCol>("VarCol", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_PostType>("PostType", INVOKE_PROPERTYGET);
      t.Bind<&P::put_PostType>("PostType", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_XCol>("XCol", INVOKE_PROPERTYGET);
      t.Bind<&P::put_XCol>("XCol", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_YCol>("YCol", INVOKE_PROPERTYGET);
      t.Bind<&P::put_YCol>("YCol", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_PostPosOffsetType>("PostPosOffsetType", INVOKE_PROPERTYGET);
      t.Bind<&P::put_PostPosOffsetType>("PostPosOffsetType", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_PostPosXOffset>("PostPosXOffset", INVOKE_PROPERTYGET);
      t.Bind<&P::put_PostPosXOffset>("PostPosXOffset", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_PostPosYOffset>("PostPosYOffset", INVOKE_PROPERTYGET);
      t.Bind<&P::put_PostPosYOffset>("PostPosYOffset", INVOKE_PROPERTYPUT);
      t.Bind<&P::get_Font>("Font", INVOKE_PROPERTYGET);
      t.Bind<&P::get_LabelFormat>("LabelFormat", INVOKE_PROPERTYGET);
    });
  }
  CAutoPostData() : CAutoObject(&Table(), nullptr) {}

  // ---- the settings' side ----
  void DetachSettings() override
  {
    // With both pointers cleared, CheckedDocument raises the internal error on a later put instead
    // of reaching a layer that may be gone.
    m_layer = nullptr;
    m_settings = nullptr;
    Disconnect();
    automation::OwnerGone(this);
  }
  void AttachSettings(PostSettings* settings, void* layer) override
  {
    m_settings = settings;
    // The layer arrives untyped and the cast is unchecked, so callers must pass a PlotLayer.
    m_layer = static_cast<PlotLayer*>(layer);
  }

  // The edit copy from the layer's settings; false when it cannot be made.
  bool BeginEdit()
  {
    CPlotDoc* doc = CheckedDocument();
    CurrentDocScope docScope(doc, nullptr);
    ActiveLayerScope layerScope(m_layer->GetOwnerList(), m_layer);
    auto dlg = std::make_unique<CPostDlg>(m_layer, nullptr);
    const PostSettings* old = *m_layer->PostSettingsSlot();
    dlg->columns.clear();
    if (old)
      for (int i = 0; i < old->GetCount(); ++i)
        dlg->columns.push_back(static_cast<WORD>(std::max(0, old->Variables()[i].column)));
    else
      dlg->columns.push_back(0);
    dlg->pidColumn = m_layer->m_idColumn;
    PostSettings* made = dlg->LoadDefaults(old, nullptr, 0);
    if (!made)
      return false;
    dlg->SetWorking(made);
    dlg->keepAutomationObject = true;
    // Assigned last, so a failure on the way leaves m_edit as it was and never half prepared.
    m_edit = std::move(dlg);
    return true;
  }

  // IAutomationOwner: the font of a variable changed.
  void OnChildChanged(const void*, DWORD, int, BYTE) override { Commit(); }
  IDispatch* GetDispatch() override { return this; }

  // ---- IPostData ----
  HRESULT get_Application(IDispatch** out) { return automation::HandOutOwned(automation::AppObject(), out); }
  HRESULT get_Parent(IDispatch** out)
  {
    *out = nullptr;
    if (!m_layer)
      return S_FALSE;
    *out = automation::LayerObject(m_layer);
    return S_OK;
  }
  // Columns are stored from 0 and given out from 1, so a stored 2 reads as 3 and an unset -1 reads
  // as 0.
  HRESULT get_VarCol(LONG index, LONG* out)
  {
    *out = Variable(index).column + 1;
    return S_OK;
  }
  HRESULT put_VarCol(LONG index, LONG column)
  {
    PostVariable& v = CheckedColumnPut(index);
    v.column = CheckedLayerColumn(m_layer, column, 1);
    // The dialog's own column list has to match the variable, as BeginEdit set it up. The index is
    // in range here because CheckedColumnPut has already checked it.
    m_edit->columns[static_cast<size_t>(index - 1)] = static_cast<WORD>(std::max(0, v.column));
    return Commit();
  }
  HRESULT get_PostType(LONG index, LONG* out)
  {
    *out = Variable(index).postType + 1;
    return S_OK;
  }
  HRESULT put_PostType(LONG index, LONG type)
  {
    PostVariable& v = Variable(index);
    // The leading 1 names the second argument, the type; Variable checks the index as argument 0,
    // and does so first. Type 2 is stored as 1.
    CheckNumericArgument(1, type, 4, 1, 2);
    v.postType = type - 1;
    return Commit();
  }
  HRESULT get_XCol(LONG index, LONG* out)
  {
    *out = Variable(index).xColumn + 1;
    return S_OK;
  }
  HRESULT put_XCol(LONG index, LONG column)
  {
    PostVariable& v = CheckedColumnPut(index);
    v.xColumn = CheckedLayerColumn(m_layer, column, 1);
    return Commit();
  }
  HRESULT get_YCol(LONG index, LONG* out)
  {
    *out = Variable(index).yColumn + 1;
    return S_OK;
  }
  HRESULT put_YCol(LONG index, LONG column)
  {
    PostVariable& v = CheckedColumnPut(index);
    v.yColumn = CheckedLayerColumn(m_layer, column, 1);
    return Commit();
  }
  HRESULT get_PostPosOffsetType(LONG index, LONG* out)
  {
    *out = Variable(index).offsetType + 1;
    return S_OK;
  }
  HRESULT put_PostPosOffsetType(LONG index, LONG type)
  {
    PostVariable& v = Variable(index);
    CheckNumericArgument(1, type, 4, 1, 6);
    v.offsetType = type - 1;
    return Commit();
  }
  HRESULT get_PostPosXOffset(LONG index, double* out)
  {
    *out = CheckedDocument()->InternalToPage(Variable(index).offsetX);
    return S_OK;
  }
  // The address passed points into the edit copy, and the index is checked before PutOffset
  // starts.
  HRESULT put_PostPosXOffset(LONG index, double offset) { return PutOffset(&Variable(index).offsetX, offset); }
  HRESULT get_PostPosYOffset(LONG index, double* out)
  {
    *out = CheckedDocument()->InternalToPage(Variable(index).offsetY);
    return S_OK;
  }
  HRESULT put_PostPosYOffset(LONG index, double offset) { return PutOffset(&Variable(index).offsetY, offset); }
  HRESULT get_Font(LONG index, IDispatch** out)
  {
    PostVariable& v = Variable(index);
    return automation::GetFontFormatObject(&v.font, &CheckedDocument()->GetFontTable(), this, out, this);
  }

  HRESULT get_LabelFormat(LONG index, IDispatch** out)
  {
    return automation::GetLabelFormatObject(&Variable(index).labelFormat, this, out, this);
  }

  CPostDlg* EditCopy() const { return m_edit.get(); }

protected:
  // (the working settings let their fonts' objects go with them)
  ~CAutoPostData() override { automation::OwnerGone(this); }
  // Qualified because both bases have a Release. The settings hold an ordinary COM reference, so
  // this call may destroy the object.
  void ReleaseSettingsReference() override { CDispatchBase::Release(); }

private:
  CPlotDoc* CheckedDocument() const
  {
    // Each link is tested before the next one is followed, from the layer to its list to the
    // document.
    if (!m_layer || !m_settings || !m_layer->GetOwnerList() || !m_layer->GetOwnerList()->GetDocument())
      InternalError();
    return m_layer->GetOwnerList()->GetDocument();
  }
  PostVariable& Variable(LONG index)
  {
    // Reads the dialog's working settings, not m_settings, so a value just put is seen at once.
    PostSettings* working = m_edit ? m_edit->Working() : nullptr;
    if (!working)
      InternalError();
    CheckNumericArgument(0, index, 4, 1, working->GetCount());
    return working->Variables()[index - 1];
  }
  PostVariable& CheckedColumnPut(LONG index)
  {
    CurrentDocScope scope(CheckedDocument(), nullptr);
    PostVariable& v = Variable(index);
    // Column numbers are checked against the linked worksheet, so a put without one is refused.
    if (!m_layer->GetLinkedWorksheet())
      InternalError();
    return v;
  }
  HRESULT PutOffset(int* field, double offset)
  {
    CPlotDoc* doc = CheckedDocument();
    CurrentDocScope scope(doc, nullptr);
    // The range of -10 to 10 applies to the caller's page units, before the conversion to whole
    // internal units.
    CheckPagePositionArgument(1, offset, 4, -10, 10, doc);
    *field = doc->PageToInternal(offset);
    return Commit();
  }
  // The edit copy installed as the layer's settings (this object moves to them).
  HRESULT Commit()
  {
    CPlotDoc* doc = CheckedDocument();
    // Kept in a local because saving moves this object to the new settings, and AttachSettings and
    // DetachSettings both write m_layer.
    PlotLayer* layer = m_layer;
    bool saved = false;
    {
      CurrentDocScope docScope(doc, nullptr);
      ActiveLayerScope layerScope(layer->GetOwnerList(), layer);
      saved = m_edit->SaveDefaults();
    }
    if (!saved) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    // Reached only after a successful save, once both scopes have ended.
    doc->InvalidateViews(nullptr);
    return S_OK;
  }

  // Neither the layer nor the settings are owned here, and both are null while detached; only the
  // edit copy belongs to this object.
  PlotLayer* m_layer = nullptr;
  PostSettings* m_settings = nullptr;
  std::unique_ptr<CPostDlg> m_edit;
};

} // namespace

IPostDataAutomationObject* MakePostDataObject(PostSettings* settings, void* layer)
{
  auto* object = new CAutoPostData;
  // the object's first reference is the settings'; they never keep a half-made object
  object->AttachSettings(settings, layer);
  bool built = false;
  try {
    AutomationCallGuard guard;
    built = object->BeginEdit();
  } catch (CException* e) {
    // MFC exceptions are thrown as pointers and have to be deleted by whoever catches them.
    // Nothing is passed on: a failure of any kind leaves built false.
    e->Delete();
  } catch (...) {
  }
  if (!built) {
    object->DetachSettings();
    // Detaching comes first, since this release may destroy the object. The cast picks the
    // settings' Release over the COM one.
    static_cast<PostSettingsSide*>(object)->Release();
    return nullptr;
  }
  return object;
}

HRESULT GetLayerPostDataObject(PlotLayer* layer, REFIID iid, void** out)
{
  if (!out)
    return E_POINTER;
  *out = nullptr;
  // A null layer is treated like a layer without posted data: S_FALSE with a null result.
  PostSettings* settings = layer ? *layer->PostSettingsSlot() : nullptr;
  if (!settings)
    return S_FALSE;
  // Done before the settings are asked for their object, which may have to be created at that
  // point.
  InstallMapAutomation();
  auto* object = dynamic_cast<CAutoPostData*>(settings->GetAutomationObject(layer));
  if (!object)
    return E_FAIL;
  // Gives the caller a reference of its own; the one the settings hold is untouched.
  return object->QueryInterface(iid, out);
}

} // namespace mapautomation
