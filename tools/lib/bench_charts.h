#pragma once
// The charts the benchmarks time: a dense one that stresses the drawing (thousands of segments,
// hundreds of texts in many sizes) and a typical business chart. Both are the same bytes on
// every call: the generators draw from a fixed seed.
#include <string>
#include <vector>

#include "sample_charts.h"

namespace picpress::tools {

// 5,000 segments: 2 % full-width grid lines, about half in data-series chains, a quarter loose
// segments up to 900 units long, a quarter in closed polylines of 3 to 12 sides; and 300 texts
// of 5 to 20 characters in 96 sizes between 40 and 140.
std::string DenseChart();
// About 200 segments and 40 texts: a frame, grid lines, ticks, two bar series, two line series
// with markers, a legend and the labels.
std::string TypicalChart();

// DENSE.PIC and TYPICAL.PIC.
std::vector<SampleChart> BenchCharts();

}  // namespace picpress::tools
