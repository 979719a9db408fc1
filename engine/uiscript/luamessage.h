#pragma once

#include "engine/script/binding.h"
#include "engine/script/luaobjectwrapper.h"
#include "engine/ui/message.h"

struct lua_State;

// A message handed to a script is a box holding the message pointer, with the message metatable
// (kept in the registry under this name). The box owns the message.
constexpr const char* kMessageMetatable = "qxMessageMetatable";

// Builds the metatable and stores it in the registry.
void CreateMessageMetatable(lua_State* state);
// Pushes a new box owning the message.
void LuaPushMessage(lua_State* state, TMessage* message);
// The message held by a box with the message metatable; null for any other value, so a script
// cannot pass an arbitrary pointer off as a message.
TMessage* LuaToMessage(lua_State* state, int index);

// Messages as arguments and results of bound functions.
template <>
struct binding::Arg<TMessage*>
{
    static TMessage* Get(lua_State* state, int index) { return LuaToMessage(state, index); }
};
inline void Push(lua_State* state, TMessage* value) { LuaPushMessage(state, value); }

// Keeps a script message object alive.
class TLuaMessage : public TLuaObjectWrapper
{
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;
};

// The form in which a script message travels through the native queue: a copy of the kind, name
// and window of the message inside, with a reference to the script object itself.
class TLuaMessageWrapper : public TMessage
{
public:
    // Takes the script message object on the top of the stack.
    explicit TLuaMessageWrapper(lua_State* state);

    const char* GetClassName() const override { return "TLuaMessageWrapper"; }
    bool IsKindOf(TMessageClassId id) const override { return id == ClassId() || TMessage::IsKindOf(id); }
    static TMessageClassId ClassId();

    // Pushes the script object.
    void PushScriptObject() const { mObject.PushSelf(); }

private:
    TLuaMessageWrapper(lua_State* state, const TMessage* inside);

    TLuaMessage mObject;
};
