#pragma once
// A recorded chart drawn through cairo: a PNG's pixels.
#include "picture/chart_picture.h"
#include "picture/layout.h"
#include "picture/picture.h"

namespace picpress {

PictureResult DrawThroughCairo(const ChartPicture& picture, const Layout& layout,
                               const PictureRequest& request, PictureWorkshop& workshop);

}  // namespace picpress
