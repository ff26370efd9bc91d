// The image filter dialogs: "Sharpen Bitmap" (599, also brightness, contrast
// and saturation), "Apply Median Filter" (600) and "Apply Spatial Filter"
// (601). Apply shows the operation on the image object itself, always
// starting from the image as it was when the dialog opened; Reset and Cancel
// give that image back; OK leaves one undo step "Edit Bitmap". Each step
// shows the status-bar gauge and Esc stops the operation. An operation that
// fails restores the image and is reported (one the user stopped is not). An operation runs on a
// working copy of the saved image outside every lock (a drawing thread goes
// on drawing the object's pixels meanwhile); the object's pixels are only
// swapped, inside the model's write scope (CModelWriteScope): a drawing
// thread draws the image inside its read scope and sees it before or after
// a change, never during one.
#pragma once

#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"
#include "vazudur2/VKBitmap.h"

class DL_Bitmap;

class CBitmapEditDlg : public CLXDialog {
 public:
  CBitmapEditDlg(UINT templateId, int resetId, DL_Bitmap* bitmap, CWnd* parent);

  // The saved image back into the object, then the dialog's operation;
  // false (the saved image in place, reported) when it failed.
  bool ApplyFilter();
  bool IsApplied() const { return m_bApplied; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CBitmapImage m_savedImage;
  DL_Bitmap* m_pBitmap;

 protected:
  // The value of the dialog's control; false after reporting a bad one.
  virtual bool ReadValue() = 0;
  virtual int RunOperation(CBitmapImage& image) = 0;
  // The gauge's text while the operation runs (null: the restore's text).
  virtual const char* OperationName() const = 0;
  // The saved image back into the object under the gauge of the message.
  void Restore(const char* message);

  bool m_bApplied = false;
  int m_resetId;
};

// Mode 1 sharpen, 2 brightness, 3 contrast, 4 saturation; the amount in
// percent, -100 to 100, 50 at first.
class CBitmapFilterDlg : public CBitmapEditDlg {
 public:
  CBitmapFilterDlg(DL_Bitmap* bitmap, int mode, CWnd* parent);
  BOOL OnInitDialog() override;

  int m_nAmount = 50;
  int m_nMode;

 protected:
  bool ReadValue() override;
  int RunOperation(CBitmapImage& image) override;
  const char* OperationName() const override { return m_nMode == 1 ? "Sharpen bitmap..." : nullptr; }

 private:
  vkc::CSpinIntCtrl m_spin;
};

// The n x n neighbourhood, 3 to 11, 3 at first.
class CBitmapMedianFilterDlg : public CBitmapEditDlg {
 public:
  CBitmapMedianFilterDlg(DL_Bitmap* bitmap, CWnd* parent);
  BOOL OnInitDialog() override;

  int m_nSize = 3;

 protected:
  bool ReadValue() override;
  int RunOperation(CBitmapImage& image) override { return image.MedianFilter(m_nSize); }
  const char* OperationName() const override { return "Apply median filter..."; }

 private:
  vkc::CSpinIntCtrl m_spin;
};

class CBitmapSpatialFilterDlg : public CBitmapEditDlg {
 public:
  CBitmapSpatialFilterDlg(DL_Bitmap* bitmap, CWnd* parent);
  BOOL OnInitDialog() override;

  int m_nFilter = 1;

 protected:
  bool ReadValue() override;
  int RunOperation(CBitmapImage& image) override { return image.SpatialFilter(m_nFilter); }
  const char* OperationName() const override { return "Apply spatial filter..."; }
};

// The spatial filters in the order of the list: {number, name}.
struct SpatialFilterEntry {
  int number;
  const char* name;
};
extern const SpatialFilterEntry kSpatialFilters[17];

// "Convert Image Color Depth" (602): "256 &colors" or "&Grayscale"; an
// 8-bit image can only become grey ("256 &colors" disabled). The caller
// sets the image's bits per pixel and reads the choice after OK.
class CConvertImageTo8BitDepthDlg : public CLXDialog {
 public:
  explicit CConvertImageTo8BitDepthDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nBitCount = 24;
  bool m_bToGrayScale = false;
};

// The image's pixels as grey levels or over the 236 colours of the
// application palette, as one "Edit Bitmap" step; a failed conversion
// changes nothing (false).
bool ConvertBitmapColorDepth(DL_Bitmap* bitmap, bool toGrayScale);
// The same on the one selected object of the active layer when it is an
// image (false otherwise).
bool ConvertSelectedBitmapColorDepth(bool toGrayScale);

