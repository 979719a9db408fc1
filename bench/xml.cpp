// Parses a generated 1 MB configuration-like XML file with TXmlNode and with expat, in the same
// run, and prints the throughput of each and their ratio (above 1: TXmlNode is faster). Each run
// reads the file from disk: TXmlNode through the file layer, expat through the C library.
//
// Both build a tree: expat's callbacks fill nodes of names, attribute pairs, text and children,
// which is the work TXmlNode's reader does. Expat without any tree is printed as well.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <expat.h>

#include "bench/benchload.h"
#include "engine/files/assetindex.h"
#include "engine/files/xmlnode.h"

namespace {

std::string GenerateConfig(size_t targetBytes)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n";
    for (int level = 0; xml.size() < targetBytes; ++level) {
        xml += "  <level number=\"" + std::to_string(level) + "\" name=\"Level " + std::to_string(level) +
            "\" time=\"240\" goal=\"1500\" expert=\"2400\">\n";
        xml += "    <description>Serve the lunch crowd before the bell rings.</description>\n";
        for (int c = 0; c < 12; ++c) {
            xml += "    <customer type=\"" + std::string(c % 3 ? "regular" : "critic") + "\" arrive=\"" +
                std::to_string(c * 7 + level % 5) + ".5\" patience=\"0.85\" order=\"soup,bread,tea\" tip=\"" +
                std::to_string(c % 4) + "\"/>\n";
        }
        xml += "    <station id=\"stove\" x=\"120\" y=\"340\" upgrade=\"1\"/>\n";
        xml += "    <station id=\"counter\" x=\"400\" y=\"320\" upgrade=\"0\"/>\n";
        xml += "  </level>\n";
    }
    return xml + "</config>\n";
}

struct ExpatNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<std::unique_ptr<ExpatNode>> children;
};

struct ExpatTree {
    ExpatNode root;
    std::vector<ExpatNode*> open{&root};
};

void XMLCALL StartTree(void* data, const XML_Char* name, const XML_Char** attributes)
{
    ExpatTree* tree = static_cast<ExpatTree*>(data);
    auto node = std::make_unique<ExpatNode>();
    node->name = name;
    for (int i = 0; attributes[i]; i += 2)
        node->attributes.emplace_back(attributes[i], attributes[i + 1]);
    ExpatNode* raw = node.get();
    tree->open.back()->children.push_back(std::move(node));
    tree->open.push_back(raw);
}

void XMLCALL EndTree(void* data, const XML_Char*)
{
    static_cast<ExpatTree*>(data)->open.pop_back();
}

void XMLCALL TextTree(void* data, const XML_Char* text, int length)
{
    static_cast<ExpatTree*>(data)->open.back()->text.append(text, static_cast<size_t>(length));
}

size_t gElements = 0;

void XMLCALL StartCount(void*, const XML_Char*, const XML_Char**)
{
    ++gElements;
}

void XMLCALL EndCount(void*, const XML_Char*) {}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ParseWithExpat(const std::string& path, bool buildTree)
{
    const std::string xml = ReadWhole(path);
    XML_Parser parser = XML_ParserCreate(nullptr);
    ExpatTree tree;
    if (buildTree) {
        XML_SetUserData(parser, &tree);
        XML_SetElementHandler(parser, StartTree, EndTree);
        XML_SetCharacterDataHandler(parser, TextTree);
    } else {
        XML_SetElementHandler(parser, StartCount, EndCount);
    }
    bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

size_t ParseWithNode(const std::string& path)
{
    AssetIndexSet("bench/config.xml", path.c_str());  // a file outside the data folders is reached through the index
    TXmlNode document;
    document.ParseFile("bench/config.xml");
    TXmlNode* config = document.FindChild("config");
    return config ? 1 : 0;
}

// The best of several runs, in seconds, so that a stray interruption does not decide the ratio.
template <class Work>
double BestTime(Work work, int runs)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = took.count() < best ? took.count() : best;
    }
    return best;
}

}  // namespace

int main()
{
    PrintMachineLoad();
    char folder[] = "/tmp/ostrand-bench-xml-XXXXXX";
    if (!mkdtemp(folder)) {
        std::fprintf(stderr, "bench_xml: cannot create a temporary folder\n");
        return 1;
    }
    const std::string path = std::string(folder) + "/config.xml";
    const std::string xml = GenerateConfig(1 << 20);
    std::ofstream(path, std::ios::binary) << xml;
    const double megabytes = static_cast<double>(xml.size()) / (1 << 20);
    const int runs = 30;

    int status = 0;
    if (!ParseWithExpat(path, true) || ParseWithNode(path) != 1) {
        std::fprintf(stderr, "bench_xml: the generated document did not parse\n");
        status = 1;
    } else {
        double node = BestTime([&] { ParseWithNode(path); }, runs);
        double expatTree = BestTime([&] { ParseWithExpat(path, true); }, runs);
        double expatBare = BestTime([&] { ParseWithExpat(path, false); }, runs);

        std::printf("file: %.2f MB, best of %d runs\n", megabytes, runs);
        std::printf("TXmlNode            %8.1f MB/s\n", megabytes / node);
        std::printf("expat, tree         %8.1f MB/s\n", megabytes / expatTree);
        std::printf("expat, no tree      %8.1f MB/s\n", megabytes / expatBare);
        std::printf("ratio TXmlNode / expat (tree):    %.2f\n", expatTree / node);
        std::printf("ratio TXmlNode / expat (no tree): %.2f\n", expatBare / node);
    }
    std::remove(path.c_str());
    std::remove(folder);
    return status;
}
