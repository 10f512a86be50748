/*
 * Gives the table built at compile time its single external definition.
 */
#include "console/cp866.h"

namespace console {

const std::array<char32_t, 256> kCp866 = cp866_detail::kTable;

}  // namespace console
