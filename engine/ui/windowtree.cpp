#include "engine/ui/windowtree.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "engine/graphics/textlayout.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/text.h"

namespace {

std::map<const TWindow*, std::function<TDrawnPictures()>>& DrawnPictureQueries()
{
    static std::map<const TWindow*, std::function<TDrawnPictures()>> queries;
    return queries;
}

std::string Quoted(const TString& text)
{
    std::string out = "\"";
    for (int i = 0; i < text.Length(); ++i) {
        unsigned char c = static_cast<unsigned char>(text.At(i));
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Rect(const TRect& r)
{
    std::ostringstream out;
    out << "[" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "]";
    return out.str();
}

int ColourByte(float component)
{
    return static_cast<int>(component * 255.0f + 0.5f);
}

// The colours the text's runs are drawn in, each once.
std::string RunColours(const TTextLayout& layout)
{
    std::set<std::tuple<int, int, int, int>> colours;
    for (const auto& line : layout.GetLines()) {
        for (const TTextRun& run : line->runs)
            colours.insert({ColourByte(run.colour.r), ColourByte(run.colour.g), ColourByte(run.colour.b), ColourByte(run.colour.a)});
    }
    std::ostringstream out;
    out << "[";
    for (auto it = colours.begin(); it != colours.end(); ++it) {
        out << (it == colours.begin() ? "" : ",") << "[" << std::get<0>(*it) << "," << std::get<1>(*it) << ","
            << std::get<2>(*it) << "," << std::get<3>(*it) << "]";
    }
    return out.str() + "]";
}

std::string TextFields(const TText& text)
{
    TRect ink = text.GetTextExtent();
    TPoint origin = text.LocalToScreen(TPoint(0, 0));
    ink = TRect(ink.left + origin.x, ink.top + origin.y, ink.right + origin.x, ink.bottom + origin.y);
    std::ostringstream out;
    out << ",\"label\":" << Quoted(text.GetLabel()) << ",\"ink\":" << Rect(ink) << ",\"alpha\":" << text.GetAlpha()
        << ",\"colours\":" << (text.GetLayout() ? RunColours(*text.GetLayout()) : "[]");
    return out.str();
}

std::string KindFields(const TWindow& window)
{
    std::ostringstream out;
    if (window.IsKindOf(TButton::ClassId())) {
        const auto& button = static_cast<const TButton&>(window);
        out << ",\"cancel\":" << button.IsCancelButton() << ",\"default\":" << button.IsDefaultButton()
            << ",\"toggled\":" << button.IsToggled();
    } else if (window.IsKindOf(TText::ClassId())) {
        out << TextFields(static_cast<const TText&>(window));
    } else if (window.IsKindOf(TImage::ClassId())) {
        const auto& image = static_cast<const TImage&>(window);
        out << ",\"alpha\":" << image.GetAlpha() << ",\"picture\":" << image.HasTexture();
    }
    return out.str();
}

std::string DrawnFields(const TWindow& window)
{
    auto query = DrawnPictureQueries().find(&window);
    if (query == DrawnPictureQueries().end())
        return "";
    TPoint origin = window.LocalToScreen(TPoint(0, 0));
    std::ostringstream out;
    out << ",\"drawn\":[";
    const char* separator = "";
    for (const auto& [name, r] : query->second()) {
        out << separator << "{\"name\":" << Quoted(TString(name.c_str())) << ",\"rect\":"
            << Rect(TRect(r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y)) << "}";
        separator = ",";
    }
    return out.str() + "]";
}

// The window and its shown descendants, nested modal windows left to their own turn.
void Describe(const TWindow& window, int modal, int depth, std::ostringstream& out)
{
    if (!window.IsVisibleInTree())
        return;
    out << "{\"modal\":" << modal << ",\"depth\":" << depth << ",\"class\":\"" << window.GetClassName()
        << "\",\"name\":" << Quoted(window.GetName()) << ",\"rect\":" << Rect(window.GetScreenRect())
        << KindFields(window) << DrawnFields(window) << "}\n";
    const auto& children = window.GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!((*it)->GetFlags() & kWindowModal))
            Describe(**it, modal, depth + 1, out);
    }
}

}  // namespace

void SetDrawnPictures(const TWindow* window, std::function<TDrawnPictures()> query)
{
    if (query)
        DrawnPictureQueries()[window] = std::move(query);
    else
        DrawnPictureQueries().erase(window);
}

std::string DescribeWindowTree(TModalWindow* top)
{
    std::vector<TModalWindow*> stack;
    for (TModalWindow* modal = top; modal; modal = modal->GetModal())
        stack.insert(stack.begin(), modal);
    std::ostringstream out;
    for (size_t i = 0; i < stack.size(); ++i)
        Describe(*stack[i], static_cast<int>(i), 0, out);
    return out.str();
}

void WriteWindowTreeOnRequest(TModalWindow* top)
{
    static const char* const path = std::getenv("OSTRAND_WINDOW_TREE");
    if (!path || !top)
        return;
    if (std::ifstream(path).good())
        return;
    const std::string partial = std::string(path) + ".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << DescribeWindowTree(top);
        if (!file)
            return;
    }
    std::rename(partial.c_str(), path);
}
