// The program's own window for the documents that come with it (the
// licence agreement, the help) when nothing on the desktop shows them.
#pragma once

class CTextViewerWnd;

// Opens the file with the desktop; when that fails, shows it in the
// program's document window under the title. False, with message 5015
// "Unable to find %s", when the file is missing or cannot be read.
bool OpenProgramDocument(const char* path, const char* title);
// The program's document window (null before it was first needed).
CTextViewerWnd* ProgramDocumentWindow();
// Where the help requests go (the application's help sink): the help file
// with the desktop's help viewer, else in the program's document window.
void ShowProgramHelp(const char* helpFile, unsigned command, unsigned long data);
