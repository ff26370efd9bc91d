// Numbers typed into dialog boxes: the whole text must be the number
// (spaces after it allowed).
#pragma once

class CWnd;

bool ReadDialogInt(CWnd* dialog, int id, int* out);
bool ReadDialogDouble(CWnd* dialog, int id, double* out);
