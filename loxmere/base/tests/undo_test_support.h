// Test support for the undo journal: a map document class with the
// journal's lists (the real document comes with the document code), a
// private registry and message log, and a fixture that makes documents
// current and leaves the journal idle.
//
// One test source of each test program writes LX_DEFINE_TEST_PLOTDOC once.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "afx/DocView.h"
#include "base/Undo.h"
#include "shell/MapApp.h"
#include "testsupport/MessageFixture.h"
#include "win/registry.h"

class CPlotDoc : public CDocument, public CUndoDocument {
  DECLARE_DYNAMIC(CPlotDoc)
 public:
  int refreshes = 0;
  UndoRefreshFlags lastFlags;
  void OnUndoRefresh(const UndoRefreshFlags& flags) override
  {
    ++refreshes;
    lastFlags = flags;
  }
};

#define LX_DEFINE_TEST_PLOTDOC() IMPLEMENT_DYNAMIC(CPlotDoc, CDocument)

namespace lxtest {

class UndoFixture : public MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    registry = (std::filesystem::path(dir) / "registry").string();
    const char* old = std::getenv("LX_REGISTRY_FILE");
    if (old)
      oldRegistry = old;
    hadRegistry = old != nullptr;
    ::setenv("LX_REGISTRY_FILE", registry.c_str(), 1);
    lxwin::RegistryReset();
    g_app.SetRegistryKey("Veltmark");
    ResetMaxUndoCache();
    doc = std::make_unique<CPlotDoc>();
    scope = std::make_unique<CurrentDocScope>(doc.get(), nullptr);
  }
  void TearDown() override
  {
    while (!IsUndoTransactionClosed())
      EndUndo(false);
    scope.reset();
    doc.reset();
    DiscardUndoHistoryIfRequested();
    ResetMaxUndoCache();
    if (hadRegistry)
      ::setenv("LX_REGISTRY_FILE", oldRegistry.c_str(), 1);
    else
      ::unsetenv("LX_REGISTRY_FILE");
    lxwin::RegistryReset();
    MessageFixture::TearDown();
  }

  static int Length(const UndoTransaction* t)
  {
    int n = 0;
    for (; t; t = t->next)
      ++n;
    return n;
  }

  std::string registry;
  std::string oldRegistry;
  bool hadRegistry = false;
  std::unique_ptr<CPlotDoc> doc;
  std::unique_ptr<CurrentDocScope> scope;
};

}  // namespace lxtest
