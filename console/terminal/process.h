// What the system tells of a process, read without the C++ streams: their locale
// machinery would cost the program more memory than all the rest of it.
#pragma once

#include <sys/types.h>

#include <string>

namespace console {

// The fields of /proc/PID/stat after the command name (which is in brackets and
// may hold blanks): " S PPID PGRP ...", the state first. Empty when unreadable.
std::string process_status(pid_t pid);

}  // namespace console
