// The projection page of the import's options sheet over CProjectionPage:
// preset from the last import projection, its datum choice and input
// units, with a notice naming the file; read back when the sheet closes
// with OK.
#include "reproject/ImportProjectionPage.h"

#include <memory>
#include <string>

#include "data/Import.h"
#include "data/ImportOptionsSheet.h"
#include "reproject/ProjectionDialogs.h"

namespace {

std::string NamePart(const char* path)
{
  const std::string p = path ? path : "";
  const size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

class ImportProjectionChooser : public ImportProjectionPage {
 public:
  explicit ImportProjectionChooser(const ImportOptionsRequest& request)
  {
    m_page.m_strCaption = "What projection info does the import file contain?";
    m_page.choice.projection = request.projection;
    m_page.choice.withUnknown = true;
    m_page.choice.applyDatum = request.applyDatum;
    m_page.choice.unitsHidden = false;
    m_page.choice.units = request.inputUnits;
    m_page.hideLimits = true;
    m_page.infoLine1 = ("No projection was found in " + NamePart(request.fileName) + ".").c_str();
    m_page.infoLine2 = "Please manually assign one.";
  }
  CPropertyPage* Page() override { return &m_page; }
  bool Read(ImportOptionsRequest& request) override
  {
    if (!m_page.valid)
      return false;
    request.projection = m_page.choice.projection;
    request.applyDatum = m_page.choice.applyDatum;
    request.inputUnits = m_page.choice.units;
    return true;
  }

 private:
  CProjectionPage m_page;
};

std::unique_ptr<ImportProjectionPage> MakeImportProjectionPage(const ImportOptionsRequest& request)
{
  return std::make_unique<ImportProjectionChooser>(request);
}

}  // namespace

void InstallImportProjectionPage() { SetImportProjectionPageFactory(&MakeImportProjectionPage); }
