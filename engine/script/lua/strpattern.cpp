/*
 * Implements the pattern matcher declared in the header. The constructor compiles the pattern into
 * mProgram once. Each MatchAt call then runs that program from one subject position through the
 * mutually recursive Run, Repeat, Capture and CloseCapture, which backtrack by returning null.
 * mLevel and mCapture hold the capture state: it is built up during a match, undone on failure,
 * and left in place after success so that PushCaptures and PushCapture can read it. Those two are
 * only meaningful after a MatchAt that returned non-null, called with that match's start and end.
 */
#include "engine/script/lua/strpattern.h"

#include <array>
#include <cstring>

#include "engine/script/lua/lauxlib.h"

namespace lualib {

namespace {

constexpr const char* kMissingBracket = "malformed pattern (missing `]')";

bool IsAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLower(int c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }
// Whitespace is the space and the codes '\t' through '\r' (9 to 13).
bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsControl(int c) { return c < 32 || c == 127; }
bool IsAlnum(int c) { return IsAlpha(c) || IsDigit(c); }
bool IsPunct(int c) { return c > 32 && c < 127 && !IsAlnum(c); }
bool IsHex(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int ToLower(int c) { return IsUpper(c) ? c - 'A' + 'a' : c; }

// Does character c belong to the class that letter cl names (%a, %d, ...)? An upper-case letter
// names the complement; any other character stands for itself.
bool InClass(int c, int cl) {
  bool res;
  switch (ToLower(cl)) {
    case 'a': res = IsAlpha(c); break;
    case 'c': res = IsControl(c); break;
    case 'd': res = IsDigit(c); break;
    case 'l': res = IsLower(c); break;
    case 'p': res = IsPunct(c); break;
    case 's': res = IsSpace(c); break;
    case 'u': res = IsUpper(c); break;
    case 'w': res = IsAlnum(c); break;
    case 'x': res = IsHex(c); break;
    case 'z': res = (c == 0); break;
    // A non-class character matches itself without complementing, so "%." is a literal '.', and
    // "%Q" matches only 'Q'.
    default: return cl == c;
  }
  return IsUpper(cl) ? !res : res;
}

// The set of characters each %-escape stands for, built once.
const std::bitset<256>& ClassSet(unsigned char cl) {
  // Built on the first call as 256 sets of 256 bits, one per possible escape letter; ReadSet and
  // ReadBracket copy or OR these rather than calling InClass per character.
  static const std::array<std::bitset<256>, 256> sets = [] {
    std::array<std::bitset<256>, 256> all;
    for (int cl = 0; cl < 256; cl++) {
      for (int c = 0; c < 256; c++) all[cl][c] = InClass(c, cl);
    }
    return all;
  }();
  return sets[cl];
}

// Counts one level of the matcher's recursion for as long as it lives.
class DepthGuard {
public:
  // The limit is checked before the count is raised, so a refused level leaves mDepth unchanged.
  // MatchAt also resets mDepth to 0, so a count left behind by a raised error does not carry into
  // the next attempt.
  DepthGuard(lua_State* L, int& depth, int limit) : mDepth(depth) {
    if (mDepth >= limit) luaL_error(L, "pattern too complex");
    ++mDepth;
  }
  ~DepthGuard() { --mDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

private:
  int& mDepth;
};

}  // namespace

PatternMatcher::PatternMatcher(lua_State* L, const char* src, size_t srcLen, const char* pattern, size_t patLen,
                               bool honourAnchor)
    : mL(L), mSrc(src), mSrcEnd(src + srcLen) {
  const char* end = pattern + strnlen(pattern, patLen);
  // Without honourAnchor a leading '^' is not skipped and compiles as an ordinary literal
  // character.
  mAnchored = honourAnchor && pattern < end && *pattern == '^';
  Compile(mAnchored ? pattern + 1 : pattern, end);
}

void PatternMatcher::AddMalformed(const char* message) {
  Item item{};
  item.op = Op::kMalformed;
  item.message = message;
  mProgram.push_back(item);
}

void PatternMatcher::Compile(const char* p, const char* end) {
  // A malformed piece ends the program: the matcher reports it only if a match gets that far.
  while (p < end) {
    // Value-initialisation leaves item.set empty, which ReadSet and ReadBracket rely on when they
    // only add bits.
    Item item{};
    item.repeat = '1';
    const char c = *p;
    if (c == '(') {
      const bool position = p + 1 < end && p[1] == ')';
      item.op = position ? Op::kPosition : Op::kOpen;
      p += position ? 2 : 1;
    } else if (c == ')') {
      item.op = Op::kClose;
      p++;
    } else if (c == '$' && p + 1 == end) {
      item.op = Op::kEnd;
      p++;
    } else if (c == '%' && p + 1 < end && p[1] == 'b') {
      // "%bxy" needs four characters, so "%b(" alone reports an unbalanced pattern.
      if (end - p < 4) return AddMalformed("unbalanced pattern");
      item.op = Op::kBalance;
      item.a = p[2];
      item.b = p[3];
      p += 4;
    } else if (c == '%' && p + 1 < end && p[1] == 'f') {
      p += 2;
      if (p >= end || *p != '[') return AddMalformed("missing `[' after `%f' in pattern");
      const char* error = nullptr;
      p = ReadBracket(p, end, item.set, error);
      if (error) return AddMalformed(error);
      item.op = Op::kFrontier;
    } else if (c == '%' && p + 1 < end && IsDigit(static_cast<unsigned char>(p[1]))) {
      // Only the digit is stored; its range is checked at match time, where "%0" gives index -1
      // and raises.
      item.op = Op::kBackRef;
      item.a = p[1];
      p += 2;
    } else {
      const char* error = nullptr;
      p = ReadSet(p, end, item.set, error);
      if (error) return AddMalformed(error);
      item.op = Op::kChar;
      // A quantifier binds only to the single-character item just read, never to captures, %b, %f
      // or back references.
      if (p < end && (*p == '?' || *p == '*' || *p == '+' || *p == '-')) item.repeat = *p++;
    }
    mProgram.push_back(item);
  }
}

// One single-character item: a literal, '.', a %-class or a bracket set.
const char* PatternMatcher::ReadSet(const char* p, const char* end, CharSet& set, const char*& error) {
  const unsigned char c = static_cast<unsigned char>(*p);
  if (c == '[') return ReadBracket(p, end, set, error);
  if (c == '%') {
    if (p + 1 >= end) {
      error = "malformed pattern (ends with `%')";
      return end;
    }
    set = ClassSet(static_cast<unsigned char>(p[1]));
    return p + 2;
  }
  if (c == '.') {
    set.set();
  } else {
    set.set(c);
  }
  return p + 1;
}

// A bracket set from the '[' at p; returns the position after its ']'. The first member may be
// a literal ']', and a '%' escapes the character after it.
const char* PatternMatcher::ReadBracket(const char* p, const char* end, CharSet& set, const char*& error) {
  const char* first = p + 1;
  const bool complement = first < end && *first == '^';
  if (complement) first++;
  const char* close = first;
  do {
    // The loop is a do-while that steps past `first` before testing for ']', so a ']' right after
    // '[' or "[^" is a member. A '%' as the last character cannot escape anything and counts as a
    // missing bracket.
    if (close >= end || (*close == '%' && close + 1 >= end)) {
      error = kMissingBracket;
      return end;
    }
    close += (*close == '%') ? 2 : 1;
  } while (close >= end || *close != ']');
  for (const char* q = first; q < close; q++) {
    const unsigned char c = static_cast<unsigned char>(*q);
    if (c == '%') {
      set |= ClassSet(static_cast<unsigned char>(*++q));
    } else if (q + 2 < close && q[1] == '-') {
      for (int r = c; r <= static_cast<unsigned char>(q[2]); r++) set.set(static_cast<size_t>(r));
      q += 2;
    } else {
      set.set(c);
    }
  }
  if (complement) set.flip();
  return close + 1;
}

const char* PatternMatcher::MatchAt(const char* s) {
  mLevel = 0;
  mDepth = 0;
  return Run(0, s);
}

const char* PatternMatcher::Run(size_t pc, const char* s) {
  DepthGuard guard(mL, mDepth, kMaxDepth);
  for (; pc < mProgram.size(); pc++) {
    const Item& item = mProgram[pc];
    switch (item.op) {
      case Op::kChar:
        if (item.repeat == '1') {
          // Within this loop, consumed characters and items need no recursion; only '?', repeats
          // and captures recurse, and each recursion is one counted level.
          if (!In(item, s)) return nullptr;
          s++;
        } else if (item.repeat == '?') {
          if (In(item, s)) {
            // When the optional character is absent, or taking it fails, the break continues with
            // the next item at the same s, which skips the optional character.
            if (const char* res = Run(pc + 1, s + 1)) return res;
          }
        } else {
          return Repeat(pc, s);
        }
        break;
      case Op::kOpen: return Capture(pc, s, kUnfinished);
      case Op::kPosition: return Capture(pc, s, kPositionMark);
      case Op::kClose: return CloseCapture(pc, s);
      case Op::kBackRef:
        s = BackReference(item, s);
        if (!s) return nullptr;
        break;
      case Op::kBalance:
        s = Balanced(item, s);
        if (!s) return nullptr;
        break;
      case Op::kFrontier:
        if (!AtFrontier(item, s)) return nullptr;
        break;
      case Op::kEnd: return s == mSrcEnd ? s : nullptr;
      case Op::kMalformed: luaL_error(mL, "%s", item.message); return nullptr;
    }
  }
  // Running past the last item is a match ending at s.
  return s;
}

// '*' and '+' take the longest run first and give back one character at a time; '-' takes the
// shortest and grows it.
const char* PatternMatcher::Repeat(size_t pc, const char* s) {
  const Item& item = mProgram[pc];
  if (item.repeat == '-') {
    for (;; s++) {
      // For "a-b" on "aab", the rest fails at offsets 0 and 1 and, after each failure, one 'a' is
      // taken; at offset 2 it matches, ending at 3.
      if (const char* res = Run(pc + 1, s)) return res;
      if (!In(item, s)) return nullptr;
    }
  }
  if (item.repeat == '+') {
    if (!In(item, s)) return nullptr;
    s++;
  }
  // For '+' the mandatory character is already consumed, so giving back stops one past the
  // original s.
  const char* e = s;
  while (In(item, e)) e++;
  for (;; e--) {
    if (const char* res = Run(pc + 1, e)) return res;
    if (e == s) return nullptr;
  }
}

const char* PatternMatcher::Capture(size_t pc, const char* s, ptrdiff_t kind) {
  if (mLevel >= kMaxCaptures) luaL_error(mL, "too many captures");
  // The kind is kept in len: kUnfinished until CloseCapture fills it in, or kPositionMark, which
  // CloseCapture skips.
  mCapture[mLevel] = {s, kind};
  mLevel++;
  const char* res = Run(pc + 1, s);
  // Popping the capture on failure lets the caller's next alternative see the level as before.
  if (!res) mLevel--;
  return res;
}

const char* PatternMatcher::CloseCapture(size_t pc, const char* s) {
  int open = mLevel - 1;
  while (open >= 0 && mCapture[open].len != kUnfinished) open--;
  if (open < 0) luaL_error(mL, "invalid pattern capture");
  mCapture[open].len = s - mCapture[open].init;
  const char* res = Run(pc + 1, s);
  // Reopening on failure lets a later alternative close the same capture at another position.
  if (!res) mCapture[open].len = kUnfinished;
  return res;
}

const char* PatternMatcher::BackReference(const Item& item, const char* s) {
  // "%1" names capture index 0.
  const int i = item.a - '1';
  if (i < 0 || i >= mLevel || mCapture[i].len == kUnfinished) luaL_error(mL, "invalid capture index");
  const ptrdiff_t len = mCapture[i].len;
  // A position capture has no text, so nothing repeats it.
  if (len < 0 || mSrcEnd - s < len) return nullptr;
  return std::memcmp(mCapture[i].init, s, static_cast<size_t>(len)) == 0 ? s + len : nullptr;
}

const char* PatternMatcher::Balanced(const Item& item, const char* s) const {
  if (s >= mSrcEnd || *s != item.a) return nullptr;
  int depth = 1;
  for (const char* q = s + 1; q < mSrcEnd; q++) {
    // The closing character is tested first, so with a == b the next occurrence closes. For "%b()"
    // on "(a(b))c", depth goes 1, 2, 1, 0 and the match ends before 'c'.
    if (*q == item.b) {
      if (--depth == 0) return q + 1;
    } else if (*q == item.a) {
      depth++;
    }
  }
  return nullptr;
}

// Between a character outside the set and one inside it; both ends of the subject count as '\0'.
bool PatternMatcher::AtFrontier(const Item& item, const char* s) const {
  const unsigned char before = s > mSrc ? static_cast<unsigned char>(s[-1]) : 0;
  const unsigned char here = s < mSrcEnd ? static_cast<unsigned char>(*s) : 0;
  // For "%f[%w]" on "hi there" this holds at 'h' (start counts as 0) and at 't', whose predecessor
  // is the space.
  return !item.set[before] && item.set[here];
}

void PatternMatcher::PushCapture(int i, const char* s, const char* e) {
  if (i >= mLevel) {
    // With no captures, only index 0 is accepted and stands for the whole match from s to e.
    if (i != 0) luaL_error(mL, "invalid capture index");
    lua_pushlstring(mL, s, static_cast<size_t>(e - s));
    return;
  }
  const CaptureSpan& c = mCapture[i];
  if (c.len == kUnfinished) luaL_error(mL, "unfinished capture");
  if (c.len == kPositionMark) {
    // A position capture pushes a 1-based offset: a capture at mSrc + 4 pushes 5.
    lua_pushnumber(mL, static_cast<lua_Number>(c.init - mSrc + 1));
  } else {
    lua_pushlstring(mL, c.init, static_cast<size_t>(c.len));
  }
}

int PatternMatcher::PushCaptures(const char* s, const char* e, bool wholeIfNone) {
  const int n = (mLevel == 0 && wholeIfNone) ? 1 : mLevel;
  // The stack is grown for all n values before any is pushed.
  luaL_checkstack(mL, n, "too many captures");
  for (int i = 0; i < n; i++) PushCapture(i, s, e);
  return n;
}

}  // namespace lualib
