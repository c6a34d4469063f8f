#pragma once
// The writers of each format, from a recorded chart and where it lies.
#include "picture/chart_picture.h"
#include "picture/layout.h"
#include "picture/picture.h"

namespace picpress {

PictureResult WriteSvgPicture(const ChartPicture& picture, const Layout& layout,
                              const PictureRequest& request, PictureWorkshop& workshop);
PictureResult WritePdfPicture(const ChartPicture& picture, const Layout& layout,
                              const PictureRequest& request, PictureWorkshop& workshop);
PictureResult WritePngPicture(const ChartPicture& picture, const Layout& layout,
                              const PictureRequest& request, PictureWorkshop& workshop);

}  // namespace picpress
