// BuildRaster: the PIC commands, the progress line, Esc, the end of the file, and whole
// passes whose rasters are compared with hand-made bitmaps.
#include <gtest/gtest.h>

#include "control/run.h"
#include "pic_writer.h"
#include "platform/pc/console.h"
#include "platform/pc/numbers.h"
#include "platform/pc/screen_text.h"
#include "render/draw_line.h"
#include "render/draw_text.h"
#include "render/text_placement.h"
#include "render_test_support.h"
#include "testing/plot_presets.h"

namespace picpress::test {
namespace {

const std::string kEnd = "`";

DotSet Row(int y, int fromX, int toX) {
  DotSet d;
  for (int x = fromX; x <= toX; ++x) d.insert({x, y});
  return d;
}

// A second raster of the same pass, drawn directly, to compare a command's effect with.
struct Reference {
  explicit Reference(const RasterRequest& request) { b.Prepare(request); }
  int16_t X(int x) const { return Nearest(static_cast<float>(x) * b.raster.XScale); }
  int16_t Y(int y) const { return Nearest(static_cast<float>(y) * b.raster.YScale); }
  void Line(int x0, int y0, int x1, int y1) { DrawLine(b.raster, X(x0), Y(y0), X(x1), Y(y1)); }
  PassBench b;
};

TEST(BuildRaster, MoveAndDrawWithTheProgressLines) {
  PassBench b;
  auto end = b.Pass(HalfFor(PrinterMode::FxHiRes), PicFile(Move(100, 200) + Draw(3200, 200)));
  ASSERT_FALSE(end);
  EXPECT_EQ(SetDots(b.raster), Row(53, 24, 779));
  EXPECT_EQ(b.state.curX, 779);
  EXPECT_EQ(b.state.curY, 53);
  EXPECT_EQ(ScreenRow(b.pc->machine, 3), "<Esc> to abort");
  EXPECT_EQ(ScreenRow(b.pc->machine, 4), "Building ByteArray");
  EXPECT_EQ(CursorRow(*b.pc), 5);
  EXPECT_EQ(CursorColumn(*b.pc), 1);
  EXPECT_FALSE(b.pc->channels[1].open);
}

TEST(BuildRaster, DrawBeforeAnyMoveStartsAtTheOrigin) {
  PassBench b;
  ASSERT_FALSE(b.Pass(HalfFor(PrinterMode::FxHiRes), PicFile(Draw(3200, 0))));
  EXPECT_EQ(SetDots(b.raster), Row(0, 0, 779));
}

TEST(BuildRaster, Polylines) {
  const std::string points = Point(100, 100) + Point(3000, 200) + Point(1600, 2200) + Point(200, 2000);
  struct {
    const char* name;
    std::string command;
    std::vector<std::array<int, 4>> lines;
  } cases[] = {
      {"closed, n = 3",
       std::string("0\x03") + points,
       {{100, 100, 3000, 200}, {3000, 200, 1600, 2200}, {1600, 2200, 200, 2000}, {200, 2000, 100, 100}}},
      {"closed, n = 0", std::string("0\x00", 2) + Point(100, 100), {{100, 100, 100, 100}}},
      // 0xD0 is the same closed outline: its fill has no place in the raster.
      {"D0, n = 3",
       std::string("\xD0\x03") + points,
       {{100, 100, 3000, 200}, {3000, 200, 1600, 2200}, {1600, 2200, 200, 2000}, {200, 2000, 100, 100}}},
      {"D0, n = 1",
       std::string("\xD0\x01") + Point(100, 100) + Point(3000, 200),
       {{100, 100, 3000, 200}, {3000, 200, 100, 100}}},
      {"D0, n = 0", std::string("\xD0\x00", 2) + Point(100, 100), {{100, 100, 100, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PassBench b;
    ASSERT_FALSE(b.Pass(HalfFor(PrinterMode::FxHiRes), PicFile(Move(3200, 2311) + c.command)));
    Reference ref(HalfFor(PrinterMode::FxHiRes));
    for (const auto& l : c.lines) ref.Line(l[0], l[1], l[2], l[3]);
    EXPECT_EQ(SetDots(b.raster), SetDots(ref.b.raster));
    EXPECT_EQ(b.state.curX, ref.X(100));
    EXPECT_EQ(b.state.curY, ref.Y(100));
  }
}

TEST(BuildRaster, TextCommands) {
  PassBench b;
  const std::string commands = Move(1600, 1000) + Size(2000) + Text(1, "Hi") + Text(4, "x") + Text(0, "");
  ASSERT_FALSE(b.Pass(HalfFor(PrinterMode::FxHiRes), PicFile(commands)));
  EXPECT_EQ(ScreenRow(b.pc->machine, 4), "Building ByteArray...");
  const float size = 2000.0f * b.raster.TextScale;
  EXPECT_EQ(b.state.TextSize, size);  // code 4 shrinks only its own text
  Reference ref(HalfFor(PrinterMode::FxHiRes));
  const int16_t x = ref.X(1600), y = ref.Y(1000);
  EXPECT_EQ(b.state.curX, x);
  EXPECT_EQ(b.state.curY, y);
  for (auto [code, text] : {std::pair<int, std::string>{1, "Hi"}, {4, "x"}}) {
    TextPlacement p =
        PlaceText(ref.b.raster, static_cast<uint8_t>(code), static_cast<int>(text.size()), x, y, size);
    DrawText(ref.b.raster, ref.b.glyphs, text, p.x, p.y, p.size, p.vertical);
  }
  EXPECT_EQ(SetDots(b.raster), SetDots(ref.b.raster));
  EXPECT_FALSE(SetDots(b.raster).empty());
}

TEST(BuildRaster, SizeOperandIsSignedBigEndian) {
  PassBench b;
  ASSERT_FALSE(b.Pass(HalfFor(PrinterMode::FxHiRes), PicFile(Size(-200))));
  EXPECT_EQ(b.state.TextSize, -200.0f * b.raster.TextScale);
  ASSERT_FALSE(b.Pass(HalfFor(PrinterMode::FxHiRes), PicFile(std::string("\xAC\x01\x2C\xFF\xFF", 5))));
  EXPECT_EQ(b.state.TextSize, 300.0f * b.raster.TextScale);
}

// Unknown bytes pass one at a time; 0xA7 also swallows its operand (here 0xA2, which would
// otherwise read the next move as its point and draw from the origin).
TEST(BuildRaster, IgnoredCodes) {
  PassBench b;
  const std::string noise("\xB0\xB1\xB2\xB3\xB4\xB5\xB6\x00\x01\x7F\xFF", 11);
  ASSERT_FALSE(b.Pass(HalfFor(PrinterMode::FxHiRes), PicFile(noise + "\xA7\xA2" + Move(1600, 1000) + noise)));
  EXPECT_EQ(SetDots(b.raster), DotSet{});
  Reference ref(HalfFor(PrinterMode::FxHiRes));
  EXPECT_EQ(b.state.curX, ref.X(1600));
  EXPECT_EQ(b.state.curY, ref.Y(1000));
}

// A file cut short ends the picture: the complete commands are drawn, the cut one is not.
TEST(BuildRaster, EndOfFileEndsThePicture) {
  const std::string header = tools::PicHeader();
  const std::string line = Move(100, 200) + Draw(3200, 200);
  const std::string cuts[] = {"",
                              "\xA2\x00\x64",
                              "\xA0\x00",
                              std::string("0\x02", 2) + Point(0, 0) + Point(3200, 0),
                              Size(2000) + std::string("\xA8\x01Hello"),
                              "\xA7",
                              "\xAC\x07"};
  for (const std::string& cut : cuts) {
    SCOPED_TRACE(cut.size());
    PassBench b;
    ASSERT_FALSE(b.Pass(HalfFor(PrinterMode::FxHiRes), header + line + cut));
    EXPECT_EQ(SetDots(b.raster), Row(53, 24, 779));
    EXPECT_FALSE(b.pc->channels[1].open);
    EXPECT_EQ(CursorColumn(*b.pc), 1);
  }
  PassBench text;
  ASSERT_FALSE(text.Pass(HalfFor(PrinterMode::FxHiRes), header + Size(2000) + "\xA8\x01Hello"));
  EXPECT_EQ(ScreenRow(text.pc->machine, 4), "Building ByteArray.");
}

TEST(BuildRaster, EscEndsTheProgramOtherKeysAreConsumed) {
  const std::string file = Draw(3200, 0) + Draw(3200, 2311) + kEnd;
  PassBench esc;
  esc.host.PressDuringPass(PcKey{0x1b, 1}, 1);
  auto end = esc.Pass(HalfFor(PrinterMode::FxHiRes), file);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exitCode, 0);
  EXPECT_EQ(end->fatalNumber, 0);
  EXPECT_EQ(SetDots(esc.raster), Row(0, 0, 779));  // the key is seen between the two commands

  PassBench other;
  other.host.PressDuringPass(PcKey{'x', 0x2d}, 0).PressDuringPass(PcKey{0, 59}, 0);
  ASSERT_FALSE(other.Pass(HalfFor(PrinterMode::FxHiRes), file));
  EXPECT_EQ(other.host.KeysLeft(), 0u);
  EXPECT_EQ(SetDots(other.raster).size(), 780u + 619u - 1u);
}

TEST(BuildRaster, FatalErrorsOfCoordinates) {
  PassBench outside;
  auto end = outside.Pass(HalfFor(PrinterMode::FxHiRes), PicFile(Move(3200, 0) + Draw(3300, 0)));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->fatalNumber, 9);
  EXPECT_EQ(SetDots(outside.raster), Row(0, 779, 780));  // up to the raster's last line, no further

  // 11 inches across at 300 dpi: more than one dot per PIC unit, so 32767 scales past 16 bits.
  PassBench wide;
  end = wide.Pass(Request(PrinterMode::LaserJetHiRes, 11.0f, 1.0f, 0), PicFile(Move(32767, 0)));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->fatalNumber, 6);
}

// Placement of the text command, from its code and the text length.
TEST(PlaceText, Examples) {
  PassBench b;
  b.Prepare(HalfFor(PrinterMode::FxHiRes));  // YDots 619, TextAspect 0.9523077
  const PageRaster& r = b.raster;
  struct {
    int code, length, curX, curY;
    float size;
    int x, y;
    bool vertical;
  } cases[] = {
      {1, 2, 100, 100, 3.0f, 100, 84, false},  // v = -0.6: Nearest(83.8)
      {0, 2, 200, 100, 2.0f, 188, 89, false},  // h = -1: centred
      {7, 2, 200, 100, 2.0f, 188, 89, false},
      {2, 2, 200, 100, 2.0f, 188, 82, false},   // v = -1
      {3, 2, 200, 100, 2.0f, 182, 89, false},   // h = 0.5 - L
      {4, 2, 200, 100, 2.0f, 189, 100, false},  // size 1.8, v = 0: 200 - 10.8
      {5, 2, 200, 100, 2.0f, 200, 82, false},
      {1, 2, 100, 615, 3.0f, 100, 592, false},  // top kept inside: Nearest(619 - 27)
      {10, 1, 100, 100, 2.0f, 106, 94, true},
      {200, 1, 100, 100, 2.0f, 106, 94, true},
      {16, 1, 100, 100, 2.0f, 94, 94, true},  // x = curX - 3 s
      {16, 1, 5, 100, 2.0f, 8, 94, true},     // left edge: Nearest(4 s) = Nearest(7.6)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " at " << c.curX << "," << c.curY);
    TextPlacement p = PlaceText(r, static_cast<uint8_t>(c.code), c.length, static_cast<int16_t>(c.curX),
                                static_cast<int16_t>(c.curY), c.size);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.vertical, c.vertical);
  }
  EXPECT_FLOAT_EQ(PlaceText(r, 10, 1, 100, 100, 2.0f).size, 1.9046155f);
  EXPECT_EQ(PlaceText(r, 4, 1, 100, 100, 2.0f).size, 2.0f * 0.9f);
  EXPECT_EQ(PlaceText(r, 1, 1, 100, 100, 2.0f).size, 2.0f);
}

// A tiny chart, the bottom edge, the left edge and a dot at the top right corner, printed on
// each printer the four ways: its raster compared word for word with a bitmap made by hand.
TEST(BuildRaster, TinyChartInTheFourPlacements) {
  const std::string chart = PicFile(Move(0, 0) + Draw(3200, 0) + Move(0, 0) + Draw(0, 2311) +
                                    std::string("0\x00", 2) + Point(3200, 2311));
  struct {
    const char* name;
    RasterRequest request;
    int lines, words;  // upper bounds
    std::vector<uint16_t> first, middle, corner;
    int cornerLine;
  } cases[] = {
      // Epson FX LoRes, 12 x 18 dots: i = x, dot p = y in bit p of word p \ 16.
      {"Epson N",
       Request(PrinterMode::FxLoRes, 0.1f, 0.25f, 0),
       12,
       2,
       {0xFFFF, 0x0003, 0},
       {0x0001, 0, 0},
       {0x0001, 0x0002, 0},
       11},
      // Epson FX HiRes turned, 14 x 12 dots: i = y, p = x in the even/odd byte layout.
      {"Epson Y",
       Request(PrinterMode::FxHiRes, 0.1f, 0.1f, -1),
       12,
       1,
       {0x7F7F, 0},
       {0x0001, 0},
       {0x4001, 0},
       11},
      // LaserJet LoRes, 15 x 15 dots: i = y, p = x, the first dot in the high bit.
      {"LaserJet N",
       Request(PrinterMode::LaserJetLoRes, 0.1f, 0.1f, 0),
       15,
       1,
       {0xFFFE, 0},
       {0x8000, 0},
       {0x8002, 0},
       14},
      // LaserJet LoRes turned, 30 x 15 dots: i = x, p = 15 - Y.
      {"LaserJet Y",
       Request(PrinterMode::LaserJetLoRes, 0.2f, 0.1f, -1),
       30,
       1,
       {0x7FFF, 0},
       {0x0001, 0},
       {0x4001, 0},
       29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PassBench b;
    ASSERT_FALSE(b.Pass(c.request, chart));
    ASSERT_EQ(b.raster.RasterLines, c.lines);
    ASSERT_EQ(b.raster.RasterWords, c.words);
    std::vector<uint16_t> expected;
    for (int i = 0; i <= c.lines; ++i) {
      const std::vector<uint16_t>& row = i == 0              ? c.first
                                         : i == c.cornerLine ? c.corner
                                         : i < c.cornerLine  ? c.middle
                                                             : std::vector<uint16_t>(c.words + 1, 0);
      expected.insert(expected.end(), row.begin(), row.end());
    }
    EXPECT_EQ(b.raster.ByteArray, expected);
  }
}

// Whole runs on the scripted machine: Epson FX HiRes on LPT1, the file CHART at the Half size, then the eject
// question and an empty name that ends the run.
constexpr const char* kToTheFile = "\r\r\r\rCHART\r\r";

RunResult RunChart(ScriptedHost& host, const std::string& pic) {
  host.AddFile("CHART.PIC", pic);
  host.Type(kToTheFile);
  host.Type("\r\r");
  return RunWith(host);
}

TEST(RenderRun, LineOutsideTheRasterIsFatalNine) {
  ScriptedHost host;
  RunResult r = RunChart(host, PicFile(Move(0, 0) + Draw(-100, 0)));
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_NE(r.screen.find("Building ByteArray\nFatal error 09"), std::string::npos) << r.screen;
  EXPECT_TRUE(host.printed.empty());
}

TEST(RenderRun, TextRunningPastSixteenBitsIsFatalSix) {
  ScriptedHost host;
  RunResult r = RunChart(host, PicFile(Size(32767) + Text(1, "AAAAAAAAAAAA")));
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_NE(r.screen.find("Building ByteArray.\nFatal error 06"), std::string::npos) << r.screen;
}

TEST(RenderRun, EscDuringTheBuildEndsWithoutPrinting) {
  ScriptedHost host;
  host.Type(kToTheFile)
      .Type("\r")
      .PressDuringPass(PcKey{0x1b, 1}, 18);  // after the header and the first draw
  host.AddFile("CHART.PIC", PicFile(Draw(3200, 2311) + Draw(0, 2311)));
  RunResult r = RunWith(host);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(host.KeysLeft(), 0u);
  EXPECT_TRUE(host.printed.empty());
  EXPECT_NE(r.screen.find("Building ByteArray"), std::string::npos) << r.screen;
  EXPECT_EQ(r.screen.find("Printing"), std::string::npos) << r.screen;
}

TEST(RenderRun, FileWithoutEndCommandStillEndsThePass) {
  ScriptedHost host;
  std::string pic = PicFile(Size(2000) + Text(1, "x"));
  pic.pop_back();  // no end command
  RunResult r = RunChart(host, pic);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.screen.find("Building ByteArray.\n"), std::string::npos) << r.screen;
  EXPECT_EQ(host.KeysLeft(), 0u);
}

// Every pass starts at (0, 0) with text size 0, whatever the previous chart left.
TEST(RenderRun, InterpreterStateDoesNotCarryOverBetweenPasses) {
  ScriptedHost host;
  host.freeMemory = 10'000'000;
  Pc pc(host);
  picpress::RunRecord run(pc);
  FillBitValue(run.BitValue);
  FillBytePairMask(run.BytePairMask);
  run.setup.PortName = "LPT1";
  run.plot = kHalfPreset.plot;
  host.AddFile("ONE.PIC", PicFile(Move(3200, 2311) + Size(30000)));
  host.AddFile("TWO.PIC", PicFile(Text(1, "A") + Draw(3200, 0)));
  for (const char* name : {"ONE.PIC", "TWO.PIC"}) {
    OpenFileChannel(pc, kPicChannel, name);
    RenderAndPrint(run);
  }
  // The text of size 0 is one dot at the origin; the line starts there too.
  EXPECT_EQ(SetDots(run.raster), Row(0, 0, 779));
  EXPECT_EQ(run.interpreter.TextSize, 0.0f);
}

}  // namespace
}  // namespace picpress::test
