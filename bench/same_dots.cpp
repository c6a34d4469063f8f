// picpress-bench-same-dots A.png B.png: whether two pictures have the very same pixels, read
// back through libpng as 8-bit grey (so a 1-bit PNG and pdftoppm's 8-bit PNG of the same page
// compare equal). Exit 0 when they do; 1 with the count of differing pixels, or the two sizes,
// when they do not; 2 when a file cannot be read.
#include <cstdio>
#include <string>

#include "png_reader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: picpress-bench-same-dots A.png B.png\n", stderr);
    return 2;
  }
  picpress::tools::GreyImage a;
  picpress::tools::GreyImage b;
  std::string error;
  if (!picpress::tools::ReadGreyPng(argv[1], a, error) || !picpress::tools::ReadGreyPng(argv[2], b, error)) {
    std::fprintf(stderr, "picpress-bench-same-dots: %s\n", error.c_str());
    return 2;
  }
  if (a.width != b.width || a.height != b.height) {
    std::printf("%s is %d x %d, %s %d x %d\n", argv[1], a.width, a.height, argv[2], b.width, b.height);
    return 1;
  }
  long differing = 0;
  long black = 0;
  for (size_t i = 0; i < a.grey.size(); ++i) {
    differing += a.grey[i] != b.grey[i];
    black += a.grey[i] == 0;
  }
  if (differing != 0) {
    std::printf("%ld of %zu pixels differ\n", differing, a.grey.size());
    return 1;
  }
  std::printf("the same %d x %d pixels, %ld black\n", a.width, a.height, black);
  return 0;
}
