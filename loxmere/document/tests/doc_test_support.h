// Test support for the map document: a private registry and message log, a
// recording user interface, and a fixture that makes a new document current
// and leaves the journal idle.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Undo.h"
#include "document/DocumentUi.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/tests/objects_test_support.h"
#include "core/Globals.h"
#include "shell/FrameServices.h"
#include "shell/MapApp.h"
#include "testsupport/MessageFixture.h"
#include "win/registry.h"

namespace lxtest {

// A main window without panes: every pane request does nothing.
class NoFrame : public CFrameServices {
 public:
  void ShowPaneContents(bool) override {}
  void UpdatePanesForDocument(CDocument*) override {}
  void ClearMapPanes() override {}
  void RefreshPanes(bool, int) override {}
  void UpdatePanesForSelection() override {}
  void ShowMapContextMenu(CWnd*, POINT) override {}
};

// Notes what the document reports to its user interface, so tests can check the calls without
// windows. Layer pointers are kept as given and not owned: nothing here keeps a removed layer
// alive.
class RecordingDocUi : public CDocumentUi {
 public:
  bool LayerPaneShows(CPlotDoc*) override { return true; }
  void LayerInserted(PlotLayer* layer) override { inserted.push_back(layer); }
  void LayerRemoved(PlotLayer* layer) override { removed.push_back(layer); }
  void LayerChanged(PlotLayer* layer) override { changed.push_back(layer); }
  void RefreshLegends(CPlotDoc*) override { ++legendRefreshes; }
  void ObjectManagerRefresh(CPlotDoc*) override { ++objectManagerRefreshes; }
  // The text is copied into a string, so it can be compared after the caller's buffer is gone.
  void StopMessage(const char* text) override { stops.push_back(text); }
  void SetCursor(HCURSOR cursor) override { cursor_ = cursor; }
  void UndoRefresh(CPlotDoc*, const UndoRefreshFlags& flags) override
  {
    ++undoRefreshes;
    // Only the flags of the latest refresh are kept; the counter tells whether there were more.
    lastFlags = flags;
  }

  std::vector<PlotLayer*> inserted;
  std::vector<PlotLayer*> removed;
  std::vector<PlotLayer*> changed;
  int legendRefreshes = 0;
  int objectManagerRefreshes = 0;
  std::vector<std::string> stops;
  HCURSOR cursor_ = nullptr;
  int undoRefreshes = 0;
  UndoRefreshFlags lastFlags;
};

class DocFixture : public MessageFixture {
 protected:
  void SetUp() override
  {
    // Must come first: the registry path below is built from the base's directory.
    MessageFixture::SetUp();
    registry = (std::filesystem::path(dir) / "registry").string();
    const char* old = std::getenv("LX_REGISTRY_FILE");
    if (old)
      oldRegistry = old;
    // Kept apart from the value, because a variable that was set but empty must be restored as
    // empty, not removed.
    hadRegistry = old != nullptr;
    ::setenv("LX_REGISTRY_FILE", registry.c_str(), 1);
    // A reset follows the change of the variable here and in TearDown, so that no state from the
    // previous file is carried over.
    lxwin::RegistryReset();
    g_app.SetRegistryKey("Veltmark");
    ResetMaxUndoCache();
    savedLogPerInch = g_logPerInch;
    savedPageUnits = g_pageUnits;
    g_pageUnits = 1;
    // Installed before the document is made and taken away after it is destroyed, so the recorder
    // is there for the document's whole life.
    oldDocUi = SetDocumentUi(&docUi);
    doc = std::make_unique<CPlotDoc>();
    scope = std::make_unique<CurrentDocScope>(doc.get(), nullptr);
  }
  void TearDown() override
  {
    // A test that stopped early may have left transactions open, even nested ones; they are closed
    // while the document still exists.
    while (!IsUndoTransactionClosed())
      EndUndo(false);
    // The scope was given a plain pointer to the document, so it has to end first.
    scope.reset();
    doc.reset();
    SetDocumentUi(oldDocUi);
    DiscardUndoHistoryIfRequested();
    ResetMaxUndoCache();
    g_logPerInch = savedLogPerInch;
    g_pageUnits = savedPageUnits;
    if (hadRegistry)
      ::setenv("LX_REGISTRY_FILE", oldRegistry.c_str(), 1);
    else
      ::unsetenv("LX_REGISTRY_FILE");
    lxwin::RegistryReset();
    MessageFixture::TearDown();
  }

  CLayerList& Layers() { return doc->m_layers; }
  // The layer names in list order.
  std::vector<std::string> Names()
  {
    std::vector<std::string> out;
    // GetNextLayer moves pos on, which is why the loop has no step of its own.
    for (POSITION pos = Layers().GetHeadPosition(); pos;)
      out.push_back(Layers().GetNextLayer(pos)->GetName().c_str());
    return out;
  }
  // A square area at (x, y) appended to the list, and an ID label of an
  // area (kind 10 or 11) appended after it.
  static DL_Area* AddSquare(CDisplayList* list, int x, int y, int size = 100)
  {
    // The list is dereferenced, so it must not be null.
    return lxtest::AddSquare(*list, x, y, size);
  }
  static DL_Text* AddLabel(CDisplayList* list, DL_Area* owner, BYTE kind, const char* text)
  {
    // The label's rectangle is fixed at the origin, wherever its owner lies.
    return lxtest::AddLabel(*list, owner, kind, text, RECT{0, 0, 10, 10});
  }
  static void Select(DisplayObject* obj)
  {
    // The flag is written directly, so the selection must be marked stale right after it.
    obj->m_flags |= DOF_SELECTED;
    obj->MarkSelectionStale();
  }

  std::string registry;
  std::string oldRegistry;
  bool hadRegistry = false;
  int savedLogPerInch = 0;
  uint16_t savedPageUnits = 1;
  RecordingDocUi docUi;
  CDocumentUi* oldDocUi = nullptr;
  // Declared before the scope: members are destroyed in reverse order, so the scope goes first
  // even if TearDown did not run.
  std::unique_ptr<CPlotDoc> doc;
  std::unique_ptr<CurrentDocScope> scope;
};

}  // namespace lxtest
