// The vector map's object (IVectorMap): the data columns and limits, the
// gridding members, the colour method, the magnitude classes and the
// colour spectrum, over a "Vector Map" sheet used without a window.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "automation/AutoBase.h"
#include "automation/maps/GriddingMembers.h"
#include "automation/maps/MapKindObject.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "linkcommands/DataPage.h"
#include "mapsheets/DataPageVariable.h"
#include "mapsheets/VectorMapSheet.h"
#include "maps/Classification.h"
#include "maps/ClassificationFile.h"
#include "maps/GridDriver.h"
#include "maps/MapTypeProtocol.h"
#include "maps/VectorClasses.h"
#include "maps/VectorMap.h"
#include "thematic/GridMapRecords.h"
#include "thematic/SharedRecords.h"

namespace mapautomation {

namespace {

// A bit of the record's flags word, which get_LimitVectorsToArea tests and put_LimitVectorsToArea
// sets or clears.
enum : WORD { kLimitVectorsToArea = 0x1 };
// Counted from 0 as the class table stores it. Scripts count from 1, so they see and pass user
// classes as method 3.
constexpr int kClassUser = 2;
// LoadClassFile and SaveClassFile must pass the same kind, so that a saved file can be read back
// as vector classes.
constexpr int kVectorClassFileKind = 6;

// A put changes the sheet's edit copy in place, through Rec, Classes or Page, and then commits.
// Members that alter what is gridded (columns, global data, user limits) go through
// RecomputeDataAndRegrid, while those that alter only looks or classes end in PlainCommit. Values
// that scripts count from 1 (columns, methods) are held from 0, and the class index is shifted in
// the same way.
class CAutoVectorMap final : public CAutoMapKind<CAutoVectorMap, CVectorMapSheet, CAutoGriddedMap> {
public:
  static const DispatchTable& Table()
  {
    // A property bound without a PROPERTYPUT is read-only to scripts. The user limits and the
    // class limits are such properties: they change through SetUserLimits and SetClassMinMaxVals,
    // which take both ends at once.
    return automation::TableOf<CAutoVectorMap>("IVectorMap", [](DispatchTable& t) {
      using V = CAutoVectorMap;
      BindMap<V>(t);
      BindGridding<V>(t);
      t.Bind<&V::get_PIDCol>("PIDCol", INVOKE_PROPERTYGET);
      t.Bind<&V::put_PIDCol>("PIDCol", INVOKE_PROPERTYPUT);
      t.Bind<&V::get_GlobalData>("GlobalData", INVOKE_PROPERTYGET);
      t.Bind<&V::put_GlobalData>("GlobalData", INVOKE_PROPERTYPUT);
      t.Bind<&V::get_UserLimits>("UserLimits", INVOKE_PROPERTYGET);
      t.Bind<&V::get_UserLimitMinVal>("UserLimitMinVal", INVOKE_PROPERTYGET);
      t.Bind<&V::get_UserLimitMaxVal>("UserLimitMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&V::SetUserLimits>("SetUserLimits", INVOKE_FUNC);
      t.Bind<&V::get_VarCol>("VarCol", INVOKE_PROPERTYGET);
      t.Bind<&V::put_VarCol>("VarCol", INVOKE_PROPERTYPUT);
      t.Bind<&V::get_ColorSpectrum>("ColorSpectrum", INVOKE_PROPERTYGET);
      t.Bind<&V::get_LimitVectorsToArea>("LimitVectorsToArea", INVOKE_PROPERTYGET);
      t.Bind<&V::put_LimitVectorsToArea>("LimitVectorsToArea", INVOKE_PROPERTYPUT);
      t.Bind<&V::get_ColorMethod>("ColorMethod", INVOKE_PROPERTYGET);
      t.Bind<&V::put_ColorMethod>("ColorMethod", INVOKE_PROPERTYPUT);
      t.Bind<&V::get_ClassMethod>("ClassMethod", INVOKE_PROPERTYGET);
      t.Bind<&V::put_ClassMethod>("ClassMethod", INVOKE_PROPERTYPUT);
      t.Bind<&V::get_NumClasses>("NumClasses", INVOKE_PROPERTYGET);
      t.Bind<&V::put_NumClasses>("NumClasses", INVOKE_PROPERTYPUT);
      t.Bind<&V::get_ClassMinVal>("ClassMinVal", INVOKE_PROPERTYGET);
      t.Bind<&V::get_ClassMaxVal>("ClassMaxVal", INVOKE_PROPERTYGET);
      t.Bind<&V::SetClassMinMaxVals>("SetClassMinMaxVals", INVOKE_FUNC);
      t.Bind<&V::get_ClassColor>("ClassColor", INVOKE_PROPERTYGET);
      t.Bind<&V::put_ClassColor>("ClassColor", INVOKE_PROPERTYPUT);
      t.Bind<&V::get_ClassUndefColor>("ClassUndefColor", INVOKE_PROPERTYGET);
      t.Bind<&V::put_ClassUndefColor>("ClassUndefColor", INVOKE_PROPERTYPUT);
      t.Bind<&V::InterpolateClassColors>("InterpolateClassColors", INVOKE_FUNC);
      t.Bind<&V::InterpolateWithClassColor>("InterpolateWithClassColor", INVOKE_FUNC);
      t.Bind<&V::get_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYGET);
      t.Bind<&V::put_StdDevIncrementValue>("StdDevIncrementValue", INVOKE_PROPERTYPUT);
      t.Bind<&V::LoadClassFile>("LoadClassFile", INVOKE_FUNC);
      t.Bind<&V::SaveClassFile>("SaveClassFile", INVOKE_FUNC);
      t.Bind<&V::get_ClassName>("ClassName", INVOKE_PROPERTYGET);
      t.Bind<&V::put_ClassName>("ClassName", INVOKE_PROPERTYPUT);
      t.Bind<&V::SaveClassInfoToDataFile>("SaveClassInfoToDataFile", INVOKE_FUNC);
      t.Bind<&V::AutoColorSpectrumDataLimits>("AutoColorSpectrumDataLimits", INVOKE_FUNC);
    });
  }
  CAutoVectorMap() : CAutoMapKind(&Table()) {}

