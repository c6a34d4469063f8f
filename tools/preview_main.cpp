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
#include <optional>
#include <string>
#include <string_view>

#include "mapped_stream.h"
#include "output_file.h"
#include "pdf_writer.h"
#include "platform/linux/system_paper.h"
#include "png_writer.h"
#include "stream_decoder.h"
#include "version.h"

namespace {

using namespace picpress::tools;

// Turns the command line into Options, then decodes the mapped stream twice. The first pass only
// counts pages and finds errors; the second hands each page to a sink that writes a PNG or adds it
// to the one PDF. Both passes use the same Options, so they draw the same pages. A sink that fails
// leaves its message in a string shared with its caller and returns false, which stops the
// decoding. ChooseFormat has to settle the format, and Preview the paper, before the first pass.
constexpr size_t kDefaultMaxPages = 1000;

// Printed both by --help and after a command line error; it has no newline at its end, so each
// caller adds one.
const char kUsageLine[] =
    "usage: picpress-preview [--paper letter|a4] [--png] [--dots | --square] [--pdf] [--max-pages N] STREAM "
    "OUT";

// States the default page limit and the exit statuses in words, so a change to kDefaultMaxPages or
// to what main returns has to be made here as well.
const char kHelp[] =
    "\n"
    "Reads a captured printer stream (PCL LaserJet raster, Epson FX ESC L / ESC J bit images\n"
    "or Epson LQ ESC * 39 bit images; the language is detected) from the file STREAM, or from\n"
    "standard input when STREAM is -, and draws each page as the printer would, black dots on\n"
    "a white page of the paper's size.\n"
    "\n"
    "Options:\n"
    "      --paper letter|a4  the paper printed on; unless given, the system's paper as libpaper\n"
    "                         reads it (PAPERSIZE, else the file PAPERCONF names, else\n"
    "                         /etc/papersize), letter when none is set or it is another size\n"
    "      --png              PNG files, whatever OUT's name\n"
    "      --pdf              one PDF file, whatever OUT's name\n"
    "      --square           PNG pixels square (the default): an FX page stretched across to\n"
    "                         216 x 216 dpi, a LaserJet page on its 300-dpi engine's grid\n"
    "      --dots             PNG pixels one per dot the stream sends, at its resolution\n"
    "      --max-pages N      refuse a stream of more than N pages\n"
    "  -h, --help             this text\n"
    "      --version          the version\n"
    "\n"
    "Output: OUT.png, then OUT-2.png, OUT-3.png, ... for the pages after each page break; or,\n"
    "when OUT ends in .pdf or --pdf is given, one PDF file with a page for every printed page\n"
    "at the paper's size, the page's dots a 1-bit image at the printer's resolution, so that\n"
    "any printer prints the chart at its true size: lp OUT.pdf\n"
    "Without --png or --pdf OUT must end in .png or .pdf (or have no extension: PNG). OUT - is\n"
    "standard output, with --png or --pdf: a PDF of every page, or the PNG of a one-page\n"
    "stream (a stream of more pages is refused); the page lines then go to standard error.\n"
    "A file is written under a temporary name beside it and takes its name only when complete:\n"
    "a run that fails or is ended by a signal leaves no part of a file.\n"
    "\n"
    "Page model: PCL pages are placed as a LaserJet places them on letter paper in portrait\n"
    "(the PCL 5 page model): column 0 at the logical page's left edge, 1/4 inch from the\n"
    "paper's (71/300 inch on A4, where the logical page is 2338/300 inch wide); the cursor\n"
    "starting on the first line, 0.75 line below the 1/2-inch top margin; 1/6 inch a line feed,\n"
    "1/10 inch a column; dots off the logical page are not printed. A line feed that passes the\n"
    "bottom of the text area (60 lines on letter, 64 on A4) ejects the page, the cursor going\n"
    "on at the first line of the next. A LaserJet prints every raster resolution on its 300-dpi\n"
    "engine: a 150-dpi dot is 2 x 2 engine dots.\n"
    "Epson pages start at the top of the form, the paper's top edge, and at its left edge; the\n"
    "form is continuous, the print position going on to the next form past its end.\n"
    "Resolutions: a PCL PNG on the 300-dpi engine grid; with --dots and in a PDF at the\n"
    "stream's raster resolution (300, 150, 100 or 75 dpi), a pixel printed when its centre\n"
    "lies in a dot;\n"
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
    "\n"
    "Exit status: 0 when every page was written; 1 when the stream cannot be read, cannot be\n"
    "decoded or has more pages than the limit, when a file cannot be written or when memory\n"
    "runs out (the PNGs written before it stay; a PDF that cannot be finished is removed);\n"
    "2 for a wrong command line; killed by the signal that ended it (SIGINT, SIGTERM, SIGHUP,\n"
    "SIGPIPE: 128 + its number in the shell).\n";

// ByName lasts only until ChooseFormat has run. Preview writes PNGs for whatever is not Pdf, so it
// must not be reached with ByName.
enum class Format { ByName, Png, Pdf };

// Filled in steps: ParseCommandLine sets what was given, ChooseFormat the format, and Preview the
// paper and pictureOnStandardOutput. The two pointers borrow from argv.
struct Options {
  bool dots = false;  // PNG pixels: one per dot, or square
  Format format = Format::ByName;
  std::optional<Paper> paper;  // the system's unless given
  size_t maxPages = kDefaultMaxPages;
  const char* stream = nullptr;
  const char* out = nullptr;
  // When set, page lines go to standard error and a PNG may have one page only.
  bool pictureOnStandardOutput = false;  // OUT is - or the file standard output is
};

// Whether OUT is where standard output goes: -, /dev/stdout, or the file it was sent to.
bool IsStandardOutput(const char* out) {
  if (std::string_view(out) == kStandardOutput) return true;
  struct stat named {
  }, standard{};
  // An OUT that does not exist yet fails stat and so is not standard output. Device and inode are
  // both compared, because an inode number is unique only within its device.
  return ::stat(out, &named) == 0 && ::fstat(STDOUT_FILENO, &standard) == 0 &&
         named.st_dev == standard.st_dev && named.st_ino == standard.st_ino;
}

// options.stream and options.out are set only when the result is Run; with the others they stay
// null.
enum class Parsed { Run, Help, Version, Wrong };

// A whole number of pages from 1 up.
bool ParsePageCount(std::string_view text, size_t& count) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, count);
  // The whole text has to be used up: "12x" stops at the x and is refused. So are an empty text, a
  // minus sign, a number too big for size_t, and 0.
  return error == std::errc() && stop == end && count > 0;
}

