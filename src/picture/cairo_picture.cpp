#include "picture/cairo_picture.h"

#include <cairo.h>

#include "picture/png_file.h"
#include "picture/text_layer.h"
#include "picture/vector_drawing.h"

namespace picpress {
PictureResult DrawThroughCairo(const ChartPicture& picture, const Layout& layout,
                               const PictureRequest& request, PictureWorkshop& workshop) {
  PictureResult result;
  std::string out;
  // SVG and PDF have writers of their own: this draws the PNG's pixels.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(layout.width),
                                                        static_cast<int>(layout.height));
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
  style.thinnestLine = 1.0;
  DrawChartItems(cr, picture, style);
  // The labels come after the lines and areas, each glyph drawn once at a size through a font
  // of cairo's.
  ShowLabels(cr, picture.labels, workshop.faces());

  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  if (status == CAIRO_STATUS_SUCCESS) {
    const double dpi = layout.width / kPictureWidthInches;
    out = EncodePng(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                    cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface),
                    request.mono, dpi);
  }
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    result.error = cairo_status_to_string(status);
    return result;
  }
  result.ok = true;
  result.bytes = std::move(out);
  return result;
}

}  // namespace picpress
