// The call guard of every automation member and the argument helpers the
// members share: numeric checks reported as the numbered messages, page
// units of the interface against the program's internal units (1/1000
// inch), VARIANT and SAFEARRAY readers and writers.
#pragma once

#include <string>
#include <vector>

#include "com/com.h"

class CException;
class CPlotDoc;

// For the length of a call the program is non-interactive: no dialog, no
// beep, questions answered without asking, undo recording suspended, and
// every reported error becomes the call's error information and ends the
// member. The undo history is marked stale (the next undoable command
// empties every document's undo and redo lists first). Guards nest: each
// restores exactly what it saved.
class AutomationCallGuard {
public:
  AutomationCallGuard();
  ~AutomationCallGuard();
  AutomationCallGuard(const AutomationCallGuard&) = delete;
  AutomationCallGuard& operator=(const AutomationCallGuard&) = delete;

private:
  uint32_t m_savedFlags;
  unsigned char m_savedNonInteractive;
};

// Runs a member body inside the guard: an exception of the class library is
// reported (its text becomes the error information) and any exception gives
// DISP_E_EXCEPTION.
template <class F>
HRESULT GuardedCall(F&& body);

// The source of the error information: the versioned ProgID.
constexpr const char kAutomationSource[] = "Loxmere.Application.1";
// Installs the hook that turns the program's reports in automation mode into
// the thread's error information.
void InstallAutomationErrorHook();

// ---- argument checks -------------------------------------------------------------
// position is the 0-based place of the parameter; the message shows it + 1.
// Kinds: 2 >= low, 3 > low, 4 low..high, 5 low..<high, 6 >low..high, 7 >low..<high,
// 8 <= high, 9 < high, 10 != low; other kinds check nothing.
void CheckNumericArgument(int position, double value, int kind, double low, double high);
// low and high in inches, times 2.54 with the application's (or the document's) centimetres
void CheckGlobalPagePositionArgument(int position, double value, int kind, double low, double high);
void CheckPagePositionArgument(int position, double value, int kind, double low, double high, const CPlotDoc* doc);
// A point in the document's page units to internal page coordinates: x
// (position) and y (position + 1) each within the page space, else 5161.
POINT CheckPagePointArgument(int position, double x, double y, const CPlotDoc* doc);
// Both corners, (left, top) at position and (right, bottom) at position + 2.
RECT CheckPageRectArgument(int position, double left, double top, double right, double bottom, const CPlotDoc* doc);

// Length in application page units → internal units (rounded half away from
// zero, saturated to 32 bits); and back.
int PageUnitsToInternal(double length);
double InternalToPageUnits(double internal);

// The type without its flag bits; a by-reference VARIANT gives the type of the one it points to.
VARTYPE GetVariantType(const VARIANT& v);
// True when v converts; the output is left alone otherwise. A boolean is
// true for any non-zero value.
bool VariantToBool(const VARIANT& v, bool* out);
bool VariantToLong(const VARIANT& v, LONG* out);
bool VariantToDouble(const VARIANT& v, double* out);
bool VariantToString(const VARIANT& v, std::string* out);
bool VariantToLongChecked(int position, const VARIANT& v, LONG* out, int kind, double low, double high);
bool VariantToDoubleChecked(int position, const VARIANT& v, double* out, int kind, double low, double high);

// SAFEARRAY readers: null (or a null reference) gives 0. Wrong element sizes
// or dimensions report 5170 "Expecting an array of type %s".
int SafeArrayToLongs(SAFEARRAY* array, std::vector<int32_t>* out);
int SafeArrayToPoints(SAFEARRAY* array, std::vector<std::pair<double, double>>* out, bool close);
int SafeArrayToStrings(SAFEARRAY* array, std::vector<std::string>* out);
SAFEARRAY* ArrayToSafeArray(VARTYPE vt, int count, const void* data);

// ---- implementation of GuardedCall ---------------------------------------------------
HRESULT AutomationExceptionResult(void* classLibraryException);

template <class F>
HRESULT GuardedCall(F&& body)
{
  AutomationCallGuard guard;
  try {
    return body();
  } catch (class CException* e) {
    return AutomationExceptionResult(e);
  } catch (...) {
    return DISP_E_EXCEPTION;
  }
}
