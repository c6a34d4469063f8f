/*
 * Tells a printer stream's language from its first escape sequence, then hands the whole stream to
 * the decoder for that language. DecodeStreamPages passes pages to a sink and collects the outcome
 * from the PageOutput it shares with the language search and the decoder; DecodeStream wraps it
 * with a sink that keeps the pages in memory. A stream it does not recognise ends in an error.
 */
#include "stream_decoder.h"

#include <algorithm>

#include "decoder_support.h"

namespace picpress::tools {

using decoder::kEsc;

const char* LanguageName(StreamLanguage language) {
  switch (language) {
    case StreamLanguage::Pcl:
      return "PCL";
    case StreamLanguage::EpsonFx:
      return "Epson FX";
    case StreamLanguage::EpsonLq:
      return "Epson LQ";
    case StreamLanguage::Unknown:
      break;
  }
  return "unknown";
}

// The first escape sequence decides: raster data may hold any byte, but nothing before the
// first command is data (only line feeds and blanks come first in every stream).
StreamLanguage DetectLanguage(std::string_view bytes) {
  size_t esc = bytes.find(static_cast<char>(kEsc));
  // An escape as the very last byte names no command, so it decides nothing.
  if (esc == std::string_view::npos || esc + 1 >= bytes.size()) return StreamLanguage::Unknown;
  unsigned char c = static_cast<unsigned char>(bytes[esc + 1]);
  // A missing third byte counts as 0, which matches none of the tests on d: a stream cut off after
  // ESC * is Unknown, while ESC & needs no third byte.
  unsigned char d = esc + 2 < bytes.size() ? static_cast<unsigned char>(bytes[esc + 2]) : 0;
  if (c == '&' || (c == '*' && (d == 't' || d == 'r' || d == 'b'))) return StreamLanguage::Pcl;
  if (c == '3' || (c == '*' && d == 39)) return StreamLanguage::EpsonLq;
  if (c == 'L' || c == 'J' || c == '2') return StreamLanguage::EpsonFx;
  return StreamLanguage::Unknown;
}

const char* PaperName(Paper paper) {
  return paper == Paper::A4 ? "a4" : "letter";
}

PaperInches PaperSize(Paper paper) {
  if (paper == Paper::A4) return {210 / 25.4, 297 / 25.4};
  return {8.5, 11.0};
}

namespace {

// The language, as DetectLanguage finds it, searching for the first escape a part at a time
// so that what comes before it is reported passed as it is searched.
StreamLanguage DetectLanguageReporting(std::string_view bytes, decoder::PageOutput& out) {
  const char esc = static_cast<char>(kEsc);
  size_t from = 0;
  while (from < bytes.size()) {
    out.Passed(from);
    const size_t part = std::min(bytes.size() - from, decoder::PageOutput::kPassedEvery);
    // Earlier parts held no escape, so DetectLanguage finds this same one. It gets all the
    // remaining bytes, not just the part, because the command may run on past the part's end.
    if (bytes.substr(from, part).find(esc) != std::string_view::npos)
      return DetectLanguage(bytes.substr(from));
    from += part;
  }
  return StreamLanguage::Unknown;
}

}  // namespace

StreamReport DecodeStreamPages(std::string_view bytes, const PageSink& sink, const DecodeOptions& options,
                               const PassedOffset& passed) {
  decoder::PageOutput out(sink, passed);
  StreamLanguage language = DetectLanguageReporting(bytes, out);
  // The decoder reads the bytes from the start again, after the search has reported offsets into
  // them.
  out.Rewound();
  switch (language) {
    case StreamLanguage::Pcl:
      decoder::DecodePcl(bytes, options, out);
      break;
    case StreamLanguage::EpsonFx:
      decoder::DecodeEpson(bytes, false, options.paper, out);
      break;
    case StreamLanguage::EpsonLq:
      decoder::DecodeEpson(bytes, true, options.paper, out);
      break;
    case StreamLanguage::Unknown:
      out.error = bytes.empty() ? "the stream is empty"
                                : "not a PCL, Epson FX or Epson LQ stream (its first command is none of "
                                  "ESC *t, ESC &a, ESC *r, ESC L, ESC J, ESC 2, ESC 3, ESC * 39)";
      break;
  }
  StreamReport report;
  report.language = language;
  report.pageCount = out.count;
  report.stopped = out.stopped;
  report.error = out.error;
  // A stopped run is not ok even when error is empty.
  report.ok = !out.stopped && out.error.empty();
  if (report.ok && out.clippedDots > 0)
    report.warnings.push_back(decoder::ClipWarning(out.clippedDots, out.clipArea));
  return report;
}

DecodedStream DecodeStream(std::string_view bytes, const DecodeOptions& options) {
  DecodedStream result;
  StreamReport report = DecodeStreamPages(
      bytes,
      [&result](const PageBitmap& page) {
        result.pages.push_back(page);
        return true;
      },
      options);
  result.ok = report.ok;
  result.error = report.error;
  result.language = report.language;
  result.warnings = report.warnings;
  // Pages that reached the sink before the failure are dropped, so a failed result holds none;
  // language and error stay.
  if (!result.ok) result.pages.clear();
  return result;
}

}  // namespace picpress::tools
