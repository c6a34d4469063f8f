#pragma once
// Numbers as SVG and PDF write them: integers as they are, other values in fixed notation to a
// given number of decimals with the trailing zeros left off (PDF has no exponents).
#include <charconv>
#include <cmath>
#include <string>

namespace picpress {

inline void AppendInt(std::string& out, long value) {
  char buffer[24];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

// `decimals` from 0 to 9.
inline void AppendReal(std::string& out, double value, int decimals) {
  static constexpr double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const double scale = kTens[decimals];
  const double rounded = std::round(value * scale);
  if (std::fabs(rounded) < 1e15 && std::fmod(rounded, scale) == 0) {
    AppendInt(out, static_cast<long>(rounded / scale));
    return;
  }
  char buffer[48];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, rounded / scale, std::chars_format::fixed, decimals);
  char* end = r.ptr;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  out.append(buffer, end);
}

// A map's entries and other values that must keep their precision.
inline void AppendPrecise(std::string& out, double value) {
  AppendReal(out, value, 9);
}

}  // namespace picpress
