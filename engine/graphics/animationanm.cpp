#include <cstring>

#include "engine/graphics/animationdata.h"
#include "engine/system/log.h"

namespace {

// Reads the little-endian items of an ".anm" file, refusing (with a log line naming the file)
// anything that reaches past its end.
class AnmReader
{
public:
    AnmReader(const uint8_t* bytes, size_t size, const TString& name) : mBytes(bytes), mLeft(size), mName(name) {}

    bool Failed() const { return mFailed; }
    size_t Left() const { return mLeft; }

    bool Fail(const char* why)
    {
        if (!mFailed)
            Log("Animation %s is refused: %s", mName.CStr(), why);
        mFailed = true;
        return false;
    }

    bool Tag(const char* tag)
    {
        if (mFailed || mLeft < 4 || std::memcmp(mBytes, tag, 4) != 0)
            return Fail(TString::Format("no \"%s\" chunk", tag).CStr());
        Skip(4);
        return true;
    }

    // The next four bytes are the tag; nothing is consumed otherwise.
    bool PeekTag(const char* tag) const { return !mFailed && mLeft >= 4 && std::memcmp(mBytes, tag, 4) == 0; }

    uint32_t Uint()
    {
        if (mFailed || mLeft < 4) {
            Fail("the file ends inside a record");
            return 0;
        }
        const uint32_t value = mBytes[0] | mBytes[1] << 8 | mBytes[2] << 16 | static_cast<uint32_t>(mBytes[3]) << 24;
        Skip(4);
        return value;
    }

    int32_t Int() { return static_cast<int32_t>(Uint()); }

    float Float()
    {
        const uint32_t bits = Uint();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A length and that many bytes; a length of 0 or less is the empty string.
    TString String()
    {
        const int32_t length = Int();
        if (length <= 0)
            return TString();
        if (static_cast<size_t>(length) > mLeft) {
            Fail("a string is longer than the file");
            return TString();
        }
        TString text(reinterpret_cast<const char*>(mBytes), length);
        Skip(static_cast<size_t>(length));
        return text;
    }

    // A count of records, each at least `recordSize` bytes: one that is negative or that the
    // bytes left cannot hold is refused.
    int Count(size_t recordSize, const char* what)
    {
        const int32_t count = Int();
        if (mFailed)
            return 0;
        if (count < 0 || static_cast<size_t>(count) > mLeft / recordSize) {
            Fail(TString::Format("the %s count %d does not fit the file", what, count).CStr());
            return 0;
        }
        return count;
    }

private:
    void Skip(size_t n)
    {
        mBytes += n;
        mLeft -= n;
    }

    const uint8_t* mBytes;
    size_t mLeft;
    const TString& mName;
    bool mFailed = false;
};

// The smallest frame record: six integers, the transform, an empty name and no anchors.
constexpr size_t kMinFrameBytes = 6 * 4 + 6 * 4 + 4 + 4;
// The smallest anchor: two integers and an empty name.
constexpr size_t kMinAnchorBytes = 3 * 4;

void ReadFrame(AnmReader& in, uint32_t version, TAnimationFrame& frame)
{
    frame.regX = in.Int();
    frame.regY = in.Int();
    frame.x = in.Int();
    frame.y = in.Int();
    frame.width = in.Int();
    frame.height = in.Int();
    if (version > 1)
        frame.alpha = in.Float();
    for (float& value : frame.transform)
        value = in.Float();
    frame.name = in.String();
    const int anchors = in.Count(kMinAnchorBytes, "anchor");
    frame.anchors.resize(static_cast<size_t>(anchors));
    for (TAnimationAnchor& anchor : frame.anchors) {
        anchor.x = in.Int();
        anchor.y = in.Int();
        anchor.name = in.String();
    }
}

}  // namespace

bool ReadAnimationAnm(const uint8_t* bytes, size_t size, const TString& name, TAnimationData& data)
{
    AnmReader in(bytes, size, name);
    if (!in.Tag("ANIM"))
        return false;
    in.Uint();
    const uint32_t version = in.Uint();
    data.sequenceName = in.String();
    data.source = in.String();
    if (!in.Tag("IMGN"))
        return false;
    data.imageRegX = in.Int();
    data.imageRegY = in.Int();
    data.imageWidth = in.Int();
    data.imageHeight = in.Int();
    if (version == 1)
        for (int i = 0; i < 4; ++i)
            in.Float();
    data.imageName = in.String();
    data.maskName = in.String();
    if (!in.Tag("FRMS"))
        return false;
    const size_t frameBytes = kMinFrameBytes + (version > 1 ? 4 : 0);
    std::vector<TAnimationFrame> frames(static_cast<size_t>(in.Count(frameBytes, "frame")));
    for (TAnimationFrame& frame : frames)
        ReadFrame(in, version, frame);
    if (in.Failed())
        return false;
    if (in.PeekTag("SCRP")) {
        in.Tag("SCRP");
        data.script = in.String();
        if (in.Failed())
            return false;
    } else {
        data.script = MakeDefaultAnimationScript(static_cast<int>(frames.size()));
    }
    data.SetFrames(std::move(frames));
    return true;
}
