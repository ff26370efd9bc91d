// The "Pin Map" property sheet over an edit copy of the layer's pin record:
// "General" (540: data file, locating method, PID, attribute, hyperlink and
// coordinate columns, row condition, append, scale map), "Labels" (541:
// label column, angle, font, format, position and offsets) and "Classes"
// (542: pin method, class, symbol and angle columns, class count and
// method, user limits, fixed angle, frequency, the classes). OK validates
// the data and applies (a failure keeps the sheet open); "&Apply" applies
// as an undo step of its own. The same sheet serves without a window.
#pragma once

#include <memory>
#include <vector>

#include "VoDivUze3/SpinCtrls.h"
#include "afx/PropSheet.h"
#include "attributes/DialogBases.h"
#include "maps/MapTypeProtocol.h"

class CFileNameEdit;
class CPlotDoc;
struct GRECT;
class CProjection;
class CDatumConverter;
class PinMapData;
class PlotLayer;
struct DataStatistics;
class CPinMapSheet;
namespace vkc {
class CTableCtl;
}

class CPinMapGeneralPage : public CPropertyPage {
 public:
  explicit CPinMapGeneralPage(CPinMapSheet* sheet);
  ~CPinMapGeneralPage() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnKillActive() override;
  bool Save();
  // The check pass over the data with the data source's system related to
  // the document's (its questions asked); false when either fails.
  bool ValidateDataSource();

 private:
  void ShowMethod();
  void EnableChecks();
  void OnSetDataSourceProjection();
  // The file box's Open File button: another data file linked, the
  // columns of every page fitted to it.
  void OnNewDataFile();
  void FillColumnCombos();
  CPinMapSheet* m_sheet;
  std::unique_ptr<CFileNameEdit> m_file;
};

class CPinMapLabelsPage : public CPropertyPage {
 public:
  explicit CPinMapLabelsPage(CPinMapSheet* sheet);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnKillActive() override;
  bool Save();

 private:
  void EnableControls();
  CPinMapSheet* m_sheet;
  vkc::CSpinIntCtrl m_angleSpin;           // degrees, wrapping
  vkc::CSpinDoubleCtrl m_xSpin, m_ySpin;  // page lengths, stopping
};

class CPinMapClassesPage : public CPropertyPage {
 public:
  explicit CPinMapClassesPage(CPinMapSheet* sheet);
  ~CPinMapClassesPage() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnKillActive() override;
  bool Save();
  void ShowClasses();
  // A click on a cell of the class table: the limits (numeric classes
  // only) by prompt, kept conformal with the neighbours and the user
  // limits; the marker and its size by the marker dialog; the name by the
  // name dialog; the share and count are refused (5059).
  void OnCellClick(int row, int column);
  // "Load Class&es...": a class file of marker classes replaces the
  // classes (each keeping its old lead word), as user-defined classes.
  bool LoadClasses(const char* fileName);
  // "Sa&ve Classes...": the classes as a class file of marker classes (the
  // save dialog asks for the name when none is given).
  bool SaveClasses(const char* fileName);
  vkc::CTableCtl* GetClassTable() const;
  // The class, symbol and angle column lists refilled from the sheet's
  // columns, the classes shown again.
  void RefillColumns();

  // The classes of the page's choices computed again. Silent: no field
  // refreshed; quiet: no message when no value is found. True when the
  // class column gave values.
  bool Recompute(bool silent, bool adjust, bool quiet);
  // One user-defined class (one per text for text classes), the
  // increment fields hidden.
  void ResetToSingleClass();

  class ClassTable;

 private:
  void EnableControls();
  void CountMembers();
  // The increment (or the last interval width) and the statistics text as
  // the classification method shows them.
  void ShowPinClassStatistics();
  void ShowIncrementFields(int classMethod, bool enable);
  void SetFieldQuietly(int id, const char* text);
  void OnPinMethodChanged();
  void OnNumberChanged();
  void OnIncrementChanged();
  void OnUserLimitsChanged();
  void OnLimitEdited(int id);
  void RefillIntervals();
  CPinMapSheet* m_sheet;
  std::unique_ptr<ClassTable> m_table;
  std::unique_ptr<DataStatistics> m_stats;
  double m_interval = 0;
  bool m_quietFields = false;  // the page itself is writing the number or increment field
  vkc::CSpinIntCtrl m_countSpin, m_angleSpin, m_frequencySpin;  // whole numbers; the angle wraps
  vkc::CSpinDoubleCtrl m_incrementSpin;                        // standard deviations, by tenths
};

