/*
 * Tests the data-access layer against real SQLite files through the installed ODBC driver, and its
 * string and value helpers on their own. The database tests build a fresh file from kFixture in a
 * temporary directory with the sqlite3 command-line program, so they need both that program and a
 * SQLite driver on the machine. The remaining tests touch no database.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "dataaccess/Ado.h"
#include "testsupport/TempDir.h"

using namespace dataaccess;
using lxtest::TempDir;

namespace {

// A SQLite file made by the sqlite3 program from the statements.
std::string MakeDatabase(const TempDir& dir, const std::string& sql)
{
  std::string db = dir.File("test.db"), script = dir.File("make.sql");
  // The temporary stream is closed at the end of this statement, so the script is completely
  // written before the shell reads it.
  std::ofstream(script) << sql;
  std::string cmd = "sqlite3 " + db + " < " + script;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return a string.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return db;
}

// The names with a blank force quoting. The first row has a value in each column; the second mixes
// nulls with a negative decimal and a false boolean. The blob starts with a zero byte, so code
// that treats it as a C string would lose it.
const char kFixture[] = R"(
CREATE TABLE "my table" ("first name" TEXT, amount DECIMAL(12,3), born DATE, seen TIMESTAMP, ok BOOLEAN,
  n INTEGER, big BIGINT, x DOUBLE, picture BLOB);
INSERT INTO "my table" VALUES ('Ann', 12.345, '2024-03-05', '2024-03-05 13:30:15', 1, 7, 5000000000, 2.5, x'00FF10');
INSERT INTO "my table" VALUES (NULL, -0.5, NULL, NULL, 0, NULL, NULL, NULL, NULL);
CREATE TABLE plain (a INTEGER);
CREATE VIEW v AS SELECT * FROM plain;
)";

}  // namespace

TEST(Ado, TablesFieldsAndValuesOfASqliteFile)
{
  TempDir dir;
  std::string db = MakeDatabase(dir, kFixture);
  Connection c;
  c.Open(SqliteConnectionString(db), "", "", 0);
  EXPECT_EQ(c.State(), adStateOpen);
  EXPECT_EQ(c.IdentifierQuote(), "\"");

  auto schema = c.OpenSchema(adSchemaTables);
  std::vector<std::pair<std::string, std::string>> tables;
  while (!schema->IsEOF()) {
    // Columns 2 and 3 of the schema are TABLE_NAME and TABLE_TYPE.
    tables.emplace_back(VariantToString(schema->GetFields().Item(2).Value),
                        VariantToString(schema->GetFields().Item(3).Value));
    EXPECT_EQ(schema->GetFields().Item(2).Name, "TABLE_NAME");
    schema->MoveNext();
  }
  schema->Close();
  // Searched for as pairs, so neither the driver's order nor additional tables matter.
  EXPECT_NE(std::find(tables.begin(), tables.end(), std::make_pair(std::string("my table"), std::string("TABLE"))),
            tables.end());
  EXPECT_NE(std::find(tables.begin(), tables.end(), std::make_pair(std::string("v"), std::string("VIEW"))),
            tables.end());

  Recordset rs;
  rs.CursorLocation = adUseClient;
  rs.Open(Command{&c, "SELECT * FROM \"my table\""}, adOpenStatic, adLockBatchOptimistic, adCmdUnknown);
  EXPECT_EQ(rs.RecordCount(), 2);
  // The reference is kept across MoveNext below, so the recordset must refill the same Fields
  // object for each record.
  Fields& f = rs.GetFields();
  ASSERT_EQ(f.Count(), 9);
  EXPECT_EQ(f.Item(0).Name, "first name");
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(f.Item(0).Value.vt, VT_BSTR);
  EXPECT_EQ(f.Item(0).Value.bstrVal, "Ann");
  EXPECT_EQ(f.Item(1).Value.vt, VT_DECIMAL);
  // 12.345 is held as the integer 12345 with scale 3, not as a rounded double.
  EXPECT_EQ(f.Item(1).Value.decVal.scale, 3);
  EXPECT_EQ(f.Item(1).Value.decVal.Lo64, 12345u);
  EXPECT_EQ(f.Item(2).Value.vt, VT_DATE);
  // 2024-03-05 is 45356 days after 1899-12-30.
  EXPECT_DOUBLE_EQ(f.Item(2).Value.date, 45356);
  EXPECT_EQ(f.Item(3).Value.vt, VT_DATE);
  // 13:30:15 is 48615 seconds, about 0.56267 of a day; the tolerance of 1e-9 days is roughly 0.09
  // ms.
  EXPECT_NEAR(f.Item(3).Value.date, 45356 + (13 * 3600 + 30 * 60 + 15) / 86400.0, 1e-9);
  EXPECT_EQ(f.Item(4).Value.vt, VT_BOOL);
  EXPECT_EQ(f.Item(4).Value.boolVal, VARIANT_TRUE);
  EXPECT_EQ(f.Item(5).Value.vt, VT_I4);
  EXPECT_EQ(f.Item(5).Value.llVal, 7);
  EXPECT_EQ(f.Item(6).Value.vt, VT_I8);
  // Five billion doesn't fit 32 bits, so a truncated read would show here.
  EXPECT_EQ(f.Item(6).Value.llVal, 5000000000LL);
  EXPECT_EQ(f.Item(7).Value.vt, VT_R8);
  EXPECT_EQ(f.Item(8).Value.vt, VT_ARRAY | VT_UI1);
  // ASSERT stops the test before the next line would dereference a null pointer.
  ASSERT_NE(f.Item(8).Value.parray, nullptr);
  EXPECT_EQ(f.Item(8).Value.parray->bytes, (std::vector<uint8_t>{0x00, 0xFF, 0x10}));
  rs.MoveNext();
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(f.Item(0).Value.vt, VT_NULL);
  EXPECT_EQ(f.Item(2).Value.vt, VT_NULL);
  // The sign is a flag of its own, apart from the magnitude.
  EXPECT_EQ(f.Item(1).Value.decVal.sign, DECIMAL_NEG);
  EXPECT_EQ(f.Item(4).Value.boolVal, VARIANT_FALSE);
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  // Reaching the end is a normal state, but moving on from there is an error.
  EXPECT_THROW(rs.MoveNext(), ComError);
  rs.Close();
  EXPECT_EQ(rs.State(), adStateClosed);
  c.Close();
  EXPECT_EQ(c.State(), adStateClosed);
}

TEST(Ado, FailuresThrowWithTheDriversDescription)
{
  TempDir dir;
  std::string db = MakeDatabase(dir, kFixture);
  Connection c;
  try {
    c.Open("Driver=No Such Driver;Database=x;", "", "", 0);
    // Reached only if Open does not throw; FAIL then records the failure and leaves the test.
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), kErrUnspecified);
    EXPECT_FALSE(e.Description().empty());
  }
  // The same object is used again, so a failed Open must leave it able to open.
  c.Open(SqliteConnectionString(db), "", "", 0);
  Recordset rs;
  try {
    rs.Open(Command{&c, "SELECT * FROM nowhere"}, adOpenStatic, adLockBatchOptimistic, adCmdUnknown);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), kErrInCommand);
    // The table name can only come from the driver's own message, which shows that it is passed
    // on.
    EXPECT_NE(e.Description().find("nowhere"), std::string::npos) << e.Description();
  }
  // A failed Open leaves the recordset closed, and asking a closed one for its end throws instead
  // of answering true.
  EXPECT_EQ(rs.State(), adStateClosed);
  EXPECT_THROW(rs.IsEOF(), ComError);
}

TEST(Ado, ConnectionStrings)
{
  EXPECT_EQ(QuoteConnectionValue("plain"), "plain");
  // The ";" calls for braces, and the "}" inside is doubled so that it does not end the value.
  EXPECT_EQ(QuoteConnectionValue("a;b}c"), "{a;b}}c}");
  // Only the value goes; the key and its "=" stay.
  EXPECT_EQ(ConnectionStringWithoutPasswords("Driver=SQLite3;UID=ann;PWD=secret;Database=/x.db"),
            "Driver=SQLite3;UID=ann;PWD=;Database=/x.db");
  // The first value runs to the single "}" after c: the ";" inside the braces and the doubled "}}"
  // do not end it. Keys match in any case and with blanks around them.
  EXPECT_EQ(ConnectionStringWithoutPasswords("password={a;b}};c};pwd = x; Password=y"), "password=;pwd =; Password=");
  std::string cs = SqliteConnectionString("/tmp/a;b.db", "SQLite3");
  EXPECT_EQ(cs, "Driver=SQLite3;Database={/tmp/a;b.db};");
}

TEST(Ado, QuotedIdentifiersCannotBreakOut)
{
  EXPECT_EQ(QuoteIdentifier("my table", "\""), "\"my table\"");
  // The quote inside the name is doubled, so the rest stays part of the identifier instead of
  // becoming a second statement.
  EXPECT_EQ(QuoteIdentifier("a\"; DROP TABLE t; --", "\""), "\"a\"\"; DROP TABLE t; --\"");
  // An opening "[" is closed by "]", so "]" is the character to double.
  EXPECT_EQ(QuoteIdentifier("x]y", "["), "[x]]y]");
  EXPECT_EQ(QuoteIdentifier("x`y", "`"), "`x``y`");
}

TEST(Ado, VariantValues)
{
  DECIMAL d;
  ASSERT_TRUE(DecimalFromString("-12.345", &d));
  EXPECT_EQ(d.sign, DECIMAL_NEG);
  EXPECT_EQ(d.scale, 3);
  EXPECT_DOUBLE_EQ(DecimalToDouble(d), -12.345);
  // The largest magnitude fills all three 32-bit limbs; the next number, below, carries out of the
  // top one and is refused.
  ASSERT_TRUE(DecimalFromString("79228162514264337593543950335", &d));  // 2^96 - 1
  EXPECT_EQ(d.Hi32, 0xFFFFFFFFu);
  EXPECT_FALSE(DecimalFromString("79228162514264337593543950336", &d));
  EXPECT_FALSE(DecimalFromString("1e5", &d));
  VARIANT v;
  v.vt = VT_BOOL;
  v.boolVal = VARIANT_TRUE;
  double x = 0;
  ASSERT_TRUE(FieldValueToDouble(v, &x));
  EXPECT_EQ(x, -1);
  v.vt = VT_DATE;
  v.date = 45356.5;
  // Half a day is noon; the whole number below has no time part, so only the date is written.
  EXPECT_EQ(VariantToString(v), "2024-03-05 12:00:00");
  v.date = 45356;
  EXPECT_EQ(VariantToString(v), "2024-03-05");
  EXPECT_STREQ(VariantTypeName(VT_UI1), "VT_UI1");
  EXPECT_STREQ(VariantTypeName(VT_BLOB), "VT_BLOB");
  EXPECT_STREQ(VariantTypeName(VT_DECIMAL), "");
}
