#include "macros/MacroSandbox.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "macros/LuaBinding.h"
#include "macros/MacroEngine.h"
#include "macros/PatternCost.h"

void SetMacroRunContext(lua_State* L, MacroRunContext* ctx) {
    std::memcpy(lua_getextraspace(L), &ctx, sizeof ctx);
}

MacroRunContext* GetMacroRunContext(lua_State* L) {
    MacroRunContext* ctx = nullptr;
    std::memcpy(&ctx, lua_getextraspace(L), sizeof ctx);
    return ctx;
}

bool MacroAbortRequested(lua_State* L) {
    const MacroRunContext* ctx = GetMacroRunContext(L);
    return ctx != nullptr && ctx->abortFlag != nullptr && ctx->abortFlag->load();
}

namespace {

// A protected call that failed while the run is being aborted does not catch: an abort error (the
// watchdog's or a wait's) goes on as it is, any other error gives way to the watchdog's, since it
// is the abort that ends the run.
[[noreturn]] void RaiseWhileAborting(lua_State* L) {
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    if (text != nullptr && std::strstr(text, kMacroAbortText) != nullptr) lua_error(L);
    luaL_error(L, "%s", kWatchdogAbortText);
    std::abort();  // not reached: luaL_error does not return
}

// pcall and xpcall let an error through while the run is being aborted, so a script cannot catch
// the watchdog's or a wait's abort and keep going.
int FinishProtectedCall(lua_State* L, int status, int extra) {
    if (status != LUA_OK) {
        if (MacroAbortRequested(L)) RaiseWhileAborting(L);
        lua_pushboolean(L, 0);
        lua_pushvalue(L, -2);
        return 2;
    }
    return lua_gettop(L) - extra;
}

int SandboxPcall(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushboolean(L, 1);
    lua_insert(L, 1);
    const int status = lua_pcall(L, lua_gettop(L) - 2, LUA_MULTRET, 0);
    return FinishProtectedCall(L, status, 0);
}

// The script's message handler runs only while no abort is requested; once it is, the error goes
// through as it is, so a handler that loops or fails again cannot hold the run.
int GuardedMessageHandler(lua_State* L) {
    lua_settop(L, 1);
    if (MacroAbortRequested(L)) return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

int SandboxXpcall(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, GuardedMessageHandler, 1);
    lua_replace(L, 2);
    lua_pushboolean(L, 1);
    lua_pushvalue(L, 1);
    lua_rotate(L, 3, 2);  // [f, handler, true, f, args...]
    const int status = lua_pcall(L, n - 2, LUA_MULTRET, 2);
    return FinishProtectedCall(L, status, 2);
}

// ---- Weak tables ---------------------------------------------------------------------------
// A table with weak keys is an ephemeron table: the collector converges such tables in its atomic
// phase, one C phase without a hook, and a chain of keys each reachable only through the value of
// the one before costs it time quadratic in the chain's length (80 000 links: 26 s). Macros get no
// weak tables: "__mode" is refused in every table that is (or becomes) a metatable. Lua reads
// "__mode" at every collection, so the check at setmetatable is not enough: such a table is sealed
// as well. Its own metatable becomes the sandbox's seal, whose "__newindex" refuses "__mode" (a key
// the table lacks is always written through it), and rawset refuses it too. The seal is hidden
// from getmetatable and cannot be replaced, so a table that serves as a metatable cannot have a
// metatable of its own.
char sealKey;

constexpr char kWeakTableText[] = "__mode (tablas débiles) no está permitido en macros";
constexpr char kOwnMetatableText[] =
    "setmetatable: una tabla usada como metatabla no puede tener metatabla propia en macros";

bool IsModeKey(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING) return false;
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string_view(text, length) == "__mode";
}

// True when the value at index carries the seal as its metatable.
bool IsSealed(lua_State* L, int index) {
    if (!lua_getmetatable(L, index)) return false;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &sealKey);
    const bool sealed = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return sealed;
}

