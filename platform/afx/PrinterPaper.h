// The paper of a printer description (device mode and device names): the
// fields the printer's driver supports, its papers and their sizes, and
// setting the paper by size (the printer's own paper within 2.5 mm, else a
// custom size). Sizes in tenths of a millimetre, papers by the system's
// paper codes (256 custom).
#pragma once

#include <vector>

#include "afx/CommonDialogs.h"

class CPrinterPaper {
 public:
  CPrinterPaper(HGLOBAL hDevMode, HGLOBAL hDevNames);
  ~CPrinterPaper();
  CPrinterPaper(const CPrinterPaper&) = delete;
  CPrinterPaper& operator=(const CPrinterPaper&) = delete;
  void Unlock();

  // Each writes its field only when the driver supports it.
  bool SetPaperSize(short id);
  bool SetPaperLength(short length);
  bool SetPaperWidth(short width);
  void GetPaperDimensions(long* width, long* length) const;
  bool SetPaperDimensions(long width, long length);
  // The driver's papers and their sizes (same order); the count.
  int GetPaperSizes(std::vector<POINT>* sizes) const;
  int GetPaperList(std::vector<short>* ids) const;
  DWORD GetSupportedFields() const { return m_fields; }

  DEVMODEA* m_pDevMode = nullptr;
  const DEVNAMES* m_pDevNames = nullptr;

 private:
  HGLOBAL m_hDevMode, m_hDevNames;
  DWORD m_fields = 0;
  std::vector<AfxPaperSize> m_papers;
};

// The papers of a printer by name (with a null output only the count).
int GetPrinterPaperList(const char* device, std::vector<short>* ids);