// The value of an option that takes one: after '=' or the next argument. False when missing.
bool OptionValue(int argc, char** argv, int& i, std::string_view name, std::string_view& value) {
  std::string_view arg = argv[i];
  // IsOption has matched by now, so a longer argument has its '=' right after the name:
  // "--paper=a4" with the 7 characters of "--paper" gives substr(8), "a4". "--paper=" gives an
  // empty value and true, which the caller's own check then refuses.
  if (arg.size() > name.size()) {
    value = arg.substr(name.size() + 1);
    return true;
  }
  if (i + 1 >= argc) return false;
  // Moves the caller's index on, so that its loop does not read the value again as an option or an
  // operand. The next argument is taken whatever it looks like, even if it starts with a dash.
  value = argv[++i];
  return true;
}

bool IsOption(std::string_view arg, std::string_view name) {
  // The '=' test keeps a longer word such as "--papers" from passing for "--paper"; the size is
  // checked before the character is read.
  return arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

// Options come before the two operands; "--" ends them. problem says what was wrong.
Parsed ParseCommandLine(int argc, char** argv, Options& options, std::string& problem) {
  int i = 1;
  // Stops at the first operand. A later option overrides an earlier one of its kind, and --help or
  // --version returns at once, so errors after it are not noticed while errors before it are.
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
    } else if (arg == "--pdf" || arg == "--png") {
      options.format = arg == "--pdf" ? Format::Pdf : Format::Png;
    } else if (IsOption(arg, "--max-pages")) {
      std::string_view value;
      if (!OptionValue(argc, argv, i, "--max-pages", value) || !ParsePageCount(value, options.maxPages)) {
        // value is still empty when the argument was missing, and the message then shows ''.
        problem = "--max-pages wants a whole number of pages from 1 up, not '" + std::string(value) + "'";
        return Parsed::Wrong;
      }
    } else if (IsOption(arg, "--paper")) {
      std::string_view value;
      bool given = OptionValue(argc, argv, i, "--paper", value);
      if (given && value == "letter") {
        options.paper = Paper::Letter;
      } else if (given && value == "a4") {
        options.paper = Paper::A4;
      } else {
        problem = "--paper wants letter or a4, not '" + std::string(value) + "'";
        return Parsed::Wrong;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not get here, since it is an operand that names standard input or output.
      problem = "unknown option " + std::string(arg);
      return Parsed::Wrong;
    } else {
      break;
    }
  }
  // i is now at the first operand, whichever way the loop ended. An option placed after the
  // operands is counted as one: "STREAM OUT --png" leaves three and is refused.
  if (argc - i != 2) {
    problem = argc - i < 2 ? "a STREAM and an OUT are wanted" : "one STREAM and one OUT, not more";
    return Parsed::Wrong;
  }
  options.stream = argv[i];
  options.out = argv[i + 1];
  return Parsed::Run;
}