int SealedNewindex(lua_State* L) {
    if (IsModeKey(L, 2)) return luaL_error(L, "%s", kWeakTableText);
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

void CreateSeal(lua_State* L) {
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, SealedNewindex);
    lua_setfield(L, -2, "__newindex");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &sealKey);
}

// Finalizers run inside the collector and at close, out of the watchdog's reach: a metatable
// carrying "__gc" is refused. Lua marks an object for finalization only here, so adding "__gc"
// to the metatable afterwards has no effect. Weak modes: see above.
int SandboxSetmetatable(lua_State* L) {
    const int kind = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argexpected(L, kind == LUA_TNIL || kind == LUA_TTABLE, 2, "nil or table");
    if (IsSealed(L, 1)) {
        // It has no metatable as far as the script can tell; the seal stays.
        if (kind == LUA_TNIL) {
            lua_settop(L, 1);
            return 1;
        }
        return luaL_error(L, "%s", kOwnMetatableText);
    }
    bool sealNeeded = false;
    if (kind == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        const bool finalizer = lua_rawget(L, 2) != LUA_TNIL;
        lua_pushliteral(L, "__mode");
        const bool weak = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 2);
        if (finalizer) return luaL_error(L, "setmetatable: __gc no está permitido en macros");
        if (weak) return luaL_error(L, "setmetatable: %s", kWeakTableText);
        // Its own metatable: the seal would be replaced at once.
        if (lua_rawequal(L, 1, 2)) return luaL_error(L, "%s", kOwnMetatableText);
        if (!IsSealed(L, 2)) {
            if (lua_getmetatable(L, 2)) return luaL_error(L, "%s", kOwnMetatableText);
            sealNeeded = true;
        }
    }
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL)
        return luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    if (sealNeeded) {
        lua_rawgetp(L, LUA_REGISTRYINDEX, &sealKey);
        lua_setmetatable(L, 2);
    }
    lua_setmetatable(L, 1);
    return 1;
}

