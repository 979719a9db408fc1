// The pattern matcher behind string.find, string.gfind and string.gsub. A pattern is first
// translated into a short program of items (a character set with its repetition, a capture
// mark, a back reference, a balanced pair, a frontier, the end anchor), then run against the
// subject by a backtracking interpreter whose recursion is bounded.
#ifndef OSTRAND_SCRIPT_LUA_STRPATTERN_H
#define OSTRAND_SCRIPT_LUA_STRPATTERN_H

#include <bitset>
#include <cstddef>
#include <vector>

#include "engine/script/lua/lua.h"

namespace lualib {

class PatternMatcher {
public:
  static constexpr int kMaxCaptures = 32;

  // The pattern ends at its first zero byte, as scripts have always seen it. With
  // honourAnchor a leading '^' ties every match to the position it is tried at.
  PatternMatcher(lua_State* L, const char* src, size_t srcLen, const char* pattern, size_t patLen,
                 bool honourAnchor);

  bool Anchored() const { return mAnchored; }

  // Tries the pattern at subject position s; the end of the match, or null.
  const char* MatchAt(const char* s);

  // Pushes the captures of the last match; with none, the whole match when wholeIfNone.
  int PushCaptures(const char* s, const char* e, bool wholeIfNone);
  // Pushes capture i (0-based); with no captures at all, index 0 is the whole match.
  void PushCapture(int i, const char* s, const char* e);
  // Whether the last match closed a capture i (0-based) of the pattern's own.
  bool HasCapture(int i) const { return i >= 0 && i < mLevel && mCapture[i].len != kUnfinished; }

  const char* Source() const { return mSrc; }
  const char* SourceEnd() const { return mSrcEnd; }

private:
  using CharSet = std::bitset<256>;

  enum class Op : unsigned char {
    kChar,       // one character of a set, repeated as `repeat` says
    kOpen,       // a capture starts
    kPosition,   // a position capture: ()
    kClose,      // the innermost open capture ends
    kBackRef,    // %1 to %9: the text of an earlier capture again
    kBalance,    // %bxy
    kFrontier,   // %f[set]
    kEnd,        // $ at the end of the pattern
    kMalformed,  // the rest of the pattern cannot be read; raises when reached
  };

  struct Item {
    Op op;
    char repeat;   // for kChar: '1' (once), '?', '*', '+' or '-'
    char a, b;     // kBalance: the opening and closing characters; kBackRef: the digit in a
    const char* message;  // kMalformed
    CharSet set;   // kChar and kFrontier
  };

  // Reading the pattern.
  void Compile(const char* p, const char* end);
  const char* ReadSet(const char* p, const char* end, CharSet& set, const char*& error);
  const char* ReadBracket(const char* p, const char* end, CharSet& set, const char*& error);
  void AddMalformed(const char* message);

  // Running the program.
  const char* Run(size_t pc, const char* s);
  bool In(const Item& item, const char* s) const { return s < mSrcEnd && item.set[static_cast<unsigned char>(*s)]; }
  const char* Repeat(size_t pc, const char* s);
  const char* Capture(size_t pc, const char* s, ptrdiff_t kind);
  const char* CloseCapture(size_t pc, const char* s);
  const char* BackReference(const Item& item, const char* s);
  const char* Balanced(const Item& item, const char* s) const;
  bool AtFrontier(const Item& item, const char* s) const;

  static constexpr ptrdiff_t kUnfinished = -1;
  static constexpr ptrdiff_t kPositionMark = -2;
  // Deep backtracking would exhaust the native stack long before a script could notice.
  static constexpr int kMaxDepth = 200;

  struct CaptureSpan {
    const char* init;
    ptrdiff_t len;
  };

  lua_State* mL;
  const char* mSrc;
  const char* mSrcEnd;
  bool mAnchored = false;
  std::vector<Item> mProgram;
  int mLevel = 0;
  int mDepth = 0;
  CaptureSpan mCapture[kMaxCaptures];
};

}  // namespace lualib

#endif
