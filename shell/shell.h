// The menu shell: the program's main loop.
#pragma once

namespace shell {

// The main loop, from the first menu to the exit item, on the current console session.
void run();

}  // namespace shell