// Lua's getmetatable, except that the seal reads as no metatable.
int SandboxGetmetatable(lua_State* L) {
    luaL_checkany(L, 1);
    if (!lua_getmetatable(L, 1) || IsSealed(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    luaL_getmetafield(L, 1, "__metatable");
    return 1;
}

// Lua's rawset, except that "__mode" cannot be written into a sealed table.
int SandboxRawset(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    if (IsModeKey(L, 2) && IsSealed(L, 1)) return luaL_error(L, "rawset: %s", kWeakTableText);
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 1;
}
// ---- End of weak tables ----------------------------------------------------------------------

// A library function runs inside one C call, where the count hook cannot see: a loop calling a
// costly one (a sort, a pattern search) would outlive an abort by up to a thousand calls. Each
// checks the abort first, then runs the library's own function in this same call, so Lua's
// messages still name the function as the script called it.
int AbortCheckedLibraryCall(lua_State* L) {
    if (MacroAbortRequested(L)) return luaL_error(L, "%s", kWatchdogAbortText);
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// Puts the abort check in front of every C function of the library table on top of the stack.
void CheckAbortBeforeEachCall(lua_State* L) {
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_iscfunction(L, -1) && lua_type(L, -2) == LUA_TSTRING) {
            // A function with upvalues of its own would see the stand-in's instead: left as it is.
            if (lua_getupvalue(L, -1, 1) != nullptr) {
                lua_pop(L, 1);
            } else {
                lua_pushvalue(L, -2);                             // key
                lua_pushvalue(L, -2);                             // the library's function
                lua_pushcclosure(L, AbortCheckedLibraryCall, 1);  // its checked stand-in
                lua_rawset(L, -5);  // replacing an existing key keeps lua_next valid
            }
        }
        lua_pop(L, 1);
    }
}

// ---- Table functions bounded by their range -----------------------------------------------------
// table.move, insert, remove, concat, sort and unpack each loop over a range inside one C call,
// where neither the count hook nor the abort check above can reach, and the range comes from the
// script (or from its "__len"): table.move({}, 1, 1e15, 2) would run for days. No table within the
// memory cap holds more elements than this (an array slot takes 16 bytes), so a longer range spans
// only holes and is refused. Within the bound, the library's own function does the work.
constexpr lua_Unsigned kMaxTableRange = kMacroMemoryLimitBytes / 16;
// Lua follows at most this many "__index" or "__newindex" links for one missing key.
constexpr lua_Unsigned kMaxMetaChain = 2000;

// How many links a missing key may follow from the value at idx through field, as Lua follows
// them: on through tables and other values, ending at a function or at a value without it.
lua_Unsigned MetaChainLength(lua_State* L, int idx, const char* field) {
    lua_pushvalue(L, idx);
    lua_Unsigned links = 0;
    while (links < kMaxMetaChain && luaL_getmetafield(L, -1, field) != LUA_TNIL) {
        ++links;
        lua_replace(L, -2);
        if (lua_isfunction(L, -1)) break;
    }
    lua_pop(L, 1);
    return links;
}

// What one element costs the library's loop, in table lookups: a chain of "__index" tables makes
// each read of a hole walk the chain, so the bound shrinks by the chains the loop reads and writes
// through.
lua_Unsigned ElementCost(lua_State* L, int readFrom, int writeTo) {
    lua_Unsigned cost = 1;
    if (readFrom != 0) cost += MetaChainLength(L, readFrom, "__index");
    if (writeTo != 0) cost += MetaChainLength(L, writeTo, "__newindex");
    return cost;
}

// Raises "table.<name>: rango demasiado grande" when [first, last] holds more elements than the
// bound allows at this cost per element.
void CheckTableRange(lua_State* L, const char* name, lua_Integer first, lua_Integer last, lua_Unsigned cost) {
    if (last >= first &&
        static_cast<lua_Unsigned>(last) - static_cast<lua_Unsigned>(first) >= kMaxTableRange / cost)
        luaL_error(L, "table.%s: rango demasiado grande", name);
}

int FrozenLength(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}

// The library takes the length itself: a "__len" that answers small to the check and huge to the
// library would slip through. So a table with "__len" is handed over as an empty view whose length
// is the one checked and whose reads and writes go to the table (and on through its metamethods).
void FreezeLength(lua_State* L, lua_Integer length) {
    if (luaL_getmetafield(L, 1, "__len") == LUA_TNIL) return;  // the raw length stays as it is
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 3);
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushinteger(L, length);
    lua_pushcclosure(L, FrozenLength, 1);
    lua_setfield(L, -2, "__len");
    lua_setmetatable(L, -2);
    lua_replace(L, 1);
}

