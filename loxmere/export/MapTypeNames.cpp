/*
 * Turns map type ids 1080 to 1092 into wizard names and a heading line.
 */
#include "export/MapTypeNames.h"

const char* MapTypeWizardName(int id)
{
  return id >= 1080 && id <= 1092 ? g_mapTypeNames[id - 1080] : nullptr;
}

std::string MapWizardTypeLine(int id)
{
  const char* name = MapTypeWizardName(id);
  return name ? std::string(" Map Type - ") + name + "\r\n\r\n" : std::string();
}
