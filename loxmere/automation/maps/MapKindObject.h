// The scaffolding every map kind's object shares over its dialog object used
// without a window: the edit copy made and loaded from the layer, committed
// through the dialog's own Apply, brought onto a new worksheet, the format
// objects' reports, and the small put shapes (flags, checked enumerations,
// page lengths, columns) that end in a recompute and a commit.
//
// A kind derives from CAutoMapKind<Kind, Edit> and gives:
//   static std::unique_ptr<Edit> MakeEditCopy(CPlotDoc* doc, PlotLayer* layer);
//   bool LoadEditCopy(Edit& edit);          // the dialog's InitFromLayer
//   bool ApplyEditCopy();                   // the dialog's Apply
//   bool RecomputeEditCopy();               // the kind's recompute after a put
//   bool RecomputeLayerRecord(PlotLayer*);  // the same on the layer's record
// and may hide PreCommit(changedRecord, mask, rebuild, kindFlag) to run its
// pre-step (returning false to take its own road instead of the apply path).
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "afx/PropSheet.h"
#include "automation/AutoBase.h"
#include "automation/AutoGuard.h"
#include "automation/maps/MapObjectBase.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/Classification.h"
#include "maps/ClassificationFile.h"
#include "maps/MapTypeProtocol.h"
#include "thematic/SharedRecords.h"

