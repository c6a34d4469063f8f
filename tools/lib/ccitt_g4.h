#pragma once
// A page's dots in CCITT Group 4 (ITU-T T.6) two-dimensional coding, as PDF's CCITTFaxDecode
// filter reads it with K -1 and BlackIs1 true: each row coded against the row above (a white
// row above the first), no end-of-line codes, no byte alignment of rows, ended by the
// end-of-facsimile-block code. The dots are the black pixels.
#include <cstdint>
#include <vector>

#include "page_bitmap.h"

namespace picpress::tools {

std::vector<uint8_t> EncodeGroup4(const PageBitmap& page);

}  // namespace picpress::tools
