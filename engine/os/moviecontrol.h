#pragma once

#include <functional>
#include <memory>
#include <string>

namespace os {

// A movie player control, driven by the names of its methods and properties as the player
// defines them. Every call answers false when the control does not answer.
class TMovieControl
{
public:
    virtual ~TMovieControl() = default;

    // Calls a method with up to two text arguments (null: absent); a text result lands in `result`
    // when one is given.
    virtual bool Call(const char* method, const char* first, const char* second, std::string* result) = 0;
    // An integer-valued method without arguments.
    virtual bool CallInt(const char* method, int& result) = 0;
    virtual bool SetText(const char* property, const std::string& value) = 0;
    virtual bool SetBool(const char* property, bool value) = 0;
    virtual bool GetBool(const char* property, bool& value) = 0;
};

// Makes the control named by its program id over the game window's client area; null, with the
// reason, when no player is available. No movie player exists on this system: the answer is
// always null unless a test put a maker in place.
std::unique_ptr<TMovieControl> CreateMovieControl(const std::string& programId, std::string* why);

using TMovieControlMaker = std::function<std::unique_ptr<TMovieControl>(const std::string& programId)>;
// Tests only: a maker of fake controls; an empty one restores the system's answer.
void SetMovieControlMaker(TMovieControlMaker maker);

} // namespace os
