#include "picture/picture_writers.h"
#include "picture/pixel_band.h"
#include "picture/png_file.h"
#include "picture/raster_picture.h"

namespace picpress {
namespace {

// Rows drawn at a time: the band's buffers stay a few hundred kilobytes (fresh memory costs a
// page fault a page), and each piece is drawn in the few bands it reaches.
constexpr int kBandRows = 32;

}  // namespace

PictureResult WritePngPicture(const ChartPicture& picture, const Layout& layout,
                              const PictureRequest& request, PictureWorkshop& workshop) {
  PictureResult result;
  RasterPicture raster(picture, layout, request.mono, workshop.font(), kBandRows);
  PixelBand band(raster.width(), kBandRows, request.mono);
  PngRowWriter png(raster.width(), raster.height(), request.mono, layout.width / kPictureWidthInches);
  for (int top = 0; top < raster.height(); top += kBandRows) {
    band.Place(top, std::min(kBandRows, raster.height() - top));
    raster.DrawBand(band);
    for (int y = top; y < top + band.rows(); ++y) png.Row(band.Row(y));
  }
  result.bytes = png.Finish();
  if (result.bytes.empty()) {
    result.error = "libpng cannot write the picture";
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace picpress
