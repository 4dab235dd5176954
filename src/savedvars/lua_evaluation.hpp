#pragma once
// A fresh, sandboxed Lua 5.1 interpreter that runs one chunk of text: only the
// base (without dofile, loadfile, load, loadstring, print, newproxy), string
// (without the pattern functions), table and math libraries; memory capped by a custom
// allocator; running time bounded by an instruction-count hook. Binary
// (precompiled) chunks are refused; table.sort's default order watches the
// clock too. The interpreter is closed when the object
// goes away.

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/result.hpp"
#include "model/account.hpp"
#include "savedvars/limits.hpp"
#include "savedvars/value.hpp"

namespace velmora::savedvars {

// The context of every evaluation failure.
inline constexpr std::string_view kEvaluationFailed = "failed to parse lua file (may be corrupted)";

class LuaEvaluation {
public:
    // Runs `text` as one chunk named `chunkName` (used in messages). The
    // error is the interpreter's message, or one naming the exceeded bound.
    static Result<LuaEvaluation> run(std::string_view text, std::string_view chunkName,
                                     const ReaderLimits& limits);

    // The global's value as a tree, read without metamethods. Its strings
    // point into the interpreter and stay valid while this object lives.
    // Fails when the tree is larger than the interpreter's memory could hold
    // as a tree (tables shared or cyclic many times over).
    Result<Document> global(std::string_view name);

    // Converts the global straight from the interpreter to the account model
    // (the same conversion as convertVelmoraDB, without building a tree).
    // Fails with "<name> not found in file", "<name> is not a table", or,
    // under "failed to parse lua file (may be corrupted)", when the tables
    // are shared or cyclic beyond what the memory could hold as a tree.
    Result<model::AccountData> toAccountData(std::string_view name);

    // Interpreter memory at its peak, in bytes.
    uint64_t peakMemory() const;

    LuaEvaluation(LuaEvaluation&&) noexcept;
    LuaEvaluation& operator=(LuaEvaluation&&) noexcept;
    ~LuaEvaluation();

private:
    struct State;
    int64_t entryBudget() const;
    explicit LuaEvaluation(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace velmora::savedvars
