// The thin layer between the macro code and the Lua 5.4 C API: an owned state with a memory cap,
// the trampoline that turns a C++ exception of a bound function into a Lua error, the default
// message handler of protected calls, and the argument conversions every macro function shares.
//
// The Lua library is compiled as C++, so a Lua error is a C++ exception: destructors of the bound
// functions' locals run when Lua unwinds through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <lua.hpp>
#include <stdexcept>
#include <string>

// Thrown by a bound function's body; the trampoline raises it as a Lua error whose value is exactly
// this text, without a position in front.
class MacroError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One Lua state with a capped allocator; closed when the owner goes out of scope. Not movable: the
// allocator's bookkeeping lives inside and the state points at it.
class LuaState {
public:
    // Throws std::bad_alloc when the state cannot be created.
    explicit LuaState(std::size_t memoryLimitBytes);
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* get() const { return state; }
    std::size_t MemoryInUse() const { return memory.used; }

    struct MemoryAccount {
        std::size_t used = 0;
        std::size_t limit = 0;
    };

private:
    MemoryAccount memory;
    lua_State* state = nullptr;
};

// The allocator behind LuaState: refuses to grow past the account's limit (Lua then raises its own
// "not enough memory" error after a last full collection).
void* CappedLuaAlloc(void* account, void* block, std::size_t oldSize, std::size_t newSize);

// Message handler for protected calls: the error text with Lua's stack traceback appended; an error
// value that is not a string becomes a fixed text.
int DefaultMessageHandler(lua_State* L);
inline constexpr char kUnknownErrorHandlerText[] = "An unknown error has triggered the default error handler";

// Calls fn(L) in protected mode; a failure throws std::runtime_error with Lua's message.
void CallProtected(lua_State* L, lua_CFunction fn, void* userdata);

// Every bound function goes through this: a std::exception from the body becomes a Lua error with
// exactly its text; Lua's own errors are not std::exceptions and pass through untouched.
template <int (*Body)(lua_State*)>
int LuaTrampoline(lua_State* L) {
    try {
        return Body(L);
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    }
    return lua_error(L);
}

// Numbers a macro hands to the machine must be finite and fit the board's 32-bit floats.
bool IsMacroFinite(double value);
// Half away from zero, saturated to the 64-bit range; the value must be finite.
std::int64_t RoundToInteger(double value);
int ClampToInt(std::int64_t value);

// Argument reading for one call of a bound function; name is the function's Lua name, used in the
// error raised for a non-finite number ("<name>: <param> debe ser un número finito").
class MacroArgs {
public:
    MacroArgs(lua_State* state, const char* functionName) : L(state), name(functionName) {}

    // A number, or a string Lua converts to one; any other value counts as 0.
    double Number(int index, const char* param) const;
    // An integer unchanged, any other number rounded half away from zero; any other value is 0.
    std::int64_t Integer(int index, const char* param) const;
    // The default unless the argument is of type number (a numeric string is not a number here).
    double OptNumber(int index, const char* param, double fallback) const;
    std::int64_t OptInteger(int index, const char* param, std::int64_t fallback) const;
    // The default unless the argument is of type string (a number is not a string here).
    std::string OptString(int index, const std::string& fallback) const;
    // A field of the table at index, its default when the argument is no table or the field is
    // missing or no number.
    double FieldNumber(int index, const char* field, double fallback) const;
    std::int64_t FieldInteger(int index, const char* field, std::int64_t fallback) const;

private:
    // Pushes the field (nil when the argument is no table) and returns its type.
    int PushField(int index, const char* field) const;
    double Finite(double value, const char* param) const;
    std::int64_t Rounded(double value, const char* param) const;

    lua_State* L;
    const char* name;
};
