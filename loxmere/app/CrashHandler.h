// The last-chance crash handler: when a fatal signal reaches the process
// (a fault, an abort, an exception that escaped every handler), it writes a
// dump file beside the program and starts the crash-reporter program with
// the dump's path and the product's name and version.
//
// The dump is a text file of our own: a header line "LOXMERE-DUMP 1", the
// signal with its code and address, the faulting thread and its backtrace,
// every thread of the process with its name, and the module list (the
// mapped files). It is written to "<dump>.part" and renamed over the dump
// path when complete, so a dump file is never partial.
#pragma once

#include <cstddef>

// Options (all set by InstallCrashHandler)
#define CRASH_OPT_SIGNALS 1        // the fatal-signal handlers
#define CRASH_OPT_NO_ABORT_MSG 2   // abort ends in the handler without a message of its own
#define CRASH_OPT_INVALID_PARAM 4  // invalid run-time arguments raise CrashTrapException

// Thrown where the program finds an invalid argument to a run-time call
// (CrashTrapInvalidParameter); uncaught, it ends in the handler.
class CrashTrapException {};
[[noreturn]] void CrashTrapInvalidParameter();

// dumpPath null or empty: the program's path with ".dmp" for its extension.
// reporter null or empty: no reporter is started. arguments: count texts
// handed to the reporter after the dump path (each in double quotes with one
// space between them, stopped at the last whole one within 2047
// characters). dumpKind is kept with the dump's header.
void InstallCrashHandler(const char* dumpPath, const char* reporter, const char* const* arguments, int count,
                         unsigned dumpKind);
// The settings in use (for tests and the About box).
const char* GetCrashDumpPath();
const char* GetCrashReporter();
const char* GetCrashReporterArguments();  // as joined

// The handler's steps, callable for tests. CrashReportFilter returns 1 when
// the process is to end now (the handler ran, or it already ran before),
// 0 when the system's own handling is to follow (the dump failed).
int CrashReportFilter(int signalNumber, const void* siginfo);
bool WriteMiniDump(const char* dumpPath, char* errorBuffer, size_t bufferSize, int signalNumber,
                   const void* siginfo);
// "Unhandled Exception Error" with the text, on the standard error stream
// (a crashing process cannot show a window; the reporter shows the report).
void ShowCrashMessage(const char* text);
// Forgets that the filter ran (tests that run it more than once).
void ResetCrashFilterForTests();
