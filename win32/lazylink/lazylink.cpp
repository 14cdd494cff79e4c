// The loader behind the display libraries' stand-ins (lazy_stubs.py writes them): the first call
// of a function of X11, cairo, fontconfig and the others loads that library and binds every
// function of it that the layer calls.  Only the layer's shared library has the stand-ins; its
// internal archive links the libraries as usual.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#define ZQ_HIDDEN __attribute__((visibility("hidden")))

extern "C" {
ZQ_HIDDEN extern void* zqLazySlots[];
ZQ_HIDDEN extern const char* const zqLazyNames[];
ZQ_HIDDEN extern const char* const zqLazySonames[];
ZQ_HIDDEN extern const unsigned char zqLazyLibraryOf[];
ZQ_HIDDEN void* zqLazyResolve(unsigned index);
}

namespace {

std::mutex gLock;
void* gHandles[256];

[[noreturn]] void cannot(const char* what, const char* name, const char* why) {
  std::fprintf(stderr, "zqw32: cannot %s %s: %s\n", what, name, why ? why : "unknown error");
  std::abort();
}

}  // namespace

// On the first call of a function whose library is not loaded yet (the stand-in's slot leads
// here): the library is loaded and all its slots filled; the function's own address is the
// result, to which the stand-in goes on with the caller's arguments.  A library that cannot be
// loaded ends the program, as it did when the program could not start without it.
void* zqLazyResolve(unsigned index) {
  std::lock_guard<std::mutex> g(gLock);
  unsigned lib = zqLazyLibraryOf[index];
  if (!gHandles[lib]) {
    void* h = dlopen(zqLazySonames[lib], RTLD_NOW | RTLD_GLOBAL);
    if (!h) cannot("load", zqLazySonames[lib], dlerror());
    for (unsigned i = 0; zqLazyNames[i]; i++) {
      if (zqLazyLibraryOf[i] != lib) continue;
      void* f = dlsym(h, zqLazyNames[i]);
      if (!f) cannot("find", zqLazyNames[i], dlerror());
      __atomic_store_n(&zqLazySlots[i], f, __ATOMIC_RELEASE);
    }
    gHandles[lib] = h;
  }
  return __atomic_load_n(&zqLazySlots[index], __ATOMIC_ACQUIRE);
}
