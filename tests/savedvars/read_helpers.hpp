#pragma once
// Reads a SavedVariables text through both conversion paths (straight from
// the interpreter, and through the value tree) and checks they agree.

#include <string_view>

#include <gtest/gtest.h>

#include "core/result.hpp"
#include "model/account.hpp"
#include "savedvars/convert.hpp"
#include "savedvars/literal_reader.hpp"
#include "savedvars/lua_evaluation.hpp"
#include "savedvars/reader.hpp"
#include "support/temp_dir.hpp"

namespace velmora::savedvars::testing {

inline Result<model::AccountData> viaTree(std::string_view text, const ReaderLimits& limits = {}) {
    if (auto checked = checkSavedVariablesText(text); !checked) return fail(checked.error());
    auto evaluation = LuaEvaluation::run(text, "VelmoraCompanion.lua", limits);
    if (!evaluation) return failWrapped(kEvaluationFailed, evaluation.error());
    auto document = evaluation->global("VelmoraDB");
    if (!document) return failWrapped(kEvaluationFailed, document.error());
    return convertVelmoraDB(document->root);
}

inline Result<model::AccountData> readText(std::string_view text, const ReaderLimits& limits = {}) {
    velmora::testing::TempDir dir;
    const auto path = dir.write("VelmoraCompanion.lua", text);
    auto direct = ParseSavedVariables(path, limits);
    auto tree = viaTree(text, limits);
    EXPECT_EQ(direct.has_value(), tree.has_value());
    if (direct && tree) {
        EXPECT_EQ(*direct, *tree);
    } else if (!direct && !tree) {
        EXPECT_EQ(direct.error().message(), tree.error().message());
    }
    return direct;
}

// The model each reader makes on its own: the literal reader's whole tree
// converted at once, and the sandbox converting straight from Lua.
inline Result<model::AccountData> literalTreeModel(std::string_view text) {
    auto document = readLiteralGlobal(text, "VelmoraDB");
    if (!document) return fail("not literal: " + document.error().reason);
    return convertVelmoraDB(document->root);
}

inline Result<model::AccountData> sandboxModel(std::string_view text) {
    auto evaluation = LuaEvaluation::run(text, "VelmoraCompanion.lua", ReaderLimits{});
    if (!evaluation) return failWrapped(kEvaluationFailed, evaluation.error());
    return evaluation->toAccountData("VelmoraDB");
}

// The model of a text that must read; fails the test otherwise.
inline model::AccountData mustRead(std::string_view text) {
    auto account = readText(text);
    EXPECT_TRUE(account.has_value()) << (account ? "" : account.error().message()) << "\n" << text;
    return account ? *account : model::AccountData{};
}

}  // namespace velmora::savedvars::testing