  // ---- the edit copy ----
  static std::unique_ptr<CVectorMapSheet> MakeEditCopy(CPlotDoc*, PlotLayer* layer)
  {
    return std::make_unique<CVectorMapSheet>(layer, nullptr);
  }
  bool LoadEditCopy(CVectorMapSheet& sheet) { return sheet.InitFromLayer(true); }
  bool ApplyEditCopy() { return E().Apply(); }
  // Acts only when the commit rebuilds the map. The changed member is recognised by its address,
  // and the result is true on every path, so this hook never stops a commit.
  bool PreCommit(const void* changed, unsigned, bool rebuild, bool)
  {
    if (rebuild) {
      // classColors is the very object that get_ColorSpectrum hands to SpectrumFormat. A change to
      // it leaves the grid valid, so only a change to something else marks the map for gridding.
      if (changed == &Classes().classColors)
        Rec().spectrumFollowsMagnitudes = 0; // the script's own limits
      else
        E().MarkForGridding();
    }
    return true;
  }
  // A new worksheet: the data range and the gridding data again, then the
  // map gridded and built anew from the edit copy.
  bool RecomputeEditCopy()
  {
    // The range comes first because it can fail, for instance when the columns give no usable
    // data. In that case nothing is marked for gridding.
    if (!ComputeGridDataRange())
      return false;
    E().MarkForGridding();
    return true;
  }
  bool RecomputeLayerRecord(PlotLayer*) { return CommitWith([this] { return ApplyEditCopy(); }); }

