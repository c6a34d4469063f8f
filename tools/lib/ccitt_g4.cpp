#include "ccitt_g4.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace picpress::tools {
namespace {

// The TIFF file libtiff writes, in memory: the coded strip is taken out of it.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  uint64_t at = 0;
  std::string error;  // libtiff's first complaint
};

MemoryFile& FileOf(thandle_t handle) {
  return *static_cast<MemoryFile*>(handle);
}

tmsize_t ReadFile(thandle_t handle, void* to, tmsize_t size) {
  MemoryFile& file = FileOf(handle);
  if (size < 0 || file.at >= file.bytes.size()) return 0;
  const size_t count = std::min(static_cast<size_t>(size), static_cast<size_t>(file.bytes.size() - file.at));
  std::memcpy(to, file.bytes.data() + file.at, count);
  file.at += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t WriteFile(thandle_t handle, void* from, tmsize_t size) {
  MemoryFile& file = FileOf(handle);
  if (size < 0) return -1;
  const size_t count = static_cast<size_t>(size);
  if (file.at + count > file.bytes.size()) file.bytes.resize(file.at + count);
  std::memcpy(file.bytes.data() + file.at, from, count);
  file.at += count;
  return size;
}

toff_t SeekFile(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& file = FileOf(handle);
  const uint64_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.bytes.size() : 0;
  file.at = base + offset;  // offsets are unsigned: a step back arrives as its two's complement
  return file.at;
}

int CloseFile(thandle_t) {
  return 0;
}

toff_t SizeOfFile(thandle_t handle) {
  return FileOf(handle).bytes.size();
}

int MapNothing(thandle_t, void**, toff_t*) {
  return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

// Keeps libtiff's first error for the caller, and stops it reaching stderr.
int KeepError(TIFF*, void* handle, const char* module, const char* format, va_list args) {
  MemoryFile& file = FileOf(handle);
  if (file.error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    file.error = std::string(module != nullptr ? module : "libtiff") + ": " + text;
  }
  return 1;
}

// Warnings say nothing the page's coding depends on.
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// The strip's coded bytes, written by libtiff into `file`.
bool CodeStrip(TIFF* tiff, const PageBitmap& page, MemoryFile& file, std::vector<uint8_t>& coded) {
  const bool tagged = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width)) &&
                      TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height)) &&
                      TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1) &&
                      TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) &&
                      TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                      TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) &&
                      // A 1 bit is a dot, black: BlackIs1 in the PDF's terms.
                      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
                      TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
                      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(page.height)) &&
                      TIFFSetField(tiff, TIFFTAG_GROUP4OPTIONS, 0);
  if (!tagged) return false;
  // libtiff alters the rows it is given only to swap the bytes of samples wider than 8 bits.
  auto* rows = const_cast<uint8_t*>(page.bits.data());
  if (TIFFWriteEncodedStrip(tiff, 0, rows, static_cast<tmsize_t>(page.bits.size())) < 0) return false;
  int failed = 0;
  const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, 0, &failed);
  const uint64_t count = TIFFGetStrileByteCountWithErr(tiff, 0, &failed);
  if (failed != 0 || count == 0 || offset > file.bytes.size() || count > file.bytes.size() - offset) {
    if (file.error.empty()) file.error = "libtiff left no coded strip";
    return false;
  }
  const auto from = file.bytes.begin() + static_cast<std::ptrdiff_t>(offset);
  coded.assign(from, from + static_cast<std::ptrdiff_t>(count));
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeGroup4(const PageBitmap& page, std::string& error) {
  MemoryFile file;
  // The coding is a fraction of the page's bits for any page worth coding this way.
  file.bytes.reserve(page.bits.size() / 2 + 4096);
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) {
    error = "libtiff: out of memory";
    return std::nullopt;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, &file);
  TIFF* tiff = TIFFClientOpenExt("page", "w", &file, ReadFile, WriteFile, SeekFile, CloseFile, SizeOfFile,
                                 MapNothing, UnmapNothing, options);
  TIFFOpenOptionsFree(options);
  if (tiff == nullptr) {
    error = file.error.empty() ? "libtiff could not start a file" : file.error;
    return std::nullopt;
  }
  std::vector<uint8_t> coded;
  const bool done = CodeStrip(tiff, page, file, coded);
  TIFFCleanup(tiff);  // the strip is all we want: no directory written
  if (!done) {
    error = file.error.empty() ? "libtiff could not code the page" : file.error;
    return std::nullopt;
  }
  return coded;
}

}  // namespace picpress::tools
