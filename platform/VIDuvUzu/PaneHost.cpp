// The inspector's window inside a docking pane bar of the main frame.
#include <QDockWidget>
#include <QLayout>
#include <QWidget>

#include "VIDuvUzu/OptionTree.h"

namespace vkpi {

bool PlaceInPaneBar(CWnd* bar, CWnd* child)
{
  auto* dock = bar ? qobject_cast<QDockWidget*>(static_cast<QWidget*>(bar->GetWidget())) : nullptr;
  auto* widget = child ? static_cast<QWidget*>(child->GetWidget()) : nullptr;
  QWidget* inner = dock ? dock->widget() : nullptr;
  if (!inner || !widget || !inner->layout())
    return false;
  widget->setParent(inner);
  inner->layout()->addWidget(widget);
  widget->show();
  return true;
}

}  // namespace vkpi
