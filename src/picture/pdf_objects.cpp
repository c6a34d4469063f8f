/*
 * Builds a PDF in one growing string and supplies the text and compression helpers its objects
 * need. An object's number comes from Reserve, its byte offset is noted when Begin or Stream
 * writes it, and Finish turns the offsets into the cross-reference table. Objects may be written
 * in any order, but one at a time, and each reserved number must be written before Finish, or its
 * entry keeps offset 0.
 */
#include "picture/pdf_objects.h"

#include <zlib.h>

#include <cstdio>

#include "picture/number_text.h"

namespace picpress {

// The one entry already in offsets_ stands for object 0, so the first Reserve returns 1.
PdfFile::PdfFile() : offsets_(1, 0) {
  // The comment's bytes above 127 tell a transfer program that the file is binary.
  out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
}

int PdfFile::Reserve() {
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size() - 1);
}

// The reference is to the whole file's buffer, so it stays good across later Begin calls.
std::string& PdfFile::Begin(int number) {
  offsets_[static_cast<size_t>(number)] = out_.size();
  AppendInt(out_, number);
  out_ += " 0 obj\n";
  return out_;
}

void PdfFile::End() {
  out_ += "\nendobj\n";
}

void PdfFile::Stream(int number, std::string_view entries, std::string_view data) {
  Begin(number);
  out_ += "<< ";
  out_ += entries;
  out_ += " /Length ";
  // Counts the data alone; the line break put before endstream is not part of the length.
  AppendInt(out_, static_cast<long>(data.size()));
  out_ += " >>\nstream\n";
  out_ += data;
  out_ += "\nendstream";
  End();
}

std::string PdfFile::Finish(int catalog, int info) {
  const size_t xref = out_.size();
  out_ += "xref\n0 ";
  AppendInt(out_, static_cast<long>(offsets_.size()));
  out_ += "\n0000000000 65535 f \n";
  for (size_t k = 1; k < offsets_.size(); ++k) {
    char entry[21];
    // A table entry must be exactly 20 bytes, as readers seek by multiplying: 10 digits, " 00000",
    // " n" and a space with a newline. The 21st byte of the buffer is for the terminating null.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets_[k]);
    out_.append(entry, 20);
  }
  out_ += "trailer\n<< /Size ";
  AppendInt(out_, static_cast<long>(offsets_.size()));
  out_ += " /Root ";
  AppendInt(out_, catalog);
  out_ += " 0 R /Info ";
  AppendInt(out_, info);
  out_ += " 0 R >>\nstartxref\n";
  AppendInt(out_, static_cast<long>(xref));
  out_ += "\n%%EOF\n";
  // Gives the buffer away, so Finish is the last call on the object.
  return std::move(out_);
}

namespace {

// The next code point of UTF-8 text; a byte that begins no valid sequence is U+FFFD.
char32_t NextCodePoint(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || i + static_cast<size_t>(length) > text.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the lead byte's payload bits: for length 3 the mask is 0x0F, so E2 82 AC gives 2, then
  // 0x82, then 0x20AC.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    if ((byte(i + static_cast<size_t>(k)) & 0xC0) != 0x80) {
      // Steps over the lead byte only, so the byte that broke the sequence is read again as a
      // possible start.
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(i + static_cast<size_t>(k)) & 0x3F);
  }
  i += static_cast<size_t>(length);
  // The least value each length may encode; C0 80 decodes to 0, below 0x80, and becomes U+FFFD.
  static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  return c;
}

void AppendUnit(std::string& out, unsigned unit) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xF]);
}

}  // namespace

void AppendPdfText(std::string& out, std::string_view utf8) {
  bool ascii = true;
  for (char c : utf8) ascii = ascii && c >= 32 && c <= 126;
  if (ascii) {
    out.push_back('(');
    for (char c : utf8) {
      if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out.push_back(')');
    return;
  }
  out += "<FEFF";
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, i);
    if (c < 0x10000) {
      AppendUnit(out, static_cast<unsigned>(c));
    } else {
      // A surrogate pair: U+1F600 less 0x10000 is 0xF600, giving D83D and DE00.
      AppendUnit(out, 0xD800 + static_cast<unsigned>((c - 0x10000) >> 10));
      AppendUnit(out, 0xDC00 + static_cast<unsigned>((c - 0x10000) & 0x3FF));
    }
  }
  out.push_back('>');
}

bool DeflateQuickly(std::string_view data, std::string& out) {
  z_stream z{};
  // Level 1: a chart's page (its integers and the labels' repeated uses of the glyphs) deflates
  // to a third or a quarter at about 170 MB/s; the slower levels take five times as long for
  // a tenth less.
  if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
  // With room for the worst case, a single deflate call can finish the stream.
  out.resize(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(z.total_out);
  deflateEnd(&z);
  return done;
}

}  // namespace picpress
