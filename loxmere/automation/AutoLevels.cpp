// The Levels collection of a contour map and its Level objects: each edits
// the level table in place and tells the map object that handed the
// collection out. A Level object, and the format objects of its line and
// fill, follow their level when the table is rearranged.
#include <cstring>
#include <string>

#include "VoDivUze3/Attrib.h"
#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "thematic/LevelTable.h"

using namespace automation;

namespace {

constexpr int kMaxPath = 260;

// The record's end of an object: the record tells the object it goes or
// moves, and lets go of its reference.
template <class Object>
class RecordLink final : public vkc::IFormatWrapper, public IMovableRecordLink {
public:
  explicit RecordLink(Object* object) : object(object) {}
  void DetachRecord() override { object->DetachRecord(); }
  void MoveRecord(void* record) override { object->MoveRecord(record); }
  void Release() override
  {
    static_cast<IDispatch*>(object)->Release();
    delete this;
  }
  Object* object;
};

// What the levels' objects share: the map object that hears of changes, the
// document whose style tables serve the levels, the owner's model object.
struct LevelContext {
  IAutomationOwner* owner = nullptr;
  CPlotDoc* doc = nullptr;
  const void* model = nullptr;

  void Notify(int rebuild, BYTE tag) const
  {
    if (owner)
      owner->OnChildChanged(nullptr, 0, rebuild, tag);
  }
  HRESULT Parent(IDispatch** out) const
  {
    IDispatch* d = owner ? owner->GetDispatch() : nullptr;
    if (d)
      d->AddRef();
    return HandOutOwned(d, out);
  }
};

VARIANT_BOOL Bool(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }

// ---- one level -----------------------------------------------------------------------

class CAutoLevel final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoLevel>("ILevel", [](DispatchTable& t) {
      t.Bind<&CAutoLevel::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLevel::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLevel::get_Value>("Value", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLevel::put_Value>("Value", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLevel::get_Line>("Line", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLevel::get_Fill>("Fill", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLevel::get_ShowLabel>("ShowLabel", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLevel::put_ShowLabel>("ShowLabel", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLevel::get_ShowHach>("ShowHach", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLevel::put_ShowHach>("ShowHach", INVOKE_PROPERTYPUT);
    });
  }
  CAutoLevel(LevelRecord* level, const LevelContext& context)
      : CAutoObject(&Table(), nullptr), m_level(level), m_context(context)
  {
  }
  // The level's object, made on the first request (a reference for the caller).
  static IDispatch* Of(LevelRecord* level, const LevelContext& context)
  {
    if (!level->GetAutomationObject()) {
      auto* made = new CAutoLevel(level, context); // the level's reference
      level->SetAutomationObject(new RecordLink<CAutoLevel>(made));
    }
    auto* object = static_cast<RecordLink<CAutoLevel>*>(level->GetAutomationObject())->object;
    IDispatch* d = object;
    d->AddRef();
    return d;
  }
  void DetachRecord()
  {
    m_level = nullptr;
    Disconnect();
  }
  void MoveRecord(void* record) { m_level = static_cast<LevelRecord*>(record); }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out) { return m_context.Parent(out); }
  HRESULT get_Value(double* out) { return *out = m_level->value, S_OK; }
  HRESULT put_Value(double v)
  {
    m_level->value = v; // the table is not sorted again
    m_context.Notify(1, 1);
    return S_OK;
  }
  HRESULT get_Line(IDispatch** out)
  {
    return GetLineFormatObject(&m_level->line, m_context.doc ? &m_context.doc->m_lineStyleTable : nullptr,
                               m_context.owner, out, m_context.model);
  }
  HRESULT get_Fill(IDispatch** out)
  {
    return GetFillFormatObject(&m_level->fill, m_context.doc ? &m_context.doc->m_fillPatternTable : nullptr,
                               m_context.owner, 0, out, m_context.model);
  }
  HRESULT get_ShowLabel(VARIANT_BOOL* out) { return *out = Bool(m_level->flags & LEVEL_LABEL), S_OK; }
  HRESULT put_ShowLabel(VARIANT_BOOL v) { return SetFlag(LEVEL_LABEL, v); }
  HRESULT get_ShowHach(VARIANT_BOOL* out) { return *out = Bool(m_level->flags & LEVEL_HACHURE), S_OK; }
  HRESULT put_ShowHach(VARIANT_BOOL v) { return SetFlag(LEVEL_HACHURE, v); }

private:
  HRESULT SetFlag(WORD flag, VARIANT_BOOL v)
  {
    if (v == VARIANT_TRUE)
      m_level->flags |= flag;
    else
      m_level->flags &= WORD(~flag);
    m_context.Notify(0, 0);
    return S_OK;
  }
  LevelRecord* m_level;
  LevelContext m_context;
};

// ---- the collection ------------------------------------------------------------------

// A level of a new array given by value: no flags, a black solid line of
// width 0, an opaque white solid fill.
void InitGivenLevel(LevelRecord& level, double value)
{
  level.flags = 0;
  level.value = value;
  vkc::InitLineBundle(&level.line, 0, 0, 0);
  vkc::InitFillBundle(&level.fill, 0xFFFFFF, 0xFFFFFF, 2, -2, 1.0, 2);
}

// The name with ".lvl" when it has no extension; names that do not fit the
// readers' path buffer are refused.
std::string LevelFileName(const std::string& name)
{
  std::string path = name;
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    path += ".lvl";
  if (path.size() >= size_t(kMaxPath)) {
    SET_ERRLOC();
    ThrowError(5015, path.c_str());
  }
  return path;
}

class CAutoLevels final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoLevels>("ILevels", [](DispatchTable& t) {
      t.Bind<&CAutoLevels::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLevels::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLevels::get_Count>("Count", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLevels::get__NewEnum>("_NewEnum", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLevels::Item>("Item", INVOKE_FUNC);
      t.Bind<&CAutoLevels::Set>("Set", INVOKE_FUNC);
      t.Bind<&CAutoLevels::AutoGenerate>("AutoGenerate", INVOKE_FUNC);
      t.Bind<&CAutoLevels::LoadFile>("LoadFile", INVOKE_FUNC);
      t.Bind<&CAutoLevels::SaveFile>("SaveFile", INVOKE_FUNC);
      t.Bind<&CAutoLevels::SetLabelFrequency>("SetLabelFrequency", INVOKE_FUNC);
      t.Bind<&CAutoLevels::SetHachFrequency>("SetHachFrequency", INVOKE_FUNC);
      t.Bind<&CAutoLevels::DeleteLevel>("DeleteLevel", INVOKE_FUNC);
      t.Bind<&CAutoLevels::AddLevel>("AddLevel", INVOKE_FUNC);
    });
  }
  CAutoLevels(CLevelTable* table, const LevelContext& context)
      : CAutoObject(&Table(), table), m_table(table), m_context(context)
  {
  }
  // The table goes: this object and its enumerators are cut off.
  void DetachRecord()
  {
    const void* table = m_table;
    m_table = nullptr;
    OwnerGone(table);
    Disconnect();
  }
  void MoveRecord(void*) {}

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out) { return m_context.Parent(out); }
  HRESULT get_Count(LONG* out) { return *out = m_table->GetCount(), S_OK; }
  HRESULT get__NewEnum(IUnknown** out)
  {
    std::vector<VARIANT> items;
    items.reserve(size_t(m_table->GetCount()));
    for (int i = 0; i < m_table->GetCount(); ++i) {
      VARIANT v;
      v.vt = VT_DISPATCH;
      v.pdispVal = CAutoLevel::Of(&(*m_table)[i], m_context);
      items.push_back(std::move(v));
    }
    auto* e = new CEnumVariant(std::move(items));
    e->AddRef();
    Hold(m_table, e);
    *out = e;
    return S_OK;
  }
  HRESULT Item(LONG index, IDispatch** out)
  {
    *out = nullptr;
    if (index < 1 || index > m_table->GetCount())
      return DISP_E_BADINDEX;
    *out = CAutoLevel::Of(&(*m_table)[int(index - 1)], m_context);
    return S_OK;
  }
  HRESULT Set(const VARIANT& given)
  {
    const VARIANT& v = given.vt == (VT_BYREF | VT_VARIANT) && given.pvarVal ? *given.pvarVal : given;
    SAFEARRAY* levels = (v.vt & VT_ARRAY) ? ((v.vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray)
                                         : nullptr;
    if (!levels || levels->cbElements != 8 || levels->cDims != 1 ||
        (levels->vt != VT_R8 && levels->vt != VT_EMPTY)) {
      SET_ERRLOC();
      ThrowError(5266);
    }
    const uint32_t n = levels->rgsabound[0].cElements;
    if (n < 1) {
      SET_ERRLOC();
      ThrowError(5267);
    }
    if (n > uint32_t(CLevelTable::kMaxLevels)) {
      SET_ERRLOC();
      ThrowError(5258, CLevelTable::kMaxLevels);
    }
    const auto* values = static_cast<const double*>(levels->pvData);
    std::vector<LevelRecord> made(n);
    for (uint32_t i = 0; i < n; ++i)
      InitGivenLevel(made[i], values[i]);
    m_table->SetLevels(made.data(), int(n));
    Notify();
    return S_OK;
  }
  HRESULT AutoGenerate(double minimum, double maximum, double interval)
  {
    CheckNumericArgument(2, interval, 3, 0, 0);
    if (maximum < minimum) {
      SET_ERRLOC();
      ThrowError(5259);
    }
    if ((maximum - minimum + interval * 1e-6) / interval + 1 > CLevelTable::kMaxLevels) {
      SET_ERRLOC();
      ThrowError(5258, CLevelTable::kMaxLevels);
    }
    m_table->SetUniformLevels(minimum, maximum, interval);
    Notify();
    return S_OK;
  }
  HRESULT LoadFile(const BSTR& name)
  {
    const std::string path = LevelFileName(name);
    if (!m_table->LoadLvl(nullptr, path.c_str(), nullptr, nullptr, StyleTable(), FillTable()))
      return DISP_E_EXCEPTION;
    Notify();
    return S_OK;
  }
  HRESULT SaveFile(const BSTR& name)
  {
    const std::string path = LevelFileName(name);
    if (!m_table->SaveLvl(nullptr, path.c_str(), StyleTable(), FillTable()))
      return DISP_E_EXCEPTION;
    return S_OK;
  }
  HRESULT SetLabelFrequency(LONG first, LONG on, LONG off) { return SetFrequency(LEVEL_LABEL, first, on, off); }
  HRESULT SetHachFrequency(LONG first, LONG on, LONG off) { return SetFrequency(LEVEL_HACHURE, first, on, off); }
  HRESULT DeleteLevel(LONG index)
  {
    if (index < 1 || index > m_table->GetCount())
      return S_OK;
    m_table->RemoveLevel(int(index - 1));
    Notify();
    return S_OK;
  }
  HRESULT AddLevel(LONG index)
  {
    if (index < 1)
      return S_OK;
    // the new level is one of the table's: no place past its limit
    if (index - 1 >= LONG(CLevelTable::kMaxLevels)) {
      SET_ERRLOC();
      ThrowError(5258, CLevelTable::kMaxLevels);
    }
    // a place past the end: default levels up to it first
    const int at = int(index - 1);
    if (at > m_table->GetCount() && !m_table->SetLevelCount(at))
      return DISP_E_EXCEPTION;
    m_table->InsertLevel(at);
    Notify();
    return S_OK;
  }

private:
  // Levels the script gave (values, levels added, removed or read from a
  // file) are reported with the kind flag: the owner keeps them as the
  // user's instead of classifying them again by its class method. Label and
  // hachure patterns change no value and leave the method as it is.
  void Notify() const { m_context.Notify(1, 1); }
  void NotifyFlags() const { m_context.Notify(1, 0); }
  vkc::CLineStyleTable* StyleTable() const { return m_context.doc ? &m_context.doc->m_lineStyleTable : nullptr; }
  vkc::CFillPatternTable* FillTable() const
  {
    return m_context.doc ? &m_context.doc->m_fillPatternTable : nullptr;
  }
  HRESULT SetFrequency(WORD flag, LONG first, LONG on, LONG off)
  {
    CheckNumericArgument(0, first, 2, 1, 0);
    CheckNumericArgument(1, on, 2, 0, 0);
    CheckNumericArgument(2, off, 2, 0, 0);
    for (int i = 0; i < m_table->GetCount(); ++i) {
      LevelRecord& level = (*m_table)[i];
      if (IsLevelInPattern(i, int(first), int(on), int(off)))
        level.flags |= flag;
      else
        level.flags &= WORD(~flag);
    }
    NotifyFlags();
    return S_OK;
  }
  CLevelTable* m_table;
  LevelContext m_context;
};

} // namespace

namespace automation {

IDispatch* LevelsObject(CLevelTable* table, IAutomationOwner* owner, CPlotDoc* doc, const void* model)
{
  if (!table)
    return nullptr;
  static const bool hooked = (SetLevelRecordMovedHook([](vkc::IFormatWrapper* wrapper, void* record) {
                                if (auto* link = dynamic_cast<IMovableRecordLink*>(wrapper))
                                  link->MoveRecord(record);
                              }),
                              true);
  (void)hooked;
  if (!table->GetAutomationObject()) {
    auto* made = new CAutoLevels(table, LevelContext{owner, doc, model}); // the table's reference
    table->SetAutomationObject(new RecordLink<CAutoLevels>(made), nullptr, nullptr);
  }
  IDispatch* d = static_cast<RecordLink<CAutoLevels>*>(table->GetAutomationObject())->object;
  d->AddRef();
  return d;
}

} // namespace automation
