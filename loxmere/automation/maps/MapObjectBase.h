// The common part of every map object: the layer and record it belongs to,
// the edit protocol (BeginEdit, CommitEdit, ApplyEdit), the IMap members and
// the checks the kinds' members share.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "thematic/ColorMap.h"

#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "thematic/MapTypeData.h"

class CPropertySheet;

class CPlotDoc;
class IPostDataAutomationObject;
class PlotLayer;
class PostSettings;

namespace mapautomation {

// The record's side of a map object: what the record keeps (its reference
// is let go with Release, which the COM side of the object names alike).
class MapRecordSide : public IMapAutomationObject {
public:
  void Release() final { ReleaseRecordReference(); }

protected:
  ~MapRecordSide() = default;
  virtual void ReleaseRecordReference() = 0;
};

// The common part of every map object. It owns the format objects of its
// edit copy's records: their changes commit through CommitEdit, and they
// are cut off with the object.
class CAutoMapBase : public automation::CAutoObject, public MapRecordSide, public automation::IAutomationOwner {
public:
  explicit CAutoMapBase(const DispatchTable* table);

  // IAutomationOwner: a format object changed a record of the edit copy
  // (tag 1: a format whose changes commit with the kind flag).
  void OnChildChanged(const void* record, DWORD mask, int rebuild, BYTE tag) override;
  IDispatch* GetDispatch() override { return this; }

  PlotLayer* Layer() const { return m_layer; }
  MapTypeData* Record() const { return m_record; }

  // IMapAutomationObject
  void DetachRecord() override;
  void AttachRecord(MapTypeData* record, void* layer) override;
  // The layer's worksheet changed: the edit copy takes it and recomputes
  // (inside the call guard, with a reference held); false on failure.
  bool ApplyEdit() final;

  // The edit copy from the layer; false when it cannot be built.
  virtual bool BeginEdit() { return true; }
  // Writes the edit copy back into the layer and redraws.
  virtual bool CommitEdit(const void* changedRecord, unsigned changeMask, bool rebuild, bool kindFlag);

  // IMap
  HRESULT get_Application(IDispatch** out);
  HRESULT get_Parent(IDispatch** out);
  HRESULT get_Type(LONG* out);

  template <class T>
  static void BindMap(DispatchTable& t)
  {
    t.Bind<&T::get_Application>("Application", INVOKE_PROPERTYGET);
    t.Bind<&T::get_Parent>("Parent", INVOKE_PROPERTYGET);
    t.Bind<&T::get_Type>("Type", INVOKE_PROPERTYGET);
    // ---- map furniture (automation/AutoFurniture.h) ----
    t.Bind<&T::CreateLegend>("CreateLegend", INVOKE_FUNC);
    t.Bind<&T::AddLayerToLegend>("AddLayerToLegend", INVOKE_FUNC);
  }
  // ---- map furniture (automation/AutoFurniture.h) ----
  HRESULT CreateLegend(double left, double top, IDispatch** out)
  {
    return automation::CreateLegendOf(m_layer, left, top, out);
  }
  HRESULT AddLayerToLegend(const BSTR& name, IDispatch** out)
  {
    return automation::AddLayerToLegendOf(m_layer, std::string(name.c_str()), out);
  }

protected:
  ~CAutoMapBase() override;
  void ReleaseRecordReference() override { CDispatchBase::Release(); }