  // ---- the common data members (the sheet's data page) ----
  HRESULT get_PIDCol(LONG* out) { return Give(Page().m_idColumn + 1, out); }
  HRESULT put_PIDCol(LONG column)
  {
    {
      // The inner block ends the document scope before RecomputeDataAndRegrid starts. The scope
      // covers only the column check and the store.
      CurrentDocScope scope(Document(), nullptr);
      Page().m_idColumn = CheckedColumn(column);
    }
    return RecomputeDataAndRegrid();
  }
  // Reads the record's variable, whereas put_VarCol writes the data page. A new column therefore
  // shows here only once the page has been carried over to the record. A stored 2 reads as column
  // 3.
  HRESULT get_VarCol(LONG* out) { return Give(Rec().variable.column + 1, out); }
  HRESULT put_VarCol(LONG column)
  {
    {
      CurrentDocScope scope(Document(), nullptr);
      Page().m_valueColumn = CheckedColumn(column);
    }
    return RecomputeDataAndRegrid();
  }
  HRESULT get_GlobalData(VARIANT_BOOL* out) { return Give(Bool(Page().m_flags & DPF_GLOBAL), out); }
  HRESULT put_GlobalData(VARIANT_BOOL on)
  {
    // The same flags word also holds DPF_USER_LIMITS and DPF_ABSOLUTE, so only this one bit may
    // change.
    SetBit<WORD>(Page().m_flags, DPF_GLOBAL, IsTrue(on));
    return RecomputeDataAndRegrid();
  }
  HRESULT get_UserLimits(VARIANT_BOOL* out) { return Give(Bool(Page().m_flags & DPF_USER_LIMITS), out); }
  HRESULT get_UserLimitMinVal(double* out) { return Give(Page().m_userMin, out); }
  HRESULT get_UserLimitMaxVal(double* out) { return Give(Page().m_userMax, out); }
  HRESULT SetUserLimits(VARIANT_BOOL apply, double minVal, double maxVal)
  {
    // The switch and both limits are stored before the single recompute, so the data is never
    // computed with a new minimum and an old maximum.
    StoreUserLimits(Page().m_flags, DPF_USER_LIMITS, Page().m_userMin, Page().m_userMax, apply, minVal, maxVal);
    return RecomputeDataAndRegrid();
  }

  // ---- colours and areas ----
  HRESULT get_ColorSpectrum(IDispatch** out) { return SpectrumFormat(Classes().classColors, out); }
  HRESULT get_LimitVectorsToArea(VARIANT_BOOL* out) { return Give(Bool(Rec().flags & kLimitVectorsToArea), out); }
  HRESULT put_LimitVectorsToArea(VARIANT_BOOL on)
  {
    SetBit<WORD>(Rec().flags, kLimitVectorsToArea, IsTrue(on));
    return PlainCommit();
  }
  HRESULT get_ColorMethod(LONG* out) { return Give(Rec().colorMethod + 1, out); }
  // A method outside the enumeration would colour nothing the drawing knows.
  HRESULT put_ColorMethod(LONG method)
  {
    // Checked before the store, so a refused value leaves the record alone. The accepted 1 to 7
    // are stored as 0 to 6.
    CheckNumericArgument(0, method, 4, 1, 7);
    Rec().colorMethod = method - 1;
    return PlainCommit();
  }
  HRESULT get_ClassUndefColor(LONG* out) { return Give(static_cast<LONG>(Rec().undefinedColor), out); }
  HRESULT put_ClassUndefColor(LONG color)
  {
    Rec().undefinedColor = static_cast<COLORREF>(color);
    return PlainCommit();
  }
  // The spectrum follows the magnitudes again whenever the map is gridded
  // outside a script (from the next commit on).
  HRESULT AutoColorSpectrumDataLimits()
  {
    // Sets the flag that PreCommit clears when a script changes the spectrum itself. Nothing is
    // committed here.
    Rec().spectrumFollowsMagnitudes = 1;
    return S_OK;
  }