namespace mapautomation {

// The attribute records of a class that carry format objects: for each, the
// record's object slot and the record itself.
template <size_t N>
using ClassObjectSlots = std::array<std::pair<vkc::IFormatWrapper**, void*>, N>;

// The format objects over the classes of a record, carried across a rebuild
// of its class array: each stays with the class of its index (and edits that
// class's attribute from then on), and those of classes that are gone are cut
// off. slots gives the records of class i.
template <class Record, size_t N>
class KeptClassObjects {
public:
  using SlotsOf = ClassObjectSlots<N> (*)(Record&, int);
  KeptClassObjects(Record& r, SlotsOf slots) : m_record(r), m_slots(slots)
  {
    for (int i = 0; r.classes && i < r.numClasses; ++i) {
      std::array<vkc::IFormatWrapper*, N> kept{};
      const ClassObjectSlots<N> s = slots(r, i);
      for (size_t k = 0; k < N; ++k) {
        kept[k] = *s[k].first;
        *s[k].first = nullptr;
      }
      m_kept.push_back(kept);
    }
  }
  ~KeptClassObjects()
  {
    for (size_t i = 0; i < m_kept.size(); ++i) {
      const bool stays = m_record.classes && static_cast<int>(i) < m_record.numClasses;
      ClassObjectSlots<N> s{};
      if (stays)
        s = m_slots(m_record, static_cast<int>(i));
      for (size_t k = 0; k < N; ++k)
        Return(m_kept[i][k], s[k].first, s[k].second);
    }
  }
  KeptClassObjects(const KeptClassObjects&) = delete;
  KeptClassObjects& operator=(const KeptClassObjects&) = delete;

private:
  static void Return(vkc::IFormatWrapper* object, vkc::IFormatWrapper** slot, void* record)
  {
    if (!object)
      return;
    auto* movable = dynamic_cast<automation::IMovableRecordLink*>(object);
    if (slot && !*slot && movable) {
      *slot = object;
      movable->MoveRecord(record);
      return;
    }
    object->DetachRecord();
    object->Release();
  }
  Record& m_record;
  SlotsOf m_slots;
  std::vector<std::array<vkc::IFormatWrapper*, N>> m_kept;
};

// Class i (0-based) of n takes lo..hi; the classes below and above are
// brought into order with it: each one's maximum (minimum) meets its
// neighbour's limit, its other limit moved along where it would cross.
template <class Class>
void SpreadClassLimits(Class* classes, int n, int i, double lo, double hi)
{
  classes[i].min = lo;
  classes[i].max = hi;
  for (int k = i - 1; k >= 0; --k) {
    classes[k].max = classes[k + 1].min;
    if (classes[k].max < classes[k].min)
      classes[k].min = classes[k].max;
  }
  for (int k = i + 1; k < n; ++k) {
    classes[k].min = classes[k - 1].max;
    if (classes[k].min > classes[k].max)
      classes[k].max = classes[k].min;
  }
}

// An angle argument of -360..360 (5164 naming the parameter at position):
// a negative one turned by 360, cut to whole degrees toward zero.
inline int CheckedWholeDegrees(double angle, int position = 0)
{
  CheckNumericArgument(position, angle, 4, -360, 360);
  if (angle < 0)
    angle += 360;
  return static_cast<int>(angle);
}

// A class file's name with ".cls" added when it has none.
inline std::string WithClassExtension(std::string name)
{
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.find_last_of('.');
  if (!name.empty() && (dot == std::string::npos || (slash != std::string::npos && dot < slash)))
    name += ".cls";
  return name;
}

// A class name put: at most 31 characters kept, always terminated.
template <size_t N>
void CopyClassName(char (&name)[N], const std::string& text)
{
  const size_t n = std::min<size_t>(text.size(), std::min<size_t>(N - 1, 31));
  std::memset(name, 0, N);
  std::memcpy(name, text.data(), n);
}

// Colour classes (prism and vector) hold their colour in the reserved word:
// every class coloured from the spectrum, class i of n at i / (n - 1).
inline void RecolourValueClasses(const ColorMap& spectrum, ValueClass* classes, int n)
{
  std::vector<COLORREF> colors(static_cast<size_t>(std::max(n, 0)));
  if (n > 0 && AssignClassColors(spectrum, n, colors.data()))
    for (int i = 0; i < n; ++i)
      classes[i].reserved = static_cast<int>(colors[static_cast<size_t>(i)]);
}

// The classes of a colour-class file of the kind; none when it gives none
// (its message already reported).
inline std::vector<ColorClass> ReadColorClassFile(const std::string& path, int kind, MapDocStyles styles)
{
  void* table = nullptr;
  const int n = ::LoadClassFile(nullptr, path.c_str(), kind, &styles, &table);
  std::vector<ColorClass> classes;
  if (n > 0 && table)
    classes.assign(static_cast<const ColorClass*>(table), static_cast<const ColorClass*>(table) + n);
  FreeClassFileTable(kind, table, n);
  return classes;
}
// Colour classes read from a file into the first classes of a table.
inline void CopyColorClasses(const std::vector<ColorClass>& loaded, ValueClass* classes)
{
  for (size_t i = 0; i < loaded.size(); ++i) {
    classes[i].min = loaded[i].min;
    classes[i].max = loaded[i].max;
    classes[i].reserved = static_cast<int>(loaded[i].color);
    CopyClassName(classes[i].name, loaded[i].name);
  }
}
// A table of colour classes written as a class file of the kind; 5014 when
// it cannot be written.
inline void WriteColorClassFile(const std::string& path, int kind, const ValueClass* classes, int n,
                                MapDocStyles styles)
{
  std::vector<ColorClass> table(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    table[i].min = classes[i].min;
    table[i].max = classes[i].max;
    table[i].color = static_cast<COLORREF>(classes[i].reserved);
    CopyClassName(table[i].name, classes[i].name);
  }
  if (!::SaveClassFile(nullptr, kind, table.data(), n, path.c_str(), true, &styles)) {
    SET_ERRLOC();
    ThrowError(5014, path.c_str());
  }
}
// A class table of the map type written to a new worksheet file (an empty
// path takes the kind's own name); 5014 when it cannot be written.
inline void WriteClassTable(int mapType, const void* classes, int n, std::string path, const char* emptyName)
{
  if (path.empty())
    path = emptyName;
  if (!SaveClassTableToWorksheet(mapType, classes, n, &path, nullptr)) {
    SET_ERRLOC();
    ThrowError(5014, path.c_str());
  }
}

// (IAutomationOwner comes with CAutoMapBase; the kinds' format objects
// commit with the kind flag for any tag). Base is CAutoMapBase or a family
// built on it (the grid-based kinds' CAutoGriddedMap).
template <class Kind, class Edit, class Base = CAutoMapBase>
class CAutoMapKind : public Base {
protected:
  using Base::Bool;
  using Base::CheckedColumn;
  using Base::CheckedLinks;
  using Base::Commit;
  using Base::CommitWith;
  using Base::Document;
  using Base::IsTrue;
  using Base::Layer;
  using Base::SetBit;

public:
  bool BeginEdit() override
  {
    CPlotDoc* doc = CheckedLinks();
    PlotLayer* layer = Layer();
    CurrentDocScope docScope(doc, nullptr);
    ActiveLayerScope layerScope(layer->GetOwnerList(), layer);
    std::unique_ptr<Edit> edit = Kind::MakeEditCopy(doc, layer);
    if (!edit || !Self().LoadEditCopy(*edit))
      return false;
    m_edit = std::move(edit);
    return true;
  }

  bool CommitEdit(const void* changed, unsigned mask, bool rebuild, bool kindFlag) override
  {
    if (!Self().PreCommit(changed, mask, rebuild, kindFlag))
      return true;
    return CommitWith([this] { return Self().ApplyEditCopy(); });
  }

  // IAutomationOwner: a format object over a record of the edit copy changed it
  void OnChildChanged(const void* record, DWORD mask, int rebuild, BYTE tag) override
  {
    CommitEdit(record, mask, rebuild != 0, tag != 0);
  }
  IDispatch* GetDispatch() override { return this; }

protected:
  explicit CAutoMapKind(const DispatchTable* table) : Base(table) {}

  Edit& E() const { return *m_edit; }
  Kind& Self() { return static_cast<Kind&>(*this); }

  // The pre-step of a commit; true goes on to the apply path.
  bool PreCommit(const void*, unsigned, bool, bool) { return true; }

  CPropertySheet* EditSheet() override
  {
    if constexpr (std::is_base_of_v<CPropertySheet, Edit>)
      return m_edit.get();
    else
      return nullptr;
  }

