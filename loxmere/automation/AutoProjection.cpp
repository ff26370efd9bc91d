// The projection object: a free-standing set of projection and datum
// parameters that scripts fill in and hand back to the map document's
// members. It stores what it is given and checks nothing; the members that
// take it judge the parameters.
#include <algorithm>
#include <mutex>
#include <vector>

#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "calibration/Calibration.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "projection/Projection.h"
#include "link/MapVariables.h"
#include "projection/reproject/DocumentReprojection.h"
#include "projection/reproject/ReprojectDataFile.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFiles.h"

using namespace automation;

namespace {

// ---- the codes of the interface against the library's ---------------------------------

// Projection types: the library's 0..28; anything else is no projection.
int ProjectionTypeFromAutomation(int v) { return v >= 0 && v <= 28 ? v : -1; }
// Script and library use the same numbers here, so only the range check matters. A code outside
// 0..28 reads as -1, the same value that the setter stores for an unknown type.
int ProjectionTypeToAutomation(int code) { return code >= 0 && code <= 28 ? code : -1; }
// Datums: the interface's 224..242 are the library's 234..252; the codes
// 224..233 of the library have no value of their own and read as user defined.
int DatumTypeFromAutomation(int v) { return v >= 224 && v <= 242 ? v + 10 : v; }
// Undoes the shift of ten made on the way in: a script's 230 is stored as 240, and 240 reads back
// as 230.
int DatumTypeToAutomation(int code)
{
  if (code >= 0 && code <= 223)
    return code;
  if (code >= 234 && code <= 252)
    return code - 10;
  // Reached by 224..233, by negative codes and by codes above 252.
  return 0;
}
// Datum methods: 1 (no transformation) is the library's 0.
int DatumMethodFromAutomation(int v) { return v == 2 || v == 3 ? v : 0; }
// Anything but 2 and 3 collapses to "no transformation": a script that sets 7 stores 0 and reads
// back 1.
int DatumMethodToAutomation(int code) { return code == 2 || code == 3 ? code : 1; }

// VARIANT_TRUE is -1, not 1, so a C++ bool has to be mapped rather than cast.
VARIANT_BOOL Bool(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }
// Only the exact VARIANT_TRUE (-1) switches a flag on; a caller passing 1 stores 0.
BYTE FlagOf(VARIANT_BOOL v) { return v == VARIANT_TRUE ? 1 : 0; }

class CAutoProjection;

// The application's list of projection objects, in the order handed out.
struct ProjectionList {
  // Guards objects. The functions below hold it only while they touch the list and let go before
  // an object is deleted.
  std::recursive_mutex mutex;
  std::vector<CAutoProjection*> objects; // a reference each
};
ProjectionList& Listed()
{
  // Allocated on first use and never freed, so the list stays usable while other statics are being
  // destroyed at exit.
  static ProjectionList* list = new ProjectionList;
  return *list;
}

// The scripting face of one heap-allocated CProjection. Most properties read or write a field
// directly through the templates below; the types, the datum method, the UTM zone and the flags
// are converted on the way. Delete ends the projection but not necessarily the object, which lives
// on while a script still holds a reference.
class CAutoProjection final : public CAutoObject {
public:
  static const DispatchTable& Table()
  {
    // The lambda fills the table with one entry per name and kind of call. The field is a template
    // argument, so each property gets its own pair of functions without a handwritten getter and
    // setter.
    return TableOf<CAutoProjection>("IProjection", [](DispatchTable& t) {
      t.Bind<&CAutoProjection::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoProjection::get_ProjectionType>("ProjectionType", INVOKE_PROPERTYGET);
      t.Bind<&CAutoProjection::put_ProjectionType>("ProjectionType", INVOKE_PROPERTYPUT);
      BindDouble<&ProjectionParams::scale>(t, "ScaleFactor");
      BindDouble<&ProjectionParams::falseEasting>(t, "FalseEasting");
      BindDouble<&ProjectionParams::falseNorthing>(t, "FalseNorthing");
      BindDouble<&ProjectionParams::centralLat>(t, "CentralLat");
      BindDouble<&ProjectionParams::centralLon>(t, "CentralLon");
      BindDouble<&ProjectionParams::latOf1stPt>(t, "LatOf1stPt");
      BindDouble<&ProjectionParams::latOf2ndPt>(t, "LatOf2ndPt");
      BindDouble<&ProjectionParams::lonOf1stPt>(t, "LonOf1stPt");
      BindDouble<&ProjectionParams::lonOf2ndPt>(t, "LonOf2ndPt");
      BindDouble<&ProjectionParams::centralScaleFactor>(t, "CentralScaleFactor");
      // Bound by hand because no zone is stored: the value is worked out from the central
      // longitude and the hemisphere.
      t.Bind<&CAutoProjection::get_UTMZone>("UTMZone", INVOKE_PROPERTYGET);
      t.Bind<&CAutoProjection::put_UTMZone>("UTMZone", INVOKE_PROPERTYPUT);
      BindInt<&ProjectionParams::stateZone>(t, "StateZone");
      BindFlag<&ProjectionParams::useAzimuthalForm>(t, "UseAzimuthalForm");
      BindDouble<&ProjectionParams::azimuthDegrees>(t, "AzimuthDegrees");
      BindFlag<&ProjectionParams::cartesianCoord>(t, "CartesianCoord");
      BindFlag<&ProjectionParams::applyOffset>(t, "ApplyOffset");
      BindInt<&ProjectionParams::ellipsoid>(t, "ProjectionEllipsoid");
      BindDouble<&ProjectionParams::majorRadius>(t, "ProjectionMajorRadius");
      BindDouble<&ProjectionParams::flattening>(t, "ProjectionFlattening");
      t.Bind<&CAutoProjection::get_DatumType>("DatumType", INVOKE_PROPERTYGET);
      t.Bind<&CAutoProjection::put_DatumType>("DatumType", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoProjection::get_DatumMethod>("DatumMethod", INVOKE_PROPERTYGET);
      t.Bind<&CAutoProjection::put_DatumMethod>("DatumMethod", INVOKE_PROPERTYPUT);
      // From here the fields belong to the datum part of the projection, hence the separate set of
      // Bind helpers.
      BindDatumInt<&DatumParams::ellipsoid>(t, "DatumEllipsoid");
      BindDatumDouble<&DatumParams::majorRadius>(t, "DatumMajorRadius");
      BindDatumDouble<&DatumParams::flattening>(t, "DatumFlattening");
      BindDatumDouble<&DatumParams::deltaX>(t, "DeltaX");
      BindDatumDouble<&DatumParams::deltaY>(t, "DeltaY");
      BindDatumDouble<&DatumParams::deltaZ>(t, "DeltaZ");
      BindDatumDouble<&DatumParams::pmShift>(t, "PMShift");
      BindDatumDouble<&DatumParams::xRotation>(t, "XRotation");
      BindDatumDouble<&DatumParams::yRotation>(t, "YRotation");
      BindDatumDouble<&DatumParams::zRotation>(t, "ZRotation");
      BindDatumDouble<&DatumParams::scaleFactor>(t, "DatumScaleFactor");
      t.Bind<&CAutoProjection::Delete>("Delete", INVOKE_FUNC);
    });
  }
  // Takes ownership: the projection must come from new, as Delete or the destructor will delete
  // it.
  explicit CAutoProjection(CProjection* projection) : CAutoObject(&Table(), nullptr), m_projection(projection) {}

  // Lends the pointer without passing ownership; null after Delete.
  CProjection* Projection() const { return m_projection; }

  HRESULT get_Application(IDispatch** out) { return ApplicationOrError(out); }
  // The comma operator assigns first and then yields S_OK as the result; the short accessors below
  // follow the same pattern.
  HRESULT get_ProjectionType(LONG* out) { return *out = ProjectionTypeToAutomation(P().type), S_OK; }
  // An unknown type is not refused here. Setting 40 stores -1 and still succeeds; the error comes
  // when KnownProjection is handed the object.
  HRESULT put_ProjectionType(LONG v) { return P().type = ProjectionTypeFromAutomation(v), S_OK; }
  // Southern zones are numbered 60 higher: zone 17 reads as 17 in the north and 77 in the south. A
  // later change to CentralLon changes this value too.
  HRESULT get_UTMZone(LONG* out)
  {
    *out = ZORide::ProjUTMLonToZoneNumber(P().centralLon) + (P().south ? 60 : 0);
    return S_OK;
  }
  HRESULT put_UTMZone(LONG v)
  {
    SetUTMZoneParams(m_projection, int(v)); // the type stays what the script set
    return S_OK;
  }
  HRESULT get_DatumType(LONG* out) { return *out = DatumTypeToAutomation(m_projection->datumType), S_OK; }
  HRESULT put_DatumType(LONG v) { return m_projection->datumType = DatumTypeFromAutomation(v), S_OK; }
  HRESULT get_DatumMethod(LONG* out) { return *out = DatumMethodToAutomation(m_projection->datum.method), S_OK; }
  HRESULT put_DatumMethod(LONG v) { return m_projection->datum.method = DatumMethodFromAutomation(v), S_OK; }

  // Ends the object: out of the application's list, its projection gone, cut off.
  HRESULT Delete()
  {
    // A second call finds the projection gone and succeeds without releasing anything twice.
    if (!m_projection)
      return S_OK;
    // Remembers whether the list held this object, so that its reference is given back only if
    // there was one.
    bool listed = false;
    {
      ProjectionList& list = Listed();
      std::lock_guard<std::recursive_mutex> lock(list.mutex);
      auto it = std::find(list.objects.begin(), list.objects.end(), this);
      if (it != list.objects.end()) {
        list.objects.erase(it);
        listed = true;
      }
    }
    // Done after the object has left the list, so ProjectionOfObject can no longer hand out this
    // pointer.
    delete m_projection;
    m_projection = nullptr;
    // the list's reference goes after the call has returned its result
    AddRef();
    // The extra reference taken just above keeps the object alive through the disconnect and the
    // release of the list's reference.
    Disconnect();
    if (listed)
      Release();
    // Gives back the temporary reference. This may destroy the object, so no member may be touched
    // afterwards.
    Release();
    return S_OK;
  }

protected:
  // Covers an object that goes without Delete; after Delete the pointer is null and this does
  // nothing. Being protected, it keeps outside code from deleting the object past its reference
  // count.
  ~CAutoProjection() override { delete m_projection; }

private:
  // Does not check for null, so the accessors depend on the object still having its projection.
  ProjectionParams& P() { return m_projection->params; }

  template <double ProjectionParams::*F>
  HRESULT GetDouble(double* out)
  {
    return *out = P().*F, S_OK;
  }
  template <double ProjectionParams::*F>
  HRESULT PutDouble(double v)
  {
    return P().*F = v, S_OK;
  }
  template <int32_t ProjectionParams::*F>
  HRESULT GetInt(LONG* out)
  {
    return *out = P().*F, S_OK;
  }
  template <int32_t ProjectionParams::*F>
  HRESULT PutInt(LONG v)
  {
    return P().*F = v, S_OK;
  }
  // Flags are stored as bytes; any non-zero byte reads as VARIANT_TRUE.
  template <BYTE ProjectionParams::*F>
  HRESULT GetFlag(VARIANT_BOOL* out)
  {
    return *out = Bool(P().*F != 0), S_OK;
  }
  template <BYTE ProjectionParams::*F>
  HRESULT PutFlag(VARIANT_BOOL v)
  {
    return P().*F = FlagOf(v), S_OK;
  }
  template <double DatumParams::*F>
  HRESULT GetDatumDouble(double* out)
  {
    return *out = m_projection->datum.*F, S_OK;
  }
  template <double DatumParams::*F>
  HRESULT PutDatumDouble(double v)
  {
    return m_projection->datum.*F = v, S_OK;
  }
  template <int32_t DatumParams::*F>
  HRESULT GetDatumInt(LONG* out)
  {
    return *out = m_projection->datum.*F, S_OK;
  }
  template <int32_t DatumParams::*F>
  HRESULT PutDatumInt(LONG v)
  {
    return m_projection->datum.*F = v, S_OK;
  }
  // Registers the getter and setter under one name; the invoke kind tells them apart.
  template <double ProjectionParams::*F>
  static void BindDouble(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoProjection::GetDouble<F>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoProjection::PutDouble<F>>(name, INVOKE_PROPERTYPUT);
  }
  template <int32_t ProjectionParams::*F>
  static void BindInt(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoProjection::GetInt<F>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoProjection::PutInt<F>>(name, INVOKE_PROPERTYPUT);
  }
  template <BYTE ProjectionParams::*F>
  static void BindFlag(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoProjection::GetFlag<F>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoProjection::PutFlag<F>>(name, INVOKE_PROPERTYPUT);
  }
  template <double DatumParams::*F>
  static void BindDatumDouble(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoProjection::GetDatumDouble<F>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoProjection::PutDatumDouble<F>>(name, INVOKE_PROPERTYPUT);
  }
  template <int32_t DatumParams::*F>
  static void BindDatumInt(DispatchTable& t, const char* name)
  {
    t.Bind<&CAutoProjection::GetDatumInt<F>>(name, INVOKE_PROPERTYGET);
    t.Bind<&CAutoProjection::PutDatumInt<F>>(name, INVOKE_PROPERTYPUT);
  }

  CProjection* m_projection; // owned; null once deleted
};

} // namespace

namespace automation {

// The returned object carries two references: the list's, which Delete gives back, and the
// caller's. Dropping the caller's alone therefore leaves the object listed and alive.
IDispatch* NewProjectionObject(const CProjection* source)
{
  auto* projection = new CProjection;
  if (source) {
    *projection = *source; // the copy makes its own library handle when it needs one
  } else {
    // Without a source the object starts from the library defaults. Code, radius and flattening
    // are then taken from the same ellipsoid so that the three agree.
    SetDefaultProjectionParams(projection);
    projection->datum.ellipsoid = kEllipsoidWGS84;
    projection->datum.majorRadius = ZORide::EllipsoidRadius(ZORide::EllipsoidType(kEllipsoidWGS84));
    projection->datum.flattening = ZORide::EllipsoidFlattening(ZORide::EllipsoidType(kEllipsoidWGS84));
  }
  auto* object = new CAutoProjection(projection); // the list's reference
  {
    // Listing the object is what lets ProjectionOfObject recognise it when a script passes it
    // back.
    ProjectionList& list = Listed();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    list.objects.push_back(object);
  }
  IDispatch* d = object;
  d->AddRef();
  return d;
}

// Compares addresses only, so a foreign object passed by a script is not called or cast to our
// class. The result is borrowed and lasts until that object is deleted; a foreign or deleted
// object gives null.
CProjection* ProjectionOfObject(IDispatch* object)
{
  ProjectionList& list = Listed();
  std::lock_guard<std::recursive_mutex> lock(list.mutex);
  for (CAutoProjection* p : list.objects)
    if (static_cast<IDispatch*>(p) == object)
      return p->Projection();
  return nullptr;
}

int ProjectionObjectCount()
{
  ProjectionList& list = Listed();
  std::lock_guard<std::recursive_mutex> lock(list.mutex);
  return int(list.objects.size());
}

void DeleteAllProjectionObjects()
{
  // Takes the front entry afresh on each pass, because Delete erases it from the vector and would
  // invalidate an iterator. Three objects take three deletions, and the fourth pass finds the list
  // empty.
  for (;;) {
    CAutoProjection* first = nullptr;
    {
      ProjectionList& list = Listed();
      std::lock_guard<std::recursive_mutex> lock(list.mutex);
      if (list.objects.empty())
        return;
      first = list.objects.front();
    }
    // Runs outside the lock; Delete takes it again itself to remove the entry.
    first->Delete();
  }
}

// ---- the map document's projection members -------------------------------------------

namespace {
// The projection of an argument: one of this program's projection objects
// still bound, else the internal error.
const CProjection& ArgumentProjection(IDispatch* object)
{
  // The reference returned points into the script's own object, so the callers copy from it at
  // once.
  const CProjection* p = object ? ProjectionOfObject(object) : nullptr;
  if (!p) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return *p;
}
// A projection argument of a known type, a state plane with its zone's
// parameters (which force the datum shift).
CProjection KnownProjection(IDispatch* object, bool* datum)
{
  // Works on a copy, so filling in the zone parameters below leaves the script's object unchanged.
  CProjection p = ArgumentProjection(object);
  if (p.params.type == -1) {
    SET_ERRLOC();
    ThrowError(5094);
  }
  // The flag is only ever raised: a state plane type overrides a caller's false, while other types
  // leave the caller's choice alone.
  if (p.params.type == 9 || p.params.type == 10) {
    SetStatePlaneZoneParams(&p, p.params.stateZone);
    *datum = true;
  }
  return p;
}
} // namespace

HRESULT CreateProjectionObjectOf(CPlotDoc* doc, IDispatch** out)
{
  CurrentDocScope scope(doc, nullptr);
  return HandOutOwned(NewProjectionObject(nullptr), out);
}

HRESULT CopyDocProjectionOf(CPlotDoc* doc, IDispatch** out)
{
  CurrentDocScope scope(doc, nullptr);
  // Hands out a copy, so a script's edits reach the document only when the object is passed back
  // to a member that applies it.
  return HandOutOwned(NewProjectionObject(&doc->m_mapFrame.coordSystem), out);
}

HRESULT ConvertProjectionOf(CPlotDoc* doc, IDispatch* projection, VARIANT_BOOL applyDatum)
{
  CurrentDocScope scope(doc, nullptr);
  // Any non-zero value counts as true here, unlike FlagOf, which wants exactly VARIANT_TRUE.
  bool datum = applyDatum != VARIANT_FALSE;
  const CProjection target = KnownProjection(projection, &datum);
  // S_FALSE is still a success code in COM: the caller sees that nothing was raised, but that the
  // change returned false.
  return ChangeMapProjection(target, datum, false) ? S_OK : S_FALSE;
}

HRESULT ProjectDataFileOf(CPlotDoc* doc, const std::string& inputPath, LONG xColumn, LONG yColumn,
                          const std::string& outputPath, IDispatch* input, IDispatch* output, VARIANT_BOOL applyDatum)
{
  CurrentDocScope scope(doc, nullptr);
  CWksDoc sheet;
  // The file is opened before the projections are examined, so an unreadable path is reported
  // ahead of a bad projection.
  if (!OpenDataFileIntoWorksheet(&sheet, inputPath.c_str())) {
    SET_ERRLOC();
    ThrowError(5016, inputPath.c_str());
  }
  bool datum = applyDatum != VARIANT_FALSE;
  // Takes the flag for the input side and is then ignored: a state plane source does not force the
  // datum shift, only a state plane target does.
  bool unused = false;
  const CProjection from = KnownProjection(input, &unused);
  const CProjection to = KnownProjection(output, &datum);
  // Equal parameters end the call here, before the columns are checked and without writing the
  // output.
  if (ProjectionParamsEqual(from, to))
    return S_OK;
  // The starting values describe an empty extent. X and Y need a column each, so a sheet using
  // fewer than two is refused.
  int firstRow = 0, firstColumn = 0, lastRow = -1, lastColumn = -1;
  if (!GetUsedExtent(&sheet, &firstRow, &firstColumn, &lastRow, &lastColumn) || lastColumn - firstColumn + 1 < 2) {
    SET_ERRLOC();
    ThrowError(5057);
  }
  // Scripts count columns from 1, the sheet from 0: a used extent of 2..5 accepts 3..6, and the
  // conversion below gets the number less one.
  CheckNumericArgument(1, xColumn, 4, firstColumn + 1, lastColumn + 1);
  CheckNumericArgument(2, yColumn, 4, firstColumn + 1, lastColumn + 1);
  // the command's own conversion, into the output named
  const DataFileReprojectionSettings& kept = RememberedDataFileReprojection();
  return ConvertDataFileXY(sheet.GetSheetWindow(), static_cast<int>(xColumn - 1), static_cast<int>(yColumn - 1), from,
                           to, datum, false, kept.postfix, kept.backupOutput, outputPath)
             ? S_OK
             : S_FALSE;
}

HRESULT CalibrateOf(CPlotDoc* doc, IDispatch* projection, VARIANT_BOOL defaultProjection, const GRECT& control,
                    const GRECT& world)
{
  CurrentDocScope scope(doc, nullptr);
  MapFrameRecord& frame = doc->m_mapFrame;
  // A calibration that cannot be applied (its report may end the call)
  // leaves the document as it was.
  struct Restore {
    MapFrameRecord& frame;
    const CProjection projection;
    // Filled by position from the braces below, page before map; both are GRECT, so swapping them
    // would still compile.
    const GRECT page, map;
    const decltype(MapFrameRecord::flags) flags;
    // Stays false until the calibration has been applied, so every earlier way out puts the old
    // frame back.
    bool keep = false;
    ~Restore()
    {
      if (keep)
        return;
      frame.coordSystem = projection;
      frame.pageMapRect = page;
      frame.mapRect = map;
      frame.flags = flags;
    }
  } restore{frame, frame.coordSystem, frame.pageMapRect, frame.mapRect, frame.flags};
  if (defaultProjection == VARIANT_FALSE)
    frame.coordSystem = ArgumentProjection(projection);
  // A rectangle of four zeros means "not given" and leaves the current one in place; the world
  // rectangle follows the same rule.
  if (control.left != 0 || control.top != 0 || control.right != 0 || control.bottom != 0) {
    GPOINT p[2] = {{control.left, control.top}, {control.right, control.bottom}};
    doc->PageToLogicalPoints(p, p, 2);
    // Sorted after the conversion, so the corners may come in either order: (8,2) and (1,6) give
    // left 1, top 2, right 8, bottom 6.
    frame.pageMapRect = GRECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                              std::max(p[0].y, p[1].y)};
  }
  // Map coordinates grow upwards, so top takes the larger value: left -80, top 30, right -90,
  // bottom 40 become -90, 40, -80, 30.
  if (world.left != 0 || world.top != 0 || world.right != 0 || world.bottom != 0)
    frame.mapRect = GRECT{std::min(world.left, world.right), std::max(world.top, world.bottom),
                          std::max(world.left, world.right), std::min(world.top, world.bottom)};
  // Needs the new frame already in the document, which is why the fields are changed first and
  // undone on failure.
  if (!ApplyCalibration())
    return S_FALSE;
  restore.keep = true;
  return S_OK;
}

} // namespace automation
