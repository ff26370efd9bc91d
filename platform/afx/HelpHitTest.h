// Context help (Shift+F1, then a click on a window): the window under the
// click is sent WM_HELPHITTEST with lParam the client point and answers its
// help context, 0 for none (its parent is asked next).
#pragma once

#define WM_HELPHITTEST 0x0366
