/*
 * Turns a text command's code and length into an anchor, a size and a direction. Offsets counted
 * in characters are scaled by the text size and a cell 6 wide and 9 high, then held back from one
 * edge.
 */
#include "render/text_placement.h"

#include "platform/pc/numbers.h"

namespace picpress {

TextPlacement PlaceText(const PageRaster& raster, uint8_t code, int length, int16_t curX, int16_t curY,
                        float textSize) {
  const float len = static_cast<float>(length);
  const float centred = -0.5f * len;
  const float anchorX = static_cast<float>(curX);
  const float anchorY = static_cast<float>(curY);
  TextPlacement place;
  float s = textSize;
  if (code <= 9) {
    float h = centred;
    float v = -0.6f;
    switch (code) {
      case 1:
        h = 0.0f;
        break;
      case 2:
        v = -1.0f;
        break;
      case 3:
        // The text ends half a character past the current point: 4 characters start 3.5 to its
        // left.
        h = 0.5f - len;
        break;
      case 4:
        v = 0.0f;
        // Shrunk before the offsets are worked out, so the centring uses the smaller size too.
        s = s * 0.9f;
        break;
      case 5:
        h = 0.0f;
        v = -1.0f;
        break;
      default:
        break;
    }
    place.x = Nearest(anchorX + (h * s) * 6.0f);
    place.y = Nearest(anchorY + (v * s) * 9.0f);
    // Leaves one character height below the top edge.
    const float top = static_cast<float>(raster.YDots) - s * 9.0f;
    if (static_cast<float>(place.y) > top) place.y = Nearest(top);
  } else {
    s = raster.TextAspect * s;
    place.vertical = true;
    place.x = code == 16 ? Nearest(anchorX - s * 3.0f) : Nearest(anchorX + s * 3.0f);
    place.y = Nearest(anchorY + (centred * s) * 6.0f);
    const float left = s * 4.0f;
    if (static_cast<float>(place.x) < left) place.x = Nearest(left);
  }
  place.size = s;
  return place;
}

}  // namespace picpress
