// Command 1241 "Reproject Data File": the X and Y columns of data files
// converted from an input to an output projection, each file read into a
// scratch worksheet and written to an output file with its projection
// sidecar. The settings are asked in dialog 616 and kept for the run.
#pragma once

#include <string>
#include <vector>

#include "attributes/DialogBases.h"
#include "projection/Projection.h"
#include "reproject/ProjectionDialogs.h"
#include "shell/EditListCtrl.h"

class CWksDoc;

// The settings kept for the run (initialised on the first use from the
// current map document's projection).
struct DataFileReprojectionSettings {
  bool initialised = false;
  CProjection inputProjection, outputProjection;
  int xColumn = 0, yColumn = 1;
  int inputUnits = 14, outputUnits = 14;
  bool applyDatum = false, sameForAllFiles = false, backupOutput = true;
  std::string postfix = "Out";
};
DataFileReprojectionSettings& RememberedDataFileReprojection();

class CReprojectDataFileDlg : public CLXDialog {
 public:
  explicit CReprojectDataFileDlg(HWND sheet, CWnd* parent = nullptr);

  DataFileReprojectionSettings settings;
  ProjectionChoice input, output;
  bool multipleFiles = false;
  std::string outputPath;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  // The sample rows of the chosen columns.
  void FillSamples();

 private:
  void OnSameForAll();
  HWND m_sheet;
  CEditListCtrl m_samples;  // the sample rows (120), taken over when the dialog opens
};

// The output path proposed for a data file: its path without extension,
// "_", the name (every "/" a blank) and its extension.
std::string ProposedOutputPath(const std::string& inputPath, const std::string& name);
// A projection's name as the output names carry it ("/" turned into blanks).
std::string OutputProjectionName(const CProjection& projection);

// The conversion of one loaded file: the X and Y cells of the sheet from
// the input to the output projection, written to outputPath (empty: the
// input's path with "_" and the post-fix before its extension) with the
// output projection's sidecar; an existing output is first copied to
// "<output>.bak" when backupOutput is set. Rows that are not numbers are
// copied; rows the projections cannot take get empty cells, reported once.
// False when nothing was written.
bool ConvertDataFileXY(HWND sheet, int xColumn, int yColumn, const CProjection& input, const CProjection& output,
                       bool applyDatum, bool multipleFiles, const std::string& postfix, bool backupOutput,
                       const std::string& outputPath);

// One file of the command (index 1 for the first): read into the scratch
// worksheet, the sidecar's projection taken as the input, the settings
// asked (first file, or each file without "same for all"), converted.
// False ends the command's loop.
bool ReprojectDataFile(CWksDoc* worksheet, const std::string& path, bool multipleFiles, int index);

// Command 1241 over the files chosen; false when nothing was converted.
bool OnReprojectDataFileCommand();
// The files a file box names: one path, or several quoted names in a
// folder ("a.csv" "b.csv").
std::vector<std::string> SplitFileNames(const std::string& folder, const std::string& box);
