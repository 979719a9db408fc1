// A script state with the standard libraries open, and a runner that renders a chunk's results
// as text so library behaviour can be checked case by case.
#pragma once

#include <string>

#include "engine/script/lua/lua.h"

namespace ostrand::test {

struct LibCase {
  const char* script;
  // The results joined by '|' (strings raw, numbers as "%.14g", wide strings as L"..." with
  // \xNNNN for units outside printable ASCII), or "error: " and the message; "error~text"
  // accepts any error whose message contains text.
  const char* expected;
};

class LibState {
public:
  LibState();
  ~LibState();
  LibState(const LibState&) = delete;
  LibState& operator=(const LibState&) = delete;

  lua_State* L() const { return mL; }
  // Runs a chunk named "case" and renders its results.
  std::string Run(const std::string& script);

private:
  lua_State* mL;
};

// Runs a command; returns its exit code and standard output (standard error joined to it).
int RunCommand(const std::string& command, std::string* output);

// Runs every case in a fresh state and reports each mismatch with its script.
void CheckCases(const LibCase* cases, size_t count);

template <size_t N>
void CheckCases(const LibCase (&cases)[N]) {
  CheckCases(cases, N);
}

}  // namespace ostrand::test
