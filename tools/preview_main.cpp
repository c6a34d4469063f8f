#include <cstdio>

int main() {
  std::fputs("picpress-preview: not built yet\n", stderr);
  return 1;
}
