#pragma once
// A page's dots in CCITT Group 4 (ITU-T T.6) two-dimensional coding, as PDF's CCITTFaxDecode
// filter reads it with K -1 and BlackIs1 true: each row coded against the row above (a white
// row above the first), no end-of-line codes, no byte alignment of rows, ended by the
// end-of-facsimile-block code. The dots are the black pixels. libtiff does the coding.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "page_bitmap.h"

namespace picpress::tools {

// The coded page, or nothing with libtiff's reason in `error` when it could not code it.
std::optional<std::vector<uint8_t>> EncodeGroup4(const PageBitmap& page, std::string& error);

}  // namespace picpress::tools
