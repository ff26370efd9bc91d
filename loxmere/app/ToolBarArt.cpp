#include "app/ToolBarArt.h"

bool GetToolBarButtonImage(UINT, ToolBarImage&) { return false; }
