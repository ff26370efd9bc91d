// The hatch map's object (IHatchMap): the classes, the draw type and the
// data members over a "Hatch Map" dialog object used without a window.
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <memory>

#include "automation/maps/MapKindObject.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "base/DataFiles.h"
#include "maps/Classification.h"
#include "maps/ClassificationFile.h"
#include "maps/MapTypeProtocol.h"
#include "worksheet/WksFiles.h"
#include "maps/HatchMap.h"
#include "maps/HatchMapDlg.h"
#include "thematic/ClassedAreaRecords.h"

namespace mapautomation {

namespace {

// A path whose folder is missing or not given: the same name in the user's data folder.
std::string UserPathOf(const std::string& path)
{
  // The last separator of either kind splits the path: "maps/a.cls" gives the folder "maps", while
  // "a.cls" gives npos and an empty folder.
  const size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  struct stat st {};
  // stat has to succeed and report a directory, so a plain file standing where the folder should
  // be also sends the name to the user's data folder. Only the folder is tested; the class file
  // itself need not exist yet, because it is about to be written.
  if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return path;
  // An empty path, or one that ends in a separator after a missing folder, leaves no name, and
  // default.cls takes its place.
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return std::string(GetUserDataFilePath(name.empty() ? "default.cls" : name.c_str()));
}

// Script access to a hatch map through the dialog's edit copy, held in m_edit. A put changes the
// edit copy, recomputes the classes where the change affects them, and then commits; when the
// recompute fails it returns S_FALSE without committing. Codes, columns and class numbers count
// from 1 for the script and from 0 in the record, hence the + 1 and - 1 throughout. BeginEdit must
// have succeeded before these members run, because m_edit is empty until then.
class CAutoHatchMap final : public CAutoMapKind<CAutoHatchMap, CHatchMapDlg> {
public:
  // BindMap enters the members shared by the map kinds, then the lambda adds the hatch map's own.
  // A readable and writable property needs two entries under one name; one with only a get entry,
  // such as UserLimits, is changed through a method, here SetUserLimits.
  static const DispatchTable& Table()
  {
    return automation::TableOf<CAutoHatchMap>("IHatchMap", [](DispatchTable& t) {
      BindMap<CAutoHatchMap>(t);
      t.Bind<&CAutoHatchMap::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoHatchMap::get_VarCol>("VarCol", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::put_VarCol>("VarCol", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoHatchMap::get_GlobalData>("GlobalData", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::put_GlobalData>("GlobalData", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoHatchMap::get_UserLimits>("UserLimits", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::get_UserLimitMinVal>("UserLimitMinVal", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::get_UserLimitMaxVal>("UserLimitMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::SetUserLimits>("SetUserLimits", INVOKE_FUNC);
      t.Bind<&CAutoHatchMap::get_ClassificationMethod>("ClassificationMethod", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::put_ClassificationMethod>("ClassificationMethod", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoHatchMap::get_DrawType>("DrawType", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::put_DrawType>("DrawType", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoHatchMap::get_CircleOrSquareWidth>("CircleOrSquareWidth", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::put_CircleOrSquareWidth>("CircleOrSquareWidth", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoHatchMap::get_ClassMinVal>("ClassMinVal", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::get_ClassMaxVal>("ClassMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::SetClassMinMaxVals>("SetClassMinMaxVals", INVOKE_FUNC);
      t.Bind<&CAutoHatchMap::get_ClassIndexOfNoData>("ClassIndexOfNoData", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::get_ClassIndexOfAllOthers>("ClassIndexOfAllOthers", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::InterpolateHatchFills>("InterpolateHatchFills", INVOKE_FUNC);
      t.Bind<&CAutoHatchMap::get_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::put_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoHatchMap::get_ClassName>("ClassName", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::put_ClassName>("ClassName", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoHatchMap::get_FgColorSpectrum>("FgColorSpectrum", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::get_BgColorSpectrum>("BgColorSpectrum", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::get_FillPatAndMode>("FillPatAndMode", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::get_ClassFill>("ClassFill", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::InterpolateWithClassFill>("InterpolateWithClassFill", INVOKE_FUNC);
      t.Bind<&CAutoHatchMap::LoadClassFile>("LoadClassFile", INVOKE_FUNC);
      t.Bind<&CAutoHatchMap::SaveClassFile>("SaveClassFile", INVOKE_FUNC);
      t.Bind<&CAutoHatchMap::SaveClassInfoToDataFile>("SaveClassInfoToDataFile", INVOKE_FUNC);
      t.Bind<&CAutoHatchMap::get_NumClasses>("NumClasses", INVOKE_PROPERTYGET);
      t.Bind<&CAutoHatchMap::put_NumClasses>("NumClasses", INVOKE_PROPERTYPUT);
    });
  }
  CAutoHatchMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CHatchMapDlg> MakeEditCopy(CPlotDoc* doc, PlotLayer* layer)
  {
    return std::make_unique<CHatchMapDlg>(layer, &doc->GetFillPatternTable(), nullptr);
  }
  // InitFromLayer answers with a number and just 1 counts as loaded. With anything else BeginEdit
  // discards the new dialog and m_edit keeps the edit copy it had.
  bool LoadEditCopy(CHatchMapDlg& dlg) { return dlg.InitFromLayer(false, -1, -1, 0, -1, -1) == 1; }
  bool ApplyEditCopy() { return m_edit->Apply(); }
  // the kind flag: every class coloured from the spectra first
  bool PreCommit(const void*, unsigned, bool, bool kindFlag)
  {
    // OnChildChanged turns a format object's nonzero tag into kindFlag, and
    // InterpolateWithClassFill passes it directly. The colouring must happen here, since
    // CommitEdit runs ApplyEditCopy next and would otherwise apply the old class fills.
    if (kindFlag)
      ApplyHatchSpectrum(Rec());
    return true;
  }
  // when the edit copy cannot be classified the layer keeps its map (and
  // this object) as they are
  bool RecomputeEditCopy() { return Recompute(); }
  // Works on the layer's own record instead of applying the edit copy, so ApplyDataEdit has to run
  // both recomputes to bring the two onto the new data.
  bool RecomputeLayerRecord(PlotLayer* layer) { return ReclassifyHatchMap(layer); }

  // ---- the common data members ----
  HRESULT get_PIDCol(LONG* out) { return Give(m_edit->GetIdColumn() + 1, out); }
  HRESULT put_PIDCol(LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    m_edit->SetIdColumn(CheckedColumn(column));
    return RecomputeAndCommit();
  }
  HRESULT get_VarCol(LONG* out) { return Give(Rec()->varColumn + 1, out); }
  HRESULT put_VarCol(LONG column)
  {
    CurrentDocScope scope(Document(), nullptr);
    Rec()->varColumn = CheckedColumn(column);
    return RecomputeAndCommit();
  }
  HRESULT get_GlobalData(VARIANT_BOOL* out) { return Give(Bool(Rec()->flags & HATCH_GLOBAL_DATA), out); }
  HRESULT put_GlobalData(VARIANT_BOOL on)
  {
    CurrentDocScope scope(Document(), nullptr);
    SetFlag(HATCH_GLOBAL_DATA, IsTrue(on));
    return RecomputeAndCommit();
  }
  HRESULT get_UserLimits(VARIANT_BOOL* out) { return Give(Bool(Rec()->flags & HATCH_USER_LIMITS), out); }
  HRESULT get_UserLimitMinVal(double* out) { return Give(m_edit->GetUserMin(), out); }
  HRESULT get_UserLimitMaxVal(double* out) { return Give(m_edit->GetUserMax(), out); }
  HRESULT SetUserLimits(VARIANT_BOOL apply, double minVal, double maxVal)
  {
    CurrentDocScope scope(Document(), nullptr);
    HatchMapData* r = Rec();
    if (IsTrue(apply)) {
      SetFlag(HATCH_USER_LIMITS, true);
      m_edit->SetUserLimitValues(minVal, maxVal);
      // User-defined classes also take the limits into their outer ranges: 0 to 10 and 10 to 20
      // with limits -5 and 30 become -5 to 10 and 10 to 30. The test for numRanges > 0 keeps the
      // index numRanges - 1 from going negative.
      if (r->rangeType == CLASS_USER_DEFINED && r->numRanges > 0) {
        r->Classes()[0].min = minVal;
        r->Classes()[r->numRanges - 1].max = maxVal;
      }
    } else {
      // Switching off clears the flag alone; minVal and maxVal are ignored and the limits stored
      // earlier stay in the dialog.
      SetFlag(HATCH_USER_LIMITS, false);
    }
    return RecomputeAndCommit();
  }

  // ---- classes ----
  HRESULT get_ClassificationMethod(LONG* out) { return Give(Rec()->rangeType + 1, out); }
  HRESULT put_ClassificationMethod(LONG method)
  {
    CurrentDocScope scope(Document(), nullptr);
    // codes outside the enumeration never reach the classification
    CheckNumericArgument(0, method, 4, 1, 5);
    HatchMapData* r = Rec();
    r->rangeType = static_cast<WORD>(method - 1);
    // User-defined classes are committed with the limits they already have, so there is no
    // recompute. From two ranges on they must first pass ValidateClasses.
    if (r->rangeType == CLASS_USER_DEFINED) {
      if (r->numRanges >= 2 && !m_edit->ValidateClasses())
        return S_FALSE;
      return Commit();
    }
    // standard deviation classes take their count from the increment, as
    // the dialog's method list gives them
    return RecomputeAndCommit(r->rangeType == CLASS_STD_DEVIATION);
  }
  HRESULT get_DrawType(LONG* out) { return Give(Rec()->drawType + 1, out); }
  HRESULT put_DrawType(LONG type)
  {
    // The check comes before the cast and the store, so a code outside 1..3 never reaches the
    // record. The draw type does not affect the class limits, and a commit without a recompute is
    // enough.
    CheckNumericArgument(0, type, 4, 1, 3);
    Rec()->drawType = static_cast<WORD>(type - 1);
    return Commit();
  }
  // The record keeps the width in internal units; the put converts and checks it with
  // CheckedPageLength, and this getter converts it back to page units.
  HRESULT get_CircleOrSquareWidth(double* out) { return Give(Document()->InternalToPage(Rec()->symbolWidth), out); }
  HRESULT put_CircleOrSquareWidth(double width)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    Rec()->symbolWidth = CheckedPageLength(doc, width, 0.01, 4.0);
    return Commit();
  }
  HRESULT get_ClassMinVal(LONG index, double* out) { return Give(Class(index).min, out); }
  HRESULT get_ClassMaxVal(LONG index, double* out) { return Give(Class(index).max, out); }
  HRESULT SetClassMinMaxVals(LONG index, double minVal, double maxVal)
  {
    CurrentDocScope scope(Document(), nullptr);
    // Class() refuses a number outside 1..GetClassCount() before anything is changed. Numbers
    // above numRanges are the special classes, which follow the ranges in the same array.
    HatchClass& c = Class(index);
    HatchMapData* r = Rec();
    const int k = index - 1;
    c.min = minVal;
    c.max = maxVal;
    if (k >= r->numRanges)
      return Commit(); // a special class has limits of its own only
    double carry = minVal;
    // Going down, each maximum takes the limit above it; a class whose minimum would then lie
    // higher shrinks to zero width and hands that value on. With 0 to 10, 10 to 20 and 20 to 30,
    // setting class 3 to 5..30 makes class 2 run 5 to 5 and class 1 run 0 to 5.
    for (int i = k - 1; i >= 0; --i) {
      HatchClass& below = r->Classes()[i];
      below.max = carry;
      if (below.max < below.min)
        below.min = below.max;
      carry = below.min;
    }
    carry = maxVal;
    // The same going up: in those three classes, setting class 1 to 0..25 makes class 2 run 25 to
    // 25 and class 3 run 25 to 30.
    for (int i = k + 1; i < r->numRanges; ++i) {
      HatchClass& above = r->Classes()[i];
      above.min = carry;
      if (above.min > above.max)
        above.max = above.min;
      carry = above.max;
    }
    // The limits no longer come from a method, so the type becomes user-defined, and the commit
    // below skips the recompute that would work them out again.
    r->rangeType = CLASS_USER_DEFINED;
    if (r->numRanges > 1 && !m_edit->ValidateClasses())
      return S_FALSE;
    return Commit();
  }
  HRESULT get_ClassIndexOfNoData(LONG* out) { return SpecialClass(HATCH_CLASS_NO_DATA, out); }
  HRESULT get_ClassIndexOfAllOthers(LONG* out) { return SpecialClass(HATCH_CLASS_ALL_OTHERS, out); }
  HRESULT InterpolateHatchFills()
  {
    ApplyHatchSpectrum(Rec());
    return Commit();
  }
  HRESULT get_StdDevIncrementValue(double* out) { return Give(Rec()->sdIncrement, out); }
  HRESULT put_StdDevIncrementValue(double increment)
  {
    CurrentDocScope scope(Document(), nullptr);
    HatchMapData* r = Rec();
    // Putting the increment already held returns before rangeType is touched, so it does not
    // switch another method to standard deviation.
    if (increment == r->sdIncrement)
      return S_OK;
    // The negated comparison also turns away NaN, which a test for increment <= 0 would let
    // through.
    if (!(increment > 0))
      return S_FALSE;
    r->sdIncrement = increment;
    r->rangeType = CLASS_STD_DEVIATION;
    return RecomputeAndCommit(true);
  }
  HRESULT get_ClassName(LONG index, BSTR* out)
  {
    CurrentDocScope scope(Document(), nullptr);
    *out = Class(index).name;
    return S_OK;
  }
  HRESULT put_ClassName(LONG index, const BSTR& name)
  {
    CurrentDocScope scope(Document(), nullptr);
    HatchClass& c = Class(index);
    // Clearing the whole array and copying at most sizeof c.name - 1 characters keeps the name
    // terminated; a longer one is cut.
    std::memset(c.name, 0, sizeof c.name);
    std::strncpy(c.name, name.c_str(), sizeof c.name - 1);
    return Commit();
  }
  HRESULT get_NumClasses(LONG* out) { return Give(Rec()->numRanges, out); }
  HRESULT put_NumClasses(LONG count)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, count, 4, 1, kMaxHatchRanges);
    // An unchanged count leaves before the resize and the recompute, so limits set by hand survive
    // it.
    if (count == Rec()->numRanges)
      return S_OK;
    // The array gets its new size before the limits are computed for it. The recompute then runs
    // without deriveCount, so the count asked for stands and a standard deviation increment
    // follows from it.
    if (!m_edit->ResizeClasses(count))
      return S_FALSE;
    return RecomputeAndCommit();
  }

  // ---- fills and class files ----
  // the spectra and the pattern-and-mode fill: their changes interpolate every class again
  HRESULT get_FgColorSpectrum(IDispatch** out) { return SpectrumFormat(Rec()->fgSpectrum, out, 1); }
  HRESULT get_BgColorSpectrum(IDispatch** out) { return SpectrumFormat(Rec()->bgSpectrum, out, 1); }
  HRESULT get_FillPatAndMode(IDispatch** out) { return FillFormat(Rec()->patternFill, out, 1); }
  // Class() also accepts the numbers past numRanges, so the fills of the special classes are
  // reached here as well.
  HRESULT get_ClassFill(LONG index, IDispatch** out) { return FillFormat(Class(index).fill, out); }
  HRESULT InterpolateWithClassFill(LONG index)
  {
    CurrentDocScope scope(Document(), nullptr);
    HatchMapData* r = Rec();
    const HatchClass& c = Class(index);
    const int n = r->numRanges;
    // The class's place on a scale of 0 to 1: class 2 of 5 lies at 1 / 4 = 0.25 and class 5 at 1.
    // A single range takes 0.0, which avoids dividing by zero.
    const double t = n > 1 ? static_cast<double>(index - 1) / (n - 1) : 0.0;
    r->fgSpectrum.SetNodeColor(t, c.fill.fgColor);
    r->bgSpectrum.SetNodeColor(t, c.fill.bgColor);
    // The last argument is the kind flag: PreCommit spreads the changed spectra over the classes
    // before the apply. Without it the new node colours would not reach the other classes.
    CommitEdit(nullptr, 0, false, true);
    return S_OK;
  }
  HRESULT LoadClassFile(const BSTR& fileName)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    MapDocStyles styles{&doc->GetLineStyleTable(), &doc->GetFillPatternTable(), &doc->GetFontTable()};
    void* table = nullptr;
    // The leading :: is needed, because the plain name would find this member function instead of
    // the class file reader.
    const int n = ::LoadClassFile(nullptr, fileName.c_str(), 1, &styles, &table);
    if (n <= 0 || !table)
      return S_FALSE;
    const HatchClass* classes = static_cast<const HatchClass*>(table);
    // A matching count needs no resize. Rec() is fetched again below, so no pointer into the class
    // array is held across a resize.
    bool resized = n == Rec()->numRanges || m_edit->ResizeClasses(n);
    if (resized) {
      HatchMapData* r = Rec();
      for (int i = 0; i < n; ++i) {
        HatchClass& c = r->Classes()[i];
        // The flags belong to the class's place in this record and not to the file, so they are
        // put back after whatever CopyFrom does to them.
        const BYTE flags = c.classFlags;
        c.CopyFrom(classes[i]);
        c.classFlags = flags;
      }
      r->rangeType = CLASS_USER_DEFINED;
    }
    // Freed after the copy, because classes points into the table, and before the test of resized,
    // so that a failed resize releases it too.
    FreeClassFileTable(1, table, n);
    if (!resized)
      return S_FALSE;
    if (n >= 2 && !m_edit->ValidateClasses())
      return S_FALSE;
    return Commit();
  }
  HRESULT SaveClassFile(const BSTR& fileName)
  {
    CPlotDoc* doc = Document();
    CurrentDocScope scope(doc, nullptr);
    MapDocStyles styles{&doc->GetLineStyleTable(), &doc->GetFillPatternTable(), &doc->GetFontTable()};
    // a name without an existing folder goes into the user's data folder,
    // never beside the program
    const std::string path = UserPathOf(fileName);
    // Only the numRanges ranges are written; the special classes behind them stay out of the file.
    // A failed write raises 5014 with the path actually tried, which may be the one in the user's
    // data folder.
    if (!::SaveClassFile(nullptr, 1, Rec()->Classes(), Rec()->numRanges, path.c_str(), true, &styles)) {
      SET_ERRLOC();
      ThrowError(5014, path.c_str());
    }
    return S_OK;
  }
  HRESULT SaveClassInfoToDataFile(const BSTR& outputPath)
  {
    CurrentDocScope scope(Document(), nullptr);
    std::string path = outputPath;
    // a file the worksheet library cannot write is said at once (no dialog
    // falls back in a script's call)
    if (!path.empty() && GetExportFormatFromExtension(path.c_str()) <= 0) {
      SET_ERRLOC();
      ThrowError(5014, path.c_str());
    }
    if (!SaveClassTableToWorksheet(MAP_HATCH, Rec()->Classes(), Rec()->numRanges, &path, nullptr)) {
      SET_ERRLOC();
      ThrowError(5014, path.c_str());
    }
    return S_OK;
  }

  // m_edit keeps ownership. The pointer is null before the first successful BeginEdit and no
  // longer valid once a later one replaces the edit copy.
  CHatchMapDlg* EditCopy() const { return m_edit.get(); }

private:
  HatchMapData* Rec() const { return m_edit->GetEditCopy(); }
  void SetFlag(BYTE bit, bool on) { SetBit<BYTE>(Rec()->flags, bit, on); }
  // The class of a 1-based number after the class check.
  HatchClass& Class(LONG index)
  {
    HatchMapData* r = Rec();
    CheckNumericArgument(0, index, 4, 1, r->GetClassCount());
    return r->Classes()[index - 1];
  }
  // Special classes come after the ranges, so the search starts at numRanges. With 5 ranges and 7
  // classes in all, a flag found at i = 5 gives class number 6; 0 means that no class carries the
  // flag.
  HRESULT SpecialClass(BYTE flag, LONG* out)
  {
    const HatchMapData* r = Rec();
    *out = 0;
    for (int i = r->numRanges; i < r->GetClassCount(); ++i)
      if (r->Classes()[i].classFlags & flag) {
        *out = i + 1;
        break;
      }
    return S_OK;
  }
  // deriveCount: the class count follows from the standard deviation
  // increment (a new method or increment), not the increment from the count
  bool Recompute(bool deriveCount = false)
  {
    m_edit->MarkChanged();
    return m_edit->ComputeClasses(deriveCount, true);
  }
  // Hides the base class's version of the same name, which has no way to pass deriveCount. The
  // commit runs only after a successful recompute.
  HRESULT RecomputeAndCommit(bool deriveCount = false)
  {
    if (!Recompute(deriveCount))
      return S_FALSE;
    return Commit();
  }
};

} // namespace

// The new object has no edit copy yet; BeginEdit makes it from the layer.
CAutoMapBase* NewHatchMapObject() { return new CAutoHatchMap; }

} // namespace mapautomation
