// The "Map Wizard" (command 1328): three pages, "Select Map Type" (709),
// "Select Files" (710) and "Finish" (711), each with Back, Next or Finish
// and Cancel. Finish creates the new layer when asked and, for a base map,
// imports the boundary files into the active layer, in one undo step "Map".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "attributes/DialogBases.h"

class CPlotDoc;

enum : int { ID_WIZ_BACK = 12323, ID_WIZ_NEXT = 12324, ID_WIZ_FINISH = 12325 };

// The summary name of a map type index: "Base Map" ... "Cartogram Map",
// "Unknown" for -1.
const char* MapWizardTypeName(int index);

class CMapWizard {
 public:
  explicit CMapWizard(CPlotDoc* doc);
  // The pages from the first; IDOK after Finish has acted, IDCANCEL.
  int DoModal();
  // The new layer and, for a base map, the import, in one step "Map".
  bool Finish();
  // Whether the chosen files let the file page go on: a base map needs
  // boundary files, a pin map data files, the others both.
  bool FilesChosen() const;
  std::string Summary() const;
  // The boundary files as chosen (one path, or a folder and names).
  void SetBoundaryFiles(const std::vector<std::string>& paths);
  void SetDataFiles(const std::vector<std::string>& paths);

  CPlotDoc* m_doc;
  bool m_newLayer = true;
  int m_mapType = -1;
  std::vector<std::string> m_boundaryFiles;
  std::string m_boundaryText;
  std::vector<std::string> m_dataFiles;
  std::string m_dataFolder, m_dataText;
};

// The boundary-file chooser of the file page (tests install their own;
// null: the import dialog "Select Boundary File").
using WizardBoundaryDialog = std::function<std::vector<std::string>()>;
void SetWizardBoundaryDialog(WizardBoundaryDialog dialog);

// The pictures of the map types (index 0 to 12; none for others), 175 x
// 380 pixels 0x00RRGGBB, top row first; white is the mask colour.
enum : int { kMapWizardPictureWidth = 175, kMapWizardPictureHeight = 380, kMapWizardPictureId = 4096 };
std::vector<uint32_t> MapWizardPicture(int index);

// The picture panel (child 4096) at the right of the pages: the chosen map
// type's picture centred on the page's background, its white left out.
class CMapWizPicture : public CWnd {
 public:
  // From 200 to 15 pixels left of the page's right edge, from 15 below its
  // top to 85 above its bottom.
  bool CreateIn(CWnd* page, int type);
  void SetType(int type);
  int GetType() const { return m_type; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_type = -1;
  std::vector<uint32_t> m_pixels;
};

class CMapWizPage : public CLXDialog {
 public:
  CMapWizPage(UINT id, CMapWizard* wizard) : CLXDialog(id, nullptr), m_wizard(wizard) {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The buttons the page allows now.
  void SetWizardButtons(bool back, bool next, bool finish);
  CMapWizPicture& Picture() { return m_picture; }

 protected:
  // The page made wider by the panel (and tall enough for its picture, the
  // buttons moved down), the panel made; on the map type page it reaches
  // down to the buttons.
  void AddPicturePanel(bool toButtons);
  CMapWizard* m_wizard;
  CMapWizPicture m_picture;
};

class CMapWizMapType : public CMapWizPage {
 public:
  explicit CMapWizMapType(CMapWizard* wizard) : CMapWizPage(709, wizard) {}
  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTypeChosen();
};

class CMapWizFile : public CMapWizPage {
 public:
  explicit CMapWizFile(CMapWizard* wizard) : CMapWizPage(710, wizard) {}
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void UpdateButtons();
};

class CMapWizFinish : public CMapWizPage {
 public:
  explicit CMapWizFinish(CMapWizard* wizard) : CMapWizPage(711, wizard) {}
  BOOL OnInitDialog() override;
};

// Command 1328 for the current map document.
bool MapWizardCmd();