// Each stand-in checks the abort (the check above passes over functions with upvalues), reads its
// arguments as the library does, and runs the library's function (upvalue 1) in this same call, so
// Lua's messages still name the function as the script called it.
int CallTableLibrary(lua_State* L) {
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

void CheckAbortInTableCall(lua_State* L) {
    if (MacroAbortRequested(L)) luaL_error(L, "%s", kWatchdogAbortText);
}

int BoundedMove(lua_State* L) {
    CheckAbortInTableCall(L);
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_checkinteger(L, 3);
    luaL_checkinteger(L, 4);
    CheckTableRange(L, "move", first, last, ElementCost(L, 1, lua_isnoneornil(L, 5) ? 1 : 5));
    return CallTableLibrary(L);
}

// insert(t, pos, v) moves t[pos .. #t] up by one; insert(t, v) moves nothing.
int BoundedInsert(lua_State* L) {
    CheckAbortInTableCall(L);
    if (!lua_istable(L, 1)) return CallTableLibrary(L);  // which refuses it
    const lua_Integer size = luaL_len(L, 1);
    if (lua_gettop(L) == 3) {
        const lua_Integer pos = luaL_checkinteger(L, 2);
        // A position out of [1, #t + 1] is the library's own error.
        if (static_cast<lua_Unsigned>(pos) - 1u < static_cast<lua_Unsigned>(size) + 1u)
            CheckTableRange(L, "insert", pos, size, ElementCost(L, 1, 1));
    }
    FreezeLength(L, size);
    return CallTableLibrary(L);
}

// remove(t, pos) moves t[pos + 1 .. #t] down by one.
int BoundedRemove(lua_State* L) {
    CheckAbortInTableCall(L);
    if (!lua_istable(L, 1)) return CallTableLibrary(L);
    const lua_Integer size = luaL_len(L, 1);
    const lua_Integer pos = luaL_optinteger(L, 2, size);
    if (pos == size || static_cast<lua_Unsigned>(pos) - 1u <= static_cast<lua_Unsigned>(size))
        CheckTableRange(L, "remove", pos, size, ElementCost(L, 1, 1));
    FreezeLength(L, size);
    return CallTableLibrary(L);
}

int BoundedConcat(lua_State* L) {
    CheckAbortInTableCall(L);
    if (!lua_istable(L, 1)) return CallTableLibrary(L);
    const lua_Integer size = luaL_len(L, 1);
    luaL_optlstring(L, 2, "", nullptr);
    const lua_Integer first = luaL_optinteger(L, 3, 1);
    CheckTableRange(L, "concat", first, luaL_optinteger(L, 4, size), ElementCost(L, 1, 0));
    FreezeLength(L, size);
    return CallTableLibrary(L);
}

// The library sorts t[1 .. #t]; it only refuses 2^31 elements and more.
int BoundedSort(lua_State* L) {
    CheckAbortInTableCall(L);
    if (!lua_istable(L, 1)) return CallTableLibrary(L);
    const lua_Integer size = luaL_len(L, 1);
    CheckTableRange(L, "sort", 1, size, ElementCost(L, 1, 1));
    FreezeLength(L, size);
    return CallTableLibrary(L);
}

// The library's unpack refuses more results than the stack takes, but each may walk a chain. The
// length is passed on as the explicit end, so it is taken only once.
int BoundedUnpack(lua_State* L) {
    CheckAbortInTableCall(L);
    const lua_Integer first = luaL_optinteger(L, 2, 1);
    const lua_Integer last = lua_isnoneornil(L, 3) ? luaL_len(L, 1) : luaL_checkinteger(L, 3);
    CheckTableRange(L, "unpack", first, last, ElementCost(L, 1, 0));
    lua_settop(L, 2);
    lua_pushinteger(L, last);
    return CallTableLibrary(L);
}

// Replaces the range-driven functions of the table library (on top of the stack) by their stand-ins.
void BoundTableRanges(lua_State* L) {
    const std::pair<const char*, lua_CFunction> standIns[] = {
        {"move", BoundedMove},     {"insert", BoundedInsert}, {"remove", BoundedRemove},
        {"concat", BoundedConcat}, {"sort", BoundedSort},     {"unpack", BoundedUnpack},
    };
    for (const auto& [name, standIn] : standIns) {
        lua_getfield(L, -1, name);
        lua_pushcclosure(L, standIn, 1);
        lua_setfield(L, -2, name);
    }
}
// ---- End of the table functions bounded by their range -------------------------------------------
// string.rep loops once per repetition inside one C call. A result with at least one byte per
// repetition is bounded by the memory cap (its buffer is taken before the loop), but an empty string
// with an empty separator makes every repetition free: string.rep('', math.maxinteger) would loop
// for ever. Such a result is the empty string, and it is given without the loop.
int BoundedRep(lua_State* L) {
    if (MacroAbortRequested(L)) return luaL_error(L, "%s", kWatchdogAbortText);
    std::size_t length = 0, separatorLength = 0;
    luaL_checklstring(L, 1, &length);
    luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &separatorLength);
    if (length == 0 && separatorLength == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

bool IsStringLike(lua_State* L, int index) {
    const int kind = lua_type(L, index);
    return kind == LUA_TSTRING || kind == LUA_TNUMBER;
}

// Where find, match and gmatch begin in a subject of `length` bytes, as Lua reads their init
// (argument 3): 1-based, negative from the end, clamped to the subject. An init Lua cannot read
// is its own error: counted from the first byte.
std::size_t StartOffset(lua_State* L, std::size_t length) {
    if (lua_isnoneornil(L, 3)) return 0;
    int isInteger = 0;
    const lua_Integer init = lua_tointegerx(L, 3, &isInteger);
    if (!isInteger) return 0;
    const auto size = static_cast<lua_Integer>(length);
    lua_Integer first = 1;
    if (init > 0) {
        first = init;
    } else if (init < 0 && init >= -size) {
        first = size + init + 1;
    }
    return static_cast<std::size_t>(std::min(first - 1, size));
}

// The pattern functions can run long inside one call even when called once: besides the abort
// check, a call whose worst case is too long is refused. Being closures, they are left alone by
// the general abort check, so they make it themselves.
int GuardedPatternCall(lua_State* L) {
    if (MacroAbortRequested(L)) return luaL_error(L, "%s", kWatchdogAbortText);
    const auto call = static_cast<PatternCall>(lua_tointeger(L, lua_upvalueindex(2)));
    if (IsStringLike(L, 1) && IsStringLike(L, 2)) {
        std::size_t subjectLength = 0, patternLength = 0;
        const char* subject = lua_tolstring(L, 1, &subjectLength);  // Lua's function converts too
        const char* pattern = lua_tolstring(L, 2, &patternLength);
        const bool plain = call == PatternCall::Find && lua_toboolean(L, 4);
        const std::size_t start = call == PatternCall::Gsub ? 0 : StartOffset(L, subjectLength);
        if (PatternCostBound({subject + start, subjectLength - start}, {pattern, patternLength}, call,
                             plain) > kPatternCostBudget)
            return luaL_error(L, "%s", kPatternTooCostlyText);
    }
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// s:find(...) reaches the same table through the string metatable's __index.
void GuardPatternFunctions(lua_State* L) {
    lua_getglobal(L, LUA_STRLIBNAME);
    const std::pair<const char*, PatternCall> functions[] = {
        {"find", PatternCall::Find},
        {"match", PatternCall::Match},
        {"gmatch", PatternCall::Gmatch},
        {"gsub", PatternCall::Gsub},
    };
    for (const auto& [name, call] : functions) {
        lua_getfield(L, -1, name);
        lua_pushinteger(L, static_cast<lua_Integer>(call));
        lua_pushcclosure(L, GuardedPatternCall, 2);
        lua_setfield(L, -2, name);
    }
    lua_getfield(L, -1, "rep");
    lua_pushcclosure(L, BoundedRep, 1);
    lua_setfield(L, -2, "rep");
    lua_pop(L, 1);
}

void OpenLibrary(lua_State* L, const char* name, lua_CFunction open) {
    luaL_requiref(L, name, open, 1);
    lua_pop(L, 1);
}

// What "Message" and "print" may still add in this run (unbounded for a state without a run).
std::size_t OutputRoom(lua_State* L) {
    const MacroRunContext* ctx = GetMacroRunContext(L);
    if (ctx == nullptr || ctx->output == nullptr) return SIZE_MAX;
    const std::size_t added = ctx->output->size() - std::min(ctx->outputStart, ctx->output->size());
    return ctx->outputLimit - std::min(ctx->outputLimit, added);
}

// Checked while a line is built too, so one print of many large values cannot fill the heap.
void RequireOutputRoom(lua_State* L, std::size_t size) {
    if (size <= OutputRoom(L)) return;
    throw MacroError("salida del macro demasiado larga (límite " +
                     std::to_string(GetMacroRunContext(L)->outputLimit) + " bytes)");
}

void AppendOutput(lua_State* L, std::string_view text) {
    MacroRunContext* ctx = GetMacroRunContext(L);
    if (ctx == nullptr || ctx->output == nullptr) return;
    RequireOutputRoom(L, text.size());
    ctx->output->append(text);
}

int LuaMessage(lua_State* L) {
    MacroRunContext* ctx = GetMacroRunContext(L);
    const int kind = lua_type(L, 1);
    std::string_view text;
    if (kind == LUA_TSTRING || kind == LUA_TNUMBER) {
        lua_pushvalue(L, 1);  // tolstring converts a number in place: work on a copy
        std::size_t length = 0;
        const char* data = lua_tolstring(L, -1, &length);
        text = std::string_view(data, length);
    }
    // The limit first, as print does: a text too long for it is never copied.
    RequireOutputRoom(L, text.size() + 1);
    if (ctx == nullptr || ctx->output == nullptr) return 0;
    ctx->output->append(text);
    ctx->output->push_back('\n');
    return 0;
}

int LuaPrint(lua_State* L) {
    const int n = lua_gettop(L);
    std::string line;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) line.push_back('\t');
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
            if (MacroAbortRequested(L)) RaiseWhileAborting(L);
            lua_pop(L, 1);
            continue;
        }
        std::size_t length = 0;
        if (const char* text = lua_tolstring(L, -1, &length)) {
            RequireOutputRoom(L, line.size() + length);
            line.append(text, length);
        }
        lua_pop(L, 1);
    }
    line.push_back('\n');
    AppendOutput(L, line);
    return 0;
}

}  // namespace

