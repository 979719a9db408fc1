#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/string.h"

class TXmlTokenizer;

// How far a parse of outside input may go. An element past either limit ends the parse at once,
// so input that nests or repeats without end costs no more than the limits allow.
struct TXmlLimits {
    int depth = INT_MAX;     // levels of elements below the node parsed into
    int elements = INT_MAX;  // elements in all
};

// One attribute of an element. `quoted` tells whether the value stood in double quotes; the
// writer puts quotes around it only then. Names and values are held in short-string form, since
// a document has many of them and most are short.
struct TXmlAttribute {
    std::string name;
    std::string value;
    bool quoted = true;
};

// The most text a "ZXML" container may hold; the reader refuses larger ones.
constexpr uint32_t kMaxZxmlText = 64u << 20;

// True when `size` bytes begin like a "ZXML" container (compressed XML).
bool IsZxml(const void* data, size_t size);
// The text of a "ZXML" container of `size` bytes. False, with a log line, when its header does not
// fit the bytes present, promises more than 64 MiB of text, or the stream does not inflate.
bool InflateZxml(const void* container, size_t size, std::string& text);

// A node of an XML tree. The node a parse starts on is the document node, whose children are the
// top-level elements. The reader is tolerant: it splits the input into whitespace-separated
// tokens, never validates, closes the inner element at any end tag whatever its name, and never
// reports an error. It calls the four virtual builders on the node being filled, so a derived
// class can build another structure from the same input.
//
// The compressed container "ZXML" (little-endian): the magic, the 32-bit length of a zlib stream,
// the 32-bit length of the text once inflated, then the stream. A container that lies about its
// lengths, claims more than 64 MiB of text or does not inflate is refused with a log line.
class TXmlNode {
public:
    TXmlNode();
    explicit TXmlNode(const char* name);
    virtual ~TXmlNode();
    TXmlNode(const TXmlNode&) = delete;
    TXmlNode& operator=(const TXmlNode&) = delete;

    // Builders the reader calls. The views are valid only during the call.
    virtual TXmlNode* CreateChild(std::string_view name);
    virtual void EndElement(std::string_view token);
    virtual void AddText(std::string_view token);
    virtual void SetAttributeFromReader(std::string_view name, std::string_view value, bool quoted);

    // A file opened through the file layer (text or "ZXML"); a file that does not open adds
    // nothing and gives false.
    bool ParseFile(const char* name);
    // Zero-terminated text, or a "ZXML" container when it begins so. Pass the length for a
    // container from outside the program, so its header can be checked against it. An element
    // past the limits ends the parse: false then, with the tree as far as it was read.
    bool ParseString(const char* text, int length = -1, TXmlLimits limits = {});
    // A "ZXML" container of `size` bytes held in memory; the limits as for ParseString.
    bool ParseZxml(const void* container, int size, TXmlLimits limits = {});

    TString GetName() const;
    TXmlNode* FindChild(const char* name);
    void ResetChildIterator();
    bool NextChild(TString& name, TXmlNode*& child);
    TString GetAttribute(const char* name, bool* quoted = nullptr);
    void ResetAttributeIterator();
    bool NextAttribute(TString& name, TString& value);
    TString GetText();

    TXmlNode* AddChild(const char* name);
    void SetAttribute(const char* name, const char* value);
    void SetAttributeInt(const char* name, int value);

    // The subtree as indented text: every element gets an end tag, no declaration is written.
    TString ToString();

    // True when the input of the last parse on this node ended inside a tag or inside an element
    // not yet closed: a cut file. The tree is built all the same; a reader that must not work
    // from part of a file asks this.
    bool EndedInsideElement() const { return mEndedInsideElement; }
    // True when the last parse on this node read an element other than a declaration, a doctype
    // or a comment. A document without one holds no data: an empty file.
    bool FoundElement() const { return mFoundElement; }

private:
    bool Parse(const unsigned char* data, size_t size, TXmlLimits limits = {});
    TXmlNode* ParseElement(TXmlTokenizer& tokens, bool& endTag, bool& made, bool& special);
    void Compact();
    void WriteOpening(std::string& out, int indent);
    void WriteClosing(std::string& out, int indent);

    std::string mText;  // kept as a growing buffer: long texts arrive one word at a time
    int mTextLength = 0;
    int mSizeHint = 4096;
    std::string mName;
    std::vector<TXmlNode*> mChildren;
    size_t mChildIterator = 0;
    std::vector<TXmlAttribute> mAttributes;
    size_t mAttributeIterator = 0;
    bool mEndedInsideElement = false;
    bool mFoundElement = false;
};

// Escapes text for the writer: & < > " ' become entities, every byte below 32 or above 127 a
// decimal reference of its own. A null text gives an empty result.
void XmlEscape(TString& out, const char* text);
