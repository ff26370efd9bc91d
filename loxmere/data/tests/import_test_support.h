// Test support for the import road: a document fixture whose loader finds
// the program's filters, and readers of what an import made.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/LibraryBinding.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "document/tests/doc_test_support.h"
#include "shell/DefaultSettings.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"

namespace lxtest {

inline std::string Sample(const char* name) { return std::string(LX_SOURCE_DIR) + "/samples/" + name; }

// A file list of one path.
inline std::string OneFile(const std::string& path) { return path + std::string(1, '\0'); }
// A file list of a folder and names.
inline std::string FileList(const std::string& folder, const std::vector<std::string>& names)
{
  // Names keep their own closing zero and c_str() in Import supplies one more, so the list ends in
  // two. Folder "/a" with "x" and "y" becomes /a, 0, x, 0, y, 0, 0.
  std::string s = folder + std::string(1, '\0');
  for (const std::string& n : names)
    s += n + std::string(1, '\0');
  return s;
}

class ImportFixture : public DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    // The settings are loaded from a copy in the test's directory, so a write to that file leaves
    // the source tree's map.set as it is.
    std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", dir / "map.set");
    ASSERT_TRUE(LoadSettingsFile((dir / "map.set").c_str()));
    // The program folder and the list file are set before InitImportLibrary, so that it runs with
    // this test's values.
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    SetImportFilterListFile(nullptr);
    ASSERT_TRUE(InitImportLibrary());
    // The flags outlive a test and TearDown leaves them alone, so they start afresh here. A
    // derived fixture must set its own flags after this SetUp, or they are wiped.
    GetImportFlags() = ImportFlags{};
    SetImportOptionsSheet(nullptr);
    if (!doc->GetActiveLayer())
      doc->m_layers.AddLayer(nullptr, true);
  }
  void TearDown() override
  {
    SetImportOptionsSheet(nullptr);
    SetImportFilterListFile(nullptr);
    SetProgramFolderForLoader(nullptr);
    ReleaseImportFilterInstance();
    DocFixture::TearDown();
  }

  int Import(const std::string& list, const char* options = nullptr, bool append = false)
  {
    return ImportFilesIntoLayer(doc->GetActiveLayer(), list.c_str(), options, append);
  }

  // The objects of a kind in every layer.
  template <class T>
  std::vector<T*> Objects(int kind) const
  {
    // The cast is unchecked: kind must be the one that belongs to T, as in the pairs used by Areas
    // and Curves.
    std::vector<T*> out;
    for (POSITION lp = doc->m_layers.GetHeadPosition(); lp;) {
      PlotLayer* layer = doc->m_layers.GetNextLayer(lp);
      CDisplayList* list = layer->GetDisplayList();
      for (POSITION p = list->GetHeadPosition(); p;) {
        DisplayObject* o = list->GetNextObject(p);
        if (o->m_kind == kind)
          out.push_back(static_cast<T*>(o));
      }
    }
    return out;
  }
  std::vector<DL_Area*> Areas() const { return Objects<DL_Area>(DOK_AREA); }
  std::vector<DL_Curve*> Curves() const { return Objects<DL_Curve>(DOK_CURVE); }
  static std::string Pid(DisplayObject* o)
  {
    DL_Text* t = o->GetPIDLabel();
    // A missing label and an empty one both read as "".
    return t ? std::string(t->m_text) : std::string();
  }
  static std::string Sid(DisplayObject* o)
  {
    DL_Text* t = o->GetSIDLabel();
    return t ? std::string(t->m_text) : std::string();
  }
  // The ids of the messages shown so far.
  std::vector<int> MessageIds() const
  {
    std::vector<int> ids;
    for (const DialogCall& d : ui.dialogs)
      ids.push_back(static_cast<int>(d.helpContext) - 0x30000);
    return ids;
  }
  std::string WriteText(const std::string& name, const std::string& text)
  {
    std::string path = (dir / name).string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

}  // namespace lxtest
