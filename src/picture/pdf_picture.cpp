// The PDF, written by picpress: one page whose content stream (deflated) draws the chart's lines
// and areas as paths under one map from chart units; each label's strokes as its glyphs' forms
// (each glyph's strokes written once for a pen width), and its text again, invisible, in a
// font of cells, so that viewers find and select the words where the strokes are. (Glyphs of a
// Type 3 font would be both at once, but viewers cache them as small pictures at whole pixels,
// which moves strokes by up to a pixel against the lines: poppler's two renderers and
// Ghostscript disagree by more than a printer's dot.)
#include <array>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "picture/hatch_lines.h"
#include "picture/number_text.h"
#include "picture/palette.h"
#include "picture/pdf_objects.h"
#include "picture/picture_writers.h"
#include "picture/vector_coordinates.h"

namespace picpress {
namespace {

// A glyph's space: 36 units a cell both ways (so that every cell point is a whole number and the
// pen is as round as in the cell), x across, y up from the baseline.
constexpr int kGlyphUnits = 36;

void AppendMatrix(std::string& out, const Affine& m) {
  const double entries[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  for (double e : entries) {
    AppendPrecise(out, e);
    out.push_back(' ');
  }
}

// A label's cells in chart units, to a thousandth of one.
void AppendCells(std::string& out, const Affine& m) {
  const double entries[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  for (double e : entries) {
    AppendReal(out, e, 3);
    out.push_back(' ');
  }
}

struct Colours {
  std::array<std::string, 16> rgb;  // "r g b"
  Colours() {
    for (size_t k = 0; k < rgb.size(); ++k) {
      AppendReal(rgb[k], kPalette[k].r, 6);
      rgb[k].push_back(' ');
      AppendReal(rgb[k], kPalette[k].g, 6);
      rgb[k].push_back(' ');
      AppendReal(rgb[k], kPalette[k].b, 6);
    }
  }
};

struct Writer {
  std::string& out;
  const VectorCoordinates& at;
  const Colours& colours;

  void Colour(int colour, const char* op) {
    out += colours.rgb[static_cast<size_t>(colour)];
    out += op;
  }
  void Polygon(const std::vector<RawPoint>& points) {
    at.Put(out, points[0].x, points[0].y);
    out += " m";
    for (size_t i = 1; i < points.size(); ++i) {
      out.push_back(' ');
      at.Put(out, points[i].x, points[i].y);
      out += " l";
    }
    out += " h";
  }
  void Width(double chartWidth) {
    AppendReal(out, at.PenWidth(chartWidth), 4);
    out += " w\n";
  }
};

void WriteLines(Writer& w, const LineRuns& runs) {
  w.Colour(runs.colour, " RG\n");
  std::string& out = w.out;
  for (size_t k = 0; k < runs.starts.size(); ++k) {
    const size_t end = k + 1 < runs.starts.size() ? runs.starts[k + 1] : runs.points.size();
    w.at.Put(out, runs.points[runs.starts[k]].x, runs.points[runs.starts[k]].y);
    out += " m";
    for (size_t i = runs.starts[k] + 1; i < end; ++i) {
      out.push_back(' ');
      w.at.Put(out, runs.points[i].x, runs.points[i].y);
      out += " l";
    }
    out.push_back('\n');
  }
  out += "S\n";
}

// A monochrome picture's area: its hatch clipped to it (solid black for colour 0), outlined.
void WriteHatchedArea(Writer& w, const FilledArea& area) {
  const Hatch& h = kHatches[static_cast<size_t>(area.colour)];
  std::string& out = w.out;
  if (h.kind == Hatch::Kind::Solid) {
    w.Colour(kBlack, " rg ");
    w.Polygon(area.points);
    out += " f\n";
  } else {
    double x0, y0, x1, y1;
    BoxOf(area.points, x0, y0, x1, y1);
    const std::vector<HatchLine> lines = HatchLinesOver(h, x0, y0, x1, y1);
    if (!lines.empty()) {
      out += "q ";
      w.Polygon(area.points);
      out += " W n\n";
      w.Colour(kBlack, " RG ");
      w.Width(h.width);
      for (const HatchLine& l : lines) {
        w.at.Put(out, l.x0, l.y0);
        out += " m ";
        w.at.Put(out, l.x1, l.y1);
        out += " l\n";
      }
      out += "S Q\n";
    }
  }
  w.Colour(kBlack, " RG ");
  w.Polygon(area.points);
  out += " S\n";
}

void WriteArea(Writer& w, const FilledArea& area, bool mono) {
  if (mono) {
    WriteHatchedArea(w, area);
    return;
  }
  w.Colour(area.colour, " rg ");
  if (area.kind == PolygonKind::FilledOutlined) {
    // Filled in its colour and outlined in black.
    w.Colour(kBlack, " RG ");
    w.Polygon(area.points);
    w.out += " B\n";
  } else {
    w.Polygon(area.points);
    w.out += " f\n";
  }
}

// The glyphs the labels show, drawn with one pen width (in cell units, to a thousandth): each a
// form of its strokes.
struct PenGlyphs {
  long pen;                       // thousandths of a cell
  int form[kLastGlyph + 1] = {};  // the form's object, 0 where no label shows the glyph
};

long PenOf(const DrawnLabel& label) {
  return std::lround(label.weight / std::sqrt(label.cellWidth * label.cellHeight) * 1000);
}

size_t PenFor(std::vector<PenGlyphs>& pens, long pen) {
  for (size_t k = 0; k < pens.size(); ++k)
    if (pens[k].pen == pen) return k;
  pens.push_back(PenGlyphs{pen});
  return pens.size() - 1;
}

// "/g65" for the first pen's A, "/g65_1" for the next one's.
void AppendFormName(std::string& out, size_t pen, int code) {
  out += "/g";
  AppendInt(out, code);
  if (pen == 0) return;
  out.push_back('_');
  AppendInt(out, static_cast<long>(pen));
}

// The labels, under the chart's map. Each label's strokes: its glyphs' forms in its cells (the
// cell's space x along the label and y up the glyphs from the baseline, a cell a unit, moved on
// a cell at a time). Then the text, invisible, in a font whose every character is a cell wide,
// the same matrix putting each character on its cell: viewers find and select the words where
// the strokes are, in their order when turned.
void WriteLabels(PdfFile& file, std::string& out, const std::vector<DrawnLabel>& labels,
                 std::vector<PenGlyphs>& pens, bool text[], const Colours& colours) {
  int colour = -1;
  std::vector<Affine> cells;
  cells.reserve(labels.size());
  for (const DrawnLabel& label : labels) {
    const LabelFrame& fr = label.frame;
    const double rise = kBaselineInCell * label.cellHeight;
    cells.push_back(Affine{label.cellWidth * fr.alongX, label.cellWidth * fr.alongY,
                           label.cellHeight * fr.upX, label.cellHeight * fr.upY, fr.originX + rise * fr.upX,
                           fr.originY + rise * fr.upY});
    if (label.colour != colour) {
      colour = label.colour;
      out += colours.rgb[static_cast<size_t>(colour)];
      out += " RG\n";
    }
    const size_t pen = PenFor(pens, PenOf(label));
    out += "q ";
    AppendCells(out, cells.back());
    out += "cm";
    long at = 0;
    for (size_t i = 0; i < label.text.size(); ++i) {
      const int code = static_cast<unsigned char>(label.text[i]);
      text[code] = true;
      if (code == kFirstGlyph) continue;
      if (pens[pen].form[code] == 0) pens[pen].form[code] = file.Reserve();
      if (static_cast<long>(i) != at) {
        out += " 1 0 0 1 ";
        AppendInt(out, static_cast<long>(i) - at);
        out += " 0 cm";
        at = static_cast<long>(i);
      }
      out.push_back(' ');
      AppendFormName(out, pen, code);
      out += " Do";
    }
    out += " Q\n";
  }
  out += "BT 3 Tr /T 1 Tf\n";
  for (size_t k = 0; k < labels.size(); ++k) {
    AppendCells(out, cells[k]);
    out += "Tm (";
    for (char c : labels[k].text) {
      if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out += ") Tj\n";
  }
  out += "ET\n";
}

// A glyph's strokes at the pen, with round ends, in units of 1/36 of the cell.
std::string GlyphStrokes(const std::vector<GlyphSegment>& segments, long pen) {
  std::string g;
  AppendReal(g, static_cast<double>(pen) * kGlyphUnits / 1000.0, 3);
  g += " w 1 J 1 j\n";
  for (const GlyphSegment& s : segments) {
    AppendInt(g, 6 * s.gx0);
    g.push_back(' ');
    AppendInt(g, 4 * s.gy0 - 10);
    g += " m ";
    AppendInt(g, 6 * s.gx1);
    g.push_back(' ');
    AppendInt(g, 4 * s.gy1 - 10);
    g += " l\n";
  }
  g += "S";
  return g;
}

// The characters' Unicode values: the codes are ASCII.
constexpr std::string_view kToUnicode =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
    "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
    "1 beginbfrange\n<20> <7E> <0020>\nendbfrange\n"
    "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";

// The text layer's font: every character a cell (36 units) wide, from 2/9 of a cell below the
// baseline to 7/9 above, and drawn as nothing (the text is invisible in any case).
void WriteTextFont(PdfFile& file, int number, const bool used[]) {
  const int blank = file.Reserve();
  const int toUnicode = file.Reserve();
  std::string& out = file.Begin(number);
  out +=
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 -8 36 28] /FontMatrix [0.027777778 0 0 0.027777778 0 0]\n"
      "/FirstChar 32 /LastChar 126 /Widths [";
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) out += code == kFirstGlyph ? "36" : " 36";
  out += "]\n/Encoding << /Type /Encoding /Differences [";
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    if (!used[code]) continue;
    out.push_back(' ');
    AppendInt(out, code);
    out += " /g";
    AppendInt(out, code);
  }
  out += " ] >>\n/CharProcs <<";
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    if (!used[code]) continue;
    out += " /g";
    AppendInt(out, code);
    out.push_back(' ');
    AppendInt(out, blank);
    out += " 0 R";
  }
  out += " >>\n/Resources << >> /ToUnicode ";
  AppendInt(out, toUnicode);
  out += " 0 R >>";
  file.End();
  file.Stream(blank, "", "36 0 0 -8 36 28 d1");
  file.Stream(toUnicode, "", kToUnicode);
}

// Each glyph's form: its strokes in the cell's space, the pen's reach around the cell inside its
// box; it strokes in the colour of the label that draws it.
void WriteGlyphForms(PdfFile& file, const std::vector<PenGlyphs>& pens, const StrokeFont& strokes) {
  for (const PenGlyphs& pen : pens)
    for (int code = kFirstGlyph; code <= kLastGlyph; ++code)
      if (pen.form[code] != 0)
        file.Stream(pen.form[code],
                    "/Type /XObject /Subtype /Form /BBox [-6 -14 42 34] "
                    "/Matrix [0.027777778 0 0 0.027777778 0 0] /Resources << >>",
                    GlyphStrokes(strokes.glyphs[static_cast<size_t>(code)], pen.pen));
}

size_t SizeGuess(const ChartPicture& picture) {
  const PictureCounts n = CountsOf(picture);
  return 1024 + n.points * 12 + n.items * 64 + n.labels * 160 + n.cells * 12;
}

}  // namespace

