// picpress-preview STREAM OUT.png: draws the pages of a captured printer stream as PNGs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "png_writer.h"
#include "stream_decoder.h"
#include "version.h"

namespace {

using namespace picpress::tools;

constexpr size_t kDefaultMaxPages = 1000;

const char kUsage[] =
    "usage: picpress-preview [--square] [--max-pages N] STREAM OUT.png\n"
    "Reads a captured printer stream (PCL LaserJet raster, Epson FX ESC L / ESC J bit images\n"
    "or Epson LQ ESC * 39 bit images; the language is detected) and draws each page as the\n"
    "printer would, black dots on a white 8.5 x 11 inch page: OUT.png, then OUT-2.png,\n"
    "OUT-3.png, ... for the pages after each form feed.\n"
    "Resolutions: PCL at the stream's raster resolution (300, 150, 100 or 75 dpi);\n"
    "Epson FX at 120 dpi across x 216 dpi down (one pixel per ESC L column and per 1/216-inch\n"
    "feed, so both HiRes passes show); Epson LQ at 180 x 180 dpi. The PNG records the\n"
    "resolution; FX pixels are not square. --square stretches an FX page across to\n"
    "216 x 216 dpi (each 120-dpi column becomes one or two pixels) for viewers that ignore it.\n"
    "--max-pages N refuses a stream of more than N pages (1000 unless given). The whole stream\n"
    "is read and its pages counted before the first PNG is written, so a stream that cannot be\n"
    "read or has too many pages writes no PNG; then each page is written as soon as it is\n"
    "drawn, with one page in memory at a time.\n"
    "Exit code 0 when every page was written; 1 when the stream cannot be read, cannot be\n"
    "decoded or has more pages than the limit, when a file cannot be written or when memory\n"
    "runs out (the pages written before it stay); 2 for a wrong command line.\n";

struct Options {
  bool square = false;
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
    if (arg == "--square") {
      options.square = true;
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

// The whole file; on failure false with the system's reason (a directory is one: EISDIR).
bool ReadStream(const char* path, std::string& bytes, std::string& error) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot read ") + path + ": " + std::strerror(errno);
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
      error = std::string("cannot read ") + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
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

// Reads, checks and writes. subject names the file being worked on, for the message when
// memory runs out.
int Preview(const Options& options, std::string& subject) {
  subject = options.stream;
  std::string bytes;
  std::string error;
  if (!ReadStream(options.stream, bytes, error)) {
    std::fprintf(stderr, "picpress-preview: %s\n", error.c_str());
    return 1;
  }

  // First the whole stream is decoded without writing: a stream that fails half-way or
  // has too many pages leaves no PNG behind.
  size_t counted = 0;
  StreamReport check = DecodeStreamPages(
      bytes, [&counted, &options](const PageBitmap&) { return ++counted <= options.maxPages; });
  if (check.stopped) {
    std::fprintf(
        stderr,
        "picpress-preview: %s: more than %zu page%s (the limit; --max-pages sets it), no page written\n",
        options.stream, options.maxPages, options.maxPages == 1 ? "" : "s");
    return 1;
  }
  if (!check.ok) {
    std::fprintf(stderr, "picpress-preview: %s: %s\n", options.stream, check.error.c_str());
    return 1;
  }
  for (const std::string& warning : check.warnings) {
    std::fprintf(stderr, "picpress-preview: %s: warning: %s\n", options.stream, warning.c_str());
  }

  size_t number = 0;
  StreamReport written = DecodeStreamPages(bytes, [&](const PageBitmap& decoded) {
    ++number;
    std::string path = PagePath(options.out, number);
    subject = path;
    long printed = CountDots(decoded);
    PageBitmap squared;
    if (options.square) squared = SquarePixels(decoded);
    const PageBitmap& page = options.square ? squared : decoded;
    if (!WritePagePng(page, path, error)) return false;
    std::printf("%s: page %zu, %s, %d x %d dots at %d x %d dpi, %ld dots printed\n", path.c_str(), number,
                LanguageName(check.language), page.width, page.height, page.dpiX, page.dpiY, printed);
    subject = options.stream;
    return true;
  });
  if (!written.ok) {
    std::fprintf(stderr, "picpress-preview: %s\n", written.stopped ? error.c_str() : written.error.c_str());
    return 1;
  }
  return 0;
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
