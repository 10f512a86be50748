// The console device each data dialog opens and keeps until the next one.
#pragma once

namespace rsa {

// Gives back the descriptor the last dialog opened, if it still holds one.
void close_device();

}  // namespace rsa
