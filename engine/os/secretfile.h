#pragma once

#include <cstddef>
#include <string>

namespace os {

// The secret kept in the file at `path`: `size` random bytes, made once and written to a file that
// only its owner may read or write. A file of another size, another owner or not a plain file is
// not used. Empty when there is no secret and none could be made.
std::string LoadOrCreateSecret(const std::string& path, size_t size);

}  // namespace os
