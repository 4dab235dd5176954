#include "savedvars/reader.hpp"

#include "core/log.hpp"
#include "core/text.hpp"
#include "savedvars/file_text.hpp"
#include "savedvars/literal_account.hpp"
#include "savedvars/lua_evaluation.hpp"

namespace velmora::savedvars {

Status checkSavedVariablesText(std::string_view text) {
    if (text.empty()) return fail("SavedVariables file is empty - log into WoW and type /orvane to sync");
    if (text.find("VelmoraDB") == std::string_view::npos) {
        return fail("file does not contain VelmoraDB - may be corrupted");
    }
    const std::string_view trimmed = velmora::text::trim(text);
    if (!trimmed.empty() && trimmed.back() != '}') {
        log::line("Warning: SavedVariables file may be truncated (doesn't end with })");
    }
    return {};
}

Result<model::AccountData> ParseSavedVariables(const std::filesystem::path& path) {
    return ParseSavedVariables(path, ReaderLimits{});
}

Result<model::AccountData> ParseSavedVariables(const std::filesystem::path& path, const ReaderLimits& limits) {
    auto text = readFileText(path, limits.maxFileBytes);
    if (!text) return failWrapped("failed to read file", std::move(text.error()));
    if (auto checked = checkSavedVariablesText(text->view()); !checked) return fail(std::move(checked.error()));

    // The form the game writes needs no interpreter, and its text can go as
    // it is read; anything else runs in the sandbox.
    auto literal = readLiteralAccount(text->view(), [&](size_t offset) { text->release(offset); });
    if (literal) return std::move(*literal);
    if (text->released()) {
        text = readFileText(path, limits.maxFileBytes);
        if (!text) return failWrapped("failed to read file", std::move(text.error()));
        if (auto checked = checkSavedVariablesText(text->view()); !checked) return fail(std::move(checked.error()));
    }

    auto evaluation = LuaEvaluation::run(text->view(), path.filename().string(), limits);
    if (!evaluation) return failWrapped(kEvaluationFailed, std::move(evaluation.error()));
    return evaluation->toAccountData("VelmoraDB");
}

}  // namespace velmora::savedvars
