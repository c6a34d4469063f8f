/*
 * Takes the convert command from its words to its exit status. The command line is checked as a
 * whole first, and a mistake there ends the run through Wrong. Then one request and one workshop
 * serve the jobs, each read, tested, drawn and written in turn. A job that fails is reported and
 * marks the status, and the loop goes on unless it was standard output that could not be written.
 */
#include "picture/convert_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "control/command_line.h"
#include "control/convert_command.h"
#include "picture/picture.h"
#include "platform/linux/files.h"
#include "platform/linux/picture_files.h"
#include "platform/linux/processors.h"
#include "platform/linux/system_paper.h"
#include "render/pic_reader.h"

namespace picpress {
namespace {

void Report(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(STDERR_FILENO, text.data(), text.size()) < 0) {
    // Nowhere left to say it.
  }
}

// Returns the exit status, so that a caller can report and leave in one statement.
int Wrong(const std::string& error) {
  Report("picpress: " + error);
  Report(ConvertUsageLine());
  return kExitWrongCommand;
}

// The last part of the path: "charts/sales.pic" gives "sales.pic".
std::string TitleOf(const std::string& chart) {
  if (chart == "-") return "standard input";
  const size_t slash = chart.find_last_of('/');
  return slash == std::string::npos ? chart : chart.substr(slash + 1);
}

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
  const ConvertCommand command = ParseConvertCommand(args);
  // Help and version are answered before the error is looked at, so they win if the parser sets
  // both.
  if (command.help) {
    const std::string text = ConvertHelpText();
    return ::write(STDOUT_FILENO, text.data(), text.size()) < 0 ? kExitChartFailed : 0;
  }
  if (command.version) {
    const std::string text = VersionNotice();
    return ::write(STDOUT_FILENO, text.data(), text.size()) < 0 ? kExitChartFailed : 0;
  }
  if (command.error) return Wrong(*command.error);
  const ConvertOptions& options = command.options;
  std::vector<ConvertJob> jobs;
  if (std::optional<std::string> error = PlanConvertJobs(options, IsExistingDirectory, jobs))
    return Wrong(*error);
  if (options.sizeGiven && (options.plot.W <= 0 || options.plot.H <= 0))
    return Wrong("--size: the width and the height must be more than 0 inches");
  // An empty output name stands for standard output. Testing every job here means a refusal comes
  // before any chart is read.
  for (const ConvertJob& job : jobs)
    if (job.output.empty() && ::isatty(STDOUT_FILENO))
      return Wrong("standard output is a terminal: name a file with -o");

  PictureRequest request;
  request.dpi = options.dpi;
  request.width = options.width;
  request.mono = options.mono;
  request.sized = options.sizeGiven;
  request.plot = options.plot;
  request.page = options.page;
  request.processors = ProcessorsToRun();
  // Only a picture with a given size falls back to the system's paper; otherwise Paper::None stays
  // as it is.
  if (options.sizeGiven && request.page == Paper::None) request.page = DefaultPaper(ReadSystemPaperName());

  PictureWorkshop workshop;
  int status = 0;
  for (const ConvertJob& job : jobs) {
    std::string chart;
    std::string reason;
    if (!ReadWholeChart(job.chart, chart, reason)) {
      Report("picpress: " + job.chart + ": " + reason);
      // The status goes from 0 to failed and never back, so a later success does not hide this.
      status = kExitChartFailed;
      continue;
    }
    if (!options.force && !StartsWithPicHeader(chart)) {
      Report("picpress: " + job.chart + ": not a Lotus PIC chart");
      status = kExitChartFailed;
      continue;
    }
    // Just the format and the title differ between jobs; the rest of the request is shared.
    request.format = job.format;
    request.title = TitleOf(job.chart);
    const PictureResult picture = DrawPicture(chart, request, workshop);
    if (!picture.ok) {
      Report("picpress: " + job.chart + ": " + picture.error);
      status = kExitChartFailed;
      continue;
    }
    if (!WriteWholePicture(job.output, picture.bytes, reason)) {
      Report("picpress: " + (job.output.empty() ? std::string("standard output") : job.output) + ": " +
             reason);
      status = kExitChartFailed;
      // Later jobs could meet the same broken output, so the run stops here, whereas a failed file
      // leaves the others worth trying.
      if (job.output.empty()) break;
    }
  }
  return status;
}

}  // namespace picpress
