// What the test process itself holds, read from /proc.
#pragma once

#include <dirent.h>

namespace process_usage {

// Descriptors open in this process (the directory's own entries included, so
// compare counts, not values).
inline int open_descriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

}  // namespace process_usage
