#include "VoDivUze3/SpinCtrls.h"

#include "VoDivUze3/VkcDC.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vkc {

namespace {

// Takes a widget out of whichever layout under `layout` holds it.
bool RemoveFromLayout(QLayout* layout, QWidget* w)
{
  if (!layout)
    return false;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == w) {
      delete layout->takeAt(i);
      return true;
    }
    if (RemoveFromLayout(item->layout(), w))
      return true;
  }
  return false;
}

// The arrows of a spin control sit inside the right end of their buddy
// edit and follow it: moved, resized, shown and hidden with it; the edit's
// text stops short of them, and the Up and Down keys in the edit step.
class BuddyJoin : public QObject {
 public:
  BuddyJoin(QSpinBox* arrows, QLineEdit* edit, CSpinDoubleCtrl* spin)
      : QObject(arrows), m_arrows(arrows), m_edit(edit), m_spin(spin)
  {
    edit->installEventFilter(this);
    QObject::connect(edit, &QObject::destroyed, this, [this] { m_edit = nullptr; });
    Place();
  }
  ~BuddyJoin() override
  {
    if (m_edit)
      m_edit->removeEventFilter(this);
  }
  void Place()
  {
    if (!m_edit)
      return;
    const QRect r = m_edit->geometry();
    const int w = ArrowWidth(m_arrows);
    m_arrows->setGeometry(r.right() - w + 1, r.top(), w, r.height());
    QMargins m = m_edit->textMargins();
    if (m.right() != w) {
      m.setRight(w);
      m_edit->setTextMargins(m);
    }
    m_arrows->setVisible(!m_edit->isHidden());
    m_arrows->raise();
  }
  static int ArrowWidth(QSpinBox* box)
  {
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.rect = QRect(0, 0, 200, std::max(box->height(), 20));
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    const QRect up = box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, box);
    const int width = up.isValid() ? option.rect.right() - up.left() + 1 : 0;
    return std::clamp(width, 12, 24);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (watched == m_edit) {
      switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
          Place();
          break;
        case QEvent::KeyPress: {
          const int key = static_cast<QKeyEvent*>(event)->key();
          if ((key == Qt::Key_Up || key == Qt::Key_Down) && m_arrows->isEnabled()) {
            m_spin->Step(key == Qt::Key_Up ? 1 : -1);
            return true;
          }
          break;
        }
        default:
          break;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QSpinBox* m_arrows;
  QLineEdit* m_edit;
  CSpinDoubleCtrl* m_spin;
};

// The arrows drawn inside the right end of the buddy edit as one control,
// following it; nothing without a buddy edit of the same dialog.
void JoinBuddy(CSpinDoubleCtrl* spin)
{
  auto* box = qobject_cast<QSpinBox*>(static_cast<QWidget*>(spin->GetWidget()));
  CWnd* buddy = spin->GetBuddyEdit();
  auto* edit = buddy ? qobject_cast<QLineEdit*>(static_cast<QWidget*>(buddy->GetWidget())) : nullptr;
  if (!box || !edit || box->parentWidget() != edit->parentWidget() ||
      box->property("lxjoined").toBool())
    return;
  // only the arrows: no number of its own, no focus of its own
  box->setFocusPolicy(Qt::NoFocus);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Text, Qt::transparent);
  palette.setColor(QPalette::HighlightedText, Qt::transparent);
  palette.setColor(QPalette::Highlight, Qt::transparent);
  box->setPalette(palette);
  RemoveFromLayout(box->parentWidget() ? box->parentWidget()->layout() : nullptr, box);
  box->setProperty("lxjoined", true);
  // drawn above its edit, the arrows come later among the dialog's
  // children: the buddy is fixed now
  spin->SetBuddyEdit(buddy);
  new BuddyJoin(box, edit, spin);
}

}  // namespace

CSpinDoubleCtrl::~CSpinDoubleCtrl() = default;

void CSpinDoubleCtrl::SetRange(double minimum, double maximum, double step, int wrap)
{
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
  box->setValue(0);
  m_lastPos = 0;
  QObject::connect(box, &QSpinBox::valueChanged, box, [this](int pos) {
    const int delta = pos - m_lastPos;
    m_lastPos = pos;
    if (delta)
      Step(delta);
  });
  JoinBuddy(this);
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
  const double perInch = GetPageUnits() == 2 ? 2.54 : 1.0;
  DDX_Spin(pDX, idSpin, spin, minimumInches * perInch, maximumInches * perInch, stepInches * perInch, wrap);
}

}  // namespace vkc
