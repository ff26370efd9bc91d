/*
 * Turns button art text into ARGB pixel images. ParseToolBarArt walks the text with one cursor
 * that the outer loop and the row loop share: a colour line fills a lookup table, and an image
 * line takes its command numbers and then consumes the lines that follow it as pixel rows. Pixels
 * are resolved while the rows are read, so a colour has to be defined above the first image that
 * uses it. ArtImageList runs the parser and arranges the result by number in an image list.
 */
#include "shell/ArtText.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <map>

#include "afx/Controls.h"

namespace {
// The parser leaves width and height of ToolBarImage at their defaults, so these two constants
// have to agree with the defaults in the header.
constexpr int kWidth = 16;
constexpr int kHeight = 15;

// The next line of `text` from `pos` without its line break (LF, CR LF or CR).
bool NextLine(std::string_view text, size_t& pos, std::string_view& line)
{
  if (pos >= text.size())
    return false;
  size_t end = text.find_first_of("\r\n", pos);
  if (end == std::string_view::npos)
    end = text.size();
  line = text.substr(pos, end - pos);
  // CR LF has to count as one break; taken as two it would put an empty line after every pixel
  // row, and an empty line ends an image with an error.
  if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
    pos = end + 2;
  else
    pos = end < text.size() ? end + 1 : end;
  return true;
}

std::string_view TrimRight(std::string_view s)
{
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> Words(std::string_view s)
{
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
      ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t')
      ++j;
    if (j > i)
      words.push_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

bool ParseNumber(std::string_view word, int base, uint64_t& value)
{
  if (word.empty())
    return false;
  // The end pointer test refuses trailing text: "12x" stops at the x and fails, and so does "0x1F"
  // in base 16, as from_chars takes no prefix.
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  return ec == std::errc() && end == word.data() + word.size();
}

bool IsDecimal(std::string_view word)
{
  if (word.empty())
    return false;
  for (char ch : word)
    if (ch < '0' || ch > '9')
      return false;
  return true;
}

std::string Quoted(char ch)
{
  // Blanks, control characters and bytes from 0x7F up are shown in hex. The cast to unsigned char
  // keeps the byte 0xE9 from being printed as 0xFFFFFFE9 where char is signed.
  if (ch >= 0x21 && ch < 0x7f)
    return std::string("'") + ch + "'";
  char buf[16];
  snprintf(buf, sizeof buf, "0x%02X", unsigned(static_cast<unsigned char>(ch)));
  return buf;
}
}  // namespace

bool ParseToolBarArt(std::string_view text, std::vector<ToolBarArtImage>& out, std::string& error)
{
  error.clear();
  std::array<bool, 256> known{};
  std::array<uint32_t, 256> colours{};
  std::map<UINT, int> seen;  // command -> line of its image
  size_t pos = 0;
  int lineNo = 0;
  std::string_view line;
  auto fail = [&](int at, const std::string& what) {
    error = "line " + std::to_string(at) + ": " + what;
    return false;
  };

  while (NextLine(text, pos, line)) {
    ++lineNo;
    line = TrimRight(line);
    // A line that is not empty after trimming has at least one word, so words[0] exists below.
    // Comments are recognised only here, between images; inside one, a line beginning with '#' is
    // read as a pixel row and fails, since '#' cannot be a colour.
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<std::string_view> words = Words(line);
    if (words[0] == "colour") {
      if (words.size() < 3)
        return fail(lineNo, "a colour needs a character and a value");
      if (words[1].size() != 1 || words[1][0] == '#')
        return fail(lineNo, "a colour is one character other than '#'");
      uint64_t value = 0;
      // Exactly eight digits keep the value within 32 bits, so the later cast to uint32_t loses
      // nothing.
      if (words[2].size() != 8 || !ParseNumber(words[2], 16, value))
        return fail(lineNo, "colour value \"" + std::string(words[2]) + "\" is not 8 hex digits (AARRGGBB)");
      unsigned char ch = static_cast<unsigned char>(words[1][0]);
      if (known[ch])
        return fail(lineNo, "colour " + Quoted(char(ch)) + " is defined twice");
      known[ch] = true;
      colours[ch] = uint32_t(value);
      continue;
    }
    if (words[0] != "image")
      return fail(lineNo, "unexpected text \"" + std::string(line) + "\"");

    ToolBarArtImage img;
    // When the text ends inside an image there is no current line to blame, so that error names
    // the line the image began on.
    const int headLine = lineNo;
    // The loop stops at the first word that is not all digits, and the rest of the line is
    // ignored: "image 5 12 save" gives the commands 5 and 12.
    for (size_t i = 1; i < words.size() && IsDecimal(words[i]); ++i) {
      uint64_t id = 0;
      if (!ParseNumber(words[i], 10, id) || id == 0 || id > 0xFFFF)
        return fail(lineNo, "command \"" + std::string(words[i]) + "\" is out of range");
      // emplace keeps the earlier entry, so on a duplicate the iterator still holds the line that
      // claimed the command first. This also catches a number repeated within one line.
      auto [it, fresh] = seen.emplace(UINT(id), lineNo);
      if (!fresh)
        return fail(lineNo, "command " + std::to_string(id) + " already has the image of line " +
                                std::to_string(it->second));
      img.commands.push_back(UINT(id));
    }
    if (img.commands.empty())
      return fail(lineNo, "an image needs at least one command");
    const std::string name = "image " + std::to_string(img.commands.front());

    img.image.argb.reserve(kWidth * kHeight);
    for (int row = 0; row < kHeight; ++row) {
      if (!NextLine(text, pos, line))
        return fail(headLine, name + " has " + std::to_string(row) + " rows, expected " + std::to_string(kHeight));
      ++lineNo;
      line = TrimRight(line);
      if (line.empty() || line.find_first_of(" \t") != std::string_view::npos)
        return fail(lineNo, name + " has " + std::to_string(row) + " rows, expected " + std::to_string(kHeight));
      if (int(line.size()) != kWidth)
        return fail(lineNo, "row " + std::to_string(row + 1) + " of " + name + " is " +
                                std::to_string(line.size()) + " pixels wide, expected " + std::to_string(kWidth));
      for (int x = 0; x < kWidth; ++x) {
        unsigned char ch = static_cast<unsigned char>(line[x]);
        if (!known[ch])
          return fail(lineNo, "unknown colour " + Quoted(char(ch)) + " in " + name);
        img.image.argb.push_back(colours[ch]);
      }
    }
    // An image is added only once its 15 rows are complete, so an error never leaves a partial
    // image in out.
    out.push_back(std::move(img));
  }
  return true;
}

CImageList ArtImageList(std::string_view text, int count)
{
  CImageList list;
  list.Create(kWidth, kHeight);
  std::vector<ToolBarArtImage> images;
  std::string error;
  // After an error the images read before it are still used, and the numbers that were not reached
  // get the blank image.
  ParseToolBarArt(text, images, error);
  const std::vector<uint32_t> none(kWidth * kHeight, 0);
  for (int number = 1; number <= count; ++number) {
    const ToolBarArtImage* found = nullptr;
    // Only the first command of an image counts as its number: one headed "image 3 7" fills place
    // 3 and not place 7.
    for (const ToolBarArtImage& image : images)
      if (!image.commands.empty() && image.commands.front() == UINT(number)) found = &image;
    // One image is added per number, found or not, which keeps index equal to number minus 1. The
    // size test guards against handing over fewer pixels than the blank has.
    list.Add(found && found->image.argb.size() == none.size() ? found->image.argb.data() : none.data());
  }
  return list;
}
