#include <gtest/gtest.h>

#include "com/Registrar.h"
#include "win/registry.h"

namespace {

std::string DefaultOf(const char* key)
{
  char buf[512] = {0};
  // The size goes in as the buffer's capacity in bytes and comes back as the length of the data.
  LONG size = sizeof buf;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key, buf, &size) != ERROR_SUCCESS)
    return "<none>";
  return buf;
}

std::string NamedOf(const char* key, const char* name)
{
  HKEY h;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
    return "<none>";
  char buf[512] = {0};
  DWORD size = sizeof buf, type = 0;
  LONG r = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(h);
  return r == ERROR_SUCCESS ? std::string(buf) : "<none>";
}

const char kScript[] = R"(HKCR
{
	Test.Thing.1 = s 'A thing'
	{
		CLSID = s '{11111111-2222-3333-4444-555555555555}'
	}
	NoRemove TestCLSID
	{
		ForceRemove {11111111-2222-3333-4444-555555555555} = s 'A thing'
		{
			LocalServer32 = s '%MODULE% /Automation'
			ForceRemove 'Programmable'
			val AppID = s '{7C887893-B3B5-4fba-9BD1-24A3F2CB7617}'
		}
	}
}
)";

TEST(Registrar, RegistersAndRemovesAScript)
{
  std::string error;
  ASSERT_TRUE(com::RunRegistrationScript(kScript, {{"MODULE", "/opt/x/prog"}}, true, &error)) << "[" << error << "]";
  EXPECT_EQ(DefaultOf("Test.Thing.1"), "A thing");
  EXPECT_EQ(DefaultOf("Test.Thing.1\\CLSID"), "{11111111-2222-3333-4444-555555555555}");
  const char* clsKey = "TestCLSID\\{11111111-2222-3333-4444-555555555555}";
  EXPECT_EQ(DefaultOf((std::string(clsKey) + "\\LocalServer32").c_str()), "/opt/x/prog /Automation");
  EXPECT_EQ(NamedOf(clsKey, "AppID"), "{7C887893-B3B5-4fba-9BD1-24A3F2CB7617}");
  // The script gives Programmable no value, so opening the key is what shows that it exists.
  HKEY h;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (std::string(clsKey) + "\\Programmable").c_str(), 0, KEY_READ, &h),
            ERROR_SUCCESS);
  RegCloseKey(h);

  ASSERT_TRUE(com::RunRegistrationScript(kScript, {{"MODULE", "/opt/x/prog"}}, false, &error)) << error;
  EXPECT_EQ(DefaultOf("Test.Thing.1"), "<none>");
  EXPECT_EQ(DefaultOf(clsKey), "<none>");
  // the NoRemove key stays
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "TestCLSID", 0, KEY_READ, &h), ERROR_SUCCESS);
  RegCloseKey(h);
}

TEST(Registrar, ABadScriptWritesNothing)
{
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"HKCR\n{\n\tBad.Thing = s 'x'\n\t{\n\t\tCLSID = q 'y'\n\t}\n}\n", "line 5: unknown value type 'q'"},
      {"HKCR\n{\n\tBad.Thing = s 'x\n}\n", "line 3: a text runs past its line"},
      {"HKCR\n{\n\tBad.Thing = s '%NOPE%'\n}\n", "line 3: unknown substitution %NOPE%"},
      {"HKXX\n{\n}\n", "line 1: unknown root 'HKXX'"},
      {"HKCR\n{\n\tBad.Thing = s 'x'\n", "line 4: '}' missing"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(com::RunRegistrationScript(c.script, {}, true, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(DefaultOf("Bad.Thing"), "<none>");
  }
}

} // namespace
