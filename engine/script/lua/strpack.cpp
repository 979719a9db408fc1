// string.pack and string.unpack: values to and from byte strings, driven by a format of item
// letters with optional counts, byte-order switches, wide-string prefixes and section fills.
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "engine/script/lua/arguments.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/libsupport.h"

namespace lualib {
namespace {

// Counts and section sizes beyond this are refused: a format string must not be able to ask for
// gigabytes of output.
constexpr uint64_t kMaxCount = 1u << 24;

// Item letters take an optional decimal count right after them, so digits only ever appear in
// counts, section sizes and section fills.
bool IsCountDigit(char c) { return c >= '0' && c <= '9'; }
// Only these letters read or write a string, so only they accept the 'w' prefix that switches them
// to 2-byte characters.
bool IsWideCapable(char c) { return c == 'A' || c == 'z' || c == 'p' || c == 'P' || c == 'a'; }

// The message names the offending letter but always points at argument 1.
[[noreturn]] void BadCode(lua_State* L, char c) {
  std::string msg = "bad code `";
  msg.push_back(c);
  msg.push_back('\'');
  Arguments(L).Fail(1, msg.c_str());
}

// Walks a format string, one item at a time.
class FormatReader {
public:
  // Next does not check the end itself, so callers test AtEnd, PeekDigit or PeekChar before
  // calling it.
  FormatReader(lua_State* L, const char* fmt, size_t len) : mL(L), mP(fmt), mEnd(fmt + len) {}

  bool AtEnd() const { return mP >= mEnd; }
  char Next() { return *mP++; }
  bool PeekDigit() const { return mP < mEnd && IsCountDigit(*mP); }
  bool PeekChar(char c) const { return mP < mEnd && *mP == c; }

  // Decimal digits at the current position; 0 when there are none.
  uint64_t ReadNumber() {
    // The limit is checked after each digit, so n never passes 2^24 before the next multiply and
    // cannot overflow. For "20000000" the eighth digit gives 20,000,000 and fails.
    uint64_t n = 0;
    while (PeekDigit()) {
      n = n * 10 + static_cast<uint64_t>(Next() - '0');
      if (n > kMaxCount) luaL_argerror(mL, 1, "count too large");
    }
    return n;
  }
  // The repeat count after an item letter (0 or absent counts as 1).
  uint64_t ReadCount() {
    // So "i", "i0" and "i1" all mean a single item.
    const uint64_t n = ReadNumber();
    return n == 0 ? 1 : n;
  }

private:
  lua_State* mL;
  const char* mP;
  const char* mEnd;
};

class Packer {
public:
  explicit Packer(lua_State* L) : mL(L) {}

  // Each item consumes one argument and advances arg, so "i3" takes three numbers. IsPackLetter
  // has already filtered c, so the default case only ever sees the string letters A, z, p, P and
  // a.
  void Item(char c, bool wide, int& arg) {
    switch (c) {
      case 'b':
      case 'c': PutInt(LowBits32(Number(arg++)), 1); break;
      case 'B': {
        luaL_argcheck(mL, lua_type(mL, arg) == LUA_TBOOLEAN, arg, "expected a boolean");
        PutInt(lua_toboolean(mL, arg++) ? 1 : 0, 1);
        break;
      }
      case 'h':
      case 'H': PutInt(LowBits32(Number(arg++)), 2); break;
      case 'i':
      // The truncated value is written as its 32-bit pattern, so negative numbers come out in
      // two's complement.
      case 'l': PutInt(static_cast<uint32_t>(TruncateToInt32(Number(arg++))), 4); break;
      case 'I':
      case 'L': PutInt(LowBits32(Number(arg++)), 4); break;
      case 'f': {
        const lua_Number n = Number(arg++);
        const float f = n > FLT_MAX ? __builtin_inff() : n < -FLT_MAX ? -__builtin_inff() : static_cast<float>(n);
        uint32_t bits;
        memcpy(&bits, &f, sizeof bits);
        PutInt(bits, 4);
        break;
      }
      case 'd':
      case 'n': {
        const double d = Number(arg++);
        uint64_t bits;
        memcpy(&bits, &d, sizeof bits);
        PutInt(bits, 8);
        break;
      }
      default:
        // 'A' writes the string whole with no length and no terminator.
        wide ? PutWideString(c, arg++) : PutString(c, arg++);
        break;
    }
  }

