// Text files of the thematic records (".clr", ".lvl", ColorSpectrum.ini):
// read whole into lines (LF, CR LF and a lone CR all end a line), written
// with CR LF in one step, so a failed write leaves the old file whole and
// no partial file behind.
#pragma once

#include <string>
#include <vector>

// False when the file cannot be opened for reading.
bool ReadTextFileLines(const char* path, std::vector<std::string>& lines);
// The lines of a text (a last line without line end counts).
void SplitTextLines(const std::string& text, std::vector<std::string>& lines);

// Writes text ("\n" line ends, turned into CR LF) in place of the file.
// Reports 5012 "Unable to open %s" when the file cannot be made and 5014
// "Unable to write %s" when writing or putting it in place fails; false
// then.
bool WriteTextFileReporting(const char* path, const std::string& text);
// The same, except that a file already holding exactly these bytes is left
// as it is (a default stored again unchanged is not written again).
bool KeepTextFileReporting(const char* path, const std::string& text);
