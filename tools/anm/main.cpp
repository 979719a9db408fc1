// anm: writes an animation file from a short description, as XML (OUTPUT ends in ".xml") or as
// the chunked binary form (".anm", version 2 unless --version 1 is given).
//   anm [--version 1|2] DESCRIPTION OUTPUT
//
// The description, one item a line ("#" starts a comment line):
//   name TEXT                  the sequence name
//   source TEXT                where the pictures came from
//   image FILE                 the image holding the frames
//   mask FILE                  an image whose red channel is the alpha
//   imagereg X Y W H           the image's registration point and size
//   frame X Y W H [reg RX RY] [alpha A] [name N] [xform A B C D E F]
//                              a frame rectangle; without reg or xform the previous frame's hold
//   anchor NAME X Y            a named point of the last frame
//   script                     every later line is the animation script; without one the reader
//                              makes its default script
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/files/xmlnode.h"

namespace {

struct Anchor
{
    std::string name;
    int x = 0, y = 0;
};

struct Frame
{
    int x = 0, y = 0, w = 0, h = 0;
    bool hasReg = false;
    int regX = 0, regY = 0;
    bool hasAlpha = false;
    float alpha = 1.0f;
    std::string name;
    bool hasXform = false;
    float xform[6] = {-10000000.0f, 0, 0, 0, 0, 0};
    std::vector<Anchor> anchors;
};

struct Description
{
    std::string name, source, image, mask, script;
    bool hasScript = false;
    int imageReg[4] = {0, 0, 0, 0};
    std::vector<Frame> frames;
};

bool ParseFrame(std::istringstream& words, Frame& frame)
{
    if (!(words >> frame.x >> frame.y >> frame.w >> frame.h))
        return false;
    std::string key;
    while (words >> key) {
        if (key == "reg")
            frame.hasReg = static_cast<bool>(words >> frame.regX >> frame.regY);
        else if (key == "alpha")
            frame.hasAlpha = static_cast<bool>(words >> frame.alpha);
        else if (key == "name")
            words >> frame.name;
        else if (key == "xform") {
            for (float& value : frame.xform)
                words >> value;
            frame.hasXform = true;
        } else
            return false;
        if (!words)
            return false;
    }
    return true;
}

bool ParseLine(const std::string& line, Description& d)
{
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#')
        return true;
    std::string rest;
    std::getline(words >> std::ws, rest);
    std::istringstream args(rest);
    if (key == "name")
        d.name = rest;
    else if (key == "source")
        d.source = rest;
    else if (key == "image")
        d.image = rest;
    else if (key == "mask")
        d.mask = rest;
    else if (key == "imagereg")
        return static_cast<bool>(args >> d.imageReg[0] >> d.imageReg[1] >> d.imageReg[2] >> d.imageReg[3]);
    else if (key == "frame") {
        d.frames.emplace_back();
        return ParseFrame(args, d.frames.back());
    } else if (key == "anchor") {
        Anchor anchor;
        if (d.frames.empty() || !(args >> anchor.name >> anchor.x >> anchor.y))
            return false;
        d.frames.back().anchors.push_back(anchor);
    } else
        return false;
    return true;
}

bool ReadDescription(const char* path, Description& d)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (d.hasScript) {
            d.script += line + "\n";
        } else if (line == "script") {
            d.hasScript = true;
        } else if (!ParseLine(line, d)) {
            std::fprintf(stderr, "anm: %s:%d: cannot read \"%s\"\n", path, number, line.c_str());
            return false;
        }
    }
    return true;
}

// Registration points and transforms the description leaves out hold from the frame before, as
// the XML reader takes them; the binary form spells them out.
void InheritMissing(Description& d)
{
    for (size_t i = 1; i < d.frames.size(); ++i) {
        Frame& frame = d.frames[i];
        const Frame& previous = d.frames[i - 1];
        if (!frame.hasReg) {
            frame.regX = previous.regX;
            frame.regY = previous.regY;
        }
        if (!frame.hasXform)
            std::memcpy(frame.xform, previous.xform, sizeof frame.xform);
    }
}

// ---- binary -----------------------------------------------------------------------------------

class Writer
{
public:
    void Tag(const char* tag) { out.append(tag, 4); }
    void Int(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    }
    void Float(float value)
    {
        int32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Int(bits);
    }
    void String(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        out += text;
    }

    std::string out;
};

