// "Break Metafile" (1189): each selected metafile object of the active
// layer becomes the map objects its picture draws, fitted into the
// metafile's frame and standing where it stood in the drawing order.
#pragma once

// One undo step "Break Metafile" over the current document; message 5124
// without a selected metafile, 5207 on a locked layer. True when every
// selected metafile was broken apart; when one cannot be, the walk stops
// there and those broken before stay broken within the step.
bool BreakMetafiles();
