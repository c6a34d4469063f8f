#pragma once
// Writes a page as a 1-bit greyscale PNG: black dots on white, with the page's resolution
// recorded in the pHYs chunk so that viewers which honour it show the true proportions.
#include <cstdio>
#include <string>

#include "page_bitmap.h"

namespace picpress::tools {

// Returns true on success; on failure returns false with a message in error.
bool WritePagePng(const PageBitmap& page, const std::string& path, std::string& error);

// The same into a file open for writing, left open and flushed; name is the file's for
// messages.
bool WritePagePngTo(const PageBitmap& page, FILE* file, const std::string& name, std::string& error);

}  // namespace picpress::tools