  // ---- classes ----
  HRESULT get_ClassMethod(LONG* out) { return Give(Classes().classMethod + 1, out); }
  // A classification method outside the enumeration ends in the internal
  // error of the classifier: it is refused before it is stored.
  HRESULT put_ClassMethod(LONG method)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, method, 4, 1, 5);
    VectorClassTable& c = Classes();
    c.classMethod = method - 1;
    // User classes are not computed from the data: the limits already in the table are kept and
    // only validated. A single class skips the validation.
    if (c.classMethod == kClassUser) {
      if (c.numClasses > 1 && !ValidateVectorClasses(c))
        return S_OK; // reported: nothing committed
      return PlainCommit();
    }
    // put_StdDevIncrementValue sets this option to 1. Choosing a method takes that back before the
    // classes are made.
    c.option = 0;
    // as the classes dialog's method list: standard deviation classes take
    // their count from the increment
    if (!Classify(false, true))
      return S_FALSE;
    return PlainCommit();
  }
  HRESULT get_NumClasses(LONG* out) { return Give(Classes().numClasses, out); }
  HRESULT put_NumClasses(LONG count)
  {
    CurrentDocScope scope(Document(), nullptr);
    CheckNumericArgument(0, count, 4, 1, kMaxValueClasses);
    VectorClassTable& c = Classes();
    // Giving the present count is no request to start over: the classes keep their limits, names
    // and colours, and no commit is made.
    if (count == c.numClasses)
      return S_OK;
    // Must run before Recolour, which works through the table's own count and class array.
    InitVectorClasses(&c, count, true);
    c.option = 0; // a count given: the increment follows it again
    Recolour();
    return PlainCommit();
  }
  HRESULT get_ClassMinVal(LONG index, double* out) { return Give(Class(index).min, out); }
  HRESULT get_ClassMaxVal(LONG index, double* out) { return Give(Class(index).max, out); }
  HRESULT SetClassMinMaxVals(LONG index, double minVal, double maxVal)
  {
    CurrentDocScope scope(Document(), nullptr);
    VectorClassTable& c = Classes();
    // Called only for its range check. Without it an index of 0 would reach SpreadClassLimits as
    // -1.
    Class(index);
    SpreadClassLimits(c.classes, c.numClasses, index - 1, minVal, maxVal);
    // The limits no longer come from a classification, so the method has to say so.
    // get_ClassMethod then reads 3.
    c.classMethod = kClassUser;
    if (c.numClasses > 1 && !ValidateVectorClasses(c))
      return S_OK; // reported: nothing committed
    return PlainCommit();
  }
  // The class colour is kept in the field named reserved, and the other class colour members here
  // use it too.
  HRESULT get_ClassColor(LONG index, LONG* out) { return Give(Class(index).reserved, out); }
  HRESULT put_ClassColor(LONG index, LONG color)
  {
    Class(index).reserved = color;
    return PlainCommit();
  }
  HRESULT InterpolateClassColors()
  {
    Recolour();
    return PlainCommit();
  }
  HRESULT InterpolateWithClassColor(LONG index)
  {
    VectorClassTable& c = Classes();
    const ValueClass& k = Class(index);
    // The class's place along the spectrum, from 0 to 1: class 3 of 5 gives 2 / 4 = 0.5. The cast
    // keeps the division from being done in integers, and a single class takes 0.0, which avoids
    // dividing by zero.
    const double t = c.numClasses > 1 ? static_cast<double>(index - 1) / (c.numClasses - 1) : 0.0;
    // Only the spectrum gains the colour. The classes are not recoloured here, and
    // InterpolateClassColors does that as a separate step.
    c.classColors.SetNodeColor(t, static_cast<COLORREF>(k.reserved));
    CurrentDocScope scope(Document(), nullptr);
    CommitEdit(nullptr, 0, false, true);
    return S_OK;
  }
  HRESULT get_StdDevIncrementValue(double* out) { return Give(Classes().sdIncrement, out); }
  HRESULT put_StdDevIncrementValue(double increment)
  {
    // PutIncrement receives the increment and the method by reference, and the classification as a
    // callback. The option is set inside the callback, ahead of Classify, because the classifier
    // gets the whole table.
    return PutIncrement(Classes().sdIncrement, Classes().classMethod, increment, [this] {
      Classes().option = 1; // the classes made by the increment: their count follows it
      return Classify(false, true);
    });
  }
  HRESULT LoadClassFile(const BSTR& fileName)
  {
    CurrentDocScope scope(Document(), nullptr);
    const std::vector<ColorClass> loaded = ReadColorClassFile(fileName.c_str(), kVectorClassFileKind, Styles());
    if (loaded.empty())
      return S_FALSE; // the classes stay as they were
    const int n = static_cast<int>(loaded.size());
    VectorClassTable& c = Classes();
    // The table is set up for n classes before the loaded ones are copied into its array. The
    // reverse order would let the initialisation work over the loaded classes.
    InitVectorClasses(&c, n, true);
    CopyColorClasses(loaded, c.classes);
    // Marks the classes as user classes, so the limits from the file stand instead of being
    // derived from the data.
    c.classMethod = kClassUser;
    if (n > 1 && !ValidateVectorClasses(c))
      return S_OK; // reported: nothing committed
    return PlainCommit();
  }
  HRESULT SaveClassFile(const BSTR& fileName)
  {
    CurrentDocScope scope(Document(), nullptr);
    WriteColorClassFile(WithClassExtension(fileName), kVectorClassFileKind, Classes().classes, Classes().numClasses,
                        Styles());
    return S_OK;
  }
  HRESULT get_ClassName(LONG index, BSTR* out) { return Give(std::string(Class(index).name), out); }
  HRESULT put_ClassName(LONG index, const BSTR& name)
  {
    CopyClassName(Class(index).name, name);
    return PlainCommit();
  }
  HRESULT SaveClassInfoToDataFile(const BSTR& outputPath)
  {
    CurrentDocScope scope(Document(), nullptr);
    WriteClassTable(MAP_VECTOR, Classes().classes, Classes().numClasses, outputPath, "VectorMapClasses.dat");
    return S_OK;
  }

