#pragma once
// A drawn picture as a PNG file's bytes.
#include <cstdint>
#include <string>

namespace picpress {

// `pixels` are cairo's RGB24 rows (`stride` bytes apart); a monochrome picture is written as
// grey. The resolution is recorded. Empty when libpng refuses.
std::string EncodePng(const unsigned char* pixels, int width, int height, int stride, bool grey, double dpi);

}  // namespace picpress
