// picpress-preview STREAM OUT: draws the pages of a captured printer stream as PNGs or a PDF.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "pdf_writer.h"
#include "png_writer.h"
#include "stream_decoder.h"
#include "version.h"

namespace {

using namespace picpress::tools;

constexpr size_t kDefaultMaxPages = 1000;

const char kUsage[] =
    "usage: picpress-preview [--dots | --square] [--pdf] [--max-pages N] STREAM OUT\n"
    "Reads a captured printer stream (PCL LaserJet raster, Epson FX ESC L / ESC J bit images\n"
    "or Epson LQ ESC * 39 bit images; the language is detected) from the file STREAM, or from\n"
    "standard input when STREAM is -, and draws each page as the printer would, black dots on\n"
    "a white 8.5 x 11 inch page.\n"
    "Output: OUT.png, then OUT-2.png, OUT-3.png, ... for the pages after each form feed; or,\n"
    "when OUT ends in .pdf or --pdf is given, one PDF file with a page for every printed page\n"
    "at the paper's size, the page's dots a 1-bit image at the printer's resolution, so that\n"
    "any printer prints the chart at its true size: lp OUT.pdf\n"
    "Page model: PCL pages are placed as a LaserJet places them on letter paper in portrait\n"
    "(the PCL 5 page model): column 0 at the logical page's left edge, 1/4 inch from the\n"
    "paper's; the cursor starting on the first line, 0.75 line below the 1/2-inch top margin;\n"
    "1/6 inch a line feed, 1/10 inch a column; dots off the logical page are not printed.\n"
    "Epson pages start at the top of the form, the paper's top edge, and at its left edge.\n"
    "Resolutions: PCL at the stream's raster resolution (300, 150, 100 or 75 dpi);\n"
    "Epson FX at 120 dpi across x 216 dpi down (one dot per ESC L column and per 1/216-inch\n"
    "feed, so both HiRes passes show); Epson LQ at 180 x 180 dpi. A PNG has square pixels and\n"
    "records its resolution: an FX page is stretched across to 216 x 216 dpi, each 120-dpi\n"
    "column one or two pixels wide, so that it looks right in any viewer (--square, the\n"
    "default). --dots writes one pixel per dot instead: 120 x 216 dpi for FX, which looks\n"
    "squeezed in a viewer that ignores the recorded resolution. A PDF always holds one image\n"
    "pixel per dot, and PDF viewers show it at its size.\n"
    "--max-pages N refuses a stream of more than N pages (1000 unless given). The whole stream\n"
    "is read and its pages counted before anything is written, so a stream that cannot be\n"
    "read or has too many pages writes no file; then each page is written as soon as it is\n"
    "drawn, with one page in memory at a time.\n"
    "Exit code 0 when every page was written; 1 when the stream cannot be read, cannot be\n"
    "decoded or has more pages than the limit, when a file cannot be written or when memory\n"
    "runs out (the PNGs written before it stay; a PDF that cannot be finished is removed);\n"
    "2 for a wrong command line.\n";

struct Options {
  bool dots = false;  // PNG pixels: one per dot, or square
  bool pdf = false;   // one PDF file instead of a PNG a page
  size_t maxPages = kDefaultMaxPages;
  const char* stream = nullptr;
  const char* out = nullptr;
};

enum class Parsed { Run, Help, Version, Wrong };

// A whole number of pages from 1 up.
bool ParsePageCount(std::string_view text, size_t& count) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, count);
  return error == std::errc() && stop == end && count > 0;
}

// Options come before the two operands; "--" ends them.
Parsed ParseCommandLine(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--help" || arg == "-h") return Parsed::Help;
    if (arg == "--version") return Parsed::Version;
    if (arg == "--square" || arg == "--dots") {
      options.dots = arg == "--dots";
    } else if (arg == "--pdf") {
      options.pdf = true;
    } else if (arg == "--max-pages" || arg.starts_with("--max-pages=")) {
      std::string_view value;
      if (arg.size() > std::string_view("--max-pages").size()) {
        value = arg.substr(arg.find('=') + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      }
      if (!ParsePageCount(value, options.maxPages)) {
        std::fprintf(stderr,
                     "picpress-preview: --max-pages wants a whole number of pages from 1 up, not '%.*s'\n",
                     static_cast<int>(value.size()), value.data());
        return Parsed::Wrong;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "picpress-preview: unknown option %s\n", argv[i]);
      return Parsed::Wrong;
    } else {
      break;
    }
  }
  if (argc - i != 2) return Parsed::Wrong;
  options.stream = argv[i];
  options.out = argv[i + 1];
  return Parsed::Run;
}

constexpr std::string_view kStandardInput = "-";

// How messages name the stream.
std::string StreamName(const char* path) {
  return path == kStandardInput ? "standard input" : path;
}

