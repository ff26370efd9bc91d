// The program's dialog templates (program.dlg), built into the program.
#pragma once

// Registers every template with the class library; false when the
// description is malformed (a build-time mistake).
bool RegisterProgramDialogs();
// The description itself.
const char* ProgramDialogsText();