// OUT's extension, lower case, without its dot; empty when its name has none.
std::string Extension(std::string_view path) {
  size_t slash = path.find_last_of('/');
  // The directory part is cut off first, so that a dot in it does not count: "a.b/out" has no
  // extension.
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  // A name whose only dot comes first, such as ".png", is a hidden file without an extension.
  if (dot == std::string_view::npos || dot == 0) return "";
  std::string extension(name.substr(dot + 1));
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes outside ASCII have where char is signed.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// What to write, from the options or OUT's name; false with the problem when neither says.
bool ChooseFormat(Options& options, std::string& problem) {
  // --png or --pdf wins, and the name is then not looked at.
  if (options.format != Format::ByName) return true;
  const std::string_view out = options.out;
  // Only "-" is refused here. "/dev/stdout" is judged by its name, which has no extension, and so
  // means PNG.
  if (out == kStandardOutput) {
    problem = "standard output (OUT -) needs --png or --pdf";
    return false;
  }
  const std::string extension = Extension(out);
  if (extension == "pdf") {
    options.format = Format::Pdf;
  } else if (extension == "png" || extension.empty()) {
    options.format = Format::Png;
  } else {
    problem =
        std::string(out) + ": not a name it writes (.png or .pdf; --png or --pdf writes whatever the name)";
    return false;
  }
  return true;
}

// The system's paper, when it is one the preview draws; letter, with a warning, for another.
Paper SystemPaperOrLetter() {
  const std::string system = picpress::ReadSystemPaperName();
  if (system == "a4") return Paper::A4;
  if (system.empty() || system == "letter") return Paper::Letter;
  std::fprintf(stderr,
               "picpress-preview: warning: the system's paper is %s, not letter or a4: letter is used\n",
               system.c_str());
  return Paper::Letter;
}

// A string_view, so that comparing a const char* with it compares the characters and not the
// pointers.
constexpr std::string_view kStandardInput = "-";

// How messages name the stream.
std::string StreamName(const char* path) {
  return path == kStandardInput ? "standard input" : path;
}

// The file, or standard input for "-", mapped; on failure false with the system's reason (a
// directory is one: EISDIR).
bool OpenStream(const char* path, MappedStream& stream, std::string& error) {
  const bool standardInput = path == kStandardInput;
  int fd = standardInput ? STDIN_FILENO : ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + StreamName(path) + ": " + std::strerror(errno);
    return false;
  }
  // Closes the file on every way out once MapStream is done with it, so the mapped stream must not
  // need the descriptor later. Standard input was not opened here and stays open.
  struct Closer {
    int fd;
    bool close;
    ~Closer() {
      if (close) ::close(fd);
    }
  } closer{fd, !standardInput};
  return MapStream(fd, StreamName(path), stream, error);
}

// OUT.png for page 1, OUT-2.png for page 2, ...
std::string PagePath(const std::string& out, size_t page) {
  // Page 1 keeps OUT just as it was given; no extension is added.
  if (page == 1) return out;
  std::string suffix = "-" + std::to_string(page);
  size_t slash = out.find_last_of('/');
  size_t dot = out.find_last_of('.');
  // A dot before the last slash belongs to a directory, so "a.b/out" becomes "a.b/out-2" for page
  // 2, while "a.b/out.png" becomes "a.b/out-2.png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return out + suffix;
  return out.substr(0, dot) + suffix + out.substr(dot);
}

// The line that says what was written: on standard output, unless that is the picture.
void ReportPage(const Options& options, const std::string& name, size_t number, StreamLanguage language,
                const PageBitmap& page, long printed) {
  // A page line on the same stream as the picture would end up among its bytes and spoil it.
  std::FILE* to = options.pictureOnStandardOutput ? stderr : stdout;
  std::fprintf(to, "%s: page %zu, %s, %d x %d dots at %d x %d dpi, %ld dots printed\n", name.c_str(), number,
               LanguageName(language), page.width, page.height, page.dpiX, page.dpiY, printed);
}

