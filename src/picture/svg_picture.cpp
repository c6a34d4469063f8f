// The SVG, written as text: the chart's lines and areas as paths under one transform, each
// label's strokes as uses of its glyphs (each glyph's path written once, in cell units), and
// the labels' text again as invisible <text> elements, so that the words can be searched.
#include <cmath>
#include <string>
#include <variant>

#include "picture/hatch_lines.h"
#include "picture/number_text.h"
#include "picture/palette.h"
#include "picture/picture_writers.h"
#include "picture/vector_coordinates.h"

namespace picpress {
namespace {

// The entries go column by column, as SVG's matrix(a b c d e f) takes them: x' = a*x + c*y + e and
// y' = b*x + d*y + f. So yx comes before xy; swapped, a turned chart or label would turn the other
// way.
void AppendMatrix(std::string& out, const Affine& m) {
  out += "matrix(";
  const double entries[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  for (int k = 0; k < 6; ++k) {
    if (k > 0) out.push_back(' ');
    AppendPrecise(out, entries[k]);
  }
  out.push_back(')');
}

// Escapes what element text needs. Quotes pass through unchanged, so the result does not suit an
// attribute value.
void AppendEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out.push_back(c);
  }
}

// Writes no space before the attribute, unlike AppendWidth and AppendPolygon, so the caller's text
// must end in one. The colour indexes the palette unchecked.
void AppendColour(std::string& out, const char* attribute, int colour) {
  out += attribute;
  out += "=\"";
  out += kPaletteNames[static_cast<size_t>(colour)];
  out.push_back('"');
}

// The width is in the units of the coordinates around it. With mapped set and a pageScale of 0.5,
// a pen 10 chart units wide is written as 500, which the group's scale(0.01) brings back to 5 page
// units.
void AppendWidth(std::string& out, const VectorCoordinates& at, double chartWidth) {
  out += " stroke-width=\"";
  AppendReal(out, at.PenWidth(chartWidth), 3);
  out.push_back('"');
}

// Needs at least one point, since the first is read before the loop. One L serves all the pairs
// after it, as in "M0 0L10 0 10 10Z", and Z draws the closing edge. The tag itself is left open
// for the caller to end.
void AppendPolygon(std::string& out, const VectorCoordinates& at, const std::vector<RawPoint>& points) {
  out += " d=\"M";
  at.Put(out, points[0].x, points[0].y);
  out.push_back('L');
  for (size_t i = 1; i < points.size(); ++i) {
    if (i > 1) out.push_back(' ');
    at.Put(out, points[i].x, points[i].y);
  }
  out += "Z\"";
}

void WriteLines(std::string& out, const VectorCoordinates& at, const LineRuns& runs) {
  out += "<path ";
  AppendColour(out, "stroke", runs.colour);
  out += " d=\"";
  for (size_t k = 0; k < runs.starts.size(); ++k) {
    // A run ends where the next one starts, and the last at the end of the points: starts {0, 3}
    // with five points give points 0 to 2 and 3 to 4.
    const size_t end = k + 1 < runs.starts.size() ? runs.starts[k + 1] : runs.points.size();
    out.push_back('M');
    at.Put(out, runs.points[runs.starts[k]].x, runs.points[runs.starts[k]].y);
    out.push_back('L');
    for (size_t i = runs.starts[k] + 1; i < end; ++i) {
      if (i > runs.starts[k] + 1) out.push_back(' ');
      at.Put(out, runs.points[i].x, runs.points[i].y);
    }
  }
  out += "\"/>\n";
}

// A monochrome picture's area: its hatch clipped to it (solid black for colour 0), and its
// outline.
void WriteHatchedArea(std::string& out, const VectorCoordinates& at, const FilledArea& area, int& clips) {
  const Hatch& h = kHatches[static_cast<size_t>(area.colour)];
  if (h.kind == Hatch::Kind::Solid) {
    out += "<path fill=\"#000000\"";
    AppendPolygon(out, at, area.points);
    out += "/>\n";
  } else {
    double x0, y0, x1, y1;
    BoxOf(area.points, x0, y0, x1, y1);
    // The lines are laid over the area's box, so the clip path has to cut them to the polygon.
    // With no lines, neither a clip path nor a number is spent and the area gets just its outline.
    const std::vector<HatchLine> lines = HatchLinesOver(h, x0, y0, x1, y1);
    if (!lines.empty()) {
      // The count is shared by the whole picture, because an id must be unique in the document;
      // the first is 1.
      const int id = ++clips;
      out += "<clipPath id=\"picpress-area-";
      AppendInt(out, id);
      out += "\"><path";
      AppendPolygon(out, at, area.points);
      out += "/></clipPath>\n<path clip-path=\"url(#picpress-area-";
      AppendInt(out, id);
      out += ")\" stroke=\"#000000\"";
      // Overrides the line width inherited from the surrounding group; the outline below, which
      // sets none, keeps the inherited one.
      AppendWidth(out, at, h.width);
      out += " d=\"";
      for (const HatchLine& l : lines) {
        out.push_back('M');
        at.Put(out, l.x0, l.y0);
        out.push_back('L');
        at.Put(out, l.x1, l.y1);
      }
      out += "\"/>\n";
    }
  }
  // Written after the hatch or solid fill so that the outline lies on top of it. It has no fill of
  // its own and inherits "none" from the group.
  out += "<path stroke=\"#000000\"";
  AppendPolygon(out, at, area.points);
  out += "/>\n";
}

void WriteArea(std::string& out, const VectorCoordinates& at, const FilledArea& area, bool mono, int& clips) {
  if (mono) {
    WriteHatchedArea(out, at, area, clips);
    return;
  }
  out += "<path ";
  AppendColour(out, "fill", area.colour);
  // A 0xD0 is outlined in black.
  if (area.kind == PolygonKind::FilledOutlined) out += " stroke=\"#000000\"";
  AppendPolygon(out, at, area.points);
  out += "/>\n";
}

// Each glyph the labels show, as a path in cell units: x across the cell, y down from its foot.
void WriteGlyphs(std::string& out, const std::vector<DrawnLabel>& labels, const StrokeFont& font) {
  // Indexed by character code, so the labels must hold no code above kLastGlyph.
  bool used[kLastGlyph + 1] = {};
  for (const DrawnLabel& label : labels)
    for (char c : label.text) used[static_cast<unsigned char>(c)] = true;
  // Starts after the space, which has no path here; WriteLabels skips spaces to match, so that no
  // use refers to a missing id.
  for (int code = kFirstGlyph + 1; code <= kLastGlyph; ++code) {
    if (!used[code]) continue;
    out += "<path id=\"picpress-glyph-";
    AppendInt(out, code);
    out += "\" d=\"";
    for (const GlyphSegment& g : font.glyphs[static_cast<size_t>(code)]) {
      // This is CellPoint's placing for a cell of 1 x 1, with v negated because SVG's y runs down:
      // gx 3, gy 5 gives 0.5 -0.5. A dot becomes a line of no length, which the labels' round caps
      // make visible.
      out.push_back('M');
      AppendReal(out, g.gx0 / 6.0, 6);
      out.push_back(' ');
      AppendReal(out, -(g.gy0 - 0.5) / 9.0, 6);
      out.push_back('L');
      AppendReal(out, g.gx1 / 6.0, 6);
      out.push_back(' ');
      AppendReal(out, -(g.gy1 - 0.5) / 9.0, 6);
    }
    out += "\"/>\n";
  }
}

// The labels in chart units (the group around them maps those to the page): the glyphs' uses in
// each label's cells, then the text.
void WriteLabels(std::string& out, const std::vector<DrawnLabel>& labels) {
  out += "<g id=\"picpress-labels\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
  for (const DrawnLabel& label : labels) {
    // The group around the labels already applies the chart's map to the page, so TextSpace gets a
    // default Affine in its place. Cell units are scaled to the cell's size first, then placed and
    // turned with the label.
    const Affine text = TextSpace(label, Affine{});
    const Affine cells = Then(Affine{label.cellWidth, 0, 0, label.cellHeight, 0, 0}, text);
    // In cell units the pen is a little wider one way than the other when the cell is not square.
    const double width = label.weight / std::sqrt(label.cellWidth * label.cellHeight);
    out += "<g transform=\"";
    AppendMatrix(out, cells);
    out += "\" ";
    AppendColour(out, "stroke", label.colour);
    out += " stroke-width=\"";
    // The glyph paths carry no width and take this one through their uses. A weight of 8 in cells
    // of 20 x 80 gives 8 / 40 = 0.2 cell units.
    AppendReal(out, width, 6);
    out += "\">";
    for (size_t i = 0; i < label.text.size(); ++i) {
      // The index still counts the space, so the later characters keep their cells: in "A B" the B
      // is used at x = 2.
      if (label.text[i] == ' ') continue;
      out += "<use xlink:href=\"#picpress-glyph-";
      AppendInt(out, static_cast<unsigned char>(label.text[i]));
      out += "\" x=\"";
      AppendInt(out, static_cast<long>(i));
      out += "\"/>";
    }
    out += "</g>\n";
  }
  out += "</g>\n<g id=\"picpress-text\" fill=\"black\" fill-opacity=\"0\" font-family=\"monospace\">\n";
  // The text uses the label's space without the cell scaling, so its sizes are in chart units.
  for (const DrawnLabel& label : labels) {
    out += "<text xml:space=\"preserve\" transform=\"";
    AppendMatrix(out, TextSpace(label, Affine{}));
    out += "\" y=\"";
    // The baseline lies above the cell's foot, hence the minus with y running down: a cell 90 high
    // puts it at -20.
    AppendReal(out, -kBaselineInCell * label.cellHeight, 3);
    out += "\" font-size=\"";
    AppendReal(out, label.cellHeight, 3);
    out += "\" textLength=\"";
    // Fits the text to the label's full width whatever monospace font the viewer picks, so that a
    // found word lies over its strokes: 5 characters in cells 20 wide give 100. The preserved
    // spaces count towards it.
    AppendReal(out, label.cellWidth * static_cast<double>(label.text.size()), 3);
    out += "\" lengthAdjust=\"spacingAndGlyphs\">";
    AppendEscaped(out, label.text);
    out += "</text>\n";
  }
  out += "</g>\n";
}

// Used just to reserve memory: a poor guess costs time or space but does not change the output.
// 1000 points, 10 items, 5 labels and no cells give 4096 + 11000 + 480 + 2000 = 17576 bytes.
size_t SizeGuess(const ChartPicture& picture) {
  const PictureCounts n = CountsOf(picture);
  return 4096 + n.points * 11 + n.items * 48 + n.labels * 400 + n.cells * 44;
}

}  // namespace

