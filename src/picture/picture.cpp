#include "picture/picture.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "picture/png_file.h"
#include "picture/text_layer.h"
#include "picture/vector_drawing.h"
#include "render/glyph_table.h"

namespace picpress {
namespace {

constexpr double kFrameWidth = 3200;
constexpr double kFrameHeight = 2311;
constexpr double kPointsPerInch = 72;

// The surface's size in device units (points, or pixels for a PNG) and where the chart's frame
// lies on it.
struct Layout {
  double width = 0;
  double height = 0;
  cairo_matrix_t chartToDevice{};
};

void SheetSize(Paper paper, double& width, double& height) {
  if (paper == Paper::A4) {
    width = 210 / 25.4 * kPointsPerInch;
    height = 297 / 25.4 * kPointsPerInch;
  } else {
    width = 8.5 * kPointsPerInch;
    height = 11 * kPointsPerInch;
  }
}

// The frame with (0, 0) at the lower left of a width x height surface.
Layout Upright(double width, double height) {
  Layout l{width, height, {}};
  cairo_matrix_init(&l.chartToDevice, width / kFrameWidth, 0, 0, -height / kFrameHeight, 0, height);
  return l;
}

Layout LayoutFor(const PictureRequest& request) {
  if (request.format == PictureFormat::Png && request.dotsAcross > 0) {
    Layout l{static_cast<double>(request.dotsAcross), static_cast<double>(request.dotsDown), {}};
    cairo_matrix_init(&l.chartToDevice, (l.width - 1) / kFrameWidth, 0, 0, -(l.height - 1) / kFrameHeight,
                      0.5, l.height - 0.5);
    return l;
  }
  if (request.format == PictureFormat::Png) {
    const double width = request.width != 0 ? request.width : std::round(kPictureWidthInches * request.dpi);
    return Upright(width, std::max(1.0, std::round(width * kFrameHeight / kFrameWidth)));
  }
  if (request.page == Paper::None) {
    const double width = kPictureWidthInches * kPointsPerInch;
    return Upright(width, width * kFrameHeight / kFrameWidth);
  }
  Layout l;
  SheetSize(request.page, l.width, l.height);
  if (!request.sized) {
    // Turned a quarter turn counter-clockwise as the Full size prints it (x up the sheet, y to
    // the left), as large as half-inch margins allow, centred.
    const double margin = 0.5 * kPointsPerInch;
    const double k = std::min((l.width - 2 * margin) / kFrameHeight, (l.height - 2 * margin) / kFrameWidth);
    const double left = (l.width - kFrameHeight * k) / 2;
    const double top = (l.height - kFrameWidth * k) / 2;
    cairo_matrix_init(&l.chartToDevice, 0, -k, -k, 0, left + kFrameHeight * k, top + kFrameWidth * k);
    return l;
  }
  // Where picpress print puts the plot: TM in line feeds of 1/6 inch and LM in tenths, as the
  // streams send them (a negative margin sends none), then W x H inches, turned as ROTATE says.
  const PlotSize& p = request.plot;
  const double top = std::max(0.0, static_cast<double>(std::nearbyint(p.TM * 6.0f))) / 6 * kPointsPerInch;
  const double left = std::max(0.0, static_cast<double>(std::nearbyint(p.LM * 10.0f))) / 10 * kPointsPerInch;
  const double w = static_cast<double>(p.W) * kPointsPerInch;
  const double h = static_cast<double>(p.H) * kPointsPerInch;
  if (p.ROTATE)
    cairo_matrix_init(&l.chartToDevice, 0, -w / kFrameWidth, -h / kFrameHeight, 0, left + h, top + w);
  else
    cairo_matrix_init(&l.chartToDevice, w / kFrameWidth, 0, 0, -h / kFrameHeight, left, top + h);
  return l;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

double ScaleOf(const cairo_matrix_t& m) {
  return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
}

StrokeFont FontOfTheGlyphTable() {
  GlyphTable table;
  FillGlyphTable(table);
  return MakeStrokeFont(table);
}

}  // namespace

PictureWorkshop::PictureWorkshop() : font_(FontOfTheGlyphTable()), faces_(font_) {}

PictureResult DrawPicture(std::string_view chart, const PictureRequest& request) {
  PictureWorkshop workshop;
  return DrawPicture(chart, request, workshop);
}

PictureResult DrawPicture(std::string_view chart, const PictureRequest& request, PictureWorkshop& workshop) {
  PictureResult result;
  const Layout layout = LayoutFor(request);
  std::string out;
  cairo_surface_t* surface = nullptr;
  switch (request.format) {
    case PictureFormat::Svg:
      surface = cairo_svg_surface_create_for_stream(Append, &out, layout.width, layout.height);
      break;
    case PictureFormat::Pdf:
      surface = cairo_pdf_surface_create_for_stream(Append, &out, layout.width, layout.height);
      if (!request.title.empty())
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, request.title.c_str());
      cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "picpress convert");
      break;
    case PictureFormat::Png:
    case PictureFormat::None:
      surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(layout.width),
                                           static_cast<int>(layout.height));
      break;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_matrix(cr, &layout.chartToDevice);
  // The picture is the chart's frame: nothing is drawn outside it.
  cairo_rectangle(cr, 0, 0, kFrameWidth, kFrameHeight);
  cairo_clip(cr);

  VectorStyle style;
  style.mono = request.mono;
  style.deviceScale = ScaleOf(layout.chartToDevice);
  style.thinnestLine = request.format == PictureFormat::Png ? 1.0 : 0.0;
  VectorDrawing drawing(cr, workshop.font(), style);
  PicBytes in{chart};
  ReadPicCommands(in, drawing);
  drawing.Finish();
  // The labels come after the lines and areas, each glyph drawn once at a size: through a font
  // of cairo's, or written into the SVG as each glyph once and its uses (cairo would write
  // every coordinate of every stroke, as it writes a font's glyphs).
  if (request.format == PictureFormat::Pdf)
    ShowLabelsAsForms(cr, drawing.Labels(), workshop.faces());
  else if (request.format != PictureFormat::Svg)
    ShowLabels(cr, drawing.Labels(), workshop.faces());

  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (request.format == PictureFormat::Png) {
    cairo_surface_flush(surface);
    if (status == CAIRO_STATUS_SUCCESS) {
      const double dpi = layout.width / kPictureWidthInches;
      out = EncodePng(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                      cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface),
                      request.mono, dpi);
    }
  } else {
    cairo_surface_finish(surface);
  }
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    result.error = cairo_status_to_string(status);
    return result;
  }
  if (request.format == PictureFormat::Svg)
    AddSvgLabels(out, layout.chartToDevice, drawing.Labels(), workshop.font());
  result.ok = true;
  result.bytes = std::move(out);
  return result;
}

}  // namespace picpress
