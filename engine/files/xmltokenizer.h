#pragma once

#include <cstddef>
#include <string>

// Splits XML input held in memory into the reader's tokens: "<", ">" and "=" alone, a double-
// quoted run (quotes removed), or a run of bytes up to whitespace, "<", ">" or "=". Bytes are
// taken in UTF-8 sequences by their lead byte, so a delimiter is never cut out of one; a sequence
// cut off by the end of the input is completed with 255 bytes. Entities are decoded in the token.
class TXmlTokenizer {
public:
    TXmlTokenizer(const unsigned char* data, size_t size) : mData(data), mSize(size) {}

    // Reads the next token; false at the end of the input (the token is then empty).
    bool Next();
    // True once a call of Next found the end of the input.
    bool Exhausted() const { return mExhausted; }

    const char* Data() const { return mToken; }
    int Length() const { return mLength; }
    bool Quoted() const { return mQuoted; }
    // The token begins with this markup byte, and not one decoded from an entity.
    bool StartsWith(char markup) const { return mLength > 0 && mToken[0] == markup && !mEntityStart; }

private:
    void ScanQuoted();
    void ScanPlain();
    size_t SkipSequence(size_t position, size_t& missing) const;
    void Finish(size_t start, size_t end, size_t missing);
    void DecodeEntities();

    const unsigned char* mData;
    size_t mSize;
    size_t mPosition = 0;
    std::string mScratch;
    const char* mToken = "";
    int mLength = 0;
    bool mQuoted = false;
    bool mEntityStart = false;
    bool mExhausted = false;
};