// The whole file, or all of standard input for "-"; on failure false with the system's
// reason (a directory is one: EISDIR).
bool ReadStream(const char* path, std::string& bytes, std::string& error) {
  const bool standardInput = path == kStandardInput;
  int fd = standardInput ? STDIN_FILENO : ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + StreamName(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(static_cast<size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot read " + StreamName(path) + ": " + std::strerror(errno);
      if (!standardInput) ::close(fd);
      return false;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  if (!standardInput) ::close(fd);
  return true;
}

// A name ending in .pdf, in any case, asks for a PDF.
bool NamesPdf(std::string_view path) {
  constexpr std::string_view kSuffix = ".pdf";
  if (path.size() < kSuffix.size()) return false;
  std::string_view tail = path.substr(path.size() - kSuffix.size());
  for (size_t i = 0; i < kSuffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != kSuffix[i]) return false;
  }
  return true;
}

// OUT.png for page 1, OUT-2.png for page 2, ...
std::string PagePath(const std::string& out, size_t page) {
  if (page == 1) return out;
  std::string suffix = "-" + std::to_string(page);
  size_t slash = out.find_last_of('/');
  size_t dot = out.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return out + suffix;
  return out.substr(0, dot) + suffix + out.substr(dot);
}

// The line that says what was written.
void ReportPage(const std::string& path, size_t number, StreamLanguage language, const PageBitmap& page,
                long printed) {
  std::printf("%s: page %zu, %s, %d x %d dots at %d x %d dpi, %ld dots printed\n", path.c_str(), number,
              LanguageName(language), page.width, page.height, page.dpiX, page.dpiY, printed);
}

// A PNG a page, each written as soon as it is drawn; those written before a failure stay.
int WritePngPages(const Options& options, std::string_view bytes, StreamLanguage language,
                  std::string& subject) {
  std::string error;
  size_t number = 0;
  StreamReport written = DecodeStreamPages(bytes, [&](const PageBitmap& decoded) {
    ++number;
    std::string path = PagePath(options.out, number);
    subject = path;
    long printed = CountDots(decoded);
    PageBitmap squared;
    if (!options.dots) squared = SquarePixels(decoded);
    const PageBitmap& page = options.dots ? decoded : squared;
    if (!WritePagePng(page, path, error)) return false;
    ReportPage(path, number, language, page, printed);
    subject = StreamName(options.stream);
    return true;
  });
  if (!written.ok) {
    std::fprintf(stderr, "picpress-preview: %s\n", written.stopped ? error.c_str() : written.error.c_str());
    return 1;
  }
  return 0;
}

// Removes the PDF, however its writing ended, unless it was finished: half a PDF is no
// document. Only a file of its own goes; a device named as the output stays.
struct UnfinishedPdf {
  std::string path;
  bool finished = false;
  ~UnfinishedPdf() {
    struct stat st {};
    if (!finished && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
};

// One PDF, each page added to it as soon as it is drawn.
int WritePdfPages(const Options& options, std::string_view bytes, StreamLanguage language,
                  std::string& subject) {
  std::string error;
  subject = options.out;
  PdfDocument pdf = CreatePdf(options.out, error);
  if (pdf == nullptr) {
    std::fprintf(stderr, "picpress-preview: %s\n", error.c_str());
    return 1;
  }
  UnfinishedPdf unfinished{options.out};
  size_t number = 0;
  StreamReport written = DecodeStreamPages(bytes, [&](const PageBitmap& page) {
    ++number;
    if (!AddPdfPage(*pdf, page, error)) return false;
    ReportPage(options.out, number, language, page, CountDots(page));
    return true;
  });
  if (!written.ok) {
    pdf.reset();
    std::fprintf(stderr, "picpress-preview: %s\n", written.stopped ? error.c_str() : written.error.c_str());
    return 1;
  }
  if (!FinishPdf(std::move(pdf), error)) {
    std::fprintf(stderr, "picpress-preview: %s\n", error.c_str());
    return 1;
  }
  unfinished.finished = true;
  return 0;
}

// Reads, checks and writes. subject names the file being worked on, for the message when
// memory runs out.
int Preview(const Options& options, std::string& subject) {
  const std::string streamName = StreamName(options.stream);
  subject = streamName;
  std::string bytes;
  std::string error;
  if (!ReadStream(options.stream, bytes, error)) {
    std::fprintf(stderr, "picpress-preview: %s\n", error.c_str());
    return 1;
  }

  // First the whole stream is decoded without writing: a stream that fails half-way or
  // has too many pages leaves no file behind.
  size_t counted = 0;
  StreamReport check = DecodeStreamPages(
      bytes, [&counted, &options](const PageBitmap&) { return ++counted <= options.maxPages; });
  if (check.stopped) {
    std::fprintf(
        stderr,
        "picpress-preview: %s: more than %zu page%s (the limit; --max-pages sets it), no page written\n",
        streamName.c_str(), options.maxPages, options.maxPages == 1 ? "" : "s");
    return 1;
  }
  if (!check.ok) {
    std::fprintf(stderr, "picpress-preview: %s: %s\n", streamName.c_str(), check.error.c_str());
    return 1;
  }
  for (const std::string& warning : check.warnings) {
    std::fprintf(stderr, "picpress-preview: %s: warning: %s\n", streamName.c_str(), warning.c_str());
  }
  if (options.pdf || NamesPdf(options.out)) return WritePdfPages(options, bytes, check.language, subject);
  return WritePngPages(options, bytes, check.language, subject);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  switch (ParseCommandLine(argc, argv, options)) {
    case Parsed::Help:
      std::fputs(kUsage, stdout);
      return 0;
    case Parsed::Version:
      std::printf("picpress-preview %s\n", picpress::kVersion);
      return 0;
    case Parsed::Wrong:
      std::fputs(kUsage, stderr);
      return 2;
    case Parsed::Run:
      break;
  }
  std::string subject = "picpress-preview";
  try {
    return Preview(options, subject);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "picpress-preview: %s: %s\n", subject.c_str(), std::strerror(ENOMEM));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picpress-preview: %s: %s\n", subject.c_str(), e.what());
  }
  return 1;
}
