#pragma once

#include <cstddef>
#include <string>

namespace os {

// The secret kept in the file at `path`: `size` random bytes, made once and written to a file that
// only its owner may read or write. A file that others may read or write, of another size or
// another owner, or not a plain file keeps no secret: a new one replaces it, and `refusal` says
// why the file was refused (it is empty when none was). Empty when there is no secret and none
// could be made.
std::string LoadOrCreateSecret(const std::string& path, size_t size, std::string* refusal = nullptr);

}  // namespace os
