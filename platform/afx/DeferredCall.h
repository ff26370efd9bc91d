// Calls run after the current one has returned: a hidden window of its own
// receives a posted message and, when the user-interface loop delivers it,
// calls the function with its argument and destroys itself.
#pragma once

#include "win/types.h"

using AfxDeferredFn = void (*)(void* argument);
// The private message the hidden window is posted.
constexpr UINT kAfxDeferredCallMessage = 1124;
// False when the window could not be made (nothing is called then).
bool PostDeferredCall(AfxDeferredFn function, void* argument);
