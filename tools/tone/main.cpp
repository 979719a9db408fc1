// tone: writes a short Ogg Vorbis file from a one-line description, so every sound of the sample
// assets and of the test fixtures is made again, byte for byte, from text kept beside it.
//
//   tone OUT.ogg WORD...        one sound
//   tone --list FILE OUTDIR     one sound per line of FILE: "NAME.ogg WORD..."; "#" starts a comment
//
// Words: a kind, then settings.
//   tone F              a sine at F Hz
//   chord F1+F2+...     sines added up
//   noise               white noise (seed=N picks another)
//   silence
//   length=S (1)  samples=N (overrides length)  fade=S  fadein=S  fadeout=S
//   rate=HZ (44100)  channels=1|2 (2)  volume=0..1 (0.5)  seed=N (1)  quality=-0.1..1 (0.3)
// Example: tone beep.ogg tone 880 length=0.25 fadeout=0.05

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Sound {
    std::string kind;
    std::vector<double> frequencies;
    double length = 1.0;
    long samples = -1;
    double fadeIn = 0, fadeOut = 0;
    int rate = 44100;
    int channels = 2;
    double volume = 0.5;
    uint32_t seed = 1;
    double quality = 0.3;

    long Frames() const { return samples >= 0 ? samples : std::lround(length * rate); }
};

std::vector<double> Frequencies(const std::string& text)
{
    std::vector<double> result;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, '+'))
        result.push_back(std::stod(part));
    return result;
}

void SetOption(Sound& sound, const std::string& key, const std::string& value)
{
    static const std::map<std::string, void (*)(Sound&, const std::string&)> setters = {
        {"length", [](Sound& s, const std::string& v) { s.length = std::stod(v); }},
        {"samples", [](Sound& s, const std::string& v) { s.samples = std::stol(v); }},
        {"fade", [](Sound& s, const std::string& v) { s.fadeIn = s.fadeOut = std::stod(v); }},
        {"fadein", [](Sound& s, const std::string& v) { s.fadeIn = std::stod(v); }},
        {"fadeout", [](Sound& s, const std::string& v) { s.fadeOut = std::stod(v); }},
        {"rate", [](Sound& s, const std::string& v) { s.rate = std::stoi(v); }},
        {"channels", [](Sound& s, const std::string& v) { s.channels = std::stoi(v); }},
        {"volume", [](Sound& s, const std::string& v) { s.volume = std::stod(v); }},
        {"seed", [](Sound& s, const std::string& v) { s.seed = static_cast<uint32_t>(std::stoul(v)); }},
        {"quality", [](Sound& s, const std::string& v) { s.quality = std::stod(v); }},
    };
    auto setter = setters.find(key);
    if (setter == setters.end())
        throw std::invalid_argument("unknown setting " + key);
    setter->second(sound, value);
}

Sound Parse(const std::vector<std::string>& words)
{
    Sound sound;
    size_t i = 0;
    if (words.empty())
        throw std::invalid_argument("no kind");
    sound.kind = words[i++];
    if (sound.kind == "tone" || sound.kind == "chord") {
        if (i == words.size())
            throw std::invalid_argument(sound.kind + " needs a frequency");
        sound.frequencies = Frequencies(words[i++]);
    } else if (sound.kind != "noise" && sound.kind != "silence") {
        throw std::invalid_argument("unknown kind " + sound.kind);
    }
    for (; i < words.size(); ++i) {
        size_t equals = words[i].find('=');
        if (equals == std::string::npos)
            throw std::invalid_argument("expected key=value, got " + words[i]);
        SetOption(sound, words[i].substr(0, equals), words[i].substr(equals + 1));
    }
    if (sound.channels < 1 || sound.channels > 2 || sound.rate < 8000 || sound.rate > 192000 ||
        sound.Frames() < 0)
        throw std::invalid_argument("bad channels, rate or length");
    return sound;
}

// The level of frame n before the volume: the waveform times the fades.
class Generator {
public:
    explicit Generator(const Sound& sound) : mSound(sound), mNoise(sound.seed) {}

    float Next(long n)
    {
        double t = static_cast<double>(n) / mSound.rate;
        double value = 0;
        if (mSound.kind == "noise") {
            mNoise = mNoise * 1664525u + 1013904223u;
            value = static_cast<double>(mNoise >> 8) / (1 << 23) - 1.0;
        }
        for (double f : mSound.frequencies)
            value += std::sin(2 * M_PI * f * t) / mSound.frequencies.size();
        return static_cast<float>(value * mSound.volume * Envelope(n));
    }

private:
    double Envelope(long n) const
    {
        double t = static_cast<double>(n) / mSound.rate;
        double left = static_cast<double>(mSound.Frames() - n) / mSound.rate;
        double gain = 1.0;
        if (mSound.fadeIn > 0 && t < mSound.fadeIn)
            gain *= t / mSound.fadeIn;
        if (mSound.fadeOut > 0 && left < mSound.fadeOut)
            gain *= left / mSound.fadeOut;
        return gain;
    }

