#pragma once
// A recorded chart drawn through cairo, in any of the formats.
#include "picture/chart_picture.h"
#include "picture/layout.h"
#include "picture/picture.h"

namespace picpress {

PictureResult DrawThroughCairo(const ChartPicture& picture, const Layout& layout,
                               const PictureRequest& request, PictureWorkshop& workshop);

}  // namespace picpress
