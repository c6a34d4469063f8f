#pragma once
// The number forms of the console and the plot-size fields, written once:
// the console number form, number-to-text, text-to-number and the "##.##" format.
#include <cstdint>
#include <string>
#include <string_view>

namespace picpress {

// Number to text of a single-precision value: a sign position (blank or minus), then up to
// seven significant digits in fixed or E notation. 0.5 gives " .5", 1E7 gives " 1E+07".
std::string NumberToText(float v);
// The console number form: NumberToText followed by one blank. 60840 gives " 60840 ".
std::string ConsoleNumber(float v);
std::string ConsoleNumber(int32_t v);

// The five-character "##.##" form; a value that needs more room is the whole text behind "%".
std::string FormatHashHashDotHashHash(float v);

// Result of reading a number from text.
struct NumberScan {
  double value = 0;  // the value read (0 when no digit)
  float single = 0;  // the same text rounded straight to single precision
  bool anyDigit = false;
  bool overflow = false;  // the value does not fit where it is going
  size_t end = 0;         // index just past the last character that belonged to the number
};
// Reads a number as the BASIC runtime does: blanks, tabs, CR and LF skipped anywhere; an
// optional sign, digits with one point, an E or D exponent; &H hex, &O or & octal.
NumberScan ScanNumber(std::string_view text);
// Text to number of the plot-size fields: ScanNumber rounded to single precision; the rest of
// the text is ignored. A value beyond single precision gives the largest single value of its
// sign.
float TextToNumber(std::string_view text);

}  // namespace picpress
