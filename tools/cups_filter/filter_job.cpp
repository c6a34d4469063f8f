#include "filter_job.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <sstream>

#include "control/command_line.h"
#include "control/option_parser.h"

namespace picpress::cupsfilter {
namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A job option, else the PPD's default for it, else "".
std::string Setting(const FilterJob& job, const QueueDriver& driver, const std::string& keyword) {
  if (auto it = job.options.find(keyword); it != job.options.end()) return it->second;
  if (auto it = driver.defaults.find(keyword); it != driver.defaults.end()) return it->second;
  return "";
}

// The paper a page-size name means, as CUPS and PPDs spell letter and A4; "" for any other.
std::string PaperOf(const std::string& name) {
  const std::string lower = LowerCase(Trimmed(name));
  if (lower == "letter" || lower == "na_letter_8.5x11in" || lower == "us letter") return "letter";
  if (lower == "a4" || lower == "iso_a4_210x297mm") return "a4";
  return "";
}

// The job's paper: its PageSize or media (a list such as "A4,Tray1") when one of them is letter
// or A4, else the PPD's default page size; letter, with a warning, when the job or the PPD
// names another size (the chart fits on any larger sheet).
std::string JobPaper(const FilterJob& job, const QueueDriver& driver, std::vector<std::string>& notes) {
  std::vector<std::string> named;
  if (auto it = job.options.find("PageSize"); it != job.options.end()) named.push_back(it->second);
  if (auto it = job.options.find("media"); it != job.options.end()) {
    std::stringstream list(it->second);
    for (std::string item; std::getline(list, item, ',');) named.push_back(item);
  }
  if (named.empty()) {
    if (auto it = driver.defaults.find("PageSize"); it != driver.defaults.end()) named.push_back(it->second);
  }
  for (const std::string& name : named) {
    const std::string paper = PaperOf(name);
    if (!paper.empty()) return paper;
  }
  if (!named.empty())
    notes.push_back("the page size " + named.front() +
                    " is neither letter nor A4: the chart is placed on letter");
  return "letter";
}

// The size the job asks for: picpress-size (checked), else the PPD option PicpressSize.
bool JobSize(const FilterJob& job, const QueueDriver& driver, const std::string& fallback, std::string& size,
             std::string& error) {
  if (auto it = job.options.find("picpress-size"); it != job.options.end()) {
    PlotSize ignored;
    if (!ParsePlotSize(it->second, ignored)) {
      error = "picpress-size wants half, full or TM,LM,W,H[,Y|N] in inches";
      return false;
    }
    size = it->second;
    return true;
  }
  const std::string choice = LowerCase(Setting(job, driver, "PicpressSize"));
  if (choice.empty()) {
    size = fallback;
  } else if (choice == "half" || choice == "full") {
    size = choice;
  } else {
    error = "PicpressSize wants Half or Full";
    return false;
  }
  return true;
}

bool Monochrome(const FilterJob& job, const QueueDriver& driver) {
  if (auto it = job.options.find("print-color-mode"); it != job.options.end()) {
    const std::string mode = LowerCase(it->second);
    return mode == "monochrome" || mode == "process-monochrome" || mode == "bi-level";
  }
  return !driver.colour;
}

bool ParseCopies(const std::string& text, int& copies) {
  const char* end = text.data() + text.size();
  const auto [rest, problem] = std::from_chars(text.data(), end, copies);
  return problem == std::errc() && rest == end && copies >= 1 && copies <= 9999;
}

}  // namespace

bool StartsWithChartHeader(const std::string& firstBytes) {
  return firstBytes.size() >= sizeof kChartHeader &&
         std::memcmp(firstBytes.data(), kChartHeader, sizeof kChartHeader) == 0;
}

QueueDriver ReadQueueDriver(const std::string& ppdText) {
  QueueDriver driver;
  std::stringstream lines(ppdText);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("*picpressPrinter:", 0) == 0) {
      std::string value = Trimmed(line.substr(std::strlen("*picpressPrinter:")));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      if (value == "laserjet" || value == "fx" || value == "lq") driver.printer = value;
    } else if (line.rfind("*ColorDevice:", 0) == 0) {
      driver.colour = LowerCase(Trimmed(line.substr(std::strlen("*ColorDevice:")))) != "false";
    } else if (line.rfind("*Default", 0) == 0) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      driver.defaults[line.substr(std::strlen("*Default"), colon - std::strlen("*Default"))] =
          Trimmed(line.substr(colon + 1));
    }
  }
  return driver;
}

FilterPlan PlanFilterJob(const FilterJob& job, const QueueDriver& driver) {
  FilterPlan plan;
  std::string size;
  if (driver.printer.empty()) {
    // Any other driver: a PDF page, which cups-filters turns into the printer's language;
    // pdftopdf, after us, makes the copies.
    if (!JobSize(job, driver, "full", size, plan.error)) return plan;
    plan.page = JobPaper(job, driver, plan.notes);
    plan.argv = {"convert", "--format", "pdf", "--page", plan.page, "--size=" + size};
    if (Monochrome(job, driver)) plan.argv.push_back("--mono");
    plan.argv.insert(plan.argv.end(), {"-o", "-", job.chartPath});
    return plan;
  }

  // picpress's own PPD: the printer's stream, as `picpress print` sends it. The only filter
  // before the backend, so the copies are ours to make: the chart once for each.
  int copies = 1;
  if (!ParseCopies(job.copies, copies)) {
    plan.error = "the number of copies is not a number from 1 to 9999";
    return plan;
  }
  if (!JobSize(job, driver, "half", size, plan.error)) return plan;
  plan.argv = {"print", "--quiet", "--printer", driver.printer};
  if (driver.printer != "lq") {
    const std::string resolution = LowerCase(Setting(job, driver, "PicpressResolution"));
    if (resolution == "lores") {
      plan.argv.push_back("--resolution=lo");
    } else if (resolution == "hires" || resolution.empty()) {
      plan.argv.push_back("--resolution=hi");
    } else {
      plan.error = "PicpressResolution wants HiRes or LoRes";
      return plan;
    }
  }
  plan.argv.push_back("--size=" + size);
  const std::string eject = LowerCase(Setting(job, driver, "PicpressEject"));
  if (eject == "true" || eject.empty()) {
    plan.argv.push_back("--eject");
  } else if (eject == "false") {
    plan.argv.push_back("--no-eject");
  } else {
    plan.error = "PicpressEject wants True or False";
    return plan;
  }
  plan.argv.insert(plan.argv.end(), {"--output", "-"});
  plan.argv.insert(plan.argv.end(), static_cast<size_t>(copies), job.chartPath);
  return plan;
}

}  // namespace picpress::cupsfilter
