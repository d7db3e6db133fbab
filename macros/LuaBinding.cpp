/*
 * Gives macros a Lua state whose memory is counted and capped, and turns script arguments into C++
 * values. LuaState passes its account to CappedLuaAlloc as the allocator's opaque pointer, so the
 * count follows the blocks Lua takes and returns. MacroArgs is lenient about types, using zero or
 * the fallback, but a floating-point value that is not finite or exceeds float range throws
 * MacroError, which LuaTrampoline raises in the script.
 */
#include "macros/LuaBinding.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

void* CappedLuaAlloc(void* account, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* memory = static_cast<LuaState::MemoryAccount*>(account);
    // Without a block, oldSize carries the kind of object, not a size.
    const std::size_t held = block != nullptr ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        memory->used -= held;
        return nullptr;
    }
    // Used never exceeds limit, so this subtraction cannot wrap. With limit 100 and used 90,
    // growing a block from 20 to 35 needs 15 against 10 left and is refused, the old block staying
    // valid. Shrinking skips the test.
    if (newSize > held && newSize - held > memory->limit - memory->used) return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown == nullptr) return nullptr;
    memory->used = memory->used - held + newSize;
    return grown;
}

namespace {

// Lua calls this for an error outside a protected call and would abort the process if it returned;
// throwing hands control back to C++ instead.
int ThrowingPanic(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    throw std::runtime_error(text != nullptr ? text : "unprotected error in call to Lua API");
}

}  // namespace

LuaState::LuaState(std::size_t memoryLimitBytes) {
    memory.limit = memoryLimitBytes;
    state = lua_newstate(CappedLuaAlloc, &memory);
    if (state == nullptr) throw std::bad_alloc();
    // Whatever a user keeps in the extra space starts out null.
    std::memset(lua_getextraspace(state), 0, LUA_EXTRASPACE);
    lua_atpanic(state, ThrowingPanic);
}

LuaState::~LuaState() {
    // Closing frees the remaining objects through CappedLuaAlloc, which still writes to memory;
    // that member outlives this body.
    lua_close(state);
}

int DefaultMessageHandler(lua_State* L) {
    const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : kUnknownErrorHandlerText;
    // Level 1 leaves this handler out of the trace. Lua runs it before unwinding, so the failing
    // calls are still on the stack.
    luaL_traceback(L, L, text, 1);
    return 1;
}

void CallProtected(lua_State* L, lua_CFunction fn, void* userdata) {
    lua_pushcfunction(L, fn);
    lua_pushlightuserdata(L, userdata);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        const char* text = lua_tostring(L, -1);
        // Copied before the pop, since Lua may collect the string once it leaves the stack.
        std::string message = text != nullptr ? text : "error desconocido";
        lua_pop(L, 1);
        throw std::runtime_error(message);
    }
}

bool IsMacroFinite(double value) {
    return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

std::int64_t RoundToInteger(double value) {
    const double rounded = std::round(value);
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    // Casting an out-of-range double is undefined, so the limits are tested first; -2^63 itself
    // fits, hence the strict comparison below.
    if (rounded >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (rounded < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

int ClampToInt(std::int64_t value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

double MacroArgs::Finite(double value, const char* param) const {
    if (!IsMacroFinite(value))
        throw MacroError(std::string(name) + ": " + param + " debe ser un número finito");
    return value;
}

std::int64_t MacroArgs::Rounded(double value, const char* param) const {
    return RoundToInteger(Finite(value, param));
}

double MacroArgs::Number(int index, const char* param) const {
    int isNumber = 0;
    const lua_Number value = lua_tonumberx(L, index, &isNumber);
    return isNumber ? Finite(value, param) : 0.0;
}

std::int64_t MacroArgs::Integer(int index, const char* param) const {
    // Read directly, because a double cannot hold every integer above 2^53. The string "2.5" goes
    // on below and becomes 3.
    if (lua_isinteger(L, index)) return lua_tointeger(L, index);
    int isNumber = 0;
    const lua_Number value = lua_tonumberx(L, index, &isNumber);
    return isNumber ? Rounded(value, param) : 0;
}

double MacroArgs::OptNumber(int index, const char* param, double fallback) const {
    if (lua_type(L, index) != LUA_TNUMBER) return fallback;
    return Finite(lua_tonumber(L, index), param);
}

std::int64_t MacroArgs::OptInteger(int index, const char* param, std::int64_t fallback) const {
    if (lua_type(L, index) != LUA_TNUMBER) return fallback;
    return Integer(index, param);
}

std::string MacroArgs::OptString(int index, const std::string& fallback) const {
    if (lua_type(L, index) != LUA_TSTRING) return fallback;
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

int MacroArgs::PushField(int index, const char* field) const {
    if (lua_type(L, index) != LUA_TTABLE) {
        lua_pushnil(L);
        return LUA_TNIL;
    }
    // Honours __index: a script's own error there passes through as a Lua error.
    return lua_getfield(L, index, field);
}

double MacroArgs::FieldNumber(int index, const char* field, double fallback) const {
    const bool present = PushField(index, field) == LUA_TNUMBER;
    const double value = present ? lua_tonumber(L, -1) : fallback;
    lua_pop(L, 1);
    // Checked only after the pop, so a throw leaves the stack balanced; the fallback is returned
    // unchecked.
    return present ? Finite(value, field) : value;
}

std::int64_t MacroArgs::FieldInteger(int index, const char* field, std::int64_t fallback) const {
    if (PushField(index, field) != LUA_TNUMBER) {
        lua_pop(L, 1);
        return fallback;
    }
    // All three are read before the pop removes the value. For 2.5, asInteger is 0 and unused; the
    // result is 3.
    const bool integer = lua_isinteger(L, -1);
    const lua_Integer asInteger = lua_tointeger(L, -1);
    const lua_Number asNumber = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return integer ? asInteger : Rounded(asNumber, field);
}