std::string MakeAnm(const Description& d, int version)
{
    Writer w;
    w.Tag("ANIM");
    w.Int(0);
    w.Int(version);
    w.String(d.name);
    w.String(d.source);
    w.Tag("IMGN");
    for (int value : d.imageReg)
        w.Int(value);
    if (version == 1)
        for (int i = 0; i < 4; ++i)
            w.Float(0);
    w.String(d.image);
    w.String(d.mask);
    w.Tag("FRMS");
    w.Int(static_cast<int32_t>(d.frames.size()));
    for (const Frame& f : d.frames) {
        for (int value : {f.regX, f.regY, f.x, f.y, f.w, f.h})
            w.Int(value);
        if (version > 1)
            w.Float(f.alpha);
        for (float value : f.xform)
            w.Float(value);
        w.String(f.name);
        w.Int(static_cast<int32_t>(f.anchors.size()));
        for (const Anchor& anchor : f.anchors) {
            w.Int(anchor.x);
            w.Int(anchor.y);
            w.String(anchor.name);
        }
    }
    if (d.hasScript) {
        w.Tag("SCRP");
        w.String(d.script);
    }
    return w.out;
}

// ---- XML --------------------------------------------------------------------------------------

std::string FloatText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

void AddFrame(TXmlNode& list, const Frame& f)
{
    TXmlNode* frame = list.AddChild("frame");
    frame->SetAttributeInt("x", f.x);
    frame->SetAttributeInt("y", f.y);
    frame->SetAttributeInt("w", f.w);
    frame->SetAttributeInt("h", f.h);
    if (!f.name.empty())
        frame->SetAttribute("name", f.name.c_str());
    if (f.hasAlpha)
        frame->SetAttribute("alpha", FloatText(f.alpha).c_str());
    if (f.hasReg) {
        frame->SetAttributeInt("regx", f.regX);
        frame->SetAttributeInt("regy", f.regY);
    }
    if (f.hasXform) {
        std::string xform;
        for (float value : f.xform)
            xform += (xform.empty() ? "" : " ") + FloatText(value);
        frame->SetAttribute("xform", xform.c_str());
    }
    for (const Anchor& a : f.anchors) {
        TXmlNode* anchor = frame->AddChild("anchor");
        anchor->SetAttribute("name", a.name.c_str());
        anchor->SetAttributeInt("x", a.x);
        anchor->SetAttributeInt("y", a.y);
    }
}

std::string MakeXml(const Description& d)
{
    TXmlNode sequence("sequence");
    sequence.SetAttribute("name", d.name.c_str());
    sequence.SetAttribute("source", d.source.c_str());
    TXmlNode* img = sequence.AddChild("img");
    img->SetAttributeInt("regx", d.imageReg[0]);
    img->SetAttributeInt("regy", d.imageReg[1]);
    img->SetAttributeInt("w", d.imageReg[2]);
    img->SetAttributeInt("h", d.imageReg[3]);
    img->SetAttribute("name", d.image.c_str());
    if (!d.mask.empty())
        img->SetAttribute("mask", d.mask.c_str());
    TXmlNode* list = sequence.AddChild("framelist");
    for (const Frame& f : d.frames)
        AddFrame(*list, f);
    // The script goes in an attribute: element text would lose its line ends.
    if (d.hasScript)
        sequence.AddChild("script")->SetAttribute("luascript", d.script.c_str());
    const TString text = sequence.ToString();
    return std::string(text.CStr(), static_cast<size_t>(text.Length()));
}

bool EndsWith(const std::string& text, const char* end)
{
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int version = 2;
    int arg = 1;
    if (argc == 5 && std::strcmp(argv[1], "--version") == 0) {
        version = std::atoi(argv[2]);
        arg = 3;
    }
    if (argc - arg != 2 || (version != 1 && version != 2)) {
        std::fprintf(stderr, "usage: anm [--version 1|2] DESCRIPTION OUTPUT.xml|OUTPUT.anm\n");
        return 2;
    }
    Description d;
    if (!ReadDescription(argv[arg], d)) {
        std::fprintf(stderr, "anm: cannot read the description %s\n", argv[arg]);
        return 1;
    }
    InheritMissing(d);
    const std::string output = argv[arg + 1];
    const std::string bytes = EndsWith(output, ".xml") ? MakeXml(d) : MakeAnm(d, version);
    std::ofstream out(output, std::ios::binary);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "anm: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