// A PNG with square pixels shows a LaserJet page on its engine's grid; --dots and a PDF hold
// one pixel per raster dot.
DecodeOptions DecodingOf(const Options& options) {
  // Correct only once ChooseFormat has replaced ByName. With a 150-dpi stream a default PNG gets 2
  // x 2 pixels for a dot, but --dots or a PDF gets one.
  const bool engine = options.format == Format::Png && !options.dots;
  return DecodeOptions{.paper = options.paper.value_or(Paper::Letter),
                       .pclGrid = engine ? PclGrid::Engine : PclGrid::RasterDots};
}

// Decodes the stream, letting go of the bytes read as the decoding goes.
StreamReport DecodePages(const Options& options, MappedStream& stream, const PageSink& sink) {
  // Bytes let go here are read again, by the second pass or when a page starts over on a finer
  // grid, so releasing them must leave them readable. The callback holds stream by reference and
  // is used only during this call.
  return DecodeStreamPages(stream.Bytes(), sink, DecodingOf(options),
                           [&stream](size_t offset) { ReleaseBefore(stream, offset); });
}

// Writes the file through the writer, under a temporary name until it is complete; on any
// failure nothing is left of it.
struct Written {
  OutputFile file;
  // Runs after a successful CommitOutput too, so DiscardOutput has to leave a committed file in
  // place.
  ~Written() { DiscardOutput(file); }
};

// A PNG a page, each written as soon as it is drawn; those written before a failure stay.
int WritePngPages(const Options& options, MappedStream& stream, StreamLanguage language,
                  std::string& subject) {
  std::string error;
  size_t number = 0;
  // Each false returned from this sink comes with its reason in error, which is printed after the
  // decoding has stopped.
  StreamReport written = DecodePages(options, stream, [&](const PageBitmap& decoded) {
    ++number;
    std::string path = PagePath(options.out, number);
    // Set before the memory-hungry steps, so that running out of memory in them is reported
    // against this file.
    subject = path;
    // Counted on the decoded page, before stretching: a 120-dpi column that becomes two pixels
    // wide would otherwise count its dots twice.
    long printed = CountDots(decoded);
    // Declared outside the if because page may refer to it until the sink returns. With --dots it
    // stays empty and the decoder's page is written without a copy.
    PageBitmap squared;
    if (!options.dots) squared = SquarePixels(decoded);
    const PageBitmap& page = options.dots ? decoded : squared;
    // One for each page, so a failed page discards its own file and leaves the earlier ones alone.
    Written out;
    if (!OpenOutput(path, out.file, error)) return false;
    if (!WritePagePngTo(page, out.file.file, out.file.name, error)) return false;
    // Committed before the page is reported, so a page line stands for a file that has its final
    // name.
    if (!CommitOutput(out.file, error)) return false;
    ReportPage(options, out.file.name, number, language, page, printed);
    // The next work is decoding the following page, so a failure there belongs to the stream
    // again.
    subject = StreamName(options.stream);
    return true;
  });
  if (!written.ok) {
    // stopped means the sink gave up and error holds the reason; otherwise the decoder failed and
    // the reason is in its report.
    std::fprintf(stderr, "picpress-preview: %s\n", written.stopped ? error.c_str() : written.error.c_str());
    return 1;
  }
  return 0;
}

