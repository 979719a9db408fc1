#include "engine/script/lua/libsupport.h"

namespace lualib {

int64_t TruncateToInt64(lua_Number n) {
  // 2^63 is exactly representable; anything at or beyond it (or NaN) is out of range.
  if (!(n > -9223372036854775808.0 && n < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(n);
}

int32_t TruncateToInt32(lua_Number n) {
  if (!(n > -2147483649.0 && n < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(n);
}

}  // namespace lualib
