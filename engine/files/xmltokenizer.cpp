#include "engine/files/xmltokenizer.h"

#include <cstring>

namespace {

enum : unsigned char { kPlain, kSpace, kMarkup, kQuote };

struct TByteClasses {
    unsigned char table[256];
    constexpr TByteClasses() : table()
    {
        for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
            table[c] = kSpace;
        for (unsigned char c : {'<', '>', '='})
            table[c] = kMarkup;
        table[static_cast<unsigned char>('"')] = kQuote;
    }
};

constexpr TByteClasses kClasses;

// Bytes that follow a lead byte in its sequence.
inline size_t FollowingBytes(unsigned char lead)
{
    return lead >= 240 ? 3 : lead >= 224 ? 2 : lead >= 192 ? 1 : 0;
}

struct TEntity {
    const char* text;
    size_t length;
    char byte;
};

constexpr TEntity kEntities[] = {
    {"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};

// Decodes the entity at text[0] ("&..."), giving its byte and length; false when it is none of
// the known forms and stays as it is.
bool DecodeEntity(const char* text, size_t left, char& byte, size_t& length)
{
    for (const TEntity& entity : kEntities) {
        if (left >= entity.length && std::memcmp(text, entity.text, entity.length) == 0) {
            byte = entity.byte;
            length = entity.length;
            return true;
        }
    }
    if (left < 4 || text[1] != '#')
        return false;
    unsigned value = 0;
    size_t i = 2;
    while (i < left && text[i] >= '0' && text[i] <= '9')
        value = (value * 10 + static_cast<unsigned>(text[i++] - '0')) & 0xFF;  // only the low byte counts
    if (i == 2 || i >= left || text[i] != ';')
        return false;
    byte = static_cast<char>(value);
    length = i + 1;
    return true;
}

}  // namespace

bool TXmlTokenizer::Next()
{
    mQuoted = false;
    mEntityStart = false;
    while (mPosition < mSize && kClasses.table[mData[mPosition]] == kSpace)
        ++mPosition;
    if (mPosition >= mSize) {
        mToken = "";
        mLength = 0;
        mExhausted = true;
        return false;
    }
    unsigned char first = mData[mPosition];
    if (kClasses.table[first] == kMarkup) {
        Finish(mPosition, mPosition + 1, 0);
        ++mPosition;
        return true;
    }
    if (kClasses.table[first] == kQuote) {
        mQuoted = true;
        ++mPosition;
        ScanQuoted();
        return true;
    }
    ScanPlain();
    return true;
}

// The end of the sequence that begins at `position`; `missing` counts the bytes the input lacks.
size_t TXmlTokenizer::SkipSequence(size_t position, size_t& missing) const
{
    size_t end = position + 1 + FollowingBytes(mData[position]);
    if (end > mSize) {
        missing = end - mSize;
        return mSize;
    }
    return end;
}

void TXmlTokenizer::ScanQuoted()
{
    size_t start = mPosition;
    size_t missing = 0;
    size_t position = start;
    while (position < mSize && mData[position] != '"')
        position = mData[position] < 192 ? position + 1 : SkipSequence(position, missing);
    Finish(start, position, missing);
    mPosition = position < mSize ? position + 1 : position;  // the closing quote is consumed
}

void TXmlTokenizer::ScanPlain()
{
    size_t start = mPosition;
    size_t missing = 0;
    size_t position = start;
    while (position < mSize) {
        unsigned char byte = mData[position];
        unsigned char kind = kClasses.table[byte];
        if (kind == kSpace || kind == kMarkup)
            break;
        position = byte < 192 ? position + 1 : SkipSequence(position, missing);
    }
    // "name/>" leaves the "/" for a token of its own, so a self-closing tag looks the same
    // whether or not a space stands before the "/".
    if (position < mSize && mData[position] == '>' && position - start > 1 && mData[position - 1] == '/')
        --position;
    Finish(start, position, missing);
    mPosition = position;
}

void TXmlTokenizer::Finish(size_t start, size_t end, size_t missing)
{
    const char* begin = reinterpret_cast<const char*>(mData + start);
    size_t length = end - start;
    bool hasEntity = std::memchr(begin, '&', length) != nullptr;
    if (missing == 0 && !hasEntity) {
        mToken = begin;
        mLength = static_cast<int>(length);
        return;
    }
    mScratch.assign(begin, length);
    mScratch.append(missing, static_cast<char>(255));
    mToken = mScratch.data();
    mLength = static_cast<int>(mScratch.size());
    if (hasEntity)
        DecodeEntities();
}

void TXmlTokenizer::DecodeEntities()
{
    std::string decoded;
    decoded.reserve(mScratch.size());
    size_t i = 0;
    while (i < mScratch.size()) {
        char byte;
        size_t length;
        if (mScratch[i] == '&' && DecodeEntity(mScratch.data() + i, mScratch.size() - i, byte, length)) {
            if (i == 0)
                mEntityStart = true;
            decoded += byte;
            i += length;
        } else {
            decoded += mScratch[i++];
        }
    }
    mScratch.swap(decoded);
    mToken = mScratch.data();
    mLength = static_cast<int>(mScratch.size());
}
