#include "objects/BitmapEditDlgs.h"

#include <cmath>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "base/Undo.h"
#include "core/ProgressGauge.h"
#include "core/Messages.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "shell/DialogHelpers.h"

namespace {

enum : int { IDC_APPLY = 510 };

void InvalidateAllViews()
{
  if (CObjectDocument* doc = GetCurrentObjectDocument())
    doc->InvalidateViews(nullptr);
}

// A copy of an image under the status-bar gauge of its message.
bool CopyImageUnderGauge(const char* message, CBitmapImage& target, const VKBitmap& source)
{
  CProgressGauge gauge(message, 100);
  const bool copied = target.ChangeFromVKBitmap(source) != 0;
  gauge.Fraction(1.0);
  return copied;
}

// An image operation with the gauge of its message as its progress sink;
// *cancelled tells whether Esc stopped it.
template <class Op>
int RunUnderGauge(const char* message, CBitmapImage& image, bool* cancelled, Op op)
{
  CProgressGauge gauge(message, 100);
  image.SetProgressCallback(BitmapProgressCallback, &gauge);
  const int result = op(image);
  image.SetProgressCallback(nullptr, nullptr);
  *cancelled = gauge.Cancelled();
  return result;
}

}  // namespace

const SpatialFilterEntry kSpatialFilters[17] = {
    {1, "Laplacian Omnidirectional Filter 1"},
    {2, "Laplacian Omnidirectional Filter 2"},
    {3, "Laplacian Omnidirectional Filter 3"},
    {4, "Laplacian diagonal"},
    {5, "Laplacian horizontal"},
    {6, "Laplacian vertical"},
    {7, "Sobel horizontal"},
    {8, "Sobel vertical"},
    {9, "Prewitt horizontal"},
    {10, "Prewitt vertical"},
    {11, "Shift-difference diagonal"},
    {12, "Shift-difference horizontal"},
    {13, "Shift-difference vertical"},
    {14, "Line Segment horizontal"},
    {15, "Line Segment vertical"},
    {16, "Line Segment L-R"},
    {17, "Line Segment R-L"},
};

CBitmapEditDlg::CBitmapEditDlg(UINT templateId, int resetId, DL_Bitmap* bitmap, CWnd* parent)
    : CLXDialog(templateId, parent), m_pBitmap(bitmap), m_resetId(resetId)
{
}

BOOL CBitmapEditDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  if (m_pBitmap) {
    CWaitCursor wait;
    CopyImageUnderGauge("Saving bitmap...", m_savedImage, m_pBitmap->m_image);
    GetDlgItem(m_resetId)->EnableWindow(FALSE);
  }
  return TRUE;
}

void CBitmapEditDlg::Restore(const char* message)
{
  // Drawing threads read the pixels inside their read scope: the copy is
  // made outside the lock and swapped in under the write lock.
  CBitmapImage copy;
  CopyImageUnderGauge(message, copy, m_savedImage);
  CModelWriteScope write;
  m_pBitmap->m_image.Swap(copy);
}

bool CBitmapEditDlg::ApplyFilter()
{
  if (!ReadValue())
    return false;
  if (!m_pBitmap)
    ThrowInternalErrorAt("EditBitmapDlg", 1);
  CWaitCursor wait;
  // The operation runs on a working copy of the saved image, which only
  // this thread sees, so drawing threads go on drawing the object's pixels
  // meanwhile; the result replaces them under the write lock. Its gauge
  // names the operation (brightness, contrast and saturation keep the
  // restore's text); Esc stops it.
  CBitmapImage work;
  bool cancelled = false;
  const char* name = OperationName();
  bool ok = CopyImageUnderGauge("Restore bitmap...", work, m_savedImage) &&
            RunUnderGauge(name ? name : "Restore bitmap...", work, &cancelled,
                          [this](CBitmapImage& image) { return RunOperation(image); }) != 0;
  if (ok) {
    CModelWriteScope write;
    m_pBitmap->m_image.Swap(work);
  }
  if (!ok) {
    // The operation may have left anything: the image as it was. An
    // operation this image cannot take is reported; one the user stopped
    // is not.
    Restore("Restore bitmap...");
    if (!cancelled)
      ReportError(5022);
  }
  m_bApplied = ok;
  GetDlgItem(m_resetId)->EnableWindow(m_bApplied);
  InvalidateAllViews();
  return ok;
}

