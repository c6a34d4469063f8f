// picpress-make-samples [--bench] OUTDIR: writes the example PIC charts into OUTDIR, or with
// --bench the charts the benchmarks time.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>

#include "bench_charts.h"
#include "sample_charts.h"

// Picks the example or benchmark charts from the command line and writes each one's bytes to its
// own file in OUTDIR, which is created when missing. The first file that fails ends the run with
// status 1, and the files written before it stay. A wrong command line gives 2.
int main(int argc, char** argv) {
  const bool bench = argc == 3 && std::strcmp(argv[1], "--bench") == 0;
  // The argument count is tested first, so argv[1] is not read when the program is run without
  // arguments.
  if ((argc != 2 && !bench) || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(
        "usage: picpress-make-samples [--bench] OUTDIR\n"
        "Writes the example charts BAR.PIC, LINE.PIC, POLYGON.PIC, TEXTS.PIC and FILLED.PIC into\n"
        "OUTDIR; with --bench, the benchmark charts DENSE.PIC and TYPICAL.PIC instead.\n",
        argc == 2 ? stdout : stderr);
    // Here argc is 2 only when help was asked for.
    return argc == 2 ? 0 : 2;
  }
  try {
    std::filesystem::path dir = argv[argc - 1];
    std::filesystem::create_directories(dir);
    const auto charts = bench ? picpress::tools::BenchCharts() : picpress::tools::SampleCharts();
    for (const picpress::tools::SampleChart& chart : charts) {
      std::filesystem::path path = dir / chart.fileName;
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(chart.bytes.data(), static_cast<std::streamsize>(chart.bytes.size()));
      out.close();
      // Tested after close, so a failed open, write or final flush shows here.
      if (!out) {
        std::fprintf(stderr, "picpress-make-samples: cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("%s (%zu bytes)\n", path.c_str(), chart.bytes.size());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picpress-make-samples: %s\n", e.what());
    return 1;
  }
  return 0;
}
