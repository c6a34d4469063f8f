#include "picture/cairo_picture.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "picture/png_file.h"
#include "picture/text_layer.h"
#include "picture/vector_drawing.h"

namespace picpress {
namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PictureResult DrawThroughCairo(const ChartPicture& picture, const Layout& layout,
                               const PictureRequest& request, PictureWorkshop& workshop) {
  PictureResult result;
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
  const cairo_matrix_t chartToDevice = CairoMatrix(layout.chartToDevice);
  cairo_set_matrix(cr, &chartToDevice);
  // The picture is the chart's frame: nothing is drawn outside it.
  cairo_rectangle(cr, 0, 0, kFrameWidth, kFrameHeight);
  cairo_clip(cr);

  VectorStyle style;
  style.mono = request.mono;
  style.deviceScale = ScaleOf(layout.chartToDevice);
  style.thinnestLine = request.format == PictureFormat::Png ? 1.0 : 0.0;
  DrawChartItems(cr, picture, style);
  // The labels come after the lines and areas, each glyph drawn once at a size: through a font
  // of cairo's, or written into the SVG as each glyph once and its uses (cairo would write
  // every coordinate of every stroke, as it writes a font's glyphs).
  if (request.format == PictureFormat::Pdf)
    ShowLabelsAsForms(cr, picture.labels, workshop.faces());
  else if (request.format != PictureFormat::Svg)
    ShowLabels(cr, picture.labels, workshop.faces());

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
    AddSvgLabels(out, layout.chartToDevice, picture.labels, workshop.font());
  result.ok = true;
  result.bytes = std::move(out);
  return result;
}

}  // namespace picpress
