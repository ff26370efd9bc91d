// Internal to the docking layer's sources: how buttons sit on their bars.
#pragma once

#include <QAction>
#include <QWidget>

#include "docking/Docking.h"

namespace lxdock {
// Gives a button action the image of its command (or takes it away).
void ApplyCommandImage(QAction* action);
// The bar hears of left presses and double clicks on the widget (the bar's
// own widget, the menu bar's, or one of a tool bar's buttons) before the
// widget takes them.
void WatchBarInput(CBCGPToolBar* bar, QWidget* widget);
}  // namespace lxdock
