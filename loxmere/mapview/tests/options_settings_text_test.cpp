// The settings-file text behind the Options sheet's Default Settings page:
// option lists of record comments, headings, and edited lines kept behind
// the text that was read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapview/OptionsSheet.h"

namespace {

// Reduces the options to their labels, so that one comparison covers count, order and exact text,
// blanks included.
std::vector<std::string> Labels(const std::vector<SettingOption>& options)
{
  std::vector<std::string> out;
  for (const SettingOption& o : options)
    out.push_back(o.label);
  return out;
}

}  // namespace

TEST(SettingOptions, LabelsAndDescriptionOfAnOptionList)
{
  std::vector<SettingOption> options;
  std::string description;
  // The description is the text before "$Opt(", with its blanks untouched.
  ASSERT_TRUE(ParseSettingOptions(" how to reduce $Opt(t=0,f=1,i=2)", options, &description));
  EXPECT_EQ(description, " how to reduce ");
  EXPECT_EQ(Labels(options), (std::vector<std::string>{"t", "f", "i"}));
  // A comment without an option list also empties the vector, so the three options of the previous
  // call do not linger. The description pointer may be null.
  EXPECT_FALSE(ParseSettingOptions(" a plain comment", options, nullptr));
  EXPECT_TRUE(options.empty());
  // the closing parenthesis is not looked for; blanks after "=" are skipped
  ASSERT_TRUE(ParseSettingOptions("$Opt(No = 0, Yes = 1", options, nullptr));
  // A label runs up to the "=", so the blank in front of it belongs to the label.
  EXPECT_EQ(Labels(options), (std::vector<std::string>{"No ", "Yes "}));
}

TEST(SettingOptions, EntriesAndStoredValuesFollowTheWrittenNumbers)
{
  std::vector<SettingOption> options;
  ASSERT_TRUE(ParseSettingOptions("sizing $Opt(Exact=1,Proportional=2)", options, nullptr));
  // Entries count from 1, and 0 means that no label carries the value. A leading blank is skipped,
  // so " 2" still finds entry 2.
  const struct {
    const char* value;
    int entry;
  } cases[] = {
      {"1", 1}, {"2", 2}, {"", 0}, {"0", 0}, {"3", 0}, {"-1", 0}, {"abc", 0}, {" 2", 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SettingOptionEntry(options, c.value), c.entry) << '"' << c.value << '"';
  // the stored value is the label's number, not its position
  EXPECT_EQ(SettingOptionValue(options, 1), "1");
  EXPECT_EQ(SettingOptionValue(options, 2), "2");
  EXPECT_EQ(SettingOptionValue(options, 0), "");
  // a label without a number stands for its position
  ASSERT_TRUE(ParseSettingOptions("$Opt(a=,b=,c=)", options, nullptr));
  // The positions count from 0: a, b and c stand for 0, 1 and 2, so the value "2" is found at
  // entry 3.
  EXPECT_EQ(SettingOptionEntry(options, "2"), 3);
  EXPECT_EQ(SettingOptionValue(options, 3), "2");
}

TEST(SettingOptions, ValueSevenOfThreeLabelsIsTheInternalDefault)
{
  std::vector<SettingOption> options;
  ASSERT_TRUE(ParseSettingOptions("method $Opt(d=0,i=1,k=2)", options, nullptr));
  // The numbers start at 0 here, so value and entry differ by one.
  EXPECT_EQ(SettingOptionEntry(options, "2"), 3);
  EXPECT_EQ(SettingOptionEntry(options, "7"), 0);
}

TEST(SettingsText, LinesSplitAtEveryBreakAndEditedLinesMoveBehindTheText)
{
  CSettingsText text;
  // The text mixes CR LF, an empty line and a lone CR. Empty lines are not counted, which leaves
  // four lines, numbered from 0.
  text.SetText("; $Hdr(Printing)\r\nprCollate* = 1 ; collate\r\n\r\nprReduce* = ; reduce\rlast = 0");
  ASSERT_EQ(text.GetLineCount(), 4);
  EXPECT_EQ(text.GetLine(1), "prCollate* = 1 ; collate");
  EXPECT_EQ(text.GetLine(3), "last = 0");
  std::string heading;
  EXPECT_TRUE(SettingHeading(" $Hdr(Printing)", heading));
  EXPECT_EQ(heading, "Printing");
  EXPECT_TRUE(SettingHeading(" $Hdr(Unclosed", heading));
  EXPECT_EQ(heading, "Unclosed");
  EXPECT_FALSE(SettingHeading(" plain", heading));

  const size_t read = text.ReadLength();
  EXPECT_FALSE(text.IsEdited(1));
  // With a null value the line keeps its name and comment but loses the "1", and the "*" after the
  // name becomes "+".
  ASSERT_TRUE(text.ReplaceLine(1, 1, nullptr));
  EXPECT_TRUE(text.IsEdited(1));
  EXPECT_FALSE(text.IsEdited(2));
  // The heading line has 16 characters and its CR LF two more, so the original line still starts
  // at offset 18.
  EXPECT_EQ(text.Buffer().substr(0, read).find("prCollate* = 1"), 18u);  // the text read stays
  const std::string edited = text.GetLine(1);
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  EXPECT_EQ(edited.rfind("prCollate+", 0), 0u) << edited;
  EXPECT_NE(edited.find("; collate"), std::string::npos);
  EXPECT_EQ(edited.find('1'), std::string::npos) << edited;
}
