/*
 * Corrects the placement of bitmaps in saved map documents by converting each document into
 * another projection and back to its own. The command gathers the projection and the files from
 * two dialogs and packs the selection into one NUL-separated list; the batch function unpacks it
 * and hands each .vkm file to the single-document function, whose result decides whether the batch
 * goes on. Failures to find, load or save a file are reported at that lowest level, while failed
 * conversions are collected and shown once by the command.
 */
#include "export/SpecialCommands.h"

#include <cstring>
#include <ctime>
#include <filesystem>

#include "afx/CommonDialogs.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/DocumentFile.h"
#include "document/PlotDoc.h"
#include "projection/reproject/DocumentReprojection.h"
#include "projection/reproject/ProjectionDialogs.h"
#include "projection/reproject/ReprojectDataFile.h"

namespace fs = std::filesystem;

namespace {
const char* const kWarning =
    "This special function is created for a customer who missed bitmap projection in his file. It intends to "
    "correct the coordinates of the bitmap and its digitizing, and to save the correct coordinates in a new file. "
    "Loxmere is not responsible if this special function leads to any inaccuracies. Use it at user's own risk. "
    "Continue?";

bool IsVkm(const std::string& name)
{
  const fs::path p(name);
  std::string ext = p.extension().string();
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast;
  // "Map.VKM" gives ".vkm".
  for (char& c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".vkm";
}
// The chosen files in the open dialog's list form: one full name, or the
// folder followed by the names, each ended by a NUL (the list by another).
std::string OpenDialogFileList(const CFileDialog& files)
{
  std::vector<std::string> paths =
      SplitFileNames(std::string(files.GetFolderPath()), std::string(files.GetFileNameText()));
  // A split that yields nothing falls back to the dialog's full path name, so paths[0] below
  // exists.
  if (paths.empty())
    paths.push_back(std::string(files.GetPathName()));
  std::string list;
  if (paths.size() == 1) {
    list = paths[0];
    list.push_back('\0');
  } else {
    // "/d/a.vkm" and "/d/b.vkm" become "/d", "a.vkm", "b.vkm", each with its NUL.
    list = fs::path(paths[0]).parent_path().string();
    list.push_back('\0');
    for (const std::string& p : paths) {  // a multiple selection lies in one folder
      list += fs::path(p).filename().string();
      list.push_back('\0');
    }
  }
  list.push_back('\0');
  return list;
}
}  // namespace

AmendResult AmendDocumentBitmapProjection(const char* path, bool datumShift, const CProjection& bitmapProjection)
{
  std::error_code ec;
  // The error_code form of exists reports a failure by returning false instead of throwing.
  if (!path || !fs::exists(path, ec)) {
    ReportError(5015, path ? path : "");
    return AmendResult::Stopped;
  }
  CPlotDoc doc;
  if (!OpenDocumentFile(doc, path)) {
    ReportError(5012, path);
    return AmendResult::Stopped;
  }
  // ChangeMapProjection is given no document, so the loaded one has to be current while both
  // conversions run.
  CurrentDocScope scope(&doc, nullptr);
  // A copy, taken before the first conversion, because the second needs the document's original
  // system to return to.
  const CProjection own = doc.m_mapFrame.coordSystem;
  // If the first conversion fails the second is not tried; either failure leaves before anything
  // is written.
  if (!ChangeMapProjection(bitmapProjection, datumShift, true) || !ChangeMapProjection(own, datumShift, false))
    return AmendResult::NotConverted;
  const fs::path target = fs::path(path).parent_path() / ("Amended_" + fs::path(path).filename().string());
  if (!SaveDocumentFile(doc, target.string().c_str())) {
    const std::string text = "Unable to save to " + target.string();
    ReportError(5249, text.c_str());
    return AmendResult::Stopped;
  }
  return AmendResult::Amended;
}

bool AmendDocumentList(bool datumShift, const char* list, const CProjection& projection,
                       std::vector<std::string>* notConverted)
{
  // Nothing to do counts as success.
  if (!list || !*list)
    return true;
  std::vector<std::string> parts;
  // Steps over each name and its NUL; the empty string made by the second NUL ends the walk.
  for (const char* p = list; *p; p += std::strlen(p) + 1)
    parts.emplace_back(p);
  std::vector<std::string> files;
  if (parts.size() == 1) {
    files.push_back(parts[0]);
  } else {
    for (size_t i = 1; i < parts.size(); ++i) {
      std::string full = parts[0];
      if (!full.empty() && full.back() != '/')
        full += '/';
      full += parts[i];
      if (full.size() <= 256)
        files.push_back(full);
    }
  }
  for (const std::string& f : files) {
    // The dialog also offers all files, so other types are passed over without stopping the batch.
    if (!IsVkm(f))
      continue;
    switch (AmendDocumentBitmapProjection(f.c_str(), datumShift, projection)) {
      case AmendResult::Stopped:
        // Documents amended earlier in the list stay saved.
        return false;
      case AmendResult::NotConverted:
        if (notConverted)
          notConverted->push_back(f);
        break;
      case AmendResult::Amended:
        break;
    }
  }
  return true;
}

std::string ConversionTimesText(long start, long end)
{
  auto parts = [](long t, int* month, int* day, int* hour, int* minute) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // A time that cannot be broken down shows as 0/0 at 0:0.
    if (!localtime_r(&tt, &tm)) {
      *month = *day = *hour = *minute = 0;
      return;
    }
    *month = tm.tm_mon + 1;
    *day = tm.tm_mday;
    *hour = tm.tm_hour;
    *minute = tm.tm_min;
  };
  int m1, d1, h1, n1, m2, d2, h2, n2;
  parts(start, &m1, &d1, &h1, &n1);
  parts(end, &m2, &d2, &h2, &n2);
  char text[200];
  std::snprintf(text, sizeof text, "Start: %d/%d at %d:%d\nEnd:   %d/%d at %d:%d", m1, d1, h1, n1, m2, d2, h2, n2);
  return std::string(text) + "\n\r\n\rNew file name(s) starting with 'Amended_' have been created.";
}

