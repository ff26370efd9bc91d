// The look of the toolkit's frames and bars.
#include <QApplication>
#include <memory>

#include "docking/Docking.h"

// Holds one look object for the whole program and hands its style sheet to Qt. SetDefaultManager
// builds an object of the given runtime class, replaces the held one and applies its sheet to the
// application. GetInstance returns the held object and makes a base one on first use if none was
// set.
IMPLEMENT_DYNCREATE(CBCGPVisualManager, CObject)
IMPLEMENT_DYNCREATE(CBCGPVisualManagerXP, CBCGPVisualManager)

namespace {
// Built on first use, so static initialisation order does not matter.
std::unique_ptr<CBCGPVisualManager>& Instance()
{
  static std::unique_ptr<CBCGPVisualManager> manager;
  return manager;
}
}  // namespace

void CBCGPVisualManager::SetDefaultManager(CRuntimeClass* rtc)
{
  if (!rtc || !rtc->IsDerivedFrom(RUNTIME_CLASS(CBCGPVisualManager))) return;
  Instance().reset(static_cast<CBCGPVisualManager*>(rtc->CreateObject()));
  // Without a QApplication the new manager is kept but its sheet is applied nowhere, so call this
  // once the application object exists.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    app->setStyleSheet(QString::fromUtf8(Instance()->GetStyleSheet().c_str()));
}

CBCGPVisualManager* CBCGPVisualManager::GetInstance()
{
  if (!Instance()) Instance() = std::make_unique<CBCGPVisualManager>();
  return Instance().get();
}

CString CBCGPVisualManagerXP::GetStyleSheet() const
{
  // Qt does not evaluate a property selector again when lxactive changes, so a dock widget must be
  // repolished for its title colour to follow.
  return R"(
QMainWindow#lxframe { background: #e9e7e3; }
QMainWindow#lxframe::separator { background: #d6d3ce; width: 4px; height: 4px; }
QMainWindow#lxframe > QToolBar { background: #f4f3ef; border: 1px solid #d6d3ce; border-radius: 2px;
  spacing: 1px; padding: 1px; margin: 1px; }
QMainWindow#lxframe > QToolBar QToolButton { border: 1px solid transparent; padding: 2px; }
QMainWindow#lxframe > QToolBar QToolButton:hover { background: #c1d2ee; border: 1px solid #316ac5; }
QMainWindow#lxframe > QToolBar QToolButton:checked { background: #e1e6f0; border: 1px solid #316ac5; }
QMainWindow#lxframe > QToolBar QToolButton:pressed { background: #98b5e2; border: 1px solid #316ac5; }
QMainWindow#lxframe > QDockWidget::title { background: #d6d3ce; padding: 3px 6px; text-align: left; }
QMainWindow#lxframe > QDockWidget[lxactive="true"] { color: #ffffff; }
QMainWindow#lxframe > QDockWidget[lxactive="true"]::title { background: #316ac5; }
QMainWindow#lxframe > QDockWidget > QWidget { background: #ffffff; border: 1px solid #bcb9b3; }
QMdiArea#lxmdi { background: #8c8c8c; }
QStatusBar#statusbar { background: #ece9d8; }
QStatusBar#statusbar QLabel { padding: 0 4px; }
)";
}
