// The general library's module information: the program's modules with
// their versions, dates and sizes, as a list that a caller walks by index
// (MQStart ... MQFinish), and the credits window.
//
// "In memory" are the ELF objects loaded into the process (the program
// itself included); "in directory" the files of the program's folder. The
// program's own modules (those in its folder) have the program's version;
// a shared library elsewhere has the version its file name carries behind
// ".so." (libQt6Core.so.6.4.2: 6.4.2), else none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "win/types.h"

class CWnd;
class CListCtrl;

// One module. Offsets are those callers rely on: name at 0, version at 256,
// date at 776, size at 1048.
struct MQINFO {
  char name[256];      // the file name
  char version[520];
  char date[272];      // the file's modification time, "YYYY-MM-DD HH:MM"
  int32_t size;        // bytes (clamped to 2^31 - 1)
  char path[1024];     // the full path of the file behind the module
};
static_assert(offsetof(MQINFO, version) == 256 && offsetof(MQINFO, date) == 776 && offsetof(MQINFO, size) == 1048,
              "MQINFO layout");

enum : int { MQ_MEMORY = 1, MQ_DIRECTORY = 2, MQ_ALL = 3 };

using HMQ = struct MQList*;

// The list of the kind (null for another kind); a file in both places is
// listed once.
HMQ MQStart(int kind);
int MQCount(HMQ list);
// Null for an index out of range.
const MQINFO* MQGetInfo(HMQ list, int index);
void MQFinish(HMQ list);

// The version shown for a module file: the program's own for a path in
// the program's folder, else the numbers behind ".so." of the file the path
// leads to ("" when none).
std::string MQVersionOf(const std::string& path);

// The folder taken as the program's (VKSetProgramFolder of zadeva/General.h,
// else the running program's), without a trailing separator.
std::string VKGetProgramFolder();

// How a module list shows sizes: bytes ("1500000"), or thousands of bytes
// with "k" ("1500k", integer division: 999 bytes give "0k").
enum class MQSizeText { kBytes, kKilobytes };
// Empties the report list and fills it with the modules of the kind: name,
// version, date and size, rows ascending by name (names in lower case when
// lowerNames). Returns the number of rows.
int MQFillList(CListCtrl* list, int kind, MQSizeText sizes, bool lowerNames);
// The four columns of such a list: "Name" (250 pixels), "Version" (80),
// "Date" (120) and "Size" (60, aligned as sizeFormat says: LVCFMT_LEFT ...).
void MQInsertColumns(CListCtrl* list, int sizeFormat);
// The size as the list shows it.
std::string MQSizeToText(int32_t size, MQSizeText sizes);

// Shows the credits window centred over the owner; it closes itself after
// the given number of seconds, on a click or on Esc.
void ShowCredits(CWnd* owner, const char* text, int seconds);
// The text of the credits window while it is shown ("" when none is).
std::string VKCreditsWindowText();
