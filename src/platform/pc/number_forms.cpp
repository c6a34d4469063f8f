#include "platform/pc/number_forms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/pc/program_end.h"

namespace picpress {
namespace {

// The exact decimal digits of a non-negative value in scientific form: digits[0] is the
// first significant digit and `exponent` its power of ten. 120 digits hold every float exactly.
struct ExactDecimal {
  std::string digits;
  int exponent = 0;
};

ExactDecimal Exact(double a) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.120e", a);
  ExactDecimal d;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  if (*p == 'e') d.exponent = std::atoi(p + 1);
  return d;
}

// Keeps `keep` digits, rounding half away from zero; may carry into a new leading digit.
void RoundDigits(ExactDecimal& d, int keep) {
  if (keep < 0) {
    d.digits = "0";
    return;
  }
  if (static_cast<size_t>(keep) >= d.digits.size()) return;
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
  if (i >= 0) {
    ++d.digits[i];
  } else {
    d.digits.insert(d.digits.begin(), '1');
    d.digits.pop_back();
    ++d.exponent;
  }
}

bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string NumberToText(float v) {
  // No single-precision result of the system is infinite or NaN; one would be an overflow.
  if (!std::isfinite(v)) FatalError(kOverflow);
  if (v == 0.0f) return " 0";
  std::string text = v < 0 ? "-" : " ";
  ExactDecimal d = Exact(std::fabs(static_cast<double>(v)));
  RoundDigits(d, 7);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  const int n = static_cast<int>(d.digits.size());
  const int x = d.exponent;
  if (x <= 6 && x - n + 1 >= -7) {
    if (x >= 0) {
      for (int i = 0; i <= x; ++i) text += i < n ? d.digits[i] : '0';
      if (n > x + 1) text += "." + d.digits.substr(x + 1);
    } else {
      text += "." + std::string(-x - 1, '0') + d.digits;
    }
  } else {
    text += d.digits[0];
    if (n > 1) text += "." + d.digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", x < 0 ? '-' : '+', std::abs(x));
    text += exp;
  }
  return text;
}

std::string ConsoleNumber(float v) {
  return NumberToText(v) + " ";
}

std::string ConsoleNumber(int32_t v) {
  std::string digits = std::to_string(v < 0 ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
  return (v < 0 ? "-" : " ") + digits + " ";
}

std::string FormatHashHashDotHashHash(float v) {
  if (!std::isfinite(v)) FatalError(kOverflow);
  char buf[200];
  std::snprintf(buf, sizeof buf, "%.120f", std::fabs(static_cast<double>(v)));
  std::string whole(buf);
  size_t point = whole.find('.');
  // Digits up to two places after the point, rounded half away from zero.
  ExactDecimal d;
  d.digits = whole.substr(0, point) + whole.substr(point + 1);
  d.exponent = static_cast<int>(point) - 1;
  RoundDigits(d, d.exponent + 3);
  int intCount = d.exponent + 1;
  std::string intPart = d.digits.substr(0, intCount);
  std::string fracPart = d.digits.substr(intCount, 2);
  while (fracPart.size() < 2) fracPart += '0';
  size_t firstNonZero = intPart.find_first_not_of('0');
  intPart = firstNonZero == std::string::npos ? "0" : intPart.substr(firstNonZero);
  bool negative = v < 0 && (intPart != "0" || fracPart != "00");
  std::string text = (negative ? "-" : "") + intPart + "." + fracPart;
  if (text.size() > 5) return "%" + text;
  return std::string(5 - text.size(), ' ') + text;
}

NumberScan ScanNumber(std::string_view text) {
  NumberScan scan;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && IsSkipped(text[i])) ++i;
  };
  auto peek = [&]() -> char { return i < text.size() ? text[i] : '\0'; };
  skip();
  if (peek() == '&') {
    ++i;
    skip();
    int base = 8;
    if (peek() == 'H' || peek() == 'h') {
      base = 16;
      ++i;
    } else if (peek() == 'O' || peek() == 'o') {
      ++i;
    }
    scan.end = i;
    unsigned long long value = 0;
    for (;;) {
      skip();
      char c = peek();
      int digit = -1;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      if (digit < 0 || digit >= base) break;
      value = value * base + digit;
      if (value > 0xFFFFFFFFull) scan.overflow = true;
      scan.anyDigit = true;
      ++i;
      scan.end = i;
    }
    // Like the BASIC runtime, a hex or octal constant is a two's-complement word or long.
    if (value <= 0xFFFF)
      scan.value = static_cast<int16_t>(value);
    else
      scan.value = static_cast<int32_t>(static_cast<uint32_t>(value));
    scan.single = static_cast<float>(scan.value);
    return scan;
  }
  std::string normal;
  if (peek() == '+' || peek() == '-') {
    if (peek() == '-') normal += '-';
    ++i;
    scan.end = i;
  }
  bool point = false;
  for (;;) {
    skip();
    char c = peek();
    if (c >= '0' && c <= '9') {
      normal += c;
      scan.anyDigit = true;
    } else if (c == '.' && !point) {
      normal += c;
      point = true;
    } else {
      break;
    }
    ++i;
    scan.end = i;
  }
  skip();
  if (scan.anyDigit && (peek() == 'E' || peek() == 'e' || peek() == 'D' || peek() == 'd')) {
    ++i;
    scan.end = i;
    std::string exponent = "e";
    skip();
    if (peek() == '+' || peek() == '-') {
      exponent += peek();
      ++i;
      scan.end = i;
    }
    bool expDigit = false;
    for (;;) {
      skip();
      char c = peek();
      if (c < '0' || c > '9') break;
      exponent += c;
      expDigit = true;
      ++i;
      scan.end = i;
    }
    if (expDigit) normal += exponent;
  }
  if (!scan.anyDigit) return scan;
  scan.value = std::strtod(normal.c_str(), nullptr);
  scan.single = std::strtof(normal.c_str(), nullptr);
  if (std::isinf(scan.value)) scan.overflow = true;
  return scan;
}

float TextToNumber(std::string_view text) {
  NumberScan scan = ScanNumber(text);
  // A value beyond single precision keeps the largest single value of its sign rather than
  // ending the run: the field can still be corrected on its next turn. A hex or octal constant
  // past 32 bits counts as positive.
  if (scan.overflow || std::isinf(scan.single)) {
    bool negative = std::isinf(scan.value) ? scan.value < 0 : !scan.overflow && scan.value < 0;
    return negative ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  }
  return scan.single;
}

}  // namespace picpress
