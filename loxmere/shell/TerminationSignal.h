// The end of a program that nobody can close by its windows: a termination
// signal (SIGTERM, SIGINT) sent to it by its process id ends it as closing
// its main frame would.
#pragma once

#include <functional>

// From now on the first SIGTERM or SIGINT runs `end` on the user-interface
// thread (a second one ends the program at once, as without this). Installed
// once; a later call only replaces `end`.
void EndOnTerminationSignal(std::function<void()> end);
