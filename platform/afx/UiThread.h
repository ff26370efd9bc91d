// Work handed to the user-interface thread from another thread.
#pragma once

#include <functional>

// Runs work on the user-interface thread and returns when it has run: at
// once when called on that thread (or before the window system exists),
// else queued to that thread's event loop, the caller waiting.
void AfxRunOnUiThread(const std::function<void()>& work);
// Queues work to the user-interface thread's event loop and returns at once
// (before the window system exists, work runs at once).
void AfxPostToUiThread(std::function<void()> work);
// True once the window system, and with it the user-interface thread's loop, exists.
bool AfxUiLoopExists();
// True on the user-interface thread.
bool AfxIsUiThread();
