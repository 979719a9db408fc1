#include "engine/ui/windowtree.h"

#include <algorithm>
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

std::map<const TWindow*, std::function<TDrawnTexts()>>& DrawnTextQueries()
{
    static std::map<const TWindow*, std::function<TDrawnTexts()>> queries;
    return queries;
}

// A window hands over its query while it lives and an empty one as it goes.
template <class Query>
void Remember(std::map<const TWindow*, Query>& queries, const TWindow* window, Query query)
{
    if (query)
        queries[window] = std::move(query);
    else
        queries.erase(window);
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

// The colours the text's runs are drawn in, each once; its base font, its largest run and whether
// every run is bold, which together tell large bold text from the rest. Runs that draw nothing
// (those a tag ends before any character) count for none of them.
std::string LayoutFields(const TTextLayout& layout)
{
    std::set<std::tuple<int, int, int, int>> colours;
    int size = 0;
    bool bold = true;
    for (const auto& line : layout.GetLines()) {
        for (const TTextRun& run : line->runs) {
            if (run.end < run.start)
                continue;
            colours.insert({ColourByte(run.colour.r), ColourByte(run.colour.g), ColourByte(run.colour.b), ColourByte(run.colour.a)});
            size = std::max(size, run.size);
            bold = bold && run.bold;
        }
    }
    std::ostringstream out;
    out << ",\"colours\":[";
    for (auto it = colours.begin(); it != colours.end(); ++it) {
        out << (it == colours.begin() ? "" : ",") << "[" << std::get<0>(*it) << "," << std::get<1>(*it) << ","
            << std::get<2>(*it) << "," << std::get<3>(*it) << "]";
    }
    out << "],\"font\":" << Quoted(layout.GetFontName()) << ",\"size\":" << size
        << ",\"bold\":" << (bold && !colours.empty() ? "true" : "false");
    return out.str();
}

// The fields of a text, ink in screen coordinates.
std::string TextFields(const TString& label, const TRect& ink, float alpha, const TTextLayout* layout)
{
    std::ostringstream out;
    out << ",\"label\":" << Quoted(label) << ",\"ink\":" << Rect(ink) << ",\"alpha\":" << alpha
        << (layout ? LayoutFields(*layout) : ",\"colours\":[]");
    return out.str();
}

TRect Moved(const TRect& r, const TPoint& origin)
{
    return TRect(r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y);
}

std::string KindFields(const TWindow& window)
{
    std::ostringstream out;
    if (window.IsKindOf(TButton::ClassId())) {
        const auto& button = static_cast<const TButton&>(window);
        out << ",\"cancel\":" << button.IsCancelButton() << ",\"default\":" << button.IsDefaultButton()
            << ",\"toggled\":" << button.IsToggled();
    } else if (window.IsKindOf(TText::ClassId())) {
        const auto& text = static_cast<const TText&>(window);
        out << TextFields(text.GetLabel(), Moved(text.GetTextExtent(), text.LocalToScreen(TPoint(0, 0))), text.GetAlpha(),
                          text.GetLayout());
    } else if (window.IsKindOf(TImage::ClassId())) {
        const auto& image = static_cast<const TImage&>(window);
        out << ",\"alpha\":" << image.GetAlpha() << ",\"picture\":" << image.HasTexture();
    }
    return out.str();
}

std::string DrawnFields(const TWindow& window)
{
    const TPoint origin = window.LocalToScreen(TPoint(0, 0));
    std::ostringstream out;
    if (auto query = DrawnPictureQueries().find(&window); query != DrawnPictureQueries().end()) {
        out << ",\"drawn\":[";
        const char* separator = "";
        for (const auto& [name, r] : query->second()) {
            out << separator << "{\"name\":" << Quoted(TString(name.c_str())) << ",\"rect\":" << Rect(Moved(r, origin)) << "}";
            separator = ",";
        }
        out << "]";
    }
    if (auto query = DrawnTextQueries().find(&window); query != DrawnTextQueries().end()) {
        out << ",\"texts\":[";
        const char* separator = "";
        for (const TDrawnText& text : query->second()) {
            // The fields begin with a comma, which the object's brace takes the place of.
            out << separator << "{" << TextFields(text.layout->GetText(), Moved(text.ink, origin), text.alpha, text.layout).substr(1)
                << "}";
            separator = ",";
        }
        out << "]";
    }
    return out.str();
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
    Remember(DrawnPictureQueries(), window, std::move(query));
}

void SetDrawnTexts(const TWindow* window, std::function<TDrawnTexts()> query)
{
    Remember(DrawnTextQueries(), window, std::move(query));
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
