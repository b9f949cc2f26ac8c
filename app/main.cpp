#include "app/App.h"

#include <cstdlib>  // defines __GLIBC__ on glibc, which the test below needs

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Before any thread starts. A fixed threshold sends every block of 128 KiB or more to its own
  // mapping, returned when freed (glibc otherwise raises it as big blocks come and go, and they
  // then stay in the heap); two arenas keep the workers' freed pages where the main one reuses them.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_ARENA_MAX, 2);
#endif
  return tb::RunApp(argc, argv);
}