void OpenSandbox(lua_State* L) {
    OpenLibrary(L, LUA_GNAME, luaopen_base);
    OpenLibrary(L, LUA_STRLIBNAME, luaopen_string);
    OpenLibrary(L, LUA_TABLIBNAME, luaopen_table);
    OpenLibrary(L, LUA_MATHLIBNAME, luaopen_math);
    OpenLibrary(L, LUA_UTF8LIBNAME, luaopen_utf8);
    for (const char* name : {"dofile", "loadfile", "load", "loadstring", "require", "collectgarbage"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    // The library is built with 5.3 compatibility; macros run without it.
    lua_getglobal(L, LUA_MATHLIBNAME);
    for (const char* name : {"atan2", "cosh", "sinh", "tanh", "pow", "frexp", "ldexp", "log10"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
    // Before the abort check goes in, which passes over these stand-ins: they check it themselves.
    lua_getglobal(L, LUA_TABLIBNAME);
    BoundTableRanges(L);
    lua_pop(L, 1);
    // Before the general abort check, which leaves these closures as they are.
    GuardPatternFunctions(L);
    for (const char* name : {LUA_STRLIBNAME, LUA_TABLIBNAME, LUA_UTF8LIBNAME}) {
        lua_getglobal(L, name);
        CheckAbortBeforeEachCall(L);
        lua_pop(L, 1);
    }
    lua_register(L, "pcall", SandboxPcall);
    lua_register(L, "xpcall", SandboxXpcall);
    lua_register(L, "setmetatable", SandboxSetmetatable);
    lua_register(L, "getmetatable", SandboxGetmetatable);
    lua_register(L, "rawset", SandboxRawset);
    CreateSeal(L);
}

void RegisterOutputFunctions(lua_State* L) {
    lua_register(L, "Message", LuaTrampoline<LuaMessage>);
    lua_register(L, "print", LuaTrampoline<LuaPrint>);
}

void WatchdogHook(lua_State* L, lua_Debug* ar) {
    if (!MacroAbortRequested(L)) return;
    if (ar->event == LUA_HOOKCALL || ar->event == LUA_HOOKTAILCALL) {
        // A call from the script's own code is left to the count below and to the API's waits,
        // which end with their own "macro abortado". A call from a C function (a sort's comparator,
        // gsub's replacement, a metamethod a library function runs into) is where a long C call
        // goes on without running one instruction: it ends here.
        // The message handler runs for every error on its way out, the API's "macro abortado"
        // included: it passes.
        lua_getinfo(L, "f", ar);
        const lua_CFunction callee = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        if (callee == DefaultMessageHandler || callee == GuardedMessageHandler) return;
        lua_Debug caller;
        if (lua_getstack(L, 1, &caller) == 0 || lua_getinfo(L, "S", &caller) == 0 ||
            std::strcmp(caller.what, "C") != 0)
            return;
    }
    // Once aborting, look before every instruction: the error unwinds through to-be-closed
    // variables, and a "__close" that declares another one before it loops would otherwise get a
    // thousand instructions per link and keep the chain going without end.
    lua_sethook(L, WatchdogHook, kWatchdogHookMask, 1);
    luaL_error(L, "%s", kWatchdogAbortText);
}