void PerformTestCommand()
{
  if (!g_nonInteractive && AskYesNo(5249, kWarning) != 1)
    return;
  CMapProjectionDlg projection(AfxGetMainWnd());
  projection.caption = "Identify the original projection of the bitmap";
  // The open document's own system is only a starting value for the dialog.
  if (CPlotDoc* doc = GetCurrentPlotDoc())
    projection.choice.projection = doc->m_mapFrame.coordSystem;
  projection.hideApply = projection.hideLimits = true;
  if (projection.DoModal() != IDOK)
    return;
  CFileDialog files(TRUE, "vkm", "",
                    OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING,
                    "Loxmere Files (*.vkm)|*.vkm|All Files (*.*)|*.*||", AfxGetMainWnd());
  if (files.DoModal() != IDOK)
    return;
  const std::string list = OpenDialogFileList(files);
  const long start = static_cast<long>(std::time(nullptr));
  std::vector<std::string> failed;
  const bool ok = AmendDocumentList(projection.choice.applyDatum, list.c_str(), projection.choice.projection, &failed);
  const long end = static_cast<long>(std::time(nullptr));
  // The failing step has already shown its own error.
  if (!ok)
    return;
  if (!failed.empty()) {
    // a document that could not be reprojected was not saved: no success
    std::string text = "The conversion failed; nothing was saved for:";
    for (const std::string& f : failed)
      text += "\n" + f;
    ReportError(5249, text.c_str());
    return;
  }
  // box.text points into this string, so it must outlive the message call.
  const std::string text = ConversionTimesText(start, end);
  if (IMessageUi* ui = GetMessageUi()) {
    MessageDialogParams box;
    box.text = text.c_str();
    box.caption = "Conversion successful";
    box.icon = 32516;  // information
    ui->ShowMessageDialog(box);
  }
}
