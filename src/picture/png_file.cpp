#include "picture/png_file.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace picpress {
namespace {

// An IDAT's data: large enough that the chunks' framing costs nothing, small enough to stay in
// the cache while it is checksummed.
constexpr std::size_t kIdatBytes = 128 * 1024;
// ISA-L's level 1 works through 16 K of input at a time in this room (the most that compresses
// a band as well as more room does); fresh memory costs a page fault a page.
constexpr std::uint32_t kLevelBufferBytes = ISAL_DEF_LVL1_SMALL;
constexpr std::uint8_t kFilterSub = 1;
constexpr std::uint8_t kFilterUp = 2;
// zlib's header for deflate with a 32 KB window, compressed for speed; and the last of the
// deflated data, a final block of fixed codes that holds nothing, since every run leaves its
// blocks open.
constexpr std::uint8_t kZlibHeader[] = {0x78, 0x01};
constexpr std::uint8_t kFinalEmptyBlock[] = {0x03, 0x00};

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void Flush(png_structp) {}

// Filter Up: each byte less the byte above, which becomes the row's. Plain loops, for the
// vectoriser.
void FilterUp(const std::uint8_t* __restrict row, std::uint8_t* __restrict above,
              std::uint8_t* __restrict out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
    above[i] = row[i];
  }
}

// Filter Sub: each byte less the same channel's byte of the pixel to the left (zero for the
// first pixel).
void FilterSub(const std::uint8_t* __restrict row, std::uint8_t* __restrict out, std::size_t n,
               std::size_t pixelBytes) {
  const std::size_t first = std::min(n, pixelBytes);
  std::copy_n(row, first, out);
  for (std::size_t i = first; i < n; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - pixelBytes]);
}

}  // namespace

PngRowRun::PngRowRun(int width, bool grey)
    : rowBytes_(static_cast<std::size_t>(std::max(width, 0)) * (grey ? 1 : 3)),
      pixelBytes_(grey ? 1 : 3),
      stream_(std::make_unique<isal_zstream>()),
      levelBuffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kLevelBufferBytes)) {}

PngRowRun::~PngRowRun() = default;

void PngRowRun::Row(const unsigned char* pixels) {
  const std::size_t stride = rowBytes_ + 1;
  if (filtered_.size() < used_ + stride) filtered_.resize(used_ + stride);
  std::uint8_t* out = filtered_.data() + used_;
  if (rows_ == 0) {
    out[0] = kFilterSub;
    FilterSub(pixels, out + 1, rowBytes_, pixelBytes_);
    above_.assign(pixels, pixels + rowBytes_);
  } else {
    out[0] = kFilterUp;
    FilterUp(pixels, above_.data(), out + 1, rowBytes_);
  }
  used_ += stride;
  ++rows_;
}

bool PngRowRun::Deflate(DeflatedRows& out) {
  out.adler = isal_adler32(1, filtered_.data(), used_);
  out.filteredBytes = used_;
  out.rows = rows_;
  out.bytes.clear();
  const std::size_t filtered = used_;
  rows_ = 0;
  used_ = 0;
  if (filtered == 0) return true;
  // Room for the rows stored as they are, with the blocks' headers, should deflate not
  // shrink them. ISA-L writes into the run's own room, which stays from run to run, and
  // `out` takes only what it wrote: fresh memory costs a page fault a page.
  std::size_t room = filtered + filtered / 64 + ISAL_DEF_MAX_HDR_SIZE + 64;
  for (int attempt = 0; attempt < 4; ++attempt, room *= 2) {
    if (deflatedRoom_ < room) {
      deflated_ = std::make_unique_for_overwrite<std::uint8_t[]>(room);
      deflatedRoom_ = room;
    }
    isal_zstream& s = *stream_;
    isal_deflate_stateless_init(&s);
    s.level = 1;
    s.level_buf = levelBuffer_.get();
    s.level_buf_size = kLevelBufferBytes;
    s.gzip_flag = IGZIP_DEFLATE;
    s.flush = FULL_FLUSH;
    s.end_of_stream = 0;
    s.next_in = filtered_.data();
    s.avail_in = static_cast<std::uint32_t>(filtered);
    s.next_out = deflated_.get();
    s.avail_out = static_cast<std::uint32_t>(room);
    const int result = isal_deflate_stateless(&s);
    if (result == COMP_OK) {
      out.bytes.assign(deflated_.get(), deflated_.get() + (room - s.avail_out));
      return true;
    }
    if (result != STATELESS_OVERFLOW) break;
  }
  return false;
}

PngRowWriter::PngRowWriter(int width, int height, bool grey, double dpi) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png_ == nullptr) {
    failed_ = true;
    return;
  }
  info_ = png_create_info_struct(png_);
  if (info_ == nullptr || setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return;
  }
  png_set_write_fn(png_, &out_, AppendToString, Flush);
  png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto perMetre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(png_, info_, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_write_info(png_, info_);
  rowsLeft_ = height;
  // A chart's file comes to a tenth or a fifth of its pixels' bytes: room for a quarter at once
  // spares the copies of growing (untouched room costs nothing).
  const std::size_t pixelBytes =
      static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * (grey ? 1 : 3);
  out_.reserve(out_.size() + std::min<std::size_t>(pixelBytes / 4, std::size_t{64} << 20));
  idat_.reserve(kIdatBytes);
  Append(kZlibHeader, sizeof kZlibHeader);
}

PngRowWriter::~PngRowWriter() {
  if (png_ != nullptr) png_destroy_write_struct(&png_, &info_);
}

void PngRowWriter::Add(const DeflatedRows& run) {
  if (failed_) return;
  if (run.rows > rowsLeft_) {
    failed_ = true;
    return;
  }
  rowsLeft_ -= run.rows;
  adler_ =
      static_cast<std::uint32_t>(adler32_combine(adler_, run.adler, static_cast<z_off_t>(run.filteredBytes)));
  Append(run.bytes.data(), run.bytes.size());
}

void PngRowWriter::Append(const std::uint8_t* bytes, std::size_t n) {
  while (n > 0 && !failed_) {
    const std::size_t part = std::min(n, kIdatBytes - idat_.size());
    idat_.insert(idat_.end(), bytes, bytes + part);
    bytes += part;
    n -= part;
    if (idat_.size() == kIdatBytes && !WriteIdat()) failed_ = true;
  }
}

bool PngRowWriter::WriteIdat() {
  if (idat_.empty()) return true;
  if (setjmp(png_jmpbuf(png_))) return false;
  png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IDAT"), idat_.data(), idat_.size());
  idat_.clear();
  return true;
}

std::string PngRowWriter::Finish() {
  if (failed_ || rowsLeft_ != 0) return std::string();
  const std::uint8_t trailer[] = {static_cast<std::uint8_t>(adler_ >> 24),
                                  static_cast<std::uint8_t>(adler_ >> 16),
                                  static_cast<std::uint8_t>(adler_ >> 8), static_cast<std::uint8_t>(adler_)};
  Append(kFinalEmptyBlock, sizeof kFinalEmptyBlock);
  Append(trailer, sizeof trailer);
  if (failed_ || !WriteIdat()) return std::string();
  if (setjmp(png_jmpbuf(png_))) return std::string();
  png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  failed_ = true;  // the file is whole and handed over: nothing more goes into it
  return std::move(out_);
}

}  // namespace picpress
