// The map collar object of a map document: its switches, limits and the
// two tick blocks, and the format objects of its lines, fill and tick
// fonts. A change redraws the document's views; the collar is saved with
// the document, so a change marks it modified.
#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "afx/DocView.h"
#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/MapCollarRecord.h"
#include "document/PlotDoc.h"

using namespace automation;

namespace {

// Gives automation clients one collar object per open document. CollarObject finds that object in
// the map behind Collars() or makes it, and the registry keeps the document's reference until the
// document goes. Getters and setters work straight on the MapCollarRecord inside the document, so
// there is no second copy to keep in step. The setters and the format objects of lines, fill,
// fonts and number formats report through OnChildChanged. CreateMapCollarOf first puts starting
// values into the record and then hands out the same object.
VARIANT_BOOL Bool(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }
// Only VARIANT_TRUE, which is -1, turns a flag on; a client passing 1 gets 0. In the other
// direction, Bool maps a nonzero record flag to VARIANT_TRUE.
BYTE FlagOf(VARIANT_BOOL v) { return v == VARIANT_TRUE ? 1 : 0; }

class CAutoCollar;

// The collar object of each document (the record has no slot of its own).
struct CollarObjects {
  // Guards the map alone. It is not recursive, and the collar's destructor takes it, so no collar
  // object may be released while it is held.
  std::mutex mutex;
  // The pointers carry no reference; the destructor takes its own entry out.
  std::map<const CPlotDoc*, CAutoCollar*> objects;
};
// The struct is never deleted, so a collar object destroyed late in the program's exit still finds
// the mutex and map alive.
CollarObjects& Collars()
{
  static CollarObjects* c = new CollarObjects;
  return *c;
}

class CAutoCollar final : public CAutoObject, public IAutomationOwner {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoCollar>("ICollar", [](DispatchTable& t) {
      t.Bind<&CAutoCollar::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_ShowCollar>("ShowCollar", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::put_ShowCollar>("ShowCollar", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoCollar::get_ShowUnitName>("ShowUnitName", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::put_ShowUnitName>("ShowUnitName", INVOKE_PROPERTYPUT);
      // Limits and tick values are bound for reading only; clients change them through
      // SetCollarLimits and SetTicks, which write a whole group and redraw once.
      t.Bind<&CAutoCollar::SetCollarLimits>("SetCollarLimits", INVOKE_FUNC);
      t.Bind<&CAutoCollar::get_CollarLeft>("CollarLeft", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_CollarTop>("CollarTop", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_CollarWidth>("CollarWidth", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_CollarHeight>("CollarHeight", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_CollarLine>("CollarLine", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_CollarFill>("CollarFill", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::SetTicks>("SetTicks", INVOKE_FUNC);
      t.Bind<&CAutoCollar::get_ShowTick>("ShowTick", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_UnitType>("UnitType", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_TickSpacing>("TickSpacing", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_ShowMinorTick>("ShowMinorTick", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_NumSubDivisions>("NumSubDivisions", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_TickLength>("TickLength", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_TickShowLab>("TickShowLab", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_LabOffset>("LabOffset", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_LabFreq>("LabFreq", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_LabAngle>("LabAngle", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_SameLabOrient>("SameLabOrient", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_TickLine>("TickLine", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_TickLabFont>("TickLabFont", INVOKE_PROPERTYGET);
      t.Bind<&CAutoCollar::get_TickLabFormat>("TickLabFormat", INVOKE_PROPERTYGET);
    });
  }
  // Passing doc as owner registers the object to be cut off when the document goes. From then on
  // Invoke answers RPC_E_DISCONNECTED before a member can reach m_doc.
  explicit CAutoCollar(CPlotDoc* doc) : CAutoObject(&Table(), doc), m_doc(doc) {}
  ~CAutoCollar() override
  {
    std::lock_guard<std::mutex> lock(Collars().mutex);
    auto it = Collars().objects.find(m_doc);
    // The entry may already belong to a newer collar object under the same document address, so it
    // is erased only when it is this one. m_doc serves purely as a key here, as the document may
    // be gone.
    if (it != Collars().objects.end() && it->second == this)
      Collars().objects.erase(it);
  }

  // Mask, rebuild and tag are ignored: a changed line width and a switched collar get the same
  // full redraw.
  void OnChildChanged(const void*, DWORD, int, BYTE) override
  {
    m_doc->InvalidateViews(nullptr);
    MarkModified(m_doc);
  }
  // Returned without AddRef, as IAutomationOwner asks.
  IDispatch* GetDispatch() override { return static_cast<IDispatch*>(this); }

  HRESULT get_Application(IDispatch** out) { return ApplicationOrError(out); }
  HRESULT get_Parent(IDispatch** out) { return DocumentParent(m_doc, out); }
  // The comma operator stores the value first and then returns S_OK; the other plain getters
  // follow the same pattern.
  HRESULT get_ShowCollar(VARIANT_BOOL* out) { return *out = Bool(C().ShowCollar), S_OK; }
  HRESULT put_ShowCollar(VARIANT_BOOL v)
  {
    C().ShowCollar = FlagOf(v);
    Changed();
    return S_OK;
  }
  HRESULT get_ShowUnitName(VARIANT_BOOL* out) { return *out = Bool(C().ShowUnitName), S_OK; }
  HRESULT put_ShowUnitName(VARIANT_BOOL v)
  {
    C().ShowUnitName = FlagOf(v);
    Changed();
    return S_OK;
  }
  HRESULT SetCollarLimits(VARIANT_BOOL autoLimit, double left, double top, double right, double bottom, LONG unit)
  {
    CurrentDocScope scope(m_doc, nullptr);
    // Any nonzero value counts as true here, unlike in FlagOf. The four coordinates and the unit
    // are then ignored.
    if (autoLimit) {
      GPOINT shown[2];
      C().SetDefaultLimits(*m_doc, shown);
    } else {
      GPOINT p[2] = {{left, top}, {right, bottom}};
      // The corners are converted in place. If they do not convert, 5220 is raised before Limits
      // is written, so the former limits stay.
      if (!CoordUnitsToPagePoints(m_doc, int(unit), p, 2)) {
        SET_ERRLOC();
        ThrowError(5220);
      }
      C().Limits = GRECT{p[0].x, p[0].y, p[1].x, p[1].y};
    }
    Changed();
    return S_OK;
  }
  HRESULT get_CollarLeft(LONG unit, double* out) { return *out = Corners(unit)[0].x, S_OK; }
  HRESULT get_CollarTop(LONG unit, double* out) { return *out = Corners(unit)[0].y, S_OK; }
  HRESULT get_CollarWidth(LONG unit, double* out)
  {
    // Both corners are converted to the asked unit first and subtracted afterwards: x values of 2
    // and 10 give a width of 8.
    const auto c = Corners(unit);
    return *out = c[1].x - c[0].x, S_OK;
  }
  HRESULT get_CollarHeight(LONG unit, double* out)
  {
    const auto c = Corners(unit);
    return *out = c[1].y - c[0].y, S_OK;
  }
  HRESULT get_CollarLine(IDispatch** out)
  {
    // The format object points into the document's record, so the document is also passed as the
    // model object whose end cuts it off.
    return GetLineFormatObject(&C().CollarLine, &m_doc->m_lineStyleTable, this, out, m_doc);
  }
  HRESULT get_CollarFill(IDispatch** out)
  {
    return GetFillFormatObject(&C().CollarFill, &m_doc->m_fillPatternTable, this, 1, out, m_doc);
  }
  // Overwrites one block, inner or outer, with its major and minor styles. The values are stored
  // as given. Tick lines, label fonts and label formats are not touched, as they are changed
  // through their own format objects.
  HRESULT SetTicks(VARIANT_BOOL inner, VARIANT_BOOL showTick, LONG unitType, double spacing, LONG majorLength,
                   VARIANT_BOOL showMajorLab, LONG majorLabOffset, LONG majorLabFreq, LONG majorLabAngle,
                   VARIANT_BOOL sameMajorLabOrient, VARIANT_BOOL showMinorTick, LONG subdiv, LONG minorLength,
                   VARIANT_BOOL showMinorLab, LONG minorLabOffset, LONG minorLabFreq, LONG minorLabAngle,
                   VARIANT_BOOL sameMinorLabOrient)
  {
    CurrentDocScope scope(m_doc, nullptr);
    // A reference into the record, so each assignment takes effect in the document at once; the
    // single Changed at the end covers them all.
    CollarTicks& t = Block(inner);
    t.ShowTick = FlagOf(showTick);
    t.TickSpacing = spacing;
    t.UnitType = unitType;
    t.Major.TickLength = majorLength;
    t.Major.TickShowLab = FlagOf(showMajorLab);
    t.Major.LabOffset = majorLabOffset;
    t.Major.LabFreq = majorLabFreq;
    t.Major.LabAngle = majorLabAngle;
    t.Major.SameLabOrient = FlagOf(sameMajorLabOrient);
    t.ShowMinorTick = FlagOf(showMinorTick);
    t.NumSubDivisions = subdiv;
    t.Minor.TickLength = minorLength;
    t.Minor.TickShowLab = FlagOf(showMinorLab);
    t.Minor.LabOffset = minorLabOffset;
    t.Minor.LabFreq = minorLabFreq;
    t.Minor.LabAngle = minorLabAngle;
    t.Minor.SameLabOrient = FlagOf(sameMinorLabOrient);
    Changed();
    return S_OK;
  }
  HRESULT get_ShowTick(VARIANT_BOOL inner, VARIANT_BOOL* out) { return *out = Bool(Block(inner).ShowTick), S_OK; }
  HRESULT get_UnitType(VARIANT_BOOL inner, LONG* out) { return *out = Block(inner).UnitType, S_OK; }
  HRESULT get_TickSpacing(VARIANT_BOOL inner, double* out) { return *out = Block(inner).TickSpacing, S_OK; }
  HRESULT get_ShowMinorTick(VARIANT_BOOL inner, VARIANT_BOOL* out)
  {
    return *out = Bool(Block(inner).ShowMinorTick), S_OK;
  }
  HRESULT get_NumSubDivisions(VARIANT_BOOL inner, LONG* out) { return *out = Block(inner).NumSubDivisions, S_OK; }
  HRESULT get_TickLength(VARIANT_BOOL inner, VARIANT_BOOL minor, LONG* out)
  {
    return *out = Style(inner, minor).TickLength, S_OK;
  }
  HRESULT get_TickShowLab(VARIANT_BOOL inner, VARIANT_BOOL minor, VARIANT_BOOL* out)
  {
    return *out = Bool(Style(inner, minor).TickShowLab), S_OK;
  }
  HRESULT get_LabOffset(VARIANT_BOOL inner, VARIANT_BOOL minor, LONG* out)
  {
    return *out = Style(inner, minor).LabOffset, S_OK;
  }
  HRESULT get_LabFreq(VARIANT_BOOL inner, VARIANT_BOOL minor, LONG* out)
  {
    return *out = Style(inner, minor).LabFreq, S_OK;
  }
  HRESULT get_LabAngle(VARIANT_BOOL inner, VARIANT_BOOL minor, LONG* out)
  {
    return *out = Style(inner, minor).LabAngle, S_OK;
  }
  HRESULT get_SameLabOrient(VARIANT_BOOL inner, VARIANT_BOOL minor, VARIANT_BOOL* out)
  {
    return *out = Bool(Style(inner, minor).SameLabOrient), S_OK;
  }
  HRESULT get_TickLine(VARIANT_BOOL inner, VARIANT_BOOL minor, IDispatch** out)
  {
    // There are four tick styles, inner or outer by major or minor, and each has its own line
    // record and so its own format object.
    return GetLineFormatObject(&Style(inner, minor).TickLine, &m_doc->m_lineStyleTable, this, out, m_doc);
  }
  HRESULT get_TickLabFont(VARIANT_BOOL inner, VARIANT_BOOL minor, IDispatch** out)
  {
    return GetFontFormatObject(&Style(inner, minor).TickLabFont, &m_doc->m_fontTable, this, out, m_doc);
  }
  HRESULT get_TickLabFormat(VARIANT_BOOL inner, VARIANT_BOOL minor, IDispatch** out)
  {
    return GetLabelFormatObject(&Style(inner, minor).TickLabFormat, this, out, m_doc);
  }

private:
  MapCollarRecord& C() { return m_doc->m_mapFrame.collar; }
  CollarTicks& Block(VARIANT_BOOL inner) { return inner == VARIANT_TRUE ? C().Inner : C().Outer; }
  // With inner VARIANT_TRUE and minor VARIANT_FALSE this gives C().Inner.Major. Any value other
  // than VARIANT_TRUE selects the outer block or the major style.
  CollarTickStyle& Style(VARIANT_BOOL inner, VARIANT_BOOL minor)
  {
    return minor == VARIANT_TRUE ? Block(inner).Minor : Block(inner).Major;
  }
  void Changed() { OnChildChanged(nullptr, 0, 0, 0); }
  // The two corners of the limits in a coordinate display unit.
  std::array<GPOINT, 2> Corners(LONG unit) { return PageCornersInUnit(m_doc, C().Limits, int(unit)); }

  // Not owned and not counted; valid until the object is disconnected.
  CPlotDoc* m_doc;
};

} // namespace

namespace automation {

// Returns a new reference for the caller, or null for a null document. Repeated requests for a
// living document give the same object, so clients share its state.
IDispatch* CollarObject(CPlotDoc* doc)
{
  if (!doc)
    return nullptr;
  CAutoCollar* object = nullptr;
  {
    std::lock_guard<std::mutex> lock(Collars().mutex);
    auto it = Collars().objects.find(doc);
    // one cut off with a document gone is never handed out again
    if (it != Collars().objects.end() && !it->second->IsDisconnected())
      object = it->second;
  }
  if (!object) {
    // Constructed with the map unlocked, since the constructor takes the registry's mutex; the two
    // locks are therefore not nested here.
    object = new CAutoCollar(doc); // the document's reference
    {
      std::lock_guard<std::mutex> lock(Collars().mutex);
      // Assignment replaces the entry of a disconnected object left under the same address; that
      // object's destructor then sees a different pointer and leaves this entry alone.
      Collars().objects[doc] = object;
    }
    // Hold adds no reference but takes over the one from new, which OwnerGone later releases. The
    // AddRef below is the caller's, so a first request leaves two references.
    Hold(doc, static_cast<IDispatch*>(object));
  }
  IDispatch* d = object;
  d->AddRef();
  return d;
}

} // namespace automation

namespace automation {

// Needs a document, as it is dereferenced before CollarObject tests for null. A collar object
// handed out earlier shows the new values too, because it reads the same record.
HRESULT CreateMapCollarOf(CPlotDoc* doc, VARIANT_BOOL showInner, VARIANT_BOOL showOuter, IDispatch** out)
{
  CurrentDocScope scope(doc, nullptr);
  MapCollarRecord& c = doc->m_mapFrame.collar;
  // Has to be cleared before UpdateUnits, which gives ticks and limits their defaults only while
  // the collar is not shown.
  c.ShowCollar = 0;
  c.ShowUnitName = 1;
  c.LimUnitType = 3;
  GPOINT shown[2];
  c.UpdateUnits(*doc, shown); // not shown yet: ticks and limits to their defaults, then shown
  // The tick switches are set after UpdateUnits, as its defaults would otherwise overwrite them.
  // Both blocks get minor ticks off and major labels on, whether or not their ticks are shown.
  c.Inner.ShowTick = FlagOf(showInner);
  c.Inner.ShowMinorTick = 0;
  c.Inner.Major.TickShowLab = 1;
  c.Outer.ShowTick = FlagOf(showOuter);
  c.Outer.ShowMinorTick = 0;
  c.Outer.Major.TickShowLab = 1;
  doc->InvalidateViews(nullptr);
  MarkModified(doc);
  // Passes on the reference CollarObject made. With a null out it is released and E_POINTER
  // returned, but the record has already been changed by then.
  return HandOutOwned(CollarObject(doc), out);
}

} // namespace automation