  bool ApplyDataEdit() override
  {
    CPlotDoc* doc = CheckedLinks();
    PlotLayer* layer = Layer();
    CurrentDocScope docScope(doc, nullptr);
    ActiveLayerScope layerScope(layer->GetOwnerList(), layer);
    if (!layer->GetLinkedWorksheet())
      return true;
    // the edit copy first: without data the layer keeps its map as it is
    if (!Self().RecomputeEditCopy() || !Self().RecomputeLayerRecord(layer))
      return false;
    if (g_nonInteractive)
      doc->InvalidateViews(nullptr);
    return true;
  }

  // The put's recompute, S_FALSE without data; then the commit.
  HRESULT RecomputeAndCommit()
  {
    if (!Self().RecomputeEditCopy())
      return S_FALSE;
    return Commit();
  }
  HRESULT Then(bool recompute) { return recompute ? RecomputeAndCommit() : Commit(); }

  template <class Word, class Bit>
  static HRESULT GetFlag(Word flags, Bit bit, VARIANT_BOOL* out)
  {
    *out = Bool((flags & static_cast<Word>(bit)) != 0);
    return S_OK;
  }
  // A VARIANT_BOOL put: only True sets the bit.
  template <class Word, class Bit>
  HRESULT PutFlag(Word& flags, Bit bit, VARIANT_BOOL on, bool recompute = false)
  {
    Base::template SetBit<Word>(flags, static_cast<Word>(bit), IsTrue(on));
    CurrentDocScope scope(Document(), nullptr);
    return Then(recompute);
  }
  // SetUserLimits' common part: the flag follows apply, and with it the
  // limits become minVal..maxVal (without it they stay as they were).
  template <class Word, class Bit>
  static void StoreUserLimits(Word& flags, Bit bit, double& low, double& high, VARIANT_BOOL apply, double minVal,
                              double maxVal)
  {
    Base::template SetBit<Word>(flags, static_cast<Word>(bit), IsTrue(apply));
    if (IsTrue(apply)) {
      low = minVal;
      high = maxVal;
    }
  }
  // An enumeration of low..high (5164 outside, parameter at position) stored
  // as value - 1.
  template <class Field>
  HRESULT PutCode(Field& field, LONG value, LONG low, LONG high, bool recompute = false, int position = 0)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(position, value, 4, low, high);
    field = static_cast<Field>(value - 1);
    return Then(recompute);
  }
  template <class Field>
  static HRESULT GetCode(Field field, LONG* out)
  {
    *out = static_cast<LONG>(field) + 1;
    return S_OK;
  }
  // A worksheet column (1-based, 0 none) into field (0-based, -1 none).
  template <class Field>
  HRESULT PutColumn(Field& field, LONG column, bool recompute = true)
  {
    CurrentDocScope scope(Document(), nullptr);
    field = static_cast<Field>(CheckedColumn(column));
    return Then(recompute);
  }
  // A column of a sheet that needs only minUsed used columns (5057 below
  // that), checked against the used ones (5164): 0-based, -1 for 0.
  int CheckedColumnOf(LONG column, int minUsed) const
  {
    if (minUsed >= 2)
      return CheckedColumn(column);
    std::vector<LayerColumn> columns = GetLayerColumns(Layer());
    if (columns.empty()) {
      SET_ERRLOC();
      ThrowError(5057);
    }
    int first = columns[0].column, last = columns[0].column;
    for (const LayerColumn& c : columns) {
      first = std::min(first, c.column);
      last = std::max(last, c.column);
    }
    if (column == 0)
      return -1;
    CheckNumericArgument(0, column, 4, first + 1, last + 1);
    return column - 1;
  }
  template <class Field>
  static HRESULT GetColumn(Field field, LONG* out)
  {
    *out = static_cast<LONG>(field) + 1;
    return S_OK;
  }
  template <class Field>
  HRESULT Store(Field& field, Field value, bool recompute = false)
  {
    CurrentDocScope scope(Document(), nullptr);
    field = value;
    return Then(recompute);
  }

  // The document's style tables, as class files read and write them.
  MapDocStyles Styles() const
  {
    CPlotDoc* doc = Document();
    return MapDocStyles{&doc->GetLineStyleTable(), &doc->GetFillPatternTable(), &doc->GetFontTable()};
  }
  // A standard deviation increment: the same one changes nothing, one of 0
  // or less waits with S_FALSE; else the method becomes standard deviation
  // and classify(true) makes the classes the increment gives.
  template <class Method, class F>
  HRESULT PutIncrement(double& increment, Method& method, double value, F&& classify)
  {
    CurrentDocScope scope(Document(), nullptr);
    if (value == increment)
      return S_OK;
    if (!(value > 0))
      return S_FALSE;
    increment = value;
    method = static_cast<Method>(3);
    if (!classify())
      return S_FALSE;
    return Commit();
  }

  std::unique_ptr<Edit> m_edit;
};

} // namespace mapautomation
