#include "pdf_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ccitt_g4.h"

namespace picpress::tools {

struct PdfFile {
  std::string path;
  FILE* file = nullptr;
  bool ownsFile = true;
  int osError = 0;  // the system's reason for the first failed write
  cairo_surface_t* surface = nullptr;
};

void PdfFileCloser::operator()(PdfFile* pdf) const {
  if (pdf->surface != nullptr) cairo_surface_destroy(pdf->surface);
  if (pdf->file != nullptr && pdf->ownsFile) std::fclose(pdf->file);
  delete pdf;
}

namespace {

constexpr double kPointsPerInch = 72.0;

// cairo hands over the document in pieces as it makes it.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  auto* pdf = static_cast<PdfFile*>(closure);
  if (pdf->osError != 0) return CAIRO_STATUS_WRITE_ERROR;
  errno = 0;
  if (std::fwrite(data, 1, length, pdf->file) != length) {
    pdf->osError = errno != 0 ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// What went wrong, in the system's words when a write failed.
std::string Failure(const PdfFile& pdf, cairo_status_t status) {
  return "writing " + pdf.path + ": " +
         (pdf.osError != 0 ? std::strerror(pdf.osError) : cairo_status_to_string(status));
}

constexpr std::array<uint8_t, 256> ReversedBytes() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (b & (1 << bit)) r |= 0x80 >> bit;
    }
    table[static_cast<size_t>(b)] = static_cast<uint8_t>(r);
  }
  return table;
}

// cairo's A1 pixels fill 32-bit words in the machine's byte order, the first pixel in the
// word's lowest bit on a little-endian machine and in its highest on a big-endian one; the
// page's rows hold the leftmost dot in each byte's high bit.
void CopyDots(const PageBitmap& page, unsigned char* alpha, int stride) {
  static constexpr std::array<uint8_t, 256> kReversed = ReversedBytes();
  for (int y = 0; y < page.height; ++y) {
    const uint8_t* from = page.bits.data() + static_cast<size_t>(y) * page.rowBytes;
    unsigned char* to = alpha + static_cast<size_t>(y) * static_cast<size_t>(stride);
    for (size_t i = 0; i < page.rowBytes; ++i) {
      to[i] = std::endian::native == std::endian::little ? kReversed[from[i]] : from[i];
    }
  }
}

// The dots in Group 4 fax coding as the image's PDF form: cairo writes the coded dots as the
// stencil's stream instead of deflating the pixels, which is many times faster and smaller
// for a 1-bit page. cairo owns the bytes from here on and frees them with the surface.
cairo_status_t AttachGroup4(cairo_surface_t* dots, const PageBitmap& page) {
  auto* coded = new std::vector<uint8_t>(EncodeGroup4(page));
  auto freeCoded = [](void* data) { delete static_cast<std::vector<uint8_t>*>(data); };
  cairo_status_t status = cairo_surface_set_mime_data(dots, CAIRO_MIME_TYPE_CCITT_FAX, coded->data(),
                                                      coded->size(), freeCoded, coded);
  if (status != CAIRO_STATUS_SUCCESS) {
    freeCoded(coded);  // cairo frees only what it has taken
    return status;
  }
  auto* params = new std::string("Columns=" + std::to_string(page.width) +
                                 " Rows=" + std::to_string(page.height) + " K=-1 BlackIs1=true");
  auto freeParams = [](void* data) { delete static_cast<std::string*>(data); };
  status = cairo_surface_set_mime_data(dots, CAIRO_MIME_TYPE_CCITT_FAX_PARAMS,
                                       reinterpret_cast<const unsigned char*>(params->data()), params->size(),
                                       freeParams, params);
  if (status != CAIRO_STATUS_SUCCESS) freeParams(params);
  return status;
}

}  // namespace

namespace {

// The cairo surface on the document's file.
bool StartPdf(PdfFile& pdf, std::string& error);

}  // namespace

