/*
 * Wraps the two global memory handles of a printer description and reads or changes the paper in
 * the device mode. The constructor locks both blocks and loads the printer's papers, the setters
 * write straight into the locked device mode, and Unlock or the destructor releases it. Each
 * setter also sets the matching dmFields bit, because GetPaperDimensions believes only fields
 * whose bit is set.
 */
#include "afx/PrinterPaper.h"

#include <cstdlib>

#include "afx/Printing.h"
#include "win/memory.h"

CPrinterPaper::CPrinterPaper(HGLOBAL hDevMode, HGLOBAL hDevNames) : m_hDevMode(hDevMode), m_hDevNames(hDevNames)
{
  if (hDevMode)
    m_pDevMode = static_cast<DEVMODEA*>(GlobalLock(hDevMode));
  if (hDevNames)
    m_pDevNames = static_cast<const DEVNAMES*>(GlobalLock(hDevNames));
  // With either block missing, m_fields stays 0 and the setters refuse.
  if (m_pDevMode && m_pDevNames) {
    // what the window system's printers let a program change
    m_fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES;
    m_papers = AfxGetPrinterPaperSizes(m_pDevMode->dmDeviceName);
  }
}

CPrinterPaper::~CPrinterPaper() { Unlock(); }

// Clearing the pointers makes a second call, such as the destructor's, do nothing. Afterwards the
// setters return false and GetPaperDimensions reports US Letter.
void CPrinterPaper::Unlock()
{
  if (m_pDevMode && m_hDevMode)
    GlobalUnlock(m_hDevMode);
  if (m_pDevNames && m_hDevNames)
    GlobalUnlock(m_hDevNames);
  m_pDevMode = nullptr;
  m_pDevNames = nullptr;
}

bool CPrinterPaper::SetPaperSize(short id)
{
  if (!m_pDevMode || !(m_fields & DM_PAPERSIZE))
    return false;
  m_pDevMode->dmPaperSize = id;
  m_pDevMode->dmFields |= DM_PAPERSIZE;
  return true;
}

bool CPrinterPaper::SetPaperLength(short length)
{
  if (!m_pDevMode || !(m_fields & DM_PAPERLENGTH))
    return false;
  m_pDevMode->dmPaperLength = length;
  m_pDevMode->dmFields |= DM_PAPERLENGTH;
  return true;
}

bool CPrinterPaper::SetPaperWidth(short width)
{
  if (!m_pDevMode || !(m_fields & DM_PAPERWIDTH))
    return false;
  m_pDevMode->dmPaperWidth = width;
  m_pDevMode->dmFields |= DM_PAPERWIDTH;
  return true;
}

void CPrinterPaper::GetPaperDimensions(long* width, long* length) const
{
  *width = 2159;  // US Letter
  *length = 2794;
  const DEVMODEA* dm = m_pDevMode;
  if (!dm)
    return;
  if (dm->dmFields & DM_PAPERSIZE) {
    // A custom paper counts here only with both lengths present; otherwise the defaults stand and
    // the single length below replaces its own side.
    if (dm->dmPaperSize == DMPAPER_USER && (dm->dmFields & DM_PAPERWIDTH) && (dm->dmFields & DM_PAPERLENGTH)) {
      *width = dm->dmPaperWidth;
      *length = dm->dmPaperLength;
      return;
    }
    for (const AfxPaperSize& p : m_papers)
      if (p.id == dm->dmPaperSize) {
        *width = p.width;
        *length = p.length;
        break;
      }
  }
  // Explicit lengths override the table: a paper listed as 2100 by 2970 with only a width of 2000
  // set gives 2000 by 2970.
  if (dm->dmFields & DM_PAPERWIDTH)
    *width = dm->dmPaperWidth;
  if (dm->dmFields & DM_PAPERLENGTH)
    *length = dm->dmPaperLength;
}

bool CPrinterPaper::SetPaperDimensions(long width, long length)
{
  if (!m_pDevMode || !(m_fields & DM_PAPERSIZE) || m_papers.empty())
    return false;
  // The match is strict: 2120 by 2950 finds a paper of 2100 by 2970, being 20 off each way, but a
  // side off by exactly 25 does not match.
  if (const AfxPaperSize* p = AfxFindPaperSize(m_papers, width, length, 25)) {
    SetPaperSize(p->id);
    // the paper's own size: no custom lengths beside it
    m_pDevMode->dmFields &= ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH);
    m_pDevMode->dmPaperWidth = m_pDevMode->dmPaperLength = 0;
    return true;
  }
  // The device mode holds lengths as short, so anything above 32767 would be cut by the casts
  // below.
  if ((m_fields & DM_PAPERLENGTH) && (m_fields & DM_PAPERWIDTH) && width > 0 && length > 0 && width <= 32767 &&
      length <= 32767) {
    SetPaperSize(DMPAPER_USER);
    SetPaperWidth(static_cast<short>(width));
    SetPaperLength(static_cast<short>(length));
    return true;
  }
  return false;
}

int CPrinterPaper::GetPaperSizes(std::vector<POINT>* sizes) const
{
  if (sizes) {
    sizes->clear();
    for (const AfxPaperSize& p : m_papers)
      sizes->push_back(POINT{p.width, p.length});
  }
  return static_cast<int>(m_papers.size());
}

int CPrinterPaper::GetPaperList(std::vector<short>* ids) const
{
  if (ids) {
    ids->clear();
    for (const AfxPaperSize& p : m_papers)
      ids->push_back(p.id);
  }
  return static_cast<int>(m_papers.size());
}

// Needs no device mode; a name the system does not know gives the common papers of
// AfxGetPrinterPaperSizes.
int GetPrinterPaperList(const char* device, std::vector<short>* ids)
{
  const std::vector<AfxPaperSize> papers = AfxGetPrinterPaperSizes(device);
  if (ids) {
    ids->clear();
    for (const AfxPaperSize& p : papers)
      ids->push_back(p.id);
  }
  return static_cast<int>(papers.size());
}
