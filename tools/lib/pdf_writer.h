#pragma once
// Writes pages into a PDF through cairo: every PDF page is the paper at its size, with the
// page's dots as a 1-bit image at the page's own resolution laid over the whole of it, in
// Group 4 fax coding (CCITTFaxDecode, which every PDF reader and printer reads) or, for a
// page whose rows repeat one further up than the row above, deflated. Each
// page goes out to the file when it is added, so only the page being added is in memory.
#include <cstdio>
#include <memory>
#include <string>

#include "page_bitmap.h"

namespace picpress::tools {

// The open file and cairo's PDF surface on it.
struct PdfFile;
struct PdfFileCloser {
  void operator()(PdfFile* pdf) const;
};
// A document being written. Dropped without FinishPdf, it is closed as far as it got.
using PdfDocument = std::unique_ptr<PdfFile, PdfFileCloser>;

// Creates (or truncates) the file; null with a message in error when it cannot be created.
PdfDocument CreatePdf(const std::string& path, std::string& error);

// A document written into a file open for writing, which FinishPdf flushes and leaves open;
// name is the file's for messages. cairo writes it from start to end, never seeking, so the
// file may be a pipe.
PdfDocument CreatePdfOn(FILE* file, const std::string& name, std::string& error);

// Adds the page as the document's next page and writes it; false with a message in error when
// the file cannot be written (the document is then of no more use).
bool AddPdfPage(PdfFile& pdf, const PageBitmap& page, std::string& error);

// Writes the end of the document and closes the file; false with a message in error when
// that fails.
bool FinishPdf(PdfDocument pdf, std::string& error);

}  // namespace picpress::tools
