// Process-wide editor options used by the line store, and the library's build number.
#include "edint.h"

#include <atomic>
#include <cstring>

namespace {

const char kRevision[] = " $Revision: 49 $";

// Read by build threads (columns of diagnostics) while the main thread may set it.
std::atomic<int> gTabSize{4};

}  // namespace

extern "C" {

int WINAPI EdiSetTabSize(int size) {
  if (size < 1) size = 1;  // columns are counted in steps of the tab size
  gTabSize.store(size);
  return size;
}

int WINAPI EdiGetTabSize(void) { return gTabSize.load(); }

int WINAPI EdiGetBuildNumber(void) { return static_cast<int>(BasRevisionNumber(kRevision)); }

}  // extern "C"
