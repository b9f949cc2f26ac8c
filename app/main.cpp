#include "app/App.h"

#include <cstdlib>  // defines __GLIBC__ on glibc, which the test below needs

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Before any thread starts: two arenas keep the workers' freed pages where the main one
  // reuses them. (A fixed mmap threshold was tried: the GL driver's per-frame blocks then each
  // get mapped, faulted in and unmapped every frame, about 2 ms of the main thread for 1 MiB.)
  mallopt(M_ARENA_MAX, 2);
#endif
  return tb::RunApp(argc, argv);
}