PdfDocument CreatePdf(const std::string& path, std::string& error) {
  PdfDocument pdf(new PdfFile);
  pdf->path = path;
  pdf->file = std::fopen(path.c_str(), "wb");
  if (pdf->file == nullptr) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!StartPdf(*pdf, error)) return nullptr;
  return pdf;
}

PdfDocument CreatePdfOn(FILE* file, const std::string& name, std::string& error) {
  PdfDocument pdf(new PdfFile);
  pdf->path = name;
  pdf->file = file;
  pdf->ownsFile = false;
  if (!StartPdf(*pdf, error)) return nullptr;
  return pdf;
}

namespace {

bool StartPdf(PdfFile& pdfFile, std::string& error) {
  PdfFile* pdf = &pdfFile;
  // The size is set again for every page, before it is drawn.
  pdf->surface =
      cairo_pdf_surface_create_for_stream(WriteToFile, pdf, 8.5 * kPointsPerInch, 11 * kPointsPerInch);
  cairo_status_t status = cairo_surface_status(pdf->surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = Failure(*pdf, status);
    return false;
  }
  cairo_pdf_surface_set_metadata(pdf->surface, CAIRO_PDF_METADATA_CREATOR, "picpress-preview");
  return true;
}

}  // namespace

bool AddPdfPage(PdfFile& pdf, const PageBitmap& page, std::string& error) {
  if (page.width <= 0 || page.height <= 0 || page.dpiX <= 0 || page.dpiY <= 0 ||
      page.rowBytes != static_cast<size_t>(page.width + 7) / 8 ||
      page.bits.size() != page.rowBytes * static_cast<size_t>(page.height)) {
    error = "writing " + pdf.path + ": the page has no dots to write";
    return false;
  }
  cairo_surface_t* dots = cairo_image_surface_create(CAIRO_FORMAT_A1, page.width, page.height);
  cairo_status_t status = cairo_surface_status(dots);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(dots);
    error = "writing " + pdf.path + ": " + cairo_status_to_string(status);
    return false;
  }
  cairo_surface_flush(dots);
  CopyDots(page, cairo_image_surface_get_data(dots), cairo_image_surface_get_stride(dots));
  cairo_surface_mark_dirty(dots);
  // Group 4 codes each row against the row above; a page whose rows repeat one further up (an
  // Epson FX page) comes out smaller deflated by cairo.
  status = RowsRepeatFurtherUp(page) ? CAIRO_STATUS_SUCCESS : AttachGroup4(dots, page);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(dots);
    error = "writing " + pdf.path + ": " + cairo_status_to_string(status);
    return false;
  }

  cairo_pdf_surface_set_size(pdf.surface, page.width * kPointsPerInch / page.dpiX,
                             page.height * kPointsPerInch / page.dpiY);
  cairo_t* cr = cairo_create(pdf.surface);
  // One image pixel per dot across the whole page. Black through the dots as a mask: cairo
  // writes that as a 1-bit stencil image, with no smoothing under the nearest filter.
  cairo_scale(cr, kPointsPerInch / page.dpiX, kPointsPerInch / page.dpiY);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_pattern_t* mask = cairo_pattern_create_for_surface(dots);
  cairo_pattern_set_filter(mask, CAIRO_FILTER_NEAREST);
  cairo_mask(cr, mask);
  cairo_pattern_destroy(mask);
  cairo_show_page(cr);
  status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(dots);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(pdf.surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = Failure(pdf, status);
    return false;
  }
  return true;
}

bool FinishPdf(PdfDocument pdf, std::string& error) {
  cairo_surface_finish(pdf->surface);
  cairo_status_t status = cairo_surface_status(pdf->surface);
  cairo_surface_destroy(pdf->surface);
  pdf->surface = nullptr;
  if (status != CAIRO_STATUS_SUCCESS) {
    error = Failure(*pdf, status);
    return false;
  }
  FILE* file = pdf->file;
  pdf->file = nullptr;
  if (pdf->ownsFile ? std::fclose(file) != 0 : std::fflush(file) != 0) {
    error = "writing " + pdf->path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace picpress::tools
