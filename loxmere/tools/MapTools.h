// The mouse tools of the map views: installs the select tool as the bottom
// tool of every new map document, the tools' cursors, and the commands that
// start the tools.
#pragma once

void InstallMapTools();
