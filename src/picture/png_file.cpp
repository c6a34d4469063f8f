#include "picture/png_file.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cmath>

namespace picpress {
namespace {

// An IDAT's data: large enough that the chunks' framing costs nothing, small enough to stay in
// the cache while ISA-L writes it.
constexpr std::size_t kIdatBytes = 128 * 1024;
constexpr std::size_t kInputBytes = 64 * 1024;
constexpr std::uint8_t kFilterUp = 2;

void Append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void Flush(png_structp) {}

// Filter Up: each byte less the byte above (the first row's above is zeros). A plain loop, for
// the vectoriser.
void FilterUp(const std::uint8_t* __restrict row, std::uint8_t* __restrict above,
              std::uint8_t* __restrict out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
    above[i] = row[i];
  }
}

}  // namespace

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
  png_set_write_fn(png_, &out_, Append, Flush);
  png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto perMetre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(png_, info_, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_write_info(png_, info_);

  // A chart is mostly white: each row less the row above is mostly zeros, which ISA-L's
  // quickest level makes about as small as zlib's runs of a byte, in a quarter of the time.
  rowsLeft_ = height;
  rowBytes_ = static_cast<std::size_t>(width) * (grey ? 1 : 3);
  filtered_.resize(std::max(kInputBytes / (rowBytes_ + 1), std::size_t{1}) * (rowBytes_ + 1));
  above_.assign(rowBytes_, 0);
  idat_.resize(kIdatBytes);
  levelBuffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(ISAL_DEF_LVL1_DEFAULT);
  stream_ = std::make_unique<isal_zstream>();
  isal_deflate_init(stream_.get());
  stream_->level = 1;
  stream_->level_buf = levelBuffer_.get();
  stream_->level_buf_size = ISAL_DEF_LVL1_DEFAULT;
  stream_->gzip_flag = IGZIP_ZLIB;
  stream_->flush = NO_FLUSH;
  stream_->next_out = idat_.data();
  stream_->avail_out = static_cast<std::uint32_t>(idat_.size());
}

PngRowWriter::~PngRowWriter() {
  if (png_ != nullptr) png_destroy_write_struct(&png_, &info_);
}

void PngRowWriter::Row(const unsigned char* pixels) {
  if (failed_) return;
  if (rowsLeft_ <= 0) {
    failed_ = true;
    return;
  }
  std::uint8_t* out = filtered_.data() + filteredUsed_;
  out[0] = kFilterUp;
  FilterUp(pixels, above_.data(), out + 1, rowBytes_);
  filteredUsed_ += rowBytes_ + 1;
  const bool last = --rowsLeft_ == 0;
  if (!last && filtered_.size() - filteredUsed_ >= rowBytes_ + 1) return;
  stream_->next_in = filtered_.data();
  stream_->avail_in = static_cast<std::uint32_t>(filteredUsed_);
  stream_->end_of_stream = last;
  filteredUsed_ = 0;
  if (!Deflate()) failed_ = true;
}

bool PngRowWriter::Deflate() {
  for (;;) {
    if (isal_deflate(stream_.get()) != COMP_OK) return false;
    const bool done =
        stream_->end_of_stream ? stream_->internal_state.state == ZSTATE_END : stream_->avail_in == 0;
    if (done) return stream_->avail_out != 0 || WriteIdat();
    // ISA-L stops short only for room to write: a buffer it could not write into at all will
    // not do better the next time.
    if (stream_->avail_out == idat_.size() || !WriteIdat()) return false;
  }
}

bool PngRowWriter::WriteIdat() {
  const std::size_t length = idat_.size() - stream_->avail_out;
  if (length > 0) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IDAT"), idat_.data(), length);
  }
  stream_->next_out = idat_.data();
  stream_->avail_out = static_cast<std::uint32_t>(idat_.size());
  return true;
}

std::string PngRowWriter::Finish() {
  if (failed_ || rowsLeft_ != 0) return std::string();
  if (!WriteIdat()) return std::string();
  if (setjmp(png_jmpbuf(png_))) return std::string();
  png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  failed_ = true;  // the file is whole and handed over: nothing more goes into it
  return std::move(out_);
}

}  // namespace picpress