  void SetBigEndian(bool big) { mBigEndian = big; }

  // '@': closes the open section, and opens a new one when a size follows (or none was open).
  void Section(FormatReader& f) {
    const bool wasOpen = mSectionOpen;
    if (mSectionOpen) {
      const size_t written = mOut.size() - mSectionStart;
      // Padding only grows the output. A section that is already longer than its size is left as
      // it is, not cut. For "@8:255b@" after one byte, seven bytes of 255 follow.
      if (written < mSectionSize) mOut.append(mSectionSize - written, static_cast<char>(mSectionFill));
      mSectionOpen = false;
    }
    // A bare '@' only closes the open section. With no section open, a bare '@' opens one of size
    // 0, which never pads.
    if (wasOpen && !f.PeekDigit()) return;
    mSectionSize = f.ReadNumber();
    mSectionFill = 0;
    if (f.PeekChar(':')) {
      f.Next();
      // The fill is read with the same 2^24 limit and then reduced to a byte: 300 becomes 44.
      mSectionFill = static_cast<unsigned>(f.ReadNumber() % 256);
    }
    mSectionStart = mOut.size();
    mSectionOpen = true;
  }

  void Push() const { lua_pushlstring(mL, mOut.data(), mOut.size()); }

private:
  lua_Number Number(int arg) { return luaL_checknumber(mL, arg); }

  void PutInt(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) {
      // For 0x1234 in 2 bytes, little-endian writes 34 12 and big-endian writes 12 34.
      const int shift = mBigEndian ? 8 * (bytes - 1 - i) : 8 * i;
      mOut.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
  }

  // The prefix counts characters, which for wide strings are 2-byte units, not bytes. It keeps
  // only the low bits, so a 300-character 'p' string gets the prefix 44, but all 300 characters
  // are still written.
  void PutLength(char c, size_t len) {
    if (c == 'p') PutInt(len % 256, 1);
    if (c == 'P') PutInt(len % 65536, 2);
    if (c == 'a') PutInt(static_cast<uint32_t>(len), 4);
  }

  void PutString(char c, int arg) {
    size_t len;
    const char* s = luaL_checklstring(mL, arg, &len);
    PutLength(c, len);
    mOut.append(s, len);
    if (c == 'z') mOut.push_back('\0');
  }

  void PutWideString(char c, int arg) {
    size_t len;
    const lua_WChar* w = luaL_checklwstring(mL, arg, &len);
    PutLength(c, len);
    // Each character goes out as 2 bytes in the current byte order. A 'z' string ends with a zero
    // unit instead of a zero byte.
    for (size_t i = 0; i < len; i++) PutInt(w[i], 2);
    if (c == 'z') PutInt(0, 2);
  }

  lua_State* mL;
  std::string mOut;
  bool mBigEndian = false;
  bool mSectionOpen = false;
  size_t mSectionStart = 0;
  uint64_t mSectionSize = 0;
  unsigned mSectionFill = 0;
};

class Unpacker {
public:
  // The parser clamps pos to len before this constructor is called, and Get and TakeString check
  // Left before moving mPos. Together these keep mPos no greater than mLen, so Left never wraps.
  Unpacker(lua_State* L, const char* data, size_t len, size_t pos) : mL(L), mData(data), mLen(len), mPos(pos) {}