PictureResult WritePdfPicture(const ChartPicture& picture, const Layout& layout,
                              const PictureRequest& request, PictureWorkshop& workshop) {
  PictureResult result;
  // The page's space runs up from its foot.
  const Affine toPage = Then(layout.chartToDevice, Affine{1, 0, 0, -1, 0, layout.height});
  const VectorCoordinates at = CoordinatesFor(toPage);
  const Colours colours;

  std::string content;
  content.reserve(SizeGuess(picture));
  content += "1 1 1 rg 0 0 ";
  AppendPrecise(content, layout.width);
  content.push_back(' ');
  AppendPrecise(content, layout.height);
  content += " re f\n";
  // Nothing is drawn outside the frame.
  const FrameCorners frame = FrameOnPage(toPage);
  for (int k = 0; k < 4; ++k) {
    AppendPrecise(content, frame.x[k]);
    content.push_back(' ');
    AppendPrecise(content, frame.y[k]);
    content += k == 0 ? " m " : " l ";
  }
  content += "h W n\nq ";
  if (at.mapped)
    content += "0.01 0 0 0.01 0 0 ";
  else
    AppendMatrix(content, toPage);
  content += "cm 1 J 1 j ";
  Writer w{content, at, colours};
  w.Width(kLineWidth);
  for (const auto& item : picture.items) {
    if (const auto* runs = std::get_if<LineRuns>(&item))
      WriteLines(w, *runs);
    else
      WriteArea(w, std::get<FilledArea>(item), request.mono);
  }
  content += "Q\n";

  PdfFile file;
  const int catalog = file.Reserve();
  const int pages = file.Reserve();
  const int page = file.Reserve();
  const int contents = file.Reserve();
  const int info = file.Reserve();
  const int textFont = file.Reserve();
  std::vector<PenGlyphs> pens;
  bool text[kLastGlyph + 1] = {};
  if (!picture.labels.empty()) {
    content += "q ";
    AppendMatrix(content, toPage);
    content += "cm\n";
    WriteLabels(file, content, picture.labels, pens, text, colours);
    content += "Q\n";
  }
  std::string deflated;
  if (!DeflateQuickly(content, deflated)) {
    result.error = "zlib could not compress the page";
    return result;
  }

  std::string& out = file.Begin(catalog);
  out += "<< /Type /Catalog /Pages ";
  AppendInt(out, pages);
  out += " 0 R >>";
  file.End();
  file.Begin(pages);
  out += "<< /Type /Pages /Kids [";
  AppendInt(out, page);
  out += " 0 R] /Count 1 >>";
  file.End();
  file.Begin(page);
  out += "<< /Type /Page /Parent ";
  AppendInt(out, pages);
  out += " 0 R /MediaBox [0 0 ";
  AppendPrecise(out, layout.width);
  out.push_back(' ');
  AppendPrecise(out, layout.height);
  out += "] /Contents ";
  AppendInt(out, contents);
  out += " 0 R\n/Resources << /Font << /T ";
  AppendInt(out, textFont);
  out += " 0 R >>\n/XObject <<";
  for (size_t pen = 0; pen < pens.size(); ++pen)
    for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
      if (pens[pen].form[code] == 0) continue;
      out.push_back(' ');
      AppendFormName(out, pen, code);
      out.push_back(' ');
      AppendInt(out, pens[pen].form[code]);
      out += " 0 R";
    }
  out += " >> >> >>";
  file.End();
  file.Stream(contents, "/Filter /FlateDecode", deflated);
  file.Begin(info);
  out += "<<";
  if (!request.title.empty()) {
    out += " /Title ";
    AppendPdfText(out, request.title);
  }
  out += " /Creator (picpress convert) >>";
  file.End();
  WriteTextFont(file, textFont, text);
  WriteGlyphForms(file, pens, workshop.font());

  result.ok = true;
  result.bytes = file.Finish(catalog, info);
  return result;
}

}  // namespace picpress
