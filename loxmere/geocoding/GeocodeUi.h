// What the geocoder needs of the user interface: the file choice of the
// conversion, message boxes with their own captions, and the status gauge
// of long runs. The program installs its windows' form; without one the
// engine runs silently (automation, tests) and nothing is cancelled.
#pragma once

#include <string>

class IGeocodeUi {
public:
  virtual ~IGeocodeUi() = default;
  // The ".gbs" files to convert, in the multiple-selection list form.
  virtual bool ChooseStreetSources(std::string* fileList) { return false; }
  virtual void ShowMessage(const std::string& text, const std::string& caption) {}
  // 1 yes, 2 no.
  virtual int AskYesNo(const std::string& text, const std::string& caption) { return 2; }
  // The gauge: begun with its text and the count, stepped, ended; Step
  // returns false when the user cancelled.
  virtual void BeginGauge(const std::string& text, long count) {}
  virtual bool StepGauge(long done) { return true; }
  virtual void EndGauge() {}
};

IGeocodeUi& GeocodeUi();
// Installs a user interface (null restores the silent one); the previous one.
IGeocodeUi* SetGeocodeUi(IGeocodeUi* ui);
