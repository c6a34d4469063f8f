#include "picture/cairo_picture.h"
#include "picture/picture_writers.h"

namespace picpress {

PictureResult WritePngPicture(const ChartPicture& picture, const Layout& layout,
                              const PictureRequest& request, PictureWorkshop& workshop) {
  return DrawThroughCairo(picture, layout, request, workshop);
}

}  // namespace picpress
