#pragma once
// Reads a PNG back as 8-bit grey, row after row: how the tests look at what the preview wrote.
#include <cstdint>
#include <string>
#include <vector>

namespace picpress::tools {

struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;  // 0 black .. 255 white, row after row from the top left
};

// Returns true on success; on failure returns false with a message in error.
bool ReadGreyPng(const std::string& path, GreyImage& image, std::string& error);

}  // namespace picpress::tools