// One PDF, each page added to it as soon as it is drawn.
int WritePdfPages(const Options& options, MappedStream& stream, StreamLanguage language,
                  std::string& subject) {
  std::string error;
  subject = options.out;
  Written out;
  // Declared after out so that it is destroyed first, while the file it was created on still
  // exists.
  PdfDocument pdf;
  if (OpenOutput(options.out, out.file, error)) pdf = CreatePdfOn(out.file.file, out.file.name, error);
  // Covers both failures: when OpenOutput fails, pdf is never assigned and is still null. error
  // holds the message either way.
  if (pdf == nullptr) {
    std::fprintf(stderr, "picpress-preview: %s\n", error.c_str());
    return 1;
  }
  size_t number = 0;
  StreamReport written = DecodePages(options, stream, [&](const PageBitmap& page) {
    ++number;
    if (!AddPdfPage(*pdf, page, error)) return false;
    ReportPage(options, out.file.name, number, language, page, CountDots(page));
    return true;
  });
  if (!written.ok) {
    // The unfinished document goes first; out then discards the temporary file when the function
    // returns.
    pdf.reset();
    std::fprintf(stderr, "picpress-preview: %s\n", written.stopped ? error.c_str() : written.error.c_str());
    return 1;
  }
  // The order matters: the document has to be finished before the file takes its final name. If
  // finishing fails, CommitOutput is skipped and out discards the file.
  if (!FinishPdf(std::move(pdf), error) || !CommitOutput(out.file, error)) {
    std::fprintf(stderr, "picpress-preview: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// Reads, checks and writes. subject names the file being worked on, for the message when
// memory runs out.
int Preview(Options& options, std::string& subject) {
  const std::string streamName = StreamName(options.stream);
  subject = streamName;
  // Settled before the first pass, because DecodingOf would quietly use letter for a paper not
  // set. It is asked only once, so a warning about the system's paper appears once.
  if (!options.paper) options.paper = SystemPaperOrLetter();
  options.pictureOnStandardOutput = IsStandardOutput(options.out);
  MappedStream stream;
  std::string error;
  if (!OpenStream(options.stream, stream, error)) {
    std::fprintf(stderr, "picpress-preview: %s\n", error.c_str());
    return 1;
  }

  // First the whole stream is decoded without writing: a stream that fails half-way or
  // has too many pages leaves no file behind.
  size_t counted = 0;
  // The count is raised before it is compared, so with a limit of 1000 a stream of exactly 1000
  // pages passes and page 1001 stops the decoding without the rest being read.
  StreamReport check = DecodePages(
      options, stream, [&counted, &options](const PageBitmap&) { return ++counted <= options.maxPages; });
  // Has to come before the test of ok: a stopped decoding is not ok either, but has no error text
  // to print.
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
  // Printed from this pass only; the writing pass does not print its warnings, so none appears
  // twice.
  for (const std::string& warning : check.warnings) {
    std::fprintf(stderr, "picpress-preview: %s: warning: %s\n", streamName.c_str(), warning.c_str());
  }
  // Tested here because the page count is known only after the whole first pass, and nothing has
  // been written yet.
  if (options.format == Format::Png && options.pictureOnStandardOutput && check.pageCount > 1) {
    std::fprintf(stderr,
                 "picpress-preview: %s: %zu pages do not go in one PNG on standard output (name a file, "
                 "or use --pdf), no page written\n",
                 streamName.c_str(), check.pageCount);
    return 1;
  }
  if (options.format == Format::Pdf) return WritePdfPages(options, stream, check.language, subject);
  return WritePngPages(options, stream, check.language, subject);
}

// 0 when what went to standard output got there; 1 with a message when it did not (a full
// disk, a closed pipe with SIGPIPE ignored).
int StandardOutputWritten() {
  // fflush reports only its own failure. ferror also catches a write that failed earlier, when the
  // buffer was emptied while pages were being reported.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  // An earlier failure may have left no errno by now, and EIO then stands in so that the message
  // does not say success.
  std::fprintf(stderr, "picpress-preview: standard output: %s\n", std::strerror(errno != 0 ? errno : EIO));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string problem;
  Parsed parsed = ParseCommandLine(argc, argv, options, problem);
  // Only for Run, since ChooseFormat reads options.out, which is null for the other results.
  if (parsed == Parsed::Run && !ChooseFormat(options, problem)) parsed = Parsed::Wrong;
  switch (parsed) {
    case Parsed::Help:
      std::printf("%s\n%s", kUsageLine, kHelp);
      // The status tells whether the text got out, so help sent to a full disk gives 1.
      return StandardOutputWritten();
    case Parsed::Version:
      std::printf("picpress-preview %s\n", picpress::kVersion);
      return StandardOutputWritten();
    case Parsed::Wrong:
      std::fprintf(stderr, "picpress-preview: %s\n%s\nTry 'picpress-preview --help' for more information.\n",
                   problem.c_str(), kUsageLine);
      return 2;
    case Parsed::Run:
      break;
  }
  // Has to come before Preview, which opens the first temporary file.
  RemoveTemporaryOnSignals();
  // Lives outside the try block so that the handlers can still read it; this first value serves
  // until Preview names the stream.
  std::string subject = "picpress-preview";
  try {
    int status = Preview(options, subject);
    // Called even when Preview failed, so that lost page lines are reported as well; Preview's own
    // status still comes first.
    int written = StandardOutputWritten();
    return status != 0 ? status : written;
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, which would catch bad_alloc
    // too. By now unwinding has freed the page and discarded an uncommitted file, and the message
    // is printed without building a new string.
    std::fprintf(stderr, "picpress-preview: %s: %s\n", subject.c_str(), std::strerror(ENOMEM));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picpress-preview: %s: %s\n", subject.c_str(), e.what());
  }
  return 1;
}
