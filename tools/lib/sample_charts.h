#pragma once
// The example charts of samples/: realistic spreadsheet graphs built with the PIC writer.
#include <string>
#include <vector>

namespace picpress::tools {

struct SampleChart {
  std::string fileName;  // e.g. "BAR.PIC"
  std::string bytes;     // the whole PIC file
};

std::string BarChart();        // bars with title, axis labels, ticks, vertical axis title, legend
std::string LineChart();       // several series with markers
std::string PolygonChart();    // pie slices and shapes drawn with the polygon commands
std::string TextsChart();      // characters 32..126 at several sizes, every placement code
std::string FilledBarChart();  // bars and legend boxes as filled areas in colour, cells as 1-2-3 sizes them

// All of the above, in the order they are written.
std::vector<SampleChart> SampleCharts();

}  // namespace picpress::tools