  // Reads one item and pushes its value; false (nothing read or pushed) when it does not fit.
  bool Item(char c, bool wide, uint64_t count) {
    // Every successful item pushes exactly one value, so room for one more is enough.
    luaL_checkstack(mL, 1, "too many results to unpack");
    switch (c) {
      // Unlike in packing, 'b' and 'c' differ here: 'b' reads back unsigned and 'c' reads back
      // signed.
      case 'b': return ReadNumber(1, false);
      case 'c': return ReadNumber(1, true);
      case 'B': {
        uint64_t v;
        if (!Get(1, v)) return false;
        lua_pushboolean(mL, v != 0);
        return true;
      }
      case 'h': return ReadNumber(2, true);
      case 'H': return ReadNumber(2, false);
      case 'i':
      case 'l': return ReadNumber(4, true);
      case 'I':
      case 'L': return ReadNumber(4, false);
      case 'f': {
        uint64_t v;
        if (!Get(4, v)) return false;
        const uint32_t bits = static_cast<uint32_t>(v);
        float f;
        memcpy(&f, &bits, sizeof f);
        lua_pushnumber(mL, f);
        return true;
      }
      case 'd':
      case 'n': {
        uint64_t bits;
        if (!Get(8, bits)) return false;
        double d;
        memcpy(&d, &bits, sizeof d);
        lua_pushnumber(mL, d);
        return true;
      }
      case 'A': return ReadFixed(wide, count);
      case 'z': return wide ? ReadWideZero() : ReadZero();
      case 'p': return ReadCounted(1, wide);
      case 'P': return ReadCounted(2, wide);
      case 'a': return ReadCounted(4, wide);
      // IsPackLetter rejects every letter this switch does not list before Item is called.
      default: BadCode(mL, c);
    }
  }

  void SetBigEndian(bool big) { mBigEndian = big; }
  size_t Position() const { return mPos; }

private:
  size_t Left() const { return mLen - mPos; }

  uint64_t Decode(size_t at, int bytes) const {
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++) {
      const uint64_t byte = static_cast<unsigned char>(mData[at + static_cast<size_t>(i)]);
      // Bytes 01 02 decode to 0x0201 little-endian and to 0x0102 big-endian.
      v |= byte << (mBigEndian ? 8 * (bytes - 1 - i) : 8 * i);
    }
    return v;
  }

  bool Get(int bytes, uint64_t& v) {
    if (Left() < static_cast<size_t>(bytes)) return false;
    v = Decode(mPos, bytes);
    mPos += static_cast<size_t>(bytes);
    return true;
  }

  bool ReadNumber(int bytes, bool isSigned) {
    uint64_t v;
    if (!Get(bytes, v)) return false;
    // For 2 bytes 0xFFFE, unused is 48. Shifting left puts the sign bit at the top, and the signed
    // shift back gives -2.
    const int unused = 64 - 8 * bytes;
    if (isSigned) {
      // Shift the sign bit into place through unsigned arithmetic, then read it back signed.
      lua_pushnumber(mL, static_cast<lua_Number>(static_cast<int64_t>(v << unused) >> unused));
    } else {
      lua_pushnumber(mL, static_cast<lua_Number>(v));
    }
    return true;
  }

  void PushWide(size_t at, size_t units) {
    // The extra zero element gives the buffer a terminating unit after the characters.
    std::vector<lua_WChar> w(units + 1, 0);
    for (size_t i = 0; i < units; i++) w[i] = static_cast<lua_WChar>(Decode(at + 2 * i, 2));
    lua_pushlwstring(mL, w.data(), units);
  }

  // Pushes a string of `units` characters at the current position, if they are all there.
  bool TakeString(uint64_t units, bool wide) {
    // units can be as large as a 4-byte prefix allows, and doubling it still fits in 64 bits.
    const uint64_t bytes = wide ? 2 * units : units;
    if (Left() < bytes) return false;
    if (wide) {
      PushWide(mPos, static_cast<size_t>(units));
    } else {
      lua_pushlstring(mL, mData + mPos, static_cast<size_t>(bytes));
    }
    mPos += static_cast<size_t>(bytes);
    return true;
  }

  // For 'A' the count is a length in characters, not a repetition.
  bool ReadFixed(bool wide, uint64_t count) { return TakeString(count, wide); }

  bool ReadCounted(int lengthBytes, bool wide) {
    const size_t start = mPos;
    uint64_t units;
    if (!Get(lengthBytes, units)) return false;
    if (TakeString(units, wide)) return true;
    // Rewinding past the length prefix means a failed item consumes nothing, so the reported
    // position points at the prefix.
    mPos = start;
    return false;
  }

  bool ReadZero() {
    if (Left() == 0) return false;
    const void* zero = memchr(mData + mPos, 0, Left());
    const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - (mData + mPos)) : Left();
    lua_pushlstring(mL, mData + mPos, n);
    // The terminator is consumed but not returned. Without one, the rest of the data becomes the
    // string.
    mPos += zero ? n + 1 : n;
    return true;
  }

