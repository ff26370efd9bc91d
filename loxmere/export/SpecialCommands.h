// The debug menu's "Perform Test" (command 1329): map documents whose
// bitmaps were placed without their projection are reprojected through the
// bitmaps' real projection and back, and saved as "Amended_<name>" beside
// the original.
#pragma once

#include <string>
#include <vector>

class CProjection;

enum class AmendResult {
  Amended,       // saved under the new name
  NotConverted,  // the reprojection failed: nothing saved, the batch goes on
  Stopped,       // missing, unreadable or unsaved: the batch stops
};

AmendResult AmendDocumentBitmapProjection(const char* path, bool datumShift, const CProjection& bitmapProjection);
// The names as the open dialog lists them: one full name, or a folder
// followed by names (NUL-separated, ending with two NULs). Only ".vkm"
// files are amended. False when the batch stopped; the names that could
// not be converted are added to notConverted.
bool AmendDocumentList(bool datumShift, const char* fileList, const CProjection& bitmapProjection,
                       std::vector<std::string>* notConverted);
// The whole command: the warning, the projection, the files, the batch and
// the closing box.
void PerformTestCommand();
// The texts of the closing box (month/day at hour:minute of both times).
std::string ConversionTimesText(long start, long end);
