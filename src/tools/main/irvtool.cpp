// Entry point of irvtool, the administrator's command-line tool; commands live in tools/.
#include <cstdio>

int main() {
  std::fprintf(stderr, "irvtool: brak poleceń\n");
  return 2;
}
