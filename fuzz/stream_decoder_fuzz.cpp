// The preview's decoder on any bytes: it ends with its pages or with a message that names a
// byte of the stream, each page is a whole page of the paper on its language's grid, memory
// stays within one page at a time, and a sink that stops early gets the same first pages.
//
// Input: byte 0 bits 0-2 are the page after which the second decoding stops, bit 3 the paper
// (A4 when set), bit 4 the PCL grid (the engine's when set); the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "stream_decoder.h"

namespace picpress::tools {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "stream decoder: %s\n", what.c_str());
  std::abort();
}

// A page's bits folded into one number, to compare two decodings without keeping pages.
uint64_t Fingerprint(const PageBitmap& page) {
  uint64_t h =
      1469598103934665603ull ^ static_cast<uint64_t>(page.width) << 32 ^ static_cast<uint64_t>(page.height);
  for (uint8_t b : page.bits) h = (h ^ b) * 1099511628211ull;
  return h;
}

bool OnTheGrid(const PageBitmap& page, StreamLanguage language, const DecodeOptions& options) {
  // Letter is 8.5 x 11 inches; A4 210 x 297 mm, rounded to the nearest dot.
  const bool a4 = options.paper == Paper::A4;
  auto letter = [&](int dpiX, int dpiY) {
    const int width = a4 ? (dpiX * 2100 * 2 / 254 + 1) / 2 : (dpiX * 17 + 1) / 2;
    const int height = a4 ? (dpiY * 2970 * 2 / 254 + 1) / 2 : dpiY * 11;
    return page.dpiX == dpiX && page.dpiY == dpiY && page.width == width && page.height == height;
  };
  switch (language) {
    case StreamLanguage::Pcl:
      if (options.pclGrid == PclGrid::Engine) return letter(300, 300);
      return letter(300, 300) || letter(150, 150) || letter(100, 100) || letter(75, 75);
    case StreamLanguage::EpsonFx:
      return letter(120, 216);
    case StreamLanguage::EpsonLq:
      return letter(180, 180);
    case StreamLanguage::Unknown:
      break;
  }
  return false;
}

void CheckPage(const PageBitmap& page, StreamLanguage language, const DecodeOptions& options) {
  if (!OnTheGrid(page, language, options))
    Fail(std::string("a ") + LanguageName(language) + " page of " + std::to_string(page.width) + " x " +
         std::to_string(page.height) + " dots at " + std::to_string(page.dpiX) + " x " +
         std::to_string(page.dpiY));
  if (page.rowBytes != static_cast<size_t>(page.width + 7) / 8 ||
      page.bits.size() != page.rowBytes * static_cast<size_t>(page.height))
    Fail("a page whose bits do not fit its size");
  // The bits past the right edge stay clear.
  if (page.width % 8 != 0) {
    const uint8_t past = static_cast<uint8_t>(0xFF >> (page.width % 8));
    for (int y = 0; y < page.height; ++y)
      if (page.bits[static_cast<size_t>(y) * page.rowBytes + page.rowBytes - 1] & past)
        Fail("a dot past the right edge in row " + std::to_string(y));
  }
}

// The message names a place in the stream.
void CheckMessage(const std::string& error, std::string_view stream, StreamLanguage language) {
  if (error.empty()) Fail("not read, and no message");
  if (language == StreamLanguage::Unknown) return;  // the stream as a whole is refused
  unsigned long offset = 0;
  if (std::sscanf(error.c_str(), "byte %lu: ", &offset) != 1 || error.find(": ") == std::string::npos)
    Fail("a message that names no byte: " + error);
  // A command cut short may name the end itself, where its next byte was due.
  if (offset > stream.size()) Fail("a message past the end of the stream: " + error);
}

}  // namespace
}  // namespace picpress::tools

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace picpress::tools;
  if (size < 1) return 0;
  const size_t stopAfter = 1 + data[0] % 8;
  const DecodeOptions options{.paper = (data[0] & 8) ? Paper::A4 : Paper::Letter,
                              .pclGrid = (data[0] & 16) ? PclGrid::Engine : PclGrid::RasterDots};
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<uint64_t> pages;
  const PageBitmap* previous = nullptr;
  const StreamReport report = DecodeStreamPages(
      stream,
      [&](const PageBitmap& page) {
        if (previous && previous != &page) Fail("a second page in memory");
        previous = &page;
        CheckPage(page, DetectLanguage(stream), options);
        pages.push_back(Fingerprint(page));
        return true;
      },
      options);
  if (report.language != DetectLanguage(stream)) Fail("the language changes between two looks");
  if (report.stopped) Fail("stopped although the sink never asked");
  if (report.pageCount != pages.size()) Fail("a page count that is not the pages handed over");
  if (report.ok) {
    if (!report.error.empty()) Fail("read, with a message: " + report.error);
    if (report.language == StreamLanguage::Unknown) Fail("an unknown language read");
    for (const std::string& w : report.warnings)
      if (w.find("dots fell outside") == std::string::npos) Fail("a warning that is no clipping: " + w);
  } else {
    CheckMessage(report.error, stream, report.language);
    if (!report.warnings.empty()) Fail("warnings on a stream that was not read");
  }

  // A sink that stops: the same first pages, then nothing more.
  std::vector<uint64_t> first;
  const StreamReport stopped = DecodeStreamPages(
      stream,
      [&](const PageBitmap& page) {
        first.push_back(Fingerprint(page));
        return first.size() < stopAfter;
      },
      options);
  if (first.size() > stopAfter) Fail("pages after the sink asked to stop");
  for (size_t i = 0; i < first.size(); ++i)
    if (first[i] != pages[i]) Fail("page " + std::to_string(i + 1) + " differs between two decodings");
  if (pages.size() >= stopAfter) {
    if (!stopped.stopped || stopped.ok || !stopped.error.empty() || stopped.pageCount != stopAfter)
      Fail("a decoding asked to stop after " + std::to_string(stopAfter) + " pages does not say it stopped");
  } else if (stopped.ok != report.ok || stopped.error != report.error ||
             stopped.pageCount != report.pageCount) {
    Fail("a sink that never stops changes the outcome");
  }
  return 0;
}
