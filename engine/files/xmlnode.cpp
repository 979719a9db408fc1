#include "engine/files/xmlnode.h"

#include <cstring>
#include <vector>

#include <zlib.h>

#include "engine/files/file.h"
#include "engine/files/xmltokenizer.h"
#include "engine/system/log.h"

namespace {

constexpr size_t kZxmlHeader = 12;

uint32_t ReadHeaderLe32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

bool IsZxml(const void* data, size_t size)
{
    return size >= 4 && std::memcmp(data, "ZXML", 4) == 0;
}

bool InflateZxml(const void* container, size_t size, std::string& text)
{
    const auto* data = static_cast<const unsigned char*>(container);
    if (size < kZxmlHeader) {
        Log("ERROR: ZXML container of %zu bytes is shorter than its header", size);
        return false;
    }
    uint32_t packed = ReadHeaderLe32(data + 4);
    uint32_t inflated = ReadHeaderLe32(data + 8);
    if (packed > size - kZxmlHeader) {
        Log("ERROR: ZXML container claims %u compressed bytes but holds %zu", packed, size - kZxmlHeader);
        return false;
    }
    if (inflated > kMaxZxmlText) {
        Log("ERROR: ZXML container claims %u bytes of text, more than the %u allowed", inflated, kMaxZxmlText);
        return false;
    }
    text.resize(inflated);
    uLongf inflatedLength = inflated;
    int result = uncompress(reinterpret_cast<Bytef*>(text.data()), &inflatedLength, data + kZxmlHeader, packed);
    if (result != Z_OK) {
        Log("ERROR: ZXML container does not inflate (zlib error %d)", result);
        return false;
    }
    text.resize(inflatedLength);
    return true;
}

TXmlNode::TXmlNode() = default;

TXmlNode::TXmlNode(const char* name) : mName(name ? name : "") {}

TXmlNode::~TXmlNode()
{
    // Deep trees from hostile input must not exhaust the stack: each descendant hands its
    // children over before it goes.
    std::vector<TXmlNode*> doomed;
    doomed.swap(mChildren);
    while (!doomed.empty()) {
        TXmlNode* node = doomed.back();
        doomed.pop_back();
        doomed.insert(doomed.end(), node->mChildren.begin(), node->mChildren.end());
        node->mChildren.clear();
        delete node;
    }
}

TXmlNode* TXmlNode::CreateChild(std::string_view name)
{
    TXmlNode* child = new TXmlNode;
    child->mName = name;
    mChildren.push_back(child);
    return child;
}

void TXmlNode::EndElement(std::string_view)
{
}

void TXmlNode::AddText(std::string_view token)
{
    if (!mText.empty())
        mText += ' ';
    mText += token;
    mTextLength = static_cast<int>(mText.size());
}

void TXmlNode::SetAttributeFromReader(std::string_view name, std::string_view value, bool quoted)
{
    if (mAttributes.empty())
        mAttributes.reserve(4);
    mAttributes.push_back(TXmlAttribute{std::string(name), std::string(value), quoted});
}

TString TXmlNode::GetName() const
{
    return TString(mName.data(), static_cast<int>(mName.size()));
}

bool TXmlNode::ParseFile(const char* name)
{
    TFile* file = FileOpen(name, kFileRead);
    if (!file)
        return false;
    int size = FileSize(file);
    std::vector<unsigned char> data(size > 0 ? static_cast<size_t>(size) : 0);
    int got = size > 0 ? FileRead(file, data.data(), size) : 0;
    FileClose(file);
    data.resize(got > 0 ? static_cast<size_t>(got) : 0);
    if (IsZxml(data.data(), data.size()))
        ParseZxml(data.data(), static_cast<int>(data.size()));
    else
        Parse(data.data(), data.size());
    return true;
}

bool TXmlNode::ParseString(const char* text, int length, TXmlLimits limits)
{
    if (!text)
        return true;
    // A zero-terminated text is measured first: it may be shorter than the container's magic.
    size_t size = length >= 0 ? static_cast<size_t>(length) : std::strlen(text);
    if (IsZxml(text, size)) {
        // Without a length the caller vouches for the container; only its own header bounds it.
        int container = length >= 0 ? length
                                    : static_cast<int>(kZxmlHeader + ReadHeaderLe32(reinterpret_cast<const unsigned char*>(text) + 4));
        return ParseZxml(text, container, limits);
    }
    return Parse(reinterpret_cast<const unsigned char*>(text), size, limits);
}

bool TXmlNode::ParseZxml(const void* container, int size, TXmlLimits limits)
{
    std::string text;
    if (container && size >= 0 && InflateZxml(container, static_cast<size_t>(size), text))
        return Parse(reinterpret_cast<const unsigned char*>(text.data()), text.size(), limits);
    return true;
}

// The content parse, run as a loop over the open elements rather than by recursion so that deep
// nesting cannot exhaust the stack. An end tag of any name closes the innermost element.
bool TXmlNode::Parse(const unsigned char* data, size_t size, TXmlLimits limits)
{
    TXmlTokenizer tokens(data, size);
    std::vector<TXmlNode*> open{this};
    bool withinLimits = true;
    int elements = 0;
    bool tagCut = false;
    bool found = false;
    // Only the end of the input ends the parse: an empty quoted string is text like any other.
    while (tokens.Next()) {
        TXmlNode* node = open.back();
        if (!tokens.StartsWith('<')) {
            node->AddText(std::string_view(tokens.Data(), static_cast<size_t>(tokens.Length())));
            continue;
        }
        bool endTag = false, made = false, special = false;
        TXmlNode* child = node->ParseElement(tokens, endTag, made, special);
        tagCut = tokens.Exhausted();
        found = found || (made && !special);
        if (made && (open.size() > static_cast<size_t>(limits.depth) || ++elements > limits.elements)) {
            withinLimits = false;
            break;
        }
        if (child) {
            open.push_back(child);
        } else if (endTag) {
            open.pop_back();
            if (open.empty())
                break;
        }
    }
    mEndedInsideElement = tagCut || (tokens.Exhausted() && open.size() > 1);
    mFoundElement = found;
    Compact();
    return withinLimits;
}

// Parsed trees stay as long as their owners (settings, configurations) do: their lists give back
// what growing them one entry at a time left over.
void TXmlNode::Compact()
{
    std::vector<TXmlNode*> pending{this};
    while (!pending.empty()) {
        TXmlNode* node = pending.back();
        pending.pop_back();
        node->mAttributes.shrink_to_fit();
        node->mChildren.shrink_to_fit();
        pending.insert(pending.end(), node->mChildren.begin(), node->mChildren.end());
    }
}

// Reads one tag after its "<". Returns the element whose content follows, or null for an end tag,
// a self-closing tag, a declaration, a doctype or a comment; `made` tells whether an element was
// created (a self-closing one too).
TXmlNode* TXmlNode::ParseElement(TXmlTokenizer& tokens, bool& endTag, bool& made, bool& special)
{
    enum { kExpectName, kExpectAttribute, kExpectValue } state = kExpectName;
    TXmlNode* created = nullptr;
    std::string pending;
    bool pendingCloses = false;  // the pending name is a "/" or "?" written as markup
    for (;;) {
        if (!tokens.Next())
            return created;
        if (tokens.StartsWith('>')) {
            if (endTag)
                return nullptr;
            if (pendingCloses || special) {
                EndElement(created ? std::string_view(created->mName) : std::string_view());
                return nullptr;
            }
            return created;
        }
        if (endTag)
            continue;  // the rest of an end tag is skipped up to its ">"
        std::string_view token(tokens.Data(), static_cast<size_t>(tokens.Length()));
        switch (state) {
        case kExpectName:
            if (tokens.StartsWith('/')) {
                endTag = true;
                EndElement(token);
            } else {
                created = CreateChild(token);
                made = true;
                special = token == "?xml" || token == "!DOCTYPE" || token.substr(0, 3) == "!--";
            }
            state = kExpectAttribute;
            break;
        case kExpectAttribute:
            if (tokens.StartsWith('=')) {
                state = kExpectValue;
            } else {
                pending = token;
                pendingCloses = tokens.StartsWith('/') || tokens.StartsWith('?');
            }
            break;
        case kExpectValue:
            if (created)
                created->SetAttributeFromReader(pending, token, tokens.Quoted());
            pending.clear();
            pendingCloses = false;
            state = kExpectAttribute;
            break;
        }
    }
}

TXmlNode* TXmlNode::FindChild(const char* name)
{
    for (TXmlNode* child : mChildren) {
        if (child->mName == name)
            return child;
    }
    return nullptr;
}

void TXmlNode::ResetChildIterator()
{
    mChildIterator = 0;
}

bool TXmlNode::NextChild(TString& name, TXmlNode*& child)
{
    if (mChildIterator >= mChildren.size())
        return false;
    child = mChildren[mChildIterator++];
    name = child->GetName();
    return true;
}

TString TXmlNode::GetAttribute(const char* name, bool* quoted)
{
    for (const TXmlAttribute& attribute : mAttributes) {
        if (attribute.name == name) {
            if (quoted)
                *quoted = attribute.quoted;
            return TString(attribute.value.data(), static_cast<int>(attribute.value.size()));
        }
    }
    return TString();
}

void TXmlNode::ResetAttributeIterator()
{
    mAttributeIterator = 0;
}

bool TXmlNode::NextAttribute(TString& name, TString& value)
{
    if (mAttributeIterator >= mAttributes.size())
        return false;
    const TXmlAttribute& attribute = mAttributes[mAttributeIterator++];
    name = TString(attribute.name.data(), static_cast<int>(attribute.name.size()));
    value = TString(attribute.value.data(), static_cast<int>(attribute.value.size()));
    return true;
}

TString TXmlNode::GetText()
{
    return TString(mText.data(), static_cast<int>(mText.size()));
}

TXmlNode* TXmlNode::AddChild(const char* name)
{
    TXmlNode* child = new TXmlNode(name);
    mChildren.push_back(child);
    return child;
}

void TXmlNode::SetAttribute(const char* name, const char* value)
{
    const char* text = value ? value : "";
    for (TXmlAttribute& attribute : mAttributes) {
        if (attribute.name == name) {
            attribute.value = text;
            attribute.quoted = true;
            return;
        }
    }
    mAttributes.push_back(TXmlAttribute{name ? name : "", text, true});
}

void TXmlNode::SetAttributeInt(const char* name, int value)
{
    SetAttribute(name, TString::Format("%d", value).CStr());
}
