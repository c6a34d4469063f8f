/*
 * Turns a PIC command stream into a ChartPicture. ReadPicCommands drives the recorder, which
 * carries the pen, colour, font and cell size from one call to the next. Successive lines of one
 * colour gather in a single LineRuns item until a polygon or a change of colour closes it, which
 * keeps the items in drawing order; labels collect in a list of their own.
 */
#include "picture/chart_picture.h"

#include <algorithm>
#include <cstdlib>

namespace picpress {
namespace {

// The drawing the PIC reader hands its commands to: each kept as it comes.
class PictureRecorder {
 public:
  explicit PictureRecorder(bool mono) : mono_(mono) {}

  void BeforeCommand(bool) {}
  void Move(RawPoint p) {
    at_ = p;
    penAtPoint_ = false;
  }
  void Line(RawPoint p) {
    // This comes before the test of penAtPoint_, because opening a new item clears that flag and
    // so forces a start point into it.
    LineRuns& runs = OpenRuns();
    // A run begins only at the first line after a move, so moves alone leave nothing behind. Move
    // (0,0), Line (5,0), Line (5,5) gives three points and starts {0}; another Move and Line adds
    // the start 3.
    if (!penAtPoint_) {
      runs.starts.push_back(runs.points.size());
      runs.points.push_back(at_);
    }
    runs.points.push_back(p);
    at_ = p;
    penAtPoint_ = true;
  }
  // Needs at least one point, since the pen is left at points[0]. The colour is kept even in a
  // monochrome picture, where it selects the hatch.
  void Polygon(PolygonKind kind, const std::vector<RawPoint>& points) {
    picture_.items.emplace_back(FilledArea{kind, colour_, points});
    linesOpen_ = false;
    at_ = points[0];
    penAtPoint_ = false;
  }
  void TextBegins() {}
  void Text(uint8_t position, const std::string& text) {
    if (text.empty() || cellWidth_ == 0 || cellHeight_ == 0) return;
    DrawnLabel label{LabelFrameOf(at_.x, at_.y, position, text.size(), cellWidth_, cellHeight_),
                     cellWidth_,
                     cellHeight_,
                     text,
                     mono_ ? kBlack : colour_,
                     0};
    for (char& c : label.text)
      if (GlyphCodeOf(static_cast<unsigned char>(c)) == kFirstGlyph) c = ' ';
    // About a third of the glyph's row step; font 1 (the first title's) heavier.
    label.weight = (fontNumber_ == 1 ? 0.5 : 0.38) * std::min(cellHeight_ / 9.0, cellWidth_ / 6.0);
    picture_.labels.push_back(std::move(label));
  }
  void TextSize(int16_t width, int16_t height) {
    cellWidth_ = std::abs(static_cast<double>(width));
    cellHeight_ = std::abs(static_cast<double>(height));
  }
  // Number 1 gets the heavier strokes: with the starting cell of 70 by 60 they are 0.5 * min(60 /
  // 9, 70 / 6), about 3.3 units wide.
  void Font(uint8_t font) { fontNumber_ = font == 0 ? 1 : 2; }
  void Colour(int colour) {
    // Naming the current colour again must not split the open run.
    if (colour == colour_) return;
    colour_ = colour;
    linesOpen_ = false;
    penAtPoint_ = false;
  }

  ChartPicture Take() { return std::move(picture_); }

 private:
  LineRuns& OpenRuns() {
    if (!linesOpen_) {
      picture_.items.emplace_back(LineRuns{mono_ ? kBlack : colour_, {}, {}});
      linesOpen_ = true;
      penAtPoint_ = false;
    }
    // Holds only while linesOpen_ is true: with a FilledArea last, std::get would throw, so
    // Polygon clears the flag.
    return std::get<LineRuns>(picture_.items.back());
  }

  bool mono_;
  ChartPicture picture_;
  RawPoint at_{0, 0};
  int colour_ = 0;
  int fontNumber_ = 1;
  double cellWidth_ = 70;
  double cellHeight_ = 60;
  bool linesOpen_ = false;   // the last item is the runs of the current colour
  bool penAtPoint_ = false;  // the last run ends at at_
};

}  // namespace

PictureCounts CountsOf(const ChartPicture& picture) {
  PictureCounts counts;
  for (const auto& item : picture.items) {
    if (const auto* runs = std::get_if<LineRuns>(&item))
      counts.points += runs->points.size();
    else
      counts.points += std::get<FilledArea>(item).points.size() * 2;
  }
  counts.items = picture.items.size();
  counts.labels = picture.labels.size();
  for (const DrawnLabel& label : picture.labels) counts.cells += label.text.size();
  return counts;
}

ChartPicture RecordChart(std::string_view chart, bool mono) {
  PictureRecorder recorder(mono);
  PicBytes in{chart};
  ReadPicCommands(in, recorder);
  return recorder.Take();
}

}  // namespace picpress
