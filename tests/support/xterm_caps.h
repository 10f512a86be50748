// Fixed capabilities for tests that need no terminal description.
#pragma once

#include "console/terminal/renderer.h"

namespace console {

// The strings of xterm (and of most terminals today), with UTF-8 glyphs.
TerminalCaps xterm_caps();

}  // namespace console
