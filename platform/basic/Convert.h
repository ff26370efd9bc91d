// Conversions between the engine's types and the operators on Variants.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "basic/Value.h"

namespace basic {

// Rounds half to even, as every conversion to a whole number does.
double RoundEven(double v);

int16_t ToInteger(const Value& v);
int32_t ToLong(const Value& v);
uint8_t ToByte(const Value& v);
float ToSingle(const Value& v);
double ToDouble(const Value& v);
int64_t ToCurrency(const Value& v);  // scaled by 10 000
double ToDate(const Value& v);
bool ToBool(const Value& v);
std::string ToStr(const Value& v);
// Converts to the declared type vt (vtVariant keeps the value); throws 13, 6, 94.
Value ConvertTo(const Value& v, uint16_t vt);

// Number text as CStr writes it: up to 15 significant digits, "1E+20" forms.
std::string NumberText(double v, int digits = 15);
std::string CurrencyText(int64_t scaled);
// A whole number text, or a decimal with optional exponent, with blanks
// around; "&H" and "&O" prefixes. nullopt when the text is no number.
std::optional<double> ParseNumber(const std::string& text);
// Val: the number at the start of the text, 0 when none.
double ValOf(const std::string& text);

// Dates as day numbers from 1899-12-30, the fraction the time of day.
double DateSerialOf(int year, int month, int day);  // months and days roll over
void DateParts(double date, int& year, int& month, int& day);
void TimeParts(double date, int& hour, int& minute, int& second);
int WeekdayOf(double date);  // 1 = Sunday
std::string DateText(double date);
std::optional<double> ParseDate(const std::string& text);

enum class BinOp : uint8_t { Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat, And, Or, Xor, Eqv, Imp };
Value Arith(BinOp op, const Value& a, const Value& b);
Value Negate(const Value& a);
Value NotOf(const Value& a);
// -1, 0, 1, or 2 when either side is Null.
int CompareValues(const Value& a, const Value& b, bool textCompare);
bool Like(const std::string& s, const std::string& pattern, bool textCompare);

std::string TypeNameOf(const Value& v);

}  // namespace basic
