/*
 * Lets the user pick a file and format, and writes triangles through an export writer. Both jobs
 * register the standard formats first and then work with indexes into the library's format list,
 * not with format codes. The dialog leaves the name and index in the record that the triangle
 * export takes. That export opens a device, sends escapes and polygons, closes it and then deletes
 * it.
 */
#include "vazudur2/ExportFileDlg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Wnd.h"
#include "vazudur2/ExportWriters.h"

bool IsVectorExportFormat(int formatIndex)
{
  const ImaExportFormat* f = g_imaFnTab.GetExportFormat(formatIndex);
  if (!f)
    return false;
  switch (f->code) {
    case 137:
    case 139:
    case 141:
    case 142:
    case 143:
      return true;
    default:
      return false;
  }
}

int ImaExportFileDialog(HWND owner, const char* title, IMAEXPFILE* file, int kinds, int confirmOverwrite, int)
{
  if (!file)
    return 0;
  RegisterStandardExportFormats();
  // The offered formats, in the order of the library's list.
  std::vector<int> offered;
  std::string filter;
  for (int i = 0; const ImaExportFormat* f = g_imaFnTab.GetExportFormat(i); ++i) {
    // Skipped formats make positions in `offered` differ from list indexes: with 0 and 2 offered,
    // position 1 stands for format 2.
    if (!f->description || !f->extension || (kinds == IMA_EXPFILE_VECTOR && !IsVectorExportFormat(i)))
      continue;
    offered.push_back(i);
    filter += std::string(f->description) + "|*." + f->extension + "|";
  }
  if (offered.empty())
    return 0;
  filter += "|";
  // Ends a name that fills the whole array before it is searched.
  file->szFileName[sizeof file->szFileName - 1] = 0;
  // The name's extension goes before the record's index; a format that is not offered leaves the
  // first entry selected.
  int current = g_imaFnTab.FindExportFormat(file->szFileName);
  if (current < 0)
    current = file->nFormat;
  size_t start = 0;
  for (size_t k = 0; k < offered.size(); ++k)
    if (offered[k] == current)
      start = k;
  const ImaExportFormat* first = g_imaFnTab.GetExportFormat(offered[start]);
  DWORD flags = OFN_HIDEREADONLY | (confirmOverwrite ? OFN_OVERWRITEPROMPT : 0);
  CFileDialog dialog(FALSE, first->extension, file->szFileName[0] ? file->szFileName : nullptr, flags, filter.c_str(),
                     owner ? CWnd::FromHandle(owner) : nullptr);
  // The filter index counts from 1.
  dialog.m_ofn.nFilterIndex = static_cast<DWORD>(start + 1);
  if (title)
    dialog.m_ofn.lpstrTitle = title;
  if (dialog.DoModal() != IDOK)
    return 0;
  const std::string path = dialog.GetPathName().GetString();
  if (path.empty() || path.size() > 256)
    return 0;
  // The extension decides when it names an offered format, else the filter entry does; an index
  // out of range falls back to the starting format.
  int chosen = g_imaFnTab.FindExportFormat(path.c_str());
  bool listed = false;
  for (int i : offered) listed = listed || i == chosen;
  if (!listed) {
    const DWORD index = dialog.m_ofn.nFilterIndex;
    chosen = index >= 1 && index <= offered.size() ? offered[index - 1] : offered[start];
  }
  std::snprintf(file->szFileName, sizeof file->szFileName, "%s", path.c_str());
  file->nFormat = chosen;
  return 1;
}

bool ImaExportTriangles(const IMAPOINT* corners, int triangleCount, const IMAEXPFILE& file)
{
  RegisterStandardExportFormats();
  const int index = file.nFormat >= 0 ? file.nFormat : g_imaFnTab.FindExportFormat(file.szFileName);
  const ImaExportFormat* format = g_imaFnTab.GetExportFormat(index);
  if (!format || triangleCount < 0 || (triangleCount > 0 && !corners))
    return false;
  // Output coordinates are the device's own: the identity map.
  IMAEXPORTDATA data;
  data.format = *format;
  // With size 1 and corners (0, 0) and (1, 1), x = 7.5 maps to 0 + 7.5 / 1 * 1 = 7.5.
  data.nDeviceWidth = 1;
  data.nDeviceHeight = 1;
  data.mapCorners[0] = {0, 0};
  data.mapCorners[1] = {1, 1};
  IMAEXPFILE target = file;
  target.nFormat = index;
  HGDC device = g_imaFnTab.OpenExportDevice(&data, &target, index);
  if (!device)
    return false;
  IMAATTRIBFIELD field{};
  std::snprintf(field.szName, sizeof field.szName, "%s", "Primary");
  field.nType = 0;
  field.nWidth = 16;
  const IMAATTRIBFIELDS fields{1, &field};
  g_imaFnTab.ExportEscape(device, IMA_ESC_ATTRIBUTE_FIELDS, &fields);
  bool ok = true;
  char name[32];
  for (int t = 0; ok && t < triangleCount; ++t) {
    std::snprintf(name, sizeof name, "Triangle %d", t + 1);
    const IMAATTRIBUTE attribute{"Primary", 0, name};
    // Sent before the polygon, since attributes go with the next object drawn.
    g_imaFnTab.ExportEscape(device, IMA_ESC_ATTRIBUTE, &attribute);
    ok = g_imaFnTab.Polygon(device, corners + 3 * static_cast<size_t>(t), 3) != FALSE;
  }
  // The close stands first in the &&, so it also happens after a failed polygon.
  ok = g_imaFnTab.CloseExportDevice(device) != FALSE && ok;
  g_imaFnTab.DeleteDevice(device);
  return ok;
}
