#pragma once
// Whole runs for the tests of the ports that reach beyond the machine (network printers, CUPS
// queues): BAR on a LaserJet, the stream the scripted capture has of it, and the fatal report
// as one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/pc/program_end.h"
#include "test_support.h"
#include "testing/scripted_host.h"

namespace picpress::test {

inline std::string SampleBytes(const char* name) {
  return ReadWholeFile(std::filesystem::path(PICPRESS_SOURCE_DIR) / "samples" / name);
}

// A LaserJet at 300 dpi on LPT1 and BAR, up to the port check.
inline void ScriptBar(ScriptedHost& host) {
  host.AddFile("BAR.PIC", SampleBytes("BAR.PIC"));
  host.Type("1\r0\r\r").Type("BAR\r");
}

// Then Half with eject, and the end.
inline void ScriptBarToTheEnd(ScriptedHost& host) {
  ScriptBar(host);
  host.Type("\r").Type("y\r").Type("\r");
}

// The stream of BAR at the Half size with eject, as the scripted capture has it.
inline std::string BarStream() {
  ScriptedHost host;
  ScriptBarToTheEnd(host);
  EXPECT_EQ(RunWith(host).exitCode, kExitOk);
  return host.printed["LPT1"];
}

// The fatal report as one line, however the screen wrapped it.
inline std::string ReportOnScreen(const std::string& screen) {
  size_t at = screen.find("Fatal error");
  if (at == std::string::npos) return "";
  std::string report;
  for (char c : screen.substr(at))
    if (c != '\n') report += c;
  return report;
}

}  // namespace picpress::test
