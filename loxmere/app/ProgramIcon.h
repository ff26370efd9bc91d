// The program's icon (the picture the desktop shows for it), as SVG text:
// the icon of its windows.
#pragma once

const char* ProgramIconSvg();
