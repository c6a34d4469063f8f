#pragma once
// What the CUPS filter runs for one job: the job's words (filter(7): job-id user title copies
// options [file]) and the queue's PPD, in; the picpress command that makes the job's bytes,
// out. Pure: no files, no processes.
#include <map>
#include <string>
#include <vector>

namespace picpress::cupsfilter {

// The first 17 bytes of every Lotus PIC chart; CUPS types a job as a chart by them.
inline constexpr unsigned char kChartHeader[17] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x44,
                                                   0x00, 0x00, 0x00, 0x00, 0x0C, 0x7F, 0x09, 0x06};
bool StartsWithChartHeader(const std::string& firstBytes);

// The lines of a PPD that the filter reads: `*picpressPrinter: "fx"` (a queue made with one of
// picpress's own PPDs, whose jobs are the printer's stream) and each `*DefaultKEYWORD: CHOICE`.
struct QueueDriver {
  std::string printer;  // "laserjet", "fx", "lq", or "" for any other driver (the PDF route)
  bool colour = true;   // false when the PPD says `*ColorDevice: False`
  std::map<std::string, std::string> defaults;
};
QueueDriver ReadQueueDriver(const std::string& ppdText);

struct FilterJob {
  std::string title;
  std::string copies;                          // as CUPS gives it
  std::map<std::string, std::string> options;  // argv[5], parsed
  std::string chartPath;                       // the chart, a file by now
};

struct FilterPlan {
  std::string error;               // "" when the job can be made
  std::vector<std::string> argv;   // the picpress command after the program's path
  std::string page;                // the PDF route's paper: "letter" or "a4"
  std::vector<std::string> notes;  // what the filter tells the log (INFO lines)
};

// The command for the job on a queue with `driver`. Job options win over the PPD's defaults;
// `picpress-size` is checked against the size grammar of `picpress print --size` before it is
// passed on, as one argument. On the PDF route a monochrome job (print-color-mode, else the
// PPD's ColorDevice) is drawn with --mono: hatched areas, where grey halftones of the colours
// would not tell the data ranges apart.
FilterPlan PlanFilterJob(const FilterJob& job, const QueueDriver& driver);

}  // namespace picpress::cupsfilter