class CPinMapSheet : public CLXPropertySheet {
 public:
  explicit CPinMapSheet(PlotLayer* layer, CWnd* parent = nullptr);
  ~CPinMapSheet() override;

  void BeginUndoStep();
  void RecordClassesForUndo();
  // The edit copy from the layer's pin map or the settings (the factory
  // values when non-interactive); each argument not -1 replaces its field.
  bool InitFromLayer(int locMethod = -1, int coordUnits = -1, int append = -1, int pidColumn = -1, int xColumn = -1,
                     int yColumn = -1, int labelColumn = -1, int classColumn = -1, int symbolColumn = -1);
  // The classes of the pin method: classified (numeric), one per text, or
  // one for all; count classes (the record's count when below 1).
  // Standard deviation classes take their count from the increment unless
  // fromIncrement is clear, when the increment is fitted to the count.
  bool ComputeClasses(bool quiet, int count = -1, bool fromIncrement = true);
  // After another data file was linked to the layer: its columns, the
  // record's columns fitted to them, the classes computed again (quietly
  // while the Classes page was not shown).
  void TakeNewDataFile();
  // The check pass over the data: the accepted rows (0 after its message).
  int PrepareRecords();
  bool Apply();
  bool AppliedOnOK() const { return m_applied; }
  bool SavePosition(UINT nCommandId) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  PlotLayer* Layer() const { return m_layer; }
  PinMapData* Edit() { return m_edit.get(); }
  int& PidColumn() { return m_pidColumn; }
  const std::vector<LayerColumn>& Columns() const { return m_columns; }
  double userMin = 0, userMax = 0;

 private:
  bool SavePages();
  void StoreDefaults();
  PlotLayer* m_layer;
  CPinMapGeneralPage m_general;
  CPinMapLabelsPage m_labels;
  CPinMapClassesPage m_classes;
  std::unique_ptr<PinMapData> m_edit;
  std::vector<LayerColumn> m_columns;
  int m_pidColumn = 0;
  bool m_applied = false;
  bool m_initialised = false;
  int m_initialLocMethod = -1;
  double m_extent[4] = {0, 0, 0, 0};  // of the last check pass: left, top, right, bottom
  friend class CPinMapGeneralPage;
};

// "Other Location File": asks for the layer's location file and its key, X
// and Y columns (installed by the sheets of the data-link commands); false
// when cancelled. path and sheetName: 256 characters in and out.
using PinLocationFileChooser = bool (*)(PlotLayer* layer, CWnd* parent, char* path, char* sheetName);
void SetPinLocationFileChooser(PinLocationFileChooser chooser);

// A layer without data rows asks for its data file (the data-link
// commands' Load Data road, installed by the sheets of those commands);
// false when cancelled.
using PinDataFileOpener = bool (*)(PlotLayer* layer);
void SetPinDataFileOpener(PinDataFileOpener opener);

// "&Set Data Source Projection": the projection dialog on the record's
// data-source projection, coordinate units and datum-assigned flag, OK
// giving them back (installed by the sheets of the data-link commands);
// false when cancelled.
using PinProjectionChooser = bool (*)(CWnd* parent, CProjection* projection, int* units, bool* datumAssigned);
void SetPinProjectionChooser(PinProjectionChooser chooser);

// The data source's system related to the document's before the pins are
// made: the import road's adoption of the source's system by a document
// without one, and its questions (installed by the sheets of the data-link
// commands). convert and append in and out; a source on another datum
// than the document's gets its datum shift prepared in datum; false
// cancels.
using PinProjectionResolver = bool (*)(CPlotDoc* doc, const CProjection& source, const GRECT& extent, bool* convert,
                                       bool* append, CDatumConverter* datum);
void SetPinProjectionResolver(PinProjectionResolver resolver);

// The sheet through the pin command's road: one undo step "Map" kept when
// an Apply on OK succeeded. The pins come from the rows of the layer's data
// file, so the layer needs no boundary objects: the sheet opens when the
// linked worksheet holds rows or a data file was linked for it.
bool RunPinMapSheet(PlotLayer* layer, const char* dataPath);
