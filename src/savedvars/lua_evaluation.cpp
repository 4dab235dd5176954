#include "savedvars/lua_evaluation.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

#include <fmt/format.h>
#include <lua.hpp>

#include "core/log.hpp"
#include "savedvars/conversion.hpp"

namespace velmora::savedvars {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Instructions between two looks at the clock.
constexpr int kHookInterval = 4096;

// Everything the allocator and the hook need; reached through the
// allocator's user pointer, so each interpreter has its own.
struct Budget {
    uint64_t used = 0;
    uint64_t peak = 0;
    uint64_t cap = 0;
    bool memoryRefused = false;
    SteadyClock::time_point deadline;
    std::chrono::milliseconds timeBudget{0};
    bool timedOut = false;
    uint32_t growths = 0;
    uint32_t comparisons = 0;  // of table.sort's default order
};

// Allocations between two looks at the clock. An instruction can be slow
// (string.rep building a large text), so the allocator watches the deadline
// too and, once it has passed, refuses to grow: every such instruction then
// fails at once and the hook gets to stop the chunk.
constexpr uint32_t kAllocationInterval = 256;

void* boundedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* budget = static_cast<Budget*>(ud);
    if (nsize == 0) {
        std::free(ptr);
        budget->used -= osize;
        return nullptr;
    }
    // Lua assumes shrinking never fails, so only growth is checked.
    if (nsize > osize) {
        if (++budget->growths % kAllocationInterval == 0 && SteadyClock::now() >= budget->deadline) {
            budget->timedOut = true;
        }
        if (budget->timedOut) return nullptr;
        if (budget->used - osize + nsize > budget->cap) {
            budget->memoryRefused = true;
            return nullptr;
        }
    }
    void* block = std::realloc(ptr, nsize);
    if (block == nullptr && nsize > osize) return nullptr;
    if (block == nullptr) return ptr;  // a failed shrink keeps the old block
    budget->used = budget->used - osize + nsize;
    if (budget->used > budget->peak) budget->peak = budget->used;
    return block;
}

Budget& budgetOf(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<Budget*>(ud);
}

void budgetHook(lua_State* L, lua_Debug*) {
    Budget& budget = budgetOf(L);
    if (!budget.timedOut && SteadyClock::now() < budget.deadline) return;
    budget.timedOut = true;
    // From now on every instruction fails, so a pcall inside the chunk cannot
    // swallow the error and carry on.
    lua_sethook(L, budgetHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "time budget exhausted");
}

int panicHandler(lua_State* L) {
    // Every call that can raise runs protected; reaching this is a bug.
    const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "?";
    log::info("lua panic: {}", message);
    std::abort();
}

void openLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void removeField(lua_State* L, const char* table, const char* name) {
    lua_getglobal(L, table);
    lua_pushnil(L);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// string.rep of an empty text, or a count of zero, loops inside one call
// without allocating, where neither the hook nor the memory cap can stop it.
int boundedRep(lua_State* L) {
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    if (length == 0 || luaL_checkinteger(L, 2) <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// xpcall runs its handler as ordinary code after unwinding. Lua 5.1 calls the
// handler of an error raised by the budget hook with hooks switched off, so a
// handler that loops would never be stopped.
constexpr std::string_view kXpcall = R"(
local pcall = pcall
local function finish(handler, ok, ...)
  if ok then return true, ... end
  local handled, result = pcall(handler, (...))
  if handled then return false, result end
  return false, "error in error handling"
end
xpcall = function(f, handler) return finish(handler, pcall(f)) end
)";

// Stops the chunk the way the hook does, from inside a C function.
int timeBudgetExhausted(lua_State* L, Budget& budget) {
    budget.timedOut = true;
    lua_sethook(L, budgetHook, LUA_MASKCOUNT, 1);
    return luaL_error(L, "time budget exhausted");
}

// table.sort without a comparator compares inside C, where no hook fires, and
// its quicksort goes quadratic on crafted input. It gets this comparator
// instead: the same order (metamethods included, the same error messages)
// with a look at the deadline as often as the hook looks.
int boundedLess(lua_State* L) {
    Budget& budget = budgetOf(L);
    if (budget.timedOut) return timeBudgetExhausted(L, budget);
    if (++budget.comparisons % kHookInterval == 0 && SteadyClock::now() >= budget.deadline) {
        return timeBudgetExhausted(L, budget);
    }
    lua_pushboolean(L, lua_lessthan(L, 1, 2));
    return 1;
}

// The library's sort (upvalue 1) with boundedLess as the default order. The
// argument checks are made here, where the caller's name for the function
// is known, with the library's messages; the library's own error gets the
// caller's position, as when the chunk called it directly.
int boundedSort(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    if (lua_isnoneornil(L, 2)) {
        lua_settop(L, 1);
        lua_pushcfunction(L, boundedLess);
    } else {
        luaL_checktype(L, 2, LUA_TFUNCTION);
        lua_settop(L, 2);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    if (lua_pcall(L, 2, 0, 0) == 0) return 0;
    constexpr std::string_view invalidOrder = "invalid order function for sorting";
    size_t length = 0;
    const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
    if (message != nullptr && std::string_view(message, length) == invalidOrder) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

// Replaces `table`.`name` by `bounded` with the original as its upvalue.
void wrapField(lua_State* L, const char* table, const char* name, lua_CFunction bounded) {
    lua_getglobal(L, table);
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, bounded, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// Runs protected: opens the allowed libraries and removes every function that
// reaches files, output or the loader; newproxy, whose finalisers Lua 5.1 runs
// with hooks switched off; and the pattern functions, which can recurse
// without limit or backtrack for hours inside one call where no hook fires.
int setUpSandbox(lua_State* L) {
    openLibrary(L, luaopen_base, "");
    openLibrary(L, luaopen_string, LUA_STRLIBNAME);
    openLibrary(L, luaopen_table, LUA_TABLIBNAME);
    openLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    for (const char* name : {"dofile", "loadfile", "load", "loadstring", "print", "newproxy"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    for (const char* name : {"find", "match", "gmatch", "gsub"}) removeField(L, LUA_STRLIBNAME, name);
    wrapField(L, LUA_STRLIBNAME, "rep", boundedRep);
    wrapField(L, LUA_TABLIBNAME, "sort", boundedSort);
    if (luaL_loadbuffer(L, kXpcall.data(), kXpcall.size(), "=xpcall") != 0) return lua_error(L);
    lua_call(L, 0, 0);
    return 0;
}

// Hands the text to the compiler in slices and stops at the deadline: the
// compiler runs no instructions, so the hook cannot bound it (long constant
// strings that collide in Lua 5.1's string hash make it quadratic).
struct ChunkReader {
    std::string_view text;
    size_t position = 0;
    Budget* budget = nullptr;
};

const char* readSlice(lua_State*, void* data, size_t* size) {
    constexpr size_t kSlice = 16 * 1024;
    auto* reader = static_cast<ChunkReader*>(data);
    if (reader->position >= reader->text.size() || SteadyClock::now() >= reader->budget->deadline) {
        if (reader->position < reader->text.size()) reader->budget->timedOut = true;
        *size = 0;
        return nullptr;
    }
    const size_t length = std::min(kSlice, reader->text.size() - reader->position);
    const char* slice = reader->text.data() + reader->position;
    reader->position += length;
    *size = length;
    return slice;
}

std::string errorText(lua_State* L) {
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        return std::string(text, length);
    }
    return "(error object is not a string)";
}

struct Walk {
    std::string_view name;
    int maxDepth = 0;
    int64_t entriesLeft = 0;
    TreeBuilder* builder = nullptr;
    Value result;
    bool tooLarge = false;
    bool outOfMemory = false;
};

Value scalar(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNIL: return Value();
        case LUA_TBOOLEAN: return Value::boolean(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER: return Value::number(lua_tonumber(L, index));
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return Value::string(std::string_view(text, length));
        }
        default: return Value::other();
    }
}

// Copies the table at the top of the stack. Uses only raw, non-allocating
// calls on a stack reserved in advance, so nothing here can raise a Lua error.
Value walkTable(lua_State* L, Walk& walk, int depth) {
    TreeBuilder& builder = *walk.builder;
    builder.beginTable();
    if (depth > walk.maxDepth) return builder.endTable();
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (--walk.entriesLeft < 0) {
            walk.tooLarge = true;
            lua_pop(L, 2);
            break;
        }
        const Value key = lua_type(L, -2) == LUA_TTABLE ? Value::other() : scalar(L, -2);
        const Value value = lua_type(L, -1) == LUA_TTABLE ? walkTable(L, walk, depth + 1) : scalar(L, -1);
        builder.add(key, value);
        lua_pop(L, 1);
        if (walk.tooLarge) {
            lua_pop(L, 1);
            break;
        }
    }
    return builder.endTable();
}

int walkGlobal(lua_State* L) {
    auto* walk = static_cast<Walk*>(lua_touserdata(L, 1));
    // Two slots per level plus slack, reserved before any C++ object exists.
    if (!lua_checkstack(L, 2 * walk->maxDepth + 16)) return luaL_error(L, "stack overflow");
    lua_pushlstring(L, walk->name.data(), walk->name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    try {
        walk->result = lua_type(L, -1) == LUA_TTABLE ? walkTable(L, *walk, 1) : scalar(L, -1);
    } catch (const std::bad_alloc&) {
        walk->outOfMemory = true;
    }
    return 0;
}

// The live interpreter as a conversion source: nodes are absolute stack
// indices. Only raw, non-allocating calls on a reserved stack, so nothing can
// raise a Lua error; entries beyond the budget stop the conversion.
class LuaSource {
public:
    using Node = int;
    struct BudgetExceeded {};

    LuaSource(lua_State* L, int64_t entries) : L_(L), entriesLeft_(entries) {}

    ValueKind kind(Node index) const {
        switch (lua_type(L_, index)) {
            case LUA_TNIL: return ValueKind::Nil;
            case LUA_TBOOLEAN: return ValueKind::Boolean;
            case LUA_TNUMBER: return ValueKind::Number;
            case LUA_TSTRING: return ValueKind::String;
            case LUA_TTABLE: return ValueKind::Table;
            default: return ValueKind::Other;
        }
    }
    double number(Node index) const { return lua_tonumber(L_, index); }
    std::string_view string(Node index) const {
        size_t length = 0;
        const char* text = lua_tolstring(L_, index, &length);
        return std::string_view(text, length);
    }
    bool boolean(Node index) const { return lua_toboolean(L_, index) != 0; }

    template <typename F>
    void forEach(Node table, F&& f) {
        lua_pushnil(L_);
        while (lua_next(L_, table) != 0) {
            if (--entriesLeft_ < 0) throw BudgetExceeded{};
            const int top = lua_gettop(L_);
            f(top - 1, top);
            lua_settop(L_, top - 1);
        }
    }

private:
    lua_State* L_;
    int64_t entriesLeft_;
};

// The layout is at most this deep; two slots per level plus slack.
constexpr int kConversionStackSlots = 64;

struct Conversion {
    std::string_view name;
    int64_t entryBudget = 0;
    ValueKind kind = ValueKind::Nil;
    model::AccountData account;
    bool tooLarge = false;
    bool outOfMemory = false;
};

int convertGlobal(lua_State* L) {
    auto* conversion = static_cast<Conversion*>(lua_touserdata(L, 1));
    if (!lua_checkstack(L, kConversionStackSlots)) return luaL_error(L, "stack overflow");
    lua_pushlstring(L, conversion->name.data(), conversion->name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    LuaSource source(L, conversion->entryBudget);
    conversion->kind = source.kind(lua_gettop(L));
    if (conversion->kind != ValueKind::Table) return 0;
    try {
        conversion->account = conversion::Converter<LuaSource>(source).account(lua_gettop(L));
    } catch (const LuaSource::BudgetExceeded&) {
        conversion->tooLarge = true;
    } catch (const std::bad_alloc&) {
        conversion->outOfMemory = true;
    }
    return 0;
}

std::string tooLargeMessage(std::string_view name) {
    return std::string(name) + " repeats shared or cyclic tables beyond what the file can hold";
}

std::string mebibytes(uint64_t bytes) { return fmt::format("{} MiB", (bytes + (1 << 20) - 1) >> 20); }

}  // namespace

struct LuaEvaluation::State {
    Budget budget;
    int maxTableDepth = 0;
    lua_State* L = nullptr;

    ~State() {
        if (L != nullptr) lua_close(L);
    }
};

LuaEvaluation::LuaEvaluation(std::unique_ptr<State> state) : state_(std::move(state)) {}
LuaEvaluation::LuaEvaluation(LuaEvaluation&&) noexcept = default;
LuaEvaluation& LuaEvaluation::operator=(LuaEvaluation&&) noexcept = default;
LuaEvaluation::~LuaEvaluation() = default;

Result<LuaEvaluation> LuaEvaluation::run(std::string_view text, std::string_view chunkName,
                                         const ReaderLimits& limits) {
    if (!text.empty() && text.front() == LUA_SIGNATURE[0]) return fail("binary chunks are not accepted");

    auto state = std::make_unique<State>();
    Budget& budget = state->budget;
    budget.cap = limits.memoryCap(text.size());
    budget.timeBudget = limits.timeBudget;
    budget.deadline = SteadyClock::now() + limits.timeBudget;
    state->maxTableDepth = limits.maxTableDepth;

    state->L = lua_newstate(boundedAlloc, &budget);
    if (state->L == nullptr) return fail("cannot create the Lua interpreter");
    lua_State* L = state->L;
    lua_atpanic(L, panicHandler);

    auto failure = [&](std::string message) {
        if (budget.timedOut) {
            message = fmt::format("evaluation exceeded its time budget of {} ms", budget.timeBudget.count());
        } else if (budget.memoryRefused && message == "not enough memory") {
            message = fmt::format("evaluation needs more than {} of memory", mebibytes(budget.cap));
        }
        return fail(std::move(message));
    };

    if (lua_cpcall(L, setUpSandbox, nullptr) != 0) return failure(errorText(L));
    lua_sethook(L, budgetHook, LUA_MASKCOUNT, kHookInterval);

    std::string name = "=";
    name += chunkName;
    ChunkReader reader{text, 0, &budget};
    const int loaded = lua_load(L, readSlice, &reader, name.c_str());
    // A compile cut short at the deadline may still have been valid Lua.
    if (loaded != 0 || budget.timedOut) return failure(loaded != 0 ? errorText(L) : std::string());
    if (lua_pcall(L, 0, 0, 0) != 0) return failure(errorText(L));
    lua_settop(L, 0);
    // Reading the result runs no Lua code and allocates next to nothing; the
    // bounds end here, so a chunk that stopped just short of them still reads.
    lua_sethook(L, nullptr, 0, 0);
    budget.deadline = SteadyClock::time_point::max();
    budget.cap = UINT64_MAX;
    return LuaEvaluation(std::move(state));
}

Result<Document> LuaEvaluation::global(std::string_view name) {
    lua_State* L = state_->L;
    Document document;
    TreeBuilder builder(document.arena);
    Walk walk;
    walk.name = name;
    walk.maxDepth = state_->maxTableDepth;
    walk.builder = &builder;
    walk.entriesLeft = entryBudget();
    if (lua_cpcall(L, walkGlobal, &walk) != 0) {
        std::string message = errorText(L);
        lua_settop(L, 0);
        return fail(std::move(message));
    }
    if (walk.outOfMemory) return fail("not enough memory to copy " + std::string(name));
    if (walk.tooLarge) return fail(tooLargeMessage(name));
    document.root = walk.result;
    return document;
}

Result<model::AccountData> LuaEvaluation::toAccountData(std::string_view name) {
    lua_State* L = state_->L;
    Conversion conversion;
    conversion.name = name;
    conversion.entryBudget = entryBudget();
    if (lua_cpcall(L, convertGlobal, &conversion) != 0) {
        std::string message = errorText(L);
        lua_settop(L, 0);
        return failWrapped(kEvaluationFailed, Error(std::move(message)));
    }
    if (conversion.outOfMemory) {
        return failWrapped(kEvaluationFailed, Error("not enough memory to convert " + std::string(name)));
    }
    if (conversion.tooLarge) return failWrapped(kEvaluationFailed, Error(tooLargeMessage(name)));
    if (conversion.kind == ValueKind::Nil) return fail(std::string(name) + " not found in file");
    if (conversion.kind != ValueKind::Table) return fail(std::string(name) + " is not a table");
    return std::move(conversion.account);
}

int64_t LuaEvaluation::entryBudget() const {
    // Every distinct table entry occupies at least 16 bytes of interpreter
    // memory, so a walk can only exceed this by meeting tables again.
    return static_cast<int64_t>(state_->budget.used / 16) + 1024;
}

uint64_t LuaEvaluation::peakMemory() const { return state_->budget.peak; }

}  // namespace velmora::savedvars