    const Sound& mSound;
    uint32_t mNoise;
};

class Encoder {
public:
    Encoder(const Sound& sound, FILE* out) : mOut(out)
    {
        vorbis_info_init(&mInfo);
        if (vorbis_encode_init_vbr(&mInfo, sound.channels, sound.rate, static_cast<float>(sound.quality)))
            throw std::invalid_argument("the encoder refuses these settings");
        vorbis_comment_init(&mComment);
        vorbis_comment_add_tag(&mComment, "ENCODER", "tone");
        vorbis_analysis_init(&mState, &mInfo);
        vorbis_block_init(&mState, &mBlock);
        ogg_stream_init(&mStream, 1);  // a fixed serial number keeps the output reproducible
        WriteHeaders();
    }

    ~Encoder()
    {
        ogg_stream_clear(&mStream);
        vorbis_block_clear(&mBlock);
        vorbis_dsp_clear(&mState);
        vorbis_comment_clear(&mComment);
        vorbis_info_clear(&mInfo);
    }

    void Encode(const Sound& sound)
    {
        Generator generator(sound);
        const long total = sound.Frames();
        for (long done = 0; done < total;) {
            int count = static_cast<int>(std::min<long>(1024, total - done));
            float** channels = vorbis_analysis_buffer(&mState, count);
            for (int i = 0; i < count; ++i) {
                float value = generator.Next(done + i);
                for (int c = 0; c < sound.channels; ++c)
                    channels[c][i] = value;
            }
            vorbis_analysis_wrote(&mState, count);
            Drain();
            done += count;
        }
        vorbis_analysis_wrote(&mState, 0);
        Drain();
    }

private:
    void WriteHeaders()
    {
        ogg_packet header, comment, code;
        vorbis_analysis_headerout(&mState, &mComment, &header, &comment, &code);
        ogg_stream_packetin(&mStream, &header);
        ogg_stream_packetin(&mStream, &comment);
        ogg_stream_packetin(&mStream, &code);
        ogg_page page;
        while (ogg_stream_flush(&mStream, &page))
            WritePage(page);
    }

    void Drain()
    {
        while (vorbis_analysis_blockout(&mState, &mBlock) == 1) {
            vorbis_analysis(&mBlock, nullptr);
            vorbis_bitrate_addblock(&mBlock);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&mState, &packet)) {
                ogg_stream_packetin(&mStream, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&mStream, &page))
                    WritePage(page);
            }
        }
        ogg_page page;
        while (ogg_stream_flush(&mStream, &page))
            WritePage(page);
    }

    void WritePage(const ogg_page& page)
    {
        if (fwrite(page.header, 1, page.header_len, mOut) != static_cast<size_t>(page.header_len) ||
            fwrite(page.body, 1, page.body_len, mOut) != static_cast<size_t>(page.body_len))
            throw std::runtime_error("write failed");
    }

    FILE* mOut;
    vorbis_info mInfo;
    vorbis_comment mComment;
    vorbis_dsp_state mState;
    vorbis_block mBlock;
    ogg_stream_state mStream;
};

// Written whole beside the target, then renamed over it.
void WriteSound(const std::string& path, const std::vector<std::string>& words)
{
    Sound sound = Parse(words);
    std::string temporary = path + ".part";
    FILE* out = fopen(temporary.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + temporary);
    try {
        Encoder encoder(sound, out);
        encoder.Encode(sound);
    } catch (...) {
        fclose(out);
        remove(temporary.c_str());
        throw;
    }
    if (fclose(out) != 0 || rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::stringstream in(line.substr(0, line.find('#')));
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

void WriteList(const std::string& listPath, const std::string& folder)
{
    std::ifstream list(listPath);
    if (!list)
        throw std::runtime_error("cannot read " + listPath);
    std::string line;
    while (std::getline(list, line)) {
        std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        std::string name = words.front();
        words.erase(words.begin());
        WriteSound(folder + "/" + name, words);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "--list") {
            WriteList(args[1], args[2]);
            return 0;
        }
        if (args.size() >= 2 && args[0].rfind("--", 0) != 0) {
            WriteSound(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
            return 0;
        }
        fprintf(stderr, "usage: tone OUT.ogg KIND [ARG] [key=value...]\n       tone --list FILE OUTDIR\n");
    } catch (const std::exception& error) {
        fprintf(stderr, "tone: %s\n", error.what());
    }
    return 1;
}
