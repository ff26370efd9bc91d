// Internal to the docking layer's sources: how buttons sit on their bars.
#pragma once

#include <QAction>

#include "docking/Docking.h"

namespace lxdock {
// Gives a button action the image of its command (or takes it away).
void ApplyCommandImage(QAction* action);
}  // namespace lxdock
