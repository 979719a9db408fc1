// Tables: an array part for the keys 1..n and a hash part with open addressing (triangular probing).
// A key whose value becomes nil keeps its slot until the next rehash, so traversal with `next`
// stays valid while fields are cleared.
#include <cmath>
#include <cstring>

#include "engine/script/lua/state.h"

namespace lua {

namespace {

constexpr int kMaxBits = 26;
constexpr int kDeadKey = 12;  // tag of a cleared slot's collected key (kept for `next`)
constexpr int kUnplaced = 0x40;  // flag on a key whose entry waits to be placed again (Replace)

inline uint32_t MixPointer(const void* p) {
  uint64_t x = reinterpret_cast<uintptr_t>(p);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return static_cast<uint32_t>(x);
}

inline uint32_t HashNumber(lua_Number n) {
  const int i = static_cast<int>(n);
  if (static_cast<lua_Number>(i) == n) return static_cast<uint32_t>(i);
  if (n == 0) n = 0;  // -0 and 0 are the same key
  uint64_t bits;
  std::memcpy(&bits, &n, sizeof bits);
  bits ^= bits >> 29;
  bits *= 0xbf58476d1ce4e5b9ull;
  return static_cast<uint32_t>(bits ^ (bits >> 32));
}

inline uint32_t HashKey(const Slot* key) {
  switch (key->kind) {
    case LUA_TNUMBER: return HashNumber(AsNumber(key));
    case LUA_TSTRING:
    case LUA_TWSTRING: return AsString(key)->hash;
    case LUA_TBOOLEAN: return static_cast<uint32_t>(key->as.truth);
    case LUA_TLIGHTUSERDATA: return MixPointer(key->as.ptr);
    default: return MixPointer(key->as.obj);
  }
}

inline bool KeyEquals(const Slot* a, const Slot* b) {
  if (a->kind != b->kind) return false;
  switch (a->kind) {
    case LUA_TNUMBER: return AsNumber(a) == AsNumber(b);
    case LUA_TBOOLEAN: return a->as.truth == b->as.truth;
    case LUA_TLIGHTUSERDATA: return a->as.ptr == b->as.ptr;
    default: return a->as.obj == b->as.obj;
  }
}

inline int SizeNode(const Table* t) { return t->hash_part ? (1 << t->log2_hash_size) : 0; }


// Slot holding key, or nullptr.
inline HashEntry* FindNode(const Table* t, const Slot* key) {
  if (t->hash_part == nullptr) return nullptr;
  uint32_t step = 0;
  for (uint32_t i = HomeIndex(t, HashKey(key));; i = NextProbe(t, i, step)) {
    HashEntry* n = &t->hash_part[i];
    if (IsNil(&n->key)) return nullptr;
    if (KeyEquals(&n->key, key)) return n;
  }
}

// Integer value of a number key that can live in the array part, or 0.
inline int ArrayIndex(const Slot* key) {
  if (!IsNumber(key)) return 0;
  const lua_Number n = AsNumber(key);
  const int k = static_cast<int>(n);
  if (static_cast<lua_Number>(k) == n && k >= 1) return k;
  return 0;
}

// Counts an integer key into the power-of-two bins used to size the array part.
inline void CountInt(int k, int* nums) {
  if (k <= 0 || k > (1 << kMaxBits)) return;
  int lg = 0;
  while ((1 << lg) < k) lg++;
  nums[lg]++;
}

// The largest n = 2^i such that more than half of 1..n are used; na receives the keys it holds.
int ComputeArraySize(const int* nums, int total, int* na) {
  int a = 0, best = 0, bestcount = 0;
  for (int i = 0, twotoi = 1; i <= kMaxBits && twotoi / 2 < total; i++, twotoi *= 2) {
    a += nums[i];
    if (a > twotoi / 2) {
      best = twotoi;
      bestcount = a;
    }
  }
  *na = bestcount;
  return best;
}

// log2 of the hash part's size for count keys (kept at most three quarters full); 0 for none.
int HashBits(lua_State* L, int count) {
  if (count == 0) return 0;
  int lsize = 2;
  while ((1 << lsize) * 3 / 4 < count) lsize++;
  if (lsize > kMaxBits) RaiseError(L, "table overflow");
  return lsize;
}

void ClearEntries(HashEntry* from, HashEntry* to) {
  for (HashEntry* e = from; e < to; e++) {
    PutNil(&e->key);
    PutNil(&e->value);
  }
}

Slot* RawInsertNode(Table* t, const Slot* key) {
  uint32_t step = 0;
  uint32_t i = HomeIndex(t, HashKey(key));
  while (!IsNil(&t->hash_part[i].key)) i = NextProbe(t, i, step);
  t->hash_part[i].key = *key;
  t->hash_used++;
  return &t->hash_part[i].value;
}

// Puts an entry where the table's present sizes want it: in the array part, or in the first
// slot of its probe sequence that is free or holds an entry still waiting to be re-placed (see
// Replace); such an entry gives up its slot and is placed in its turn.
void Place(Table* t, HashEntry e) {
  for (;;) {
    const int k = ArrayIndex(&e.key);
    if (k && k <= t->array_size) {
      t->array_part[k - 1] = e.value;
      return;
    }
    uint32_t step = 0;
    uint32_t i = HomeIndex(t, HashKey(&e.key));
    while (!IsNil(&t->hash_part[i].key) && (t->hash_part[i].key.kind & kUnplaced) == 0) i = NextProbe(t, i, step);
    const HashEntry waiting = t->hash_part[i];
    t->hash_part[i] = e;
    t->hash_used++;
    if (IsNil(&waiting.key)) return;
    e = waiting;
    e.key.kind &= ~kUnplaced;
  }
}

// Places again, in the hash part as it is now sized, the entries of its first `old` slots, which
// sit where an older size or array part put them; cleared entries go. Done in place, a growing
// table only asks for its block to be enlarged, which the allocator can often do where the block
// stands, and a table that keeps its size asks for nothing.
void Replace(Table* t, int old) {
  for (HashEntry* e = t->hash_part; e < t->hash_part + old; e++) {
    if (IsNil(&e->value)) {
      PutNil(&e->key);
    } else {
      e->key.kind |= kUnplaced;
    }
  }
  t->hash_used = 0;
  for (HashEntry* e = t->hash_part; e < t->hash_part + old; e++) {
    if ((e->key.kind & kUnplaced) == 0) continue;  // free, or placed already
    HashEntry taken = *e;
    taken.key.kind &= ~kUnplaced;
    ClearEntries(e, e + 1);
    Place(t, taken);
  }
}

void Rehash(lua_State* L, Table* t, const Slot* extra) {
  int nums[kMaxBits + 1] = {0};
  int totalint = 0, totalall = 0;
  for (int i = 0; i < t->array_size; i++) {
    if (!IsNil(&t->array_part[i])) {
      CountInt(i + 1, nums);
      totalint++;
    }
  }
  totalall = totalint;
  for (int i = 0, n = SizeNode(t); i < n; i++) {
    const HashEntry* entry = &t->hash_part[i];
    if (!IsNil(&entry->value)) {
      const int k = ArrayIndex(&entry->key);
      if (k) {
        CountInt(k, nums);
        totalint++;
      }
      totalall++;
    }
  }
  const int k = ArrayIndex(extra);
  if (k) {
    CountInt(k, nums);
    totalint++;
  }
  totalall++;
  int na;
  const int nasize = ComputeArraySize(nums, totalint, &na);
  ResizeTable(L, t, nasize, totalall - na);
}

}  // namespace

const Slot kNilSlot = {{nullptr}, LUA_TNIL};

Table* NewTable(lua_State* L, int narray, int nhash) {
  Table* t = static_cast<Table*>(Realloc(L, nullptr, 0, sizeof(Table)));
  LinkObject(L, t, LUA_TTABLE);
  L->global->table_stores++;  // a new table may take the address of a collected one
  t->absent_events = 0xFF;
  t->weak_mode = 0;
  t->meta = nullptr;
  t->array_part = nullptr;
  t->array_size = 0;
  t->hash_part = nullptr;
  t->log2_hash_size = 0;
  t->hash_used = 0;
  t->gray_next = nullptr;
  if (narray > 0 || nhash > 0) ResizeTable(L, t, narray, nhash);
  return t;
}

void ResizeTable(lua_State* L, Table* t, int nasize, int nhsize) {
  const int oldasize = t->array_size;
  const int oldnsize = SizeNode(t);
  if (nasize > (1 << kMaxBits)) RaiseError(L, "table overflow");
  const int bits = HashBits(L, nhsize);
  const int nsize = nhsize > 0 ? 1 << bits : 0;
  if (nasize > oldasize) {
    ResizeArray(L, t->array_part, t->array_size, nasize);
    for (int i = oldasize; i < nasize; i++) PutNil(&t->array_part[i]);
  }
  if (nsize >= oldnsize) {
    if (nsize > oldnsize) {
      t->hash_part = static_cast<HashEntry*>(
          Realloc(L, t->hash_part, sizeof(HashEntry) * static_cast<size_t>(oldnsize), sizeof(HashEntry) * static_cast<size_t>(nsize)));
      t->log2_hash_size = static_cast<uint8_t>(bits);
      ClearEntries(t->hash_part + oldnsize, t->hash_part + nsize);
    }
    if (oldnsize > 0) Replace(t, oldnsize);
  } else {
    // A smaller hash part is a new block, filled from the old one.
    HashEntry* old = t->hash_part;
    t->hash_part = nsize > 0 ? AllocArray<HashEntry>(L, nsize) : nullptr;
    t->log2_hash_size = static_cast<uint8_t>(bits);
    t->hash_used = 0;
    ClearEntries(t->hash_part, t->hash_part + nsize);
    for (HashEntry* e = old; e < old + oldnsize; e++) {
      if (!IsNil(&e->value)) Place(t, *e);
    }
    FreeArray(L, old, oldnsize);
  }
  if (nasize < oldasize) {
    // Move the cut-off part of the array into the hash part.
    t->array_size = nasize;
    for (int i = nasize; i < oldasize; i++) {
      if (IsNil(&t->array_part[i])) continue;
      Slot key;
      PutNumber(&key, i + 1);
      *RawInsertNode(t, &key) = t->array_part[i];
    }
    int size = oldasize;
    ResizeArray(L, t->array_part, size, nasize);
  }
}

void FreeTable(lua_State* L, Table* t) {
  if (t->hash_part) FreeArray(L, t->hash_part, SizeNode(t));
  FreeArray(L, t->array_part, t->array_size);
  Realloc(L, t, sizeof(Table), 0);
}

const Slot* TableGetNum(Table* t, int key) {
  if (static_cast<unsigned>(key) - 1u < static_cast<unsigned>(t->array_size)) return &t->array_part[key - 1];
  Slot k;
  PutNumber(&k, key);
  const HashEntry* n = FindNode(t, &k);
  return n ? &n->value : &kNilSlot;
}

const Slot* TableGet(Table* t, const Slot* key) {
  switch (key->kind) {
    case LUA_TNIL: return &kNilSlot;
    case LUA_TSTRING:
    case LUA_TWSTRING: return TableGetStr(t, AsString(key));
    case LUA_TNUMBER: {
      const int k = ArrayIndex(key);
      if (k && k <= t->array_size) return &t->array_part[k - 1];
      break;
    }
    default: break;
  }
  const HashEntry* n = FindNode(t, key);
  return n ? &n->value : &kNilSlot;
}

Slot* FindSlot(Table* t, const Slot* key) {
  const int k = ArrayIndex(key);
  if (k && k <= t->array_size) return &t->array_part[k - 1];
  if (IsString(key) || IsWString(key)) return FindStrSlot(t, AsString(key));
  HashEntry* n = IsNil(key) ? nullptr : FindNode(t, key);
  return n ? &n->value : nullptr;
}

Slot* TableSet(lua_State* L, Table* t, const Slot* key) {
  L->global->table_stores++;
  const int k = ArrayIndex(key);
  if (k && k <= t->array_size) return &t->array_part[k - 1];
  HashEntry* n = FindNode(t, key);
  if (n) return &n->value;
  if (IsNil(key)) RaiseError(L, "table index is nil");
  if (IsNumber(key) && std::isnan(AsNumber(key))) RaiseError(L, "table index is NaN");
  if (t->hash_part == nullptr || (t->hash_used + 1) > (1 << t->log2_hash_size) * 3 / 4) {
    Rehash(L, t, key);
    return TableSet(L, t, key);
  }
  return RawInsertNode(t, key);
}

Slot* TableSetNum(lua_State* L, Table* t, int key) {
  if (static_cast<unsigned>(key) - 1u < static_cast<unsigned>(t->array_size)) {
    L->global->table_stores++;
    return &t->array_part[key - 1];
  }
  Slot k;
  PutNumber(&k, key);
  return TableSet(L, t, &k);
}

int TableNext(lua_State* L, Table* t, Slot* key) {
  int i;  // position to resume from: array slots first, then hash slots
  if (IsNil(key)) {
    i = 0;
  } else {
    const int k = ArrayIndex(key);
    if (k && k <= t->array_size) {
      i = k;
    } else {
      i = -1;
      if (t->hash_part != nullptr) {
        // The key's slot, also when the key was cleared and collected during the traversal.
        uint32_t step = 0;
        for (uint32_t j = HomeIndex(t, HashKey(key));; j = NextProbe(t, j, step)) {
          const Slot* nk = &t->hash_part[j].key;
          if (IsNil(nk)) break;
          if (KeyEquals(nk, key) || (nk->kind == kDeadKey && IsCollectable(key) && nk->as.obj == key->as.obj)) {
            i = t->array_size + static_cast<int>(j) + 1;
            break;
          }
        }
      }
      if (i < 0) RaiseError(L, "invalid key for `next'");
    }
  }
  for (; i < t->array_size; i++) {
    if (!IsNil(&t->array_part[i])) {
      PutNumber(key, i + 1);
      key[1] = t->array_part[i];
      return 1;
    }
  }
  for (i -= t->array_size; i < SizeNode(t); i++) {
    const HashEntry* n = &t->hash_part[i];
    if (!IsNil(&n->value)) {
      key[0] = n->key;
      key[1] = n->value;
      return 1;
    }
  }
  return 0;
}

int TableGetN(Table* t) {
  // One less than the first integer index holding nil.
  for (int i = 0; i < t->array_size; i++) {
    if (IsNil(&t->array_part[i])) return i;
  }
  int j = t->array_size + 1;
  if (t->hash_part != nullptr) {
    while (!IsNil(TableGetNum(t, j))) j++;
  }
  return j - 1;
}

// Gives collected keys of cleared slots a tag of their own so that they are never read again.
void MarkDeadKeys(Table* t) {
  for (int i = 0, n = SizeNode(t); i < n; i++) {
    HashEntry* entry = &t->hash_part[i];
    if (IsNil(&entry->value) && IsCollectable(&entry->key)) entry->key.kind = kDeadKey;
  }
}

}  // namespace lua