  // ---- format objects of the edit copy's records ----
  // The format object of a bundle of the edit copy, this object its owner
  // (its changes commit through CommitEdit). The records let their bundles'
  // objects go when they go; the objects are cut off with this one's layer.
  HRESULT LineFormat(LINEBUNDLE& record, IDispatch** out);
  HRESULT FillFormat(FILLBUNDLE& record, IDispatch** out, BYTE tag = 0);
  HRESULT FontFormat(FONTBUNDLE& record, IDispatch** out);
  HRESULT MarkerFormat(MARKERBUNDLE& record, IDispatch** out);
  // The label number format's object (its changes commit without the kind flag).
  HRESULT NumberFormat(LABELFORMAT& record, IDispatch** out);
  // A colour spectrum's object; tag 1 commits its changes with the kind flag.
  HRESULT SpectrumFormat(ColorMap& spectrum, IDispatch** out, BYTE tag = 0);
  // The kind's data recompute after a new worksheet (ApplyEdit's body).
  virtual bool ApplyDataEdit() { return false; }
  // The edit copy as a property sheet, when it is one: its data pages each
  // hold a reference to the worksheet they show.
  virtual CPropertySheet* EditSheet() { return nullptr; }
  // The layer's document; an internal error without one.
  CPlotDoc* Document() const;
  // The layer, its list and the list's document, or an internal error.
  CPlotDoc* CheckedLinks() const;
  // The common steps of a commit around the kind's apply path; a failing
  // apply reports 5000 so that the call never answers S_OK.
  template <class F>
  bool CommitWith(F&& apply);
  bool CommitApply(bool (*apply)(void*), void* context);
  // A 1-based worksheet column of the layer (0 for none) to the internal
  // 0-based one (-1 none): 5057 with fewer than two used columns, 5164
  // outside the used ones.
  int CheckedColumn(LONG column, int position = 0) const;
  // A 1-based variable number checked against 1..count (parameter 1), 0-based.
  static int CheckedVariable(LONG index, int count);

  // CommitEdit with no changed record, mask 0, rebuild and no kind flag.
  HRESULT Commit()
  {
    CommitEdit(nullptr, 0, true, false);
    return S_OK;
  }
  // A get's answer: the value into out.
  template <class T, class Out>
  static HRESULT Give(const T& value, Out* out)
  {
    *out = value;
    return S_OK;
  }
  template <class Word>
  static void SetBit(Word& flags, Word bit, bool on)
  {
    if (on)
      flags |= bit;
    else
      flags &= static_cast<Word>(~bit);
  }
  // A page length get: the stored thousandths of an inch in page units.
  HRESULT GetLength(int internal, double* out) const;
  // A page length put checked against low..high inches as the parameter at
  // position (0-based), stored and committed.
  HRESULT PutLength(int* field, double value, double low, double high, int position = 0);
  // An arrow style of the enumeration (1..5, checked) stored as value - 1, committed.
  HRESULT PutArrowStyle(BYTE* field, LONG style);

  // the automation values of the common conventions
  static VARIANT_BOOL Bool(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }
  static bool IsTrue(VARIANT_BOOL v) { return v == VARIANT_TRUE; }

private:
  PlotLayer* m_layer = nullptr;
  MapTypeData* m_record = nullptr;
};

template <class F>
bool CAutoMapBase::CommitWith(F&& apply)
{
  return CommitApply([](void* c) { return (*static_cast<F*>(c))(); }, &apply);
}

// The plain map object of a kind without an interface of its own.
class CAutoMap final : public CAutoMapBase {
public:
  CAutoMap();
};

// A page length of the document's page units to the internal thousandths
// of an inch after the check low..high (inches; times 2.54 in centimetres).
int CheckedPageLength(CPlotDoc* doc, double value, double lowInches, double highInches);
// A 1-based worksheet column of the layer (0 for none) to the internal
// 0-based one (-1 none): 5057 with fewer than two used columns, 5164 (the
// parameter at position) outside the used ones.
int CheckedLayerColumn(PlotLayer* layer, LONG column, int position);
// The kinds' object makers (MapObjectBase.cpp chooses by the record's type).
CAutoMapBase* NewHatchMapObject();
CAutoMapBase* NewDensityMapObject();
CAutoMapBase* NewPieMapObject();
CAutoMapBase* NewBarMapObject();
CAutoMapBase* NewLineGraphMapObject();
CAutoMapBase* NewContourMapObject();
// The posted data's object maker (the settings' factory).
IPostDataAutomationObject* MakePostDataObject(PostSettings* settings, void* layer);

} // namespace mapautomation
