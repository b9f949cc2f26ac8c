#include "app/App.h"

#include <cstdio>

namespace tb {
int RunApp(int, char**) {
  std::puts("towerbreaker");
  return 0;
}
}  // namespace tb
