/* picpress-bench-floor DOTS OUT: the least work a process can do for a LaserJet 300 dpi page
 * that picpress prints: clear the raster, set the chart's dots (read from the file that
 * picpress-bench-pass --dots writes, in raster order), build the same PCL stream and append it
 * to OUT in 64 KiB pieces. The benchmarks time picpress against it. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kPiece = 64 * 1024 };

static unsigned char piece[kPiece];
static size_t used;
static int out;

static void Fail(const char* what) {
  perror(what);
  exit(1);
}

static void Flush(void) {
  size_t done = 0;
  while (done < used) {
    ssize_t n = write(out, piece + done, used - done);
    if (n < 0) Fail("write");
    done += (size_t)n;
  }
  used = 0;
}

static void Put(const void* bytes, size_t n) {
  const unsigned char* b = bytes;
  while (n > 0) {
    size_t room = kPiece - used;
    size_t take = n < room ? n : room;
    memcpy(piece + used, b, take);
    used += take;
    b += take;
    n -= take;
    if (used == kPiece) Flush();
  }
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: picpress-bench-floor DOTS OUT\n", stderr);
    return 2;
  }
  int in = open(argv[1], O_RDONLY);
  if (in < 0) Fail(argv[1]);
  struct stat info;
  if (fstat(in, &info) != 0) Fail(argv[1]);
  /* Mapped with its pages at once: the cheapest way to have the file's words in memory. */
  const uint32_t* file = mmap(NULL, (size_t)info.st_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0);
  if (file == MAP_FAILED) Fail("mmap");
  close(in);
  if (info.st_size < 28 || file[0] != 0x54445050 || (size_t)info.st_size < 28 + 4 * (size_t)file[6]) {
    fputs("picpress-bench-floor: not a dots file\n", stderr);
    return 1;
  }
  const uint32_t lines = file[1], words = file[2], lm10 = file[3], feeds = file[4], eject = file[5];
  const size_t count = file[6];
  const uint32_t* dots = file + 7;

  const size_t rowWords = words + 1;
  uint16_t* raster = calloc((lines + 1) * rowWords, sizeof *raster);
  if (!raster) Fail("memory");
  for (size_t d = 0; d < count; ++d) raster[dots[d] >> 4] |= (uint16_t)(0x8000u >> (dots[d] & 15));

  out = open(argv[2], O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (out < 0) Fail(argv[2]);
  for (uint32_t k = 0; k < feeds; ++k) Put("\n", 1);
  Put("\x1b*t300R", 7);
  char header[64];
  int headerBytes = snprintf(header, sizeof header, "\x1b*rB\x1b&a%uC\x1b*r1A\x1b*b%zuW", lm10, 2 * rowWords);
  unsigned char* row = malloc(2 * rowWords);
  for (long r = lines; r >= 0; --r) {
    const uint16_t* w = raster + (size_t)r * rowWords;
    for (size_t j = 0; j < rowWords; ++j) {
      row[2 * j] = (unsigned char)(w[j] >> 8);
      row[2 * j + 1] = (unsigned char)w[j];
    }
    Put(header, (size_t)headerBytes);
    Put(row, 2 * rowWords);
  }
  Put("\x1b*rB", 4);
  if (eject) Put("\f", 1);
  Flush();
  if (close(out) != 0) Fail("close");
  return 0;
}
