// What a data dialog leaves behind for the rest of the run, besides fl. Only the
// dialog (and its tests) look at it.
#pragma once

#include "rsa/number.h"

namespace rsa {

extern Number d, e;  // the key numbers of the last dialog
extern int io_handle;      // the console device of the last dialog

}  // namespace rsa
