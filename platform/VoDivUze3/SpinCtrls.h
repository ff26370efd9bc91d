// The attribute library's spin controls: an up-down control that steps
// the number in its buddy edit (the control before it in its dialog,
// unless another is set) by a step, within a range, clamped or wrapped.
// DDX_Spin takes over a dialog's up-down control and sets it up.
#pragma once

#include "afx/Controls.h"
#include "afx/Dialog.h"

namespace vkc {

enum : int { SPIN_CLAMP = 0, SPIN_WRAP = 1 };

class CSpinDoubleCtrl : public CSpinButtonCtrl {
 public:
  CSpinDoubleCtrl() = default;
  ~CSpinDoubleCtrl() override;
  void SetRange(double minimum, double maximum, double step, int wrap);
  double GetMinimum() const { return m_min; }
  double GetMaximum() const { return m_max; }
  double GetStep() const { return m_step; }
  // The buddy edit's number; false when it holds none.
  bool GetValue(double& value) const;
  void SetValue(double value);
  // As pressing the arrows delta times (up positive): the buddy's number
  // (the minimum when it holds none) plus delta steps, kept in the range by
  // clamping or wrapping, written back.
  virtual void Step(int delta);
  CWnd* GetBuddyEdit() const;
  void SetBuddyEdit(CWnd* edit) { m_buddy = edit; }
  // Connects the arrows to Step (done by DDX_Spin and SubclassDlgItem users).
  void Attach();

 protected:
  virtual void WriteValue(double value);
  double m_min = 0, m_max = 100, m_step = 1;
  int m_wrap = SPIN_CLAMP;
  CWnd* m_buddy = nullptr;
  bool m_attached = false;
  int m_lastPos = 0;
};

// The same with whole numbers.
class CSpinIntCtrl : public CSpinDoubleCtrl {
 protected:
  void WriteValue(double value) override;
};

// Loading: takes over the up-down control idSpin (once) and sets its
// range, step and wrap; the value itself is the buddy edit's, exchanged
// with DDX_Double / DDX_Int. Nothing while saving.
void DDX_Spin(CDataExchange* pDX, int idSpin, CSpinDoubleCtrl& spin, double minimum, double maximum, double step,
              int wrap);

// The same for a page length: minimum, maximum and step in inches, shown
// in the library's page units (SetPageUnits: inches or centimetres).
void DDX_SpinPageUnits(CDataExchange* pDX, int idSpin, CSpinDoubleCtrl& spin, double minimumInches,
                       double maximumInches, double stepInches, int wrap);

}  // namespace vkc
