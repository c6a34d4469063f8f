// The number forms both ways. Text to number: any bytes as a typed field, a numeric answer
// and a text answer. Number to text: the first four bytes as a single-precision value (any
// bit pattern that is finite) and the first two as a 16-bit answer, in the console form, the
// "##.##" form and a measure's field text, each read back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/pc/line_input.h"
#include "platform/pc/number_forms.h"
#include "screen/plot_size_form.h"

namespace picpress {
namespace {

[[noreturn]] void Fail(const std::string& what, std::string_view text) {
  std::fprintf(stderr, "number forms: %s\n  text \"", what.c_str());
  for (unsigned char c : text) std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02x", c);
  std::fprintf(stderr, "\"\n");
  std::abort();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

void CheckTextToNumber(std::string_view text) {
  const float value = TextToNumber(text);
  if (!std::isfinite(value)) Fail("a field reads as " + std::to_string(value), text);
  const NumberScan scan = ScanNumber(text);
  if (scan.end > text.size()) Fail("the number runs past the text", text);
  if (!scan.anyDigit && (scan.value != 0 || value != 0)) Fail("no digit, yet a value", text);
  // The number is the text up to its end: what follows changes nothing.
  if (TextToNumber(text.substr(0, scan.end)) != value)
    Fail("the field reads otherwise without what follows the number", text);
}

void CheckAnswers(std::string_view text) {
  const NumericAnswer number = ParseNumericAnswer(text);
  if (number.status == AnswerStatus::Ok && !Trimmed(text).empty()) {
    const NumberScan scan = ScanNumber(Trimmed(text));
    if (!scan.anyDigit) Fail("a number answer without a digit", text);
    if (std::fabs(scan.value - number.value) > 0.5)
      Fail("the answer " + std::to_string(number.value) + " is not the typed number rounded", text);
  }
  if (number.status != AnswerStatus::Ok && number.value != 0) Fail("a refused answer with a value", text);
  // Blanks around an answer are no part of it.
  const NumericAnswer padded = ParseNumericAnswer("  " + std::string(text) + " \t");
  if (padded.status != number.status || padded.value != number.value)
    Fail("blanks around the answer change it", text);

  const TextAnswer answer = ParseTextAnswer(text);
  if (answer.status != AnswerStatus::Ok) {
    if (!answer.value.empty()) Fail("a refused text answer with a value", text);
    if (text.find(',') == std::string_view::npos && text.find('"') == std::string_view::npos)
      Fail("a text answer refused without a comma or a quote", text);
    return;
  }
  if (answer.value.size() > text.size()) Fail("the text answer is longer than the text", text);
  if (text.find(answer.value) == std::string_view::npos)
    Fail("the text answer is not a part of the text", text);
  const std::string_view trimmed = Trimmed(text);
  if (!trimmed.empty() && trimmed.front() == '"') {
    if (answer.value.find('"') != std::string::npos) Fail("a quoted answer holds a quote", text);
  } else {
    if (answer.value != trimmed) Fail("an unquoted answer is not the trimmed text", text);
    if (answer.value.find(',') != std::string::npos) Fail("an unquoted answer holds a comma", text);
  }
}

// The difference from v that reading back seven significant digits may leave: half a unit of
// the seventh digit, and a unit in the last place for the rounding to single precision.
double ReadBackTolerance(float v) {
  const float a = std::fabs(v);
  const double ulp = 2.0 * (static_cast<double>(a) - std::nextafter(a, 0.0f));
  return 5e-7 * a + ulp;
}

void CheckNumberToText(float v, std::string_view input) {
  const std::string text = NumberToText(v);
  const std::string shown = "NumberToText(" + std::to_string(v) + ") = \"" + text + "\"";
  if (text.empty() || text[0] != (v < 0 ? '-' : ' ')) Fail(shown + " has the wrong sign position", input);
  if (text.size() > 13) Fail(shown + " is longer than 13 characters", input);
  if (text.find(' ', 1) != std::string::npos) Fail(shown + " holds a blank", input);
  if (ConsoleNumber(v) != text + " ") Fail("the console form of " + shown + " is not it and a blank", input);
  const NumberScan scan = ScanNumber(text);
  if (scan.end != text.size()) Fail(shown + " does not read as one number", input);
  const float back = TextToNumber(text);
  if (std::fabs(static_cast<double>(back) - v) > ReadBackTolerance(v))
    Fail(shown + " reads back as " + std::to_string(back), input);

  // "##.##": five characters, or "%" and the whole text; either way the value to two places.
  const std::string hash = FormatHashHashDotHashHash(v);
  const std::string hashShown = "\"##.##\" of " + std::to_string(v) + " = \"" + hash + "\"";
  if (hash.size() < 5 || (hash.size() > 5) != (hash[0] == '%'))
    Fail(hashShown + " has the wrong width", input);
  const std::string_view digits = std::string_view(hash).substr(hash[0] == '%' ? 1 : 0);
  const NumberScan hashScan = ScanNumber(digits);
  if (hashScan.end != digits.size()) Fail(hashShown + " does not read as one number", input);
  // The text is exact; reading it into a double may cost a unit in the last place of that.
  if (std::fabs(hashScan.value - static_cast<double>(v)) > 0.005 + 1e-12 + std::fabs(v) * 0x1p-52)
    Fail(hashShown + " is not the value to two places", input);

  // A measure's field holds five characters and keeps the sign of the value.
  const std::string field = MeasureFieldText(v);
  if (field.size() != static_cast<size_t>(kEditBufferWidth))
    Fail("the field text \"" + field + "\" of " + std::to_string(v) + " is not five characters", input);
  const float fieldBack = TextToNumber(field);
  if ((v < 0 && fieldBack > 0) || (v > 0 && fieldBack < 0))
    Fail("the field text \"" + field + "\" of " + std::to_string(v) + " reads back with the other sign",
         input);
  if (text.size() - (text[0] == ' ') <= field.size() && fieldBack != back)
    Fail("the field text \"" + field + "\" of " + std::to_string(v) + " reads back otherwise", input);
}

void CheckWholeNumber(int16_t n, std::string_view input) {
  const std::string text = ConsoleNumber(static_cast<int32_t>(n));
  const NumericAnswer answer = ParseNumericAnswer(text);
  if (answer.status != AnswerStatus::Ok || answer.value != n)
    Fail("the console form \"" + text + "\" does not answer " + std::to_string(n), input);
  if (NumberToText(static_cast<float>(n)) + " " != text)
    Fail("the whole number " + std::to_string(n) + " has two console forms", input);
  // Shifted out of the 16-bit range, the number overflows.
  const int32_t beyond = n < 0 ? n - 32768 - 1 : n + 32768;
  if (ParseNumericAnswer(ConsoleNumber(beyond)).status != AnswerStatus::Overflow)
    Fail("the answer " + std::to_string(beyond) + " does not overflow", input);
}

}  // namespace
}  // namespace picpress

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace picpress;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckTextToNumber(text);
  CheckAnswers(text);
  if (size >= 2) {
    int16_t n;
    std::memcpy(&n, data, sizeof n);
    CheckWholeNumber(n, text);
  }
  if (size >= 4) {
    float v;
    std::memcpy(&v, data, sizeof v);
    if (std::isfinite(v)) CheckNumberToText(v, text);
  }
  return 0;
}