  // ---- the gridding family's hooks ----
  GridSource& GridBlock() const override { return Rec().source; }
  grd::CData& GridPoints() const override { return E().GridDataSet(); }
  VariableSpec& GridVariable() const override { return Rec().variable; }
  void MarkGridChanged() override
  {
    E().MarkForGridding();
    E().RefreshGridData(!Rec().source.flag4);
  }
  bool ComputeGridDataRange() override
  {
    // the absolute-value choice of the gridding family lives on the data page too
    SetBit<WORD>(Page().m_flags, DPF_ABSOLUTE, (Rec().variable.options & VAR_ABSOLUTE) != 0);
    // These locals only satisfy the call. Nothing here reads them afterwards, and only the success
    // of the statistics counts.
    double limits[2] = {0, 0};
    DataStatistics stats;
    if (!ComputeDataPageStatistics(Page(), true, limits, &stats))
      return false;
    // Reached only when the statistics succeeded. The outcome of the refresh that follows becomes
    // the result of the whole step, which RecomputeEditCopy passes on.
    E().OnDataPageChange(1);
    return E().RefreshGridData(false);
  }
  void GridEditCopy() override
  {
    CurrentDocScope scope(Document(), nullptr);
    // An existing grid is reused unless flag5 asks for a new one. The call below is the sheet's
    // own method of the same name, which Classify calls directly and without this condition.
    if (Rec().source.flag5 || !Rec().grid1.HasNodes())
      E().GridEditCopy();
  }

private:
  // Looked up through the sheet on each call and not cached, so a replaced edit copy is picked up.
  // An edit copy must exist, as the pointer is dereferenced at once.
  VectorMapData& Rec() const { return *E().Edit(); }
  VectorClassTable& Classes() const { return Rec().classes; }
  CDataPage& Page() const { return E().DataPage(); }
  ValueClass& Class(LONG index) const
  {
    VectorClassTable& c = Classes();
    // Scripts count classes from 1: with 5 classes, 1 to 5 are accepted and become elements 0 to
    // 4. The reference returned lets the setters write straight into the edit copy.
    CheckNumericArgument(0, index, 4, 1, c.numClasses);
    return c.classes[index - 1];
  }
  void Recolour() { RecolourValueClasses(Classes().classColors, Classes().classes, Classes().numClasses); }
  // The classes over the edit copy's magnitudes by the method.
  bool Classify(bool fromIncrement, bool countFollowsIncrement = false)
  {
    // The classifier reads grid2, so the edit copy has to be gridded first. If that fails, the
    // class table is not touched here.
    if (!E().GridEditCopy())
      return false;
    double interval = 0;
    return ClassifyVectorMap(Rec().grid2, &Classes(), fromIncrement, &interval, countFollowsIncrement);
  }
};

} // namespace

// Nothing here keeps the new object, so its lifetime is up to the caller.
CAutoMapBase* NewVectorMapObject() { return new CAutoVectorMap; }

} // namespace mapautomation