// SVG paints in document order, so the order of writing is the order of layers: white page, lines
// and areas as the picture lists them, then labels on top.
PictureResult WriteSvgPicture(const ChartPicture& picture, const Layout& layout,
                              const PictureRequest& request, PictureWorkshop& workshop) {
  const VectorCoordinates at = CoordinatesFor(layout.chartToDevice);
  std::string out;
  out.reserve(SizeGuess(picture));
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"";
  AppendPrecise(out, layout.width);
  out += "pt\" height=\"";
  AppendPrecise(out, layout.height);
  // The view box repeats the width and height given in pt, so one user unit is one point.
  out += "pt\" viewBox=\"0 0 ";
  AppendPrecise(out, layout.width);
  out.push_back(' ');
  AppendPrecise(out, layout.height);
  out += "\" version=\"1.1\">\n<rect width=\"";
  AppendPrecise(out, layout.width);
  out += "\" height=\"";
  AppendPrecise(out, layout.height);
  out += "\" fill=\"#ffffff\"/>\n";

  // Nothing is drawn outside the frame (not even in a pixel that the surface's edge cuts).
  const FrameCorners f = FrameOnPage(layout.chartToDevice);
  // The corners are already in page units, so the clip is applied outside the chart's transform.
  // As a path of four corners it also fits a turned frame.
  out += "<defs>\n<clipPath id=\"picpress-frame\"><path d=\"M";
  for (int k = 0; k < 4; ++k) {
    if (k > 0) out.push_back(' ');
    AppendPrecise(out, f.x[k]);
    out.push_back(' ');
    AppendPrecise(out, f.y[k]);
  }
  out += "Z\"/></clipPath>\n";
  // Inside the defs the glyphs are not painted themselves; they appear where a label uses them.
  WriteGlyphs(out, picture.labels, workshop.font());
  out += "</defs>\n<g clip-path=\"url(#picpress-frame)\">\n";

  out += "<g transform=\"";
  // Mapped points have been through the chart's matrix already and are in hundredths, so applying
  // it again here would transform them twice.
  if (at.mapped)
    out += "scale(0.01)";
  else
    AppendMatrix(out, layout.chartToDevice);
  out += "\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
  AppendWidth(out, at, kLineWidth);
  out += ">\n";
  // Must live outside the loop, so that the clip ids run on from one area to the next.
  int clips = 0;
  for (const auto& item : picture.items) {
    if (const auto* runs = std::get_if<LineRuns>(&item))
      WriteLines(out, at, *runs);
    else
      WriteArea(out, at, std::get<FilledArea>(item), request.mono, clips);
  }
  out += "</g>\n";

  if (!picture.labels.empty()) {
    out += "<g transform=\"";
    // The labels take the full matrix even when the points above were mapped, because their cells
    // and text are in chart units.
    AppendMatrix(out, layout.chartToDevice);
    out += "\">\n";
    WriteLabels(out, picture.labels);
    out += "</g>\n";
  }
  out += "</g>\n</svg>\n";

  PictureResult result;
  result.ok = true;
  result.bytes = std::move(out);
  return result;
}

}  // namespace picpress
