// Small text helpers: the text of a system error code and the blanking of
// commas in comma-separated text.
#pragma once

#include <string>

// The system's message text for an error code, trimmed of surrounding white
// space; "error <code>" when the system has no text for it.
std::string FormatSystemErrorText(unsigned long code);
// FormatSystemErrorText of the calling thread's last error.
std::string LastErrorText();

// In place, every comma outside double quotes becomes a blank; a double
// quote toggles the inside state.
void BlankCommasOutsideQuotes(std::string& text);
void BlankCommasOutsideQuotes(char* text);