  bool ReadWideZero() {
    if (Left() == 0) return false;
    size_t units = 0;
    while (2 * (units + 1) <= Left() && Decode(mPos + 2 * units, 2) != 0) units++;
    const bool terminated = 2 * (units + 1) <= Left();
    PushWide(mPos, units);
    // Only whole 2-byte units are scanned, so a trailing odd byte is never read. Without a zero
    // unit, every whole unit is returned.
    mPos += 2 * units + (terminated ? 2 : 0);
    return true;
  }

  lua_State* mL;
  const char* mData;
  size_t mLen;
  size_t mPos;
  bool mBigEndian = false;
};

// Byte-order switches and separators, shared by both directions; true when c was one of them.
template <typename Codec>
bool Modifier(char c, Codec& codec) {
  // The byte order chosen here applies to every later item in the same call. Each codec starts out
  // little-endian.
  switch (c) {
    case '<':
    case '=': codec.SetBigEndian(false); return true;
    case '>': codec.SetBigEndian(true); return true;
    case ' ':
    case ',': return true;
    default: return false;
  }
}

// Reads an optional 'w' prefix; returns the item letter and whether it handles a wide string.
char ReadLetter(FormatReader& f, bool& wide) {
  char c = f.Next();
  wide = false;
  // A 'w' before a letter outside the wide set is simply dropped, so "wi" is a plain 'i'. A 'w' at
  // the very end comes back as itself and is refused as a bad code.
  if (c == 'w' && !f.AtEnd()) {
    c = f.Next();
    wide = IsWideCapable(c);
  }
  return c;
}

// strchr also finds the string's own terminator, so the explicit test keeps a zero byte in the
// format from counting as a letter.
bool IsPackLetter(char c) { return strchr("bcBhHiIlLfdnAzpPa", c) != nullptr && c != '\0'; }

}  // namespace

int StrPack(lua_State* L) {
  size_t len;
  const char* fmt = luaL_checklstring(L, 1, &len);
  FormatReader f(L, fmt, len);
  Packer packer(L);
  // Argument 1 is the format, so values start at argument 2.
  int arg = 2;
  while (!f.AtEnd()) {
    bool wide;
    const char c = ReadLetter(f, wide);
    if (Modifier(c, packer)) continue;
    if (c == '@') {
      packer.Section(f);
      continue;
    }
    if (!IsPackLetter(c)) BadCode(L, c);
    for (uint64_t n = f.ReadCount(); n > 0; n--) packer.Item(c, wide, arg);
  }
  packer.Push();
  return 1;
}

int StrUnpack(lua_State* L) {
  size_t len, flen;
  const char* data = luaL_checklstring(L, 1, &len);
  const char* fmt = luaL_checklstring(L, 2, &flen);
  const int64_t init = Arguments(L).Integer(3, 1);
  // Positions below 1 start at the beginning rather than counting from the end. Positions past the
  // data start at its end, where every item fails.
  const size_t start = init < 1 ? 0 : static_cast<uint64_t>(init) > len ? len : static_cast<size_t>(init - 1);
  FormatReader f(L, fmt, flen);
  Unpacker unpacker(L, data, len, start);
  // The placeholder makes the next position the first result, ahead of the values.
  lua_pushnil(L);  // the position goes here once it is known
  const int positionSlot = lua_gettop(L);
  bool fits = true;
  // Reading stops at the first item that does not fit. The rest of the format is then not parsed,
  // so later bad codes go unreported.
  while (fits && !f.AtEnd()) {
    bool wide;
    const char c = ReadLetter(f, wide);
    if (Modifier(c, unpacker)) continue;
    // '@' is not handled when unpacking, so it is refused here.
    if (!IsPackLetter(c)) BadCode(L, c);
    const uint64_t count = f.ReadCount();
    // For 'A' the count is the length to read, not a repetition.
    const uint64_t repeats = (c == 'A') ? 1 : count;
    for (uint64_t n = 0; n < repeats && fits; n++) fits = unpacker.Item(c, wide, count);
  }
  lua_pushnumber(L, static_cast<lua_Number>(unpacker.Position() + 1));
  lua_replace(L, positionSlot);
  // unpack("\1\0\2", "<H b") returns 4, 1 and 2: the next 1-based position, then one value per
  // item read.
  return lua_gettop(L) - positionSlot + 1;
}

}  // namespace lualib
