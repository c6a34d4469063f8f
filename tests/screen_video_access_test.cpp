// Direct screen access: choosing the video target, the retrace rule on a CGA, cell copies and
// the attribute painter.
#include <gtest/gtest.h>

#include <array>

#include "platform/pc/pc_services.h"
#include "screen/paint_attribute.h"
#include "screen/video_access.h"
#include "testing/scripted_host.h"

namespace picpress {
namespace {

// Checks direct screen access on a scripted host: how the video segment is chosen, the wait for
// retrace on a CGA, cell copies and the attribute painter. The tests read the outcome from the
// machine's video state, its memory bytes for what was written and its running counters for how
// the status port was used. ExpectUnderRule compares those counters before and after one call,
// resting on the four-read cycle that RetraceBitOfRead models. CellBench gives the copy tests a
// known row to start from.
struct TargetCase {
  const char* name;
  Adapter adapter;
  uint8_t mode;
  uint16_t segment;
  bool monochrome;
  // 0 stands for no waiting. Segment 0xB800 alone cannot tell, as the EGA and the CGA share it.
  uint16_t retracePort;
};

class VideoTargetChoice : public ::testing::TestWithParam<TargetCase> {};

TEST_P(VideoTargetChoice, BothWaysAgree) {
  const TargetCase& c = GetParam();
  ScriptedHost host;
  host.adapter = c.adapter;
  host.videoMode = c.mode;
  Pc pc(host);
  VideoTarget byPort = VideoTargetByCrtPort(pc);
  VideoTarget byMode = VideoTargetByVideoMode(pc);
  EXPECT_EQ(byPort.segment, c.segment);
  EXPECT_EQ(byPort.retracePort, c.retracePort);
  EXPECT_EQ(byMode.segment, c.segment);
  EXPECT_EQ(byMode.monochrome, c.monochrome);
  EXPECT_EQ(byMode.retracePort, c.retracePort);
}

INSTANTIATE_TEST_SUITE_P(Adapters, VideoTargetChoice,
                         ::testing::Values(TargetCase{"Mda", Adapter::Mda, 7, 0xB000, true, 0},
                                           TargetCase{"EgaColour", Adapter::Ega, 3, 0xB800, false, 0},
                                           TargetCase{"EgaMode2", Adapter::Ega, 2, 0xB800, false, 0},
                                           TargetCase{"Cga", Adapter::Cga, 3, 0xB800, false, 0x3DA}),
                         [](const auto& info) { return std::string(info.param.name); });

// The scripted CGA status port reads 0, 0, 1, 1 in bit 0, over and over.
bool RetraceBitOfRead(uint32_t readIndex) {
  return readIndex % 4 >= 2;
}

// Retrace starts seen in the first `reads` status reads.
int RetraceStarts(uint32_t reads) {
  int starts = 0;
  // Begins at 1 because a start is a 0 followed by a 1. Three reads (0, 0, 1) give one start,
  // seven give two, and fewer than three give none.
  for (uint32_t i = 1; i < reads; ++i)
    if (!RetraceBitOfRead(i - 1) && RetraceBitOfRead(i)) ++starts;
  return starts;
}

class CgaAccess : public ::testing::Test {
 protected:
  CgaAccess() : pc(MakeHost()) {}
  ScriptedHost& MakeHost() {
    host.adapter = Adapter::Cga;
    return host;
  }
  // Runs one access routine and checks that its last status read saw a retrace begin, that
  // it counted `accesses` accesses and that it met one fresh retrace start for each.
  template <class Access>
  void ExpectUnderRule(int accesses, Access access) {
    // The counters run on across calls, so the check uses differences. Starts are counted from the
    // very first read each time, since a 0 read by one call may pair with a 1 read by the next:
    // after 3 reads there is one start, after 7 there are two.
    uint32_t readsBefore = v().statusReads;
    uint32_t countBefore = v().retraceAccesses;
    access();
    EXPECT_EQ(v().retraceAccesses - countBefore, static_cast<uint32_t>(accesses));
    EXPECT_EQ(RetraceStarts(v().statusReads) - RetraceStarts(readsBefore), accesses);
    if (accesses > 0) {
      ASSERT_GE(v().statusReads, 2u);
      EXPECT_TRUE(RetraceBitOfRead(v().statusReads - 1));
      EXPECT_FALSE(RetraceBitOfRead(v().statusReads - 2));
    } else {
      EXPECT_EQ(v().statusReads, readsBefore);
    }
  }
  VideoState& v() { return pc.machine.video; }
  ScriptedHost host;
  Pc pc;
};

TEST_F(CgaAccess, EveryAccessWaitsForItsOwnRetraceStart) {
  VideoTarget t = VideoTargetByVideoMode(pc);
  ASSERT_EQ(t.retracePort, kCgaStatusPort);
  std::array<uint16_t, 4> saved{};
  ExpectUnderRule(1, [&] { PutByte(pc, t, 10, 'x'); });
  ExpectUnderRule(1, [&] { EXPECT_EQ(GetByte(pc, t, 10), 'x'); });
  ExpectUnderRule(1, [&] { PutCell(pc, t, 20, MakeCell('q', 0x1E)); });
  ExpectUnderRule(1, [&] { EXPECT_EQ(GetCell(pc, t, 20), MakeCell('q', 0x1E)); });
  // One access a cell, not two: the read and the write of a cell from video memory to video memory
  // share a single retrace.
  ExpectUnderRule(3, [&] { MoveCells(pc, t, VideoCells(20), VideoCells(40), 3, MoveOrder::Ascending); });
  ExpectUnderRule(
      4, [&] { MoveCells(pc, t, VideoCells(20), MemoryCells(saved.data()), 4, MoveOrder::Descending); });
  ExpectUnderRule(0, [&] { MoveCells(pc, t, VideoCells(20), VideoCells(40), 0, MoveOrder::Ascending); });
  ExpectUnderRule(6, [&] { PaintAttribute(pc, 2, 3, 3, 5, 0x70); });
}

TEST_F(CgaAccess, StartsWaitingInTheMiddleOfARetrace) {
  // Two reads in, the port shows a retrace under way: that one must pass before the access.
  v().statusReads = 2;
  VideoTarget t = VideoTargetByVideoMode(pc);
  PutByte(pc, t, 0, 'a');
  // The 2 set by hand and PutByte's five reads make 7; choosing the target does not read the port.
  EXPECT_EQ(v().statusReads, 7u);  // 1, 1 (pass), 0, 0, 1 (the next start)
  EXPECT_EQ(v().memory[0], 'a');
}

TEST(VideoAccess, NoWaitingOffTheCga) {
  for (Adapter a : {Adapter::Mda, Adapter::Ega}) {
    ScriptedHost host;
    host.adapter = a;
    host.videoMode = a == Adapter::Mda ? 7 : 3;
    Pc pc(host);
    VideoTarget t = VideoTargetByVideoMode(pc);
    PutCell(pc, t, CellOffset(1, 1), MakeCell('z', 0x0F));
    PaintAttribute(pc, 1, 1, 25, 80, 0x70);
    EXPECT_EQ(pc.machine.video.statusReads, 0u);
    EXPECT_EQ(pc.machine.video.retraceAccesses, 0u);
    // The adapter's own memory was written, not the other segment.
    EXPECT_EQ(pc.machine.video.memory[CellOffset(1, 1)], 'z');
    // PaintAttribute counts rows and columns from 1 and includes both corners, while CellOffset
    // counts from 0: (24, 79) is the painted (25, 80), and + 1 is its attribute byte.
    EXPECT_EQ(pc.machine.video.memory[CellOffset(24, 79) + 1], 0x70);
    EXPECT_EQ(pc.machine.video.unseen[CellOffset(1, 1)], 0);
  }
}

// "ABCDE" on row 3 from column 0, attributes 0x11..0x15.
struct CellBench {
  CellBench() : pc(host), t(VideoTargetByVideoMode(pc)) {
    for (int i = 0; i < 5; ++i)
      PutCell(pc, t, CellOffset(3, i), MakeCell(static_cast<uint8_t>('A' + i), 0x11 + i));
  }
  // Reads one cell more than the five letters by default, so a copy that runs too far shows in the
  // sixth place, which is otherwise a blank.
  std::string Row3(int n = 6) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(GetByte(pc, t, CellOffset(3, i)));
    return s;
  }
  ScriptedHost host;
  Pc pc;
  VideoTarget t;
};

class CellCopy : public ::testing::Test, protected CellBench {};

// A copy towards higher columns must run from the far end. From column 0 to 1, Descending moves D,
// C, B, A, each before its place is overwritten; Ascending copies A to column 1 and then reads
// that A back for every later cell. Towards lower columns it is the other way round.
TEST_F(CellCopy, OrderDecidesAnOverlappingCopy) {
  struct Case {
    int from, to;
    MoveOrder order;
    const char* row;
  } cases[] = {
      {0, 1, MoveOrder::Descending, "AABCD "},  // a gap opened at column 0
      {0, 1, MoveOrder::Ascending, "AAAAA "},   // the wrong order for that: the first cell smears
      {1, 0, MoveOrder::Ascending, "BCDEE "},   // a cell closed up
      {1, 0, MoveOrder::Descending, "EEEEE "},
  };
  for (const Case& c : cases) {
    CellBench fresh;
    MoveCells(fresh.pc, fresh.t, VideoCells(CellOffset(3, c.from)), VideoCells(CellOffset(3, c.to)), 4,
              c.order);
    EXPECT_EQ(fresh.Row3(), c.row);
  }
}

TEST_F(CellCopy, AttributesTravelWithCharacters) {
  MoveCells(pc, t, VideoCells(CellOffset(3, 1)), VideoCells(CellOffset(3, 0)), 4, MoveOrder::Ascending);
  EXPECT_EQ(pc.machine.video.memory[CellOffset(3, 0) + 1], 0x12);
  EXPECT_EQ(pc.machine.video.memory[CellOffset(3, 3) + 1], 0x15);
  EXPECT_EQ(pc.machine.video.memory[CellOffset(3, 4) + 1], 0x15);
}

TEST_F(CellCopy, ToOrdinaryMemoryAndBack) {
  std::array<uint16_t, 6> area;
  // Also fills a sixth word that the five-cell copy must not reach; it still has to hold 0xBEEF
  // afterwards.
  area.fill(0xBEEF);
  MoveCells(pc, t, VideoCells(CellOffset(3, 0)), MemoryCells(area.data()), 5, MoveOrder::Ascending);
  EXPECT_EQ(area[0], 0x1141);  // 'A' with attribute 0x11
  EXPECT_EQ(area[4], 0x1545);
  EXPECT_EQ(area[5], 0xBEEF);
  area[0] = MakeCell('z', 0x70);
  MoveCells(pc, t, MemoryCells(area.data()), VideoCells(CellOffset(10, 0)), 5, MoveOrder::Descending);
  EXPECT_EQ(pc.machine.video.memory[CellOffset(10, 0)], 'z');
  EXPECT_EQ(pc.machine.video.memory[CellOffset(10, 0) + 1], 0x70);
  EXPECT_EQ(pc.machine.video.memory[CellOffset(10, 4)], 'E');
  EXPECT_EQ(pc.machine.video.memory[CellOffset(10, 5)], ' ');
}

TEST_F(CellCopy, CountZeroCopiesNothing) {
  std::array<uint16_t, 2> area{0xBEEF, 0xBEEF};
  auto before = pc.machine.video.memory;
  // In descending order a count of 0 leaves no last cell to begin with, so it is tried as well as
  // ascending.
  MoveCells(pc, t, VideoCells(CellOffset(3, 0)), VideoCells(CellOffset(3, 1)), 0, MoveOrder::Descending);
  MoveCells(pc, t, VideoCells(CellOffset(3, 0)), MemoryCells(area.data()), 0, MoveOrder::Ascending);
  MoveCells(pc, t, MemoryCells(area.data()), VideoCells(CellOffset(3, 0)), 0, MoveOrder::Ascending);
  EXPECT_EQ(pc.machine.video.memory, before);
  EXPECT_EQ(area[0], 0xBEEF);
}

TEST(PaintAttribute, OneCellAndNothingElse) {
  ScriptedHost host;
  Pc pc(host);
  auto& mem = pc.machine.video.memory;
  for (int i = 0; i < kPageBytes; i += 2) {
    mem[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
    mem[i + 1] = static_cast<uint8_t>((i / 2) % 7 + 1);
  }
  // A copy, because auto drops the reference; otherwise the comparison would set mem against
  // itself.
  auto before = mem;
  PaintAttribute(pc, 3, 5, 3, 5, 0x70);
  // Row 3, column 5 is cell 2 * 80 + 4 = 164, so byte 329 alone may change; the character at 328
  // must stay.
  int cell = (3 - 1) * 80 + (5 - 1);
  for (int i = 0; i < kPageBytes; ++i) {
    if (i == cell * 2 + 1)
      EXPECT_EQ(mem[i], 0x70);
    else
      EXPECT_EQ(mem[i], before[i]) << "byte " << i;
  }
}

TEST(PaintAttribute, RectangleOnMonochrome) {
  ScriptedHost host;
  host.adapter = Adapter::Mda;
  host.videoMode = 7;
  Pc pc(host);
  auto& mem = pc.machine.video.memory;
  mem[CellOffset(1, 9)] = 'k';
  // Rows 2..3, columns 10..12.
  PaintAttribute(pc, 2, 10, 3, 12, 0x70);
  // Goes one row beyond the rectangle above and below, two columns to its left and one to its
  // right, to catch an edge that is off by one.
  for (int row = 1; row <= 4; ++row)
    for (int column = 8; column <= 13; ++column) {
      bool inside = row >= 2 && row <= 3 && column >= 10 && column <= 12;
      EXPECT_EQ(mem[CellOffset(row - 1, column - 1) + 1], inside ? 0x70 : 0x07) << row << "," << column;
    }
  EXPECT_EQ(mem[CellOffset(1, 9)], 'k');
}

}  // namespace
}  // namespace picpress