void CBitmapEditDlg::OnOK()
{
  // A failure is reported and leaves the dialog open (the saved image in
  // place), never ending it as if the filter had worked.
  if (!ApplyFilter())
    return;
  // One step: the journal gets the image as it was, the object keeps the
  // filtered one.
  CUndoScope undo(7370);
  {
    CModelWriteScope write;
    CBitmapImage filtered;
    filtered.Swap(m_pBitmap->m_image);
    m_pBitmap->m_image.ChangeFromVKBitmap(m_savedImage);
    if (CObjectDocument* doc = GetCurrentObjectDocument())
      doc->RecordImageForUndo(&m_pBitmap->m_image);
    m_pBitmap->m_image.Swap(filtered);
  }
  undo.End(true);
  CLXDialog::OnOK();
}

void CBitmapEditDlg::OnCancel()
{
  if (m_pBitmap) {
    Restore("Restore bitmap...");
    InvalidateAllViews();
  }
  CLXDialog::OnCancel();
}

BOOL CBitmapEditDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && m_pBitmap) {
    if (id == IDC_APPLY) {
      ApplyFilter();
      return TRUE;
    }
    if (id == m_resetId) {
      Restore("Resetting bitmap...");
      m_bApplied = false;
      GetDlgItem(m_resetId)->EnableWindow(FALSE);
      InvalidateAllViews();
      return TRUE;
    }
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// --- Sharpen, brightness, contrast, saturation ----------------------------------

CBitmapFilterDlg::CBitmapFilterDlg(DL_Bitmap* bitmap, int mode, CWnd* parent)
    : CBitmapEditDlg(599, 100, bitmap, parent), m_nMode(mode)
{
}

BOOL CBitmapFilterDlg::OnInitDialog()
{
  CBitmapEditDlg::OnInitDialog();
  static const char* const kTitles[] = {"Sharpen Image", "Adjust Image Brightness", "Adjust Image Contrast",
                                        "Adjust Image Saturation"};
  if (m_nMode >= 1 && m_nMode <= 4)
    SetWindowText(kTitles[m_nMode - 1]);
  CDataExchange dx(this, FALSE);
  vkc::DDX_Spin(&dx, 103, m_spin, -100, 100, 5, 1);
  SetDlgItemIntSigned(this, 102, m_nAmount);
  return TRUE;
}

bool CBitmapFilterDlg::ReadValue()
{
  double v = 0;
  if (!GetDlgItemDouble(this, 102, v, 4, -100, 100))
    return false;
  m_nAmount = static_cast<int>(std::lround(v));
  return true;
}

int CBitmapFilterDlg::RunOperation(CBitmapImage& image)
{
  const double amount = m_nAmount / 100.0;
  switch (m_nMode) {
    case 1:
      return image.Sharpen(amount);
    case 2:
      return image.ChangeBrightness(amount);
    case 3:
      return image.ChangeContrast(amount);
    case 4:
      return image.ChangeSaturation(amount);
    default:
      return 0;
  }
}

// --- Median ---------------------------------------------------------------------

CBitmapMedianFilterDlg::CBitmapMedianFilterDlg(DL_Bitmap* bitmap, CWnd* parent)
    : CBitmapEditDlg(600, 102, bitmap, parent)
{
}

BOOL CBitmapMedianFilterDlg::OnInitDialog()
{
  CBitmapEditDlg::OnInitDialog();
  CDataExchange dx(this, FALSE);
  vkc::DDX_Spin(&dx, 101, m_spin, 3, 11, 1, 1);
  SetDlgItemIntSigned(this, 100, m_nSize);
  return TRUE;
}

bool CBitmapMedianFilterDlg::ReadValue()
{
  double v = 0;
  if (!GetDlgItemDouble(this, 100, v, 4, 3, 11))
    return false;
  m_nSize = static_cast<int>(std::lround(v));
  return true;
}

// --- Spatial filters --------------------------------------------------------------

CBitmapSpatialFilterDlg::CBitmapSpatialFilterDlg(DL_Bitmap* bitmap, CWnd* parent)
    : CBitmapEditDlg(601, 100, bitmap, parent)
{
}

BOOL CBitmapSpatialFilterDlg::OnInitDialog()
{
  CBitmapEditDlg::OnInitDialog();
  auto* combo = static_cast<CComboBox*>(GetDlgItem(101));
  for (const SpatialFilterEntry& f : kSpatialFilters)
    combo->SetItemData(combo->AddString(f.name), static_cast<DWORD_PTR>(f.number));
  combo->SetCurSel(0);
  return TRUE;
}

bool CBitmapSpatialFilterDlg::ReadValue()
{
  auto* combo = static_cast<CComboBox*>(GetDlgItem(101));
  const int sel = combo->GetCurSel();
  m_nFilter = sel >= 0 ? static_cast<int>(combo->GetItemData(sel)) : 0;
  return true;
}

// --- Convert Image Color Depth ---

namespace {
enum : int { IDD_CONVERT_DEPTH = 602, IDC_CD_COLORS = 100, IDC_CD_GRAY = 101 };
}  // namespace

CConvertImageTo8BitDepthDlg::CConvertImageTo8BitDepthDlg(CWnd* parent) : CLXDialog(IDD_CONVERT_DEPTH, parent) {}

BOOL CConvertImageTo8BitDepthDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  const bool eight = m_nBitCount == 8;
  CheckDlgButton(IDC_CD_COLORS, eight ? 0 : 1);
  CheckDlgButton(IDC_CD_GRAY, eight ? 1 : 0);
  if (CWnd* colours = GetDlgItem(IDC_CD_COLORS))
    colours->EnableWindow(!eight);
  return TRUE;
}

