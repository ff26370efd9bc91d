// The button images of the program's tool bars (16 x 15 pixels each).
#pragma once

#include <string_view>

#include "shell/ArtText.h"

// The button image of a command on the program's tool bars; false when the
// command has none.
bool GetToolBarButtonImage(UINT command, ToolBarImage& out);

// The art text built into the program.
std::string_view GetToolBarArtText();
