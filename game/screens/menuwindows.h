#pragma once

#include "engine/base/string.h"
#include "engine/ui/window.h"

// What the menu screens share: finding their script-made children by name and kind, showing and
// hiding them, and handing texts to the window script.

// The child of that name anywhere below `parent`, when it is of class T; else null.
template <class T>
T* FindChildOf(TWindow* parent, const TString& name)
{
    TWindow* child = parent ? parent->FindChild(name) : nullptr;
    return child && child->IsKindOf(T::ClassId()) ? static_cast<T*>(child) : nullptr;
}

// Sets or clears the visible flag; a null window is skipped.
void ShowWindow(TWindow* window, bool shown);

// The text as a script string literal that reads back as the same bytes: quotes, backslashes and
// every control byte escaped, so no name can end the literal or break the line.
TString ScriptStringLiteral(const TString& text);

// Runs script code with the window as the current parent.
void RunInWindow(TWindow* window, const TString& code);
