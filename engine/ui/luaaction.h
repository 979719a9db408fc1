#pragma once

#include <memory>

#include "engine/ui/buttonbase.h"

class TLuaFunction;

// A button command written in script: run as a queued command of the window script, with a
// message naming the button.
class TLuaAction : public TButtonAction
{
public:
    explicit TLuaAction(std::unique_ptr<TLuaFunction> function);
    ~TLuaAction() override;

    void Run(TButtonBase* button) override;

private:
    std::unique_ptr<TLuaFunction> mFunction;
};
