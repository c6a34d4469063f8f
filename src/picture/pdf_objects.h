#pragma once
// A PDF file made in memory object by object, for the picture writer: the offsets of the
// objects kept for the cross-reference table, streams given whole.
#include <string>
#include <string_view>
#include <vector>

namespace picpress {

class PdfFile {
 public:
  PdfFile();
  // A number for an object written later (so that others can refer to it first).
  int Reserve();
  // "N 0 obj": the object's text follows in out(), then End().
  std::string& Begin(int number);
  void End();
  // A stream object: its dictionary's entries besides /Length, and its bytes.
  void Stream(int number, std::string_view entries, std::string_view data);
  // The cross-reference table and the trailer: the whole file.
  std::string Finish(int catalog, int info);

 private:
  std::string out_;
  std::vector<size_t> offsets_;  // by object number; 0 unused
};

// A text string of the document (the title): a literal with ( ) \ escaped, or UTF-16 with its
// byte order mark when the UTF-8 text is not all printable ASCII.
void AppendPdfText(std::string& out, std::string_view utf8);

// The bytes compressed for /FlateDecode, for speed more than size; false when zlib fails.
bool DeflateQuickly(std::string_view data, std::string& out);

}  // namespace picpress
