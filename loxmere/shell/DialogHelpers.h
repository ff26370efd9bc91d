// Number entry in dialogs with the program's check kinds and messages, data
// exchange functions in the class library's style, small control helpers and
// the shared "Edit Name" and "Edit Value" prompts.
//
// Check kinds (min and max are doubles):
//   0 any number, no message      1 any number (5042 "Invalid numeric value")
//   2 >= min (5045)  3 > min (5044)  4 min..max (5051)  5 min..<max (5050)
//   6 >min..max (5049)  7 >min..<max (5048)  8 <= max (5047)  9 < max (5046)
//   10 != min (5043)
// Reading a control, text that is no number fails with the kind's own
// message (kinds 2 to 10 do not use 5042).
#pragma once

#include "afx/CString.h"
#include "win/types.h"

class CWnd;
class CComboBox;
class CDataExchange;

namespace dlghelp {
// The string id of a kind's message (0 for kind 0 and for kinds above 10).
int CheckKindMessage(int kind);
// Whether value passes the kind (kinds 0 and 1 accept every number).
bool PassesCheck(int kind, double value, double min, double max);
// Reports a kind's message with its limits through the message reporter
// (a control's error when dialog is given). False.
bool ReportCheckFailure(int kind, double min, double max, CWnd* dialog, int controlId);
// The standard number scan of a control's text: 1 to 78 characters that
// begin with a number; false otherwise.
bool ScanNumber(const char* text, double& value);
}  // namespace dlghelp

bool GetDlgItemDouble(CWnd* dialog, int id, double& value, int kind, double min, double max);
bool GetDlgItemRounded(CWnd* dialog, int id, unsigned& value, int kind, double min, double max);
void SetDlgItemDouble(CWnd* dialog, int id, const char* format, double value);
void SetDlgItemIntSigned(CWnd* dialog, int id, int value);
bool FillComboBox(CComboBox* combo, const char* const* strings, int count, int selection);
void EnableDlgItemRange(CWnd* dialog, int firstId, int lastId, bool enable);
void ShowDlgItemRange(CWnd* dialog, int firstId, int lastId, int showCommand);
void FocusDlgItem(CWnd* dialog, int id);

// Page lengths: held in thousandths of an inch (internal units), shown in
// the current document's page units (1 inches, 2 centimetres; any other
// value is an internal error). The units come from the hook below; without
// one they are the program-wide page-unit value (g_pageUnits).
using PageUnitsHook = int (*)();
PageUnitsHook SetPageUnitsHook(PageUnitsHook hook);
int GetCurrentPageUnits();
namespace dlghelp {
// Internal units -> page units (x 0.001 inches, x 0.00254 centimetres).
double InternalToPage(double internal);
// Page units -> internal units, rounded half away from zero, clamped to int.
int PageToInternal(double page);
// " in" or " cm"
const char* PageUnitSuffix();
}  // namespace dlghelp

bool GetDlgItemPageLength(CWnd* dialog, int id, int& value, int kind, double min, double max);
// The length in page units with 0 to 9 decimals (other counts give 2) and
// the unit: "1.00 in", "2.54 cm".
void SetDlgItemPageLength(CWnd* dialog, int id, double internal, int decimals);
void SetDlgItemPageLengthInt(CWnd* dialog, int id, int internal, int decimals);
// A length in logical page units (g_logPerInch per inch), two decimals.
void SetDlgItemPageLength2Dec(CWnd* dialog, int id, double logical);

void DDX_CheckBool(CDataExchange* pDX, int id, unsigned char& value);
void DDX_Double(CDataExchange* pDX, int id, double& value);
void DDX_Int(CDataExchange* pDX, int id, int& value);
// Saving reads a number (5042 when it is none) into internal units.
void DDX_PageLength(CDataExchange* pDX, int id, int& internal, int decimals);
// These run in both directions of the exchange (also while filling).
void DDV_DoubleRange(CDataExchange* pDX, double value, int kind, double min, double max);
void DDV_IntRange(CDataExchange* pDX, int value, int kind, double min, double max);
// Value and limits (internal units) are compared in page units.
void DDV_PageLengthRange(CDataExchange* pDX, int internal, int kind, double min, double max);

// The program's one modeless "Data Records in Specified Zone" dialog, or
// null (start-up clears it).
class CDialog;
extern CDialog* g_zoneRecordsDlg;
// Destroys a modeless dialog's window; the zone-records dialog is forgotten.
void DestroyModelessDialog(CDialog* dialog);

// Registers the program's dialog templates once (the shared dialogs call it).
void EnsureProgramDialogs();
