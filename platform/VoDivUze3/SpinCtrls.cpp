/*
 * Turns presses on an up-down control into steps of the number held as text in a neighbouring
 * edit. DDX_Spin sets the range first and then calls Attach, which uses the spin box as a mere
 * press counter. Each change of that counter reaches Step, which reads the edit through GetValue,
 * moves and limits the number, and writes it back through the virtual WriteValue, where the
 * integer control rounds it.
 */
#include "VoDivUze3/SpinCtrls.h"

#include "VoDivUze3/VkcDC.h"

#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vkc {


CSpinDoubleCtrl::~CSpinDoubleCtrl() = default;

void CSpinDoubleCtrl::SetRange(double minimum, double maximum, double step, int wrap)
{
  // Bounds given in reverse order are swapped, and a step that is not positive becomes 1, because
  // Step divides by it.
  m_min = std::min(minimum, maximum);
  m_max = std::max(minimum, maximum);
  m_step = step > 0 ? step : 1;
  m_wrap = wrap;
}

CWnd* CSpinDoubleCtrl::GetBuddyEdit() const
{
  if (m_buddy)
    return m_buddy;
  CWnd* parent = GetParent();
  if (!parent)
    return nullptr;
  CWnd* previous = nullptr;
  // Walks the siblings in child order and remembers the latest edit, so the nearest one before
  // this control wins.
  for (int i = 0; CWnd* c = parent->GetChild(i); ++i) {
    if (c == this)
      return previous;
    if (c->GetWindowClassName() == "Edit")
      previous = c;
  }
  return nullptr;
}

bool CSpinDoubleCtrl::GetValue(double& value) const
{
  CWnd* edit = GetBuddyEdit();
  if (!edit)
    return false;
  CString text;
  edit->GetWindowText(text);
  const char* s = text;
  char* end = nullptr;
  value = std::strtod(s, &end);
  return end != s && std::isfinite(value);
}

void CSpinDoubleCtrl::WriteValue(double value)
{
  if (CWnd* edit = GetBuddyEdit()) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10lG", value);
    edit->SetWindowText(text);
  }
}

void CSpinDoubleCtrl::SetValue(double value) { WriteValue(value); }

void CSpinIntCtrl::WriteValue(double value)
{
  if (CWnd* edit = GetBuddyEdit()) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", std::lround(value));
    edit->SetWindowText(text);
  }
}

void CSpinDoubleCtrl::Step(int delta)
{
  double v = m_min;
  if (!GetValue(v))
    v = m_min;
  v += delta * m_step;
  // steps as a whole number of steps from the minimum, so no rounding drift
  const double k = std::round((v - m_min) / m_step);
  // With minimum 0, maximum 1 and step 0.3, going up from 0.9 gives 1.2, which clamps to 1; going
  // down from there gives 0.7, which rounds to 2 steps, 0.6.
  v = m_min + k * m_step;
  if (v > m_max + m_step * 1e-9)
    v = m_wrap == SPIN_WRAP ? m_min : m_max;
  else if (v < m_min - m_step * 1e-9)
    v = m_wrap == SPIN_WRAP ? m_max : m_min;
  if (v > m_max)
    v = m_max;
  if (v < m_min)
    v = m_min;
  WriteValue(v);
}

void CSpinDoubleCtrl::Attach()
{
  if (m_attached)
    return;
  auto* box = qobject_cast<QSpinBox*>(static_cast<QWidget*>(GetWidget()));
  if (!box)
    return;
  m_attached = true;
  // the arrows count presses; each change is a step up or down
  box->setRange(-1000000, 1000000);
  box->setWrapping(false);
  // Zeroed before the connection is made, so that the reset itself does not step the number.
  box->setValue(0);
  m_lastPos = 0;
  // the presses step the buddy's number here, not the control's own
  ModifyStyle(UDS_SETBUDDYINT, 0);
  QObject::connect(box, &QSpinBox::valueChanged, box, [this](int pos) {
    const int delta = pos - m_lastPos;
    m_lastPos = pos;
    if (delta)
      Step(delta);
  });
  // the arrows inside the buddy edit (the dialog put them there when the
  // edit came before them), the buddy fixed from now on
  CWnd* buddy = GetBuddy();
  if (!buddy) {
    buddy = GetBuddyEdit();
    SetBuddy(buddy);
  }
  if (buddy)
    m_buddy = buddy;
}



void DDX_Spin(CDataExchange* pDX, int idSpin, CSpinDoubleCtrl& spin, double minimum, double maximum, double step,
              int wrap)
{
  if (pDX->m_bSaveAndValidate)
    return;
  if (!spin.GetSafeHwnd() && !spin.SubclassDlgItem(UINT(idSpin), pDX->m_pDlgWnd))
    return;
  spin.SetRange(minimum, maximum, step, wrap);
  spin.Attach();
}

void DDX_SpinPageUnits(CDataExchange* pDX, int idSpin, CSpinDoubleCtrl& spin, double minimumInches,
                       double maximumInches, double stepInches, int wrap)
{
  // A step of 0.5 inches becomes 1.27 when the page unit is centimetres.
  const double perInch = GetPageUnits() == 2 ? 2.54 : 1.0;
  DDX_Spin(pDX, idSpin, spin, minimumInches * perInch, maximumInches * perInch, stepInches * perInch, wrap);
}

}  // namespace vkc