void CConvertImageTo8BitDepthDlg::OnOK()
{
  m_bToGrayScale = IsDlgButtonChecked(IDC_CD_COLORS) == 0;
  CLXDialog::OnOK();
}

bool ConvertBitmapColorDepth(DL_Bitmap* bitmap, bool toGrayScale)
{
  if (!bitmap)
    return false;
  CWaitCursor wait;
  CBitmapImage converted;
  {
    CModelReadScope read;
    if (!CopyImageUnderGauge("Saving bitmap...", converted, bitmap->m_image))
      return false;
  }
  bool cancelled = false;
  const int ok = RunUnderGauge(toGrayScale ? "Convert to gray scale..." : "Convert to 256 colors...", converted,
                               &cancelled, [toGrayScale](CBitmapImage& image) {
                                 return toGrayScale ? image.GrayScale() : image.ConvertColorDepth(8, nullptr, 236, 1);
                               });
  if (!ok)
    return false;
  CUndoScope undo(7370);
  {
    CModelWriteScope write;
    if (CObjectDocument* doc = GetCurrentObjectDocument())
      doc->RecordImageForUndo(&bitmap->m_image);
    bitmap->m_image.Swap(converted);
  }
  undo.End(true);
  InvalidateAllViews();
  return true;
}

bool ConvertSelectedBitmapColorDepth(bool toGrayScale)
{
  CObjectDocument* doc = GetCurrentObjectDocument();
  CDisplayList* list = doc ? doc->GetActiveList() : nullptr;
  if (!list || list->GetSelectedCount() != 1)
    return false;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (obj->IsSelected())
      return obj->m_kind == DOK_BITMAP && ConvertBitmapColorDepth(static_cast<DL_Bitmap*>(obj), toGrayScale);
  }
  return false;
}

