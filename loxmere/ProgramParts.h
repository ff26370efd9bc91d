// The program's subsystems joined to its start-up: the automation server,
// the import, the data links, the panes, the map types and every command
// target of the map views. The program calls it after InstallProgramStartup;
// the program-level tests call it the same way.
#pragma once

struct ProgramWindows;

void InstallProgramParts(ProgramWindows& windows);
