#include "updater/manifest.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/text.hpp"

namespace velmora::updater {
namespace {

using nlohmann::json;

// A missing or null key reads as empty; any other type is a malformed manifest.
Result<std::string> textField(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::string();
    if (!it->is_string()) return fail(fmt::format("\"{}\" is not a string", key));
    return it->get<std::string>();
}

}  // namespace

Result<Manifest> parseManifest(std::string_view text) {
    json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return fail("invalid JSON");
    if (!document.is_object()) return fail("manifest is not a JSON object");

    Manifest manifest;
    auto version = textField(document, "version");
    if (!version) return fail(version.error());
    auto notes = textField(document, "releaseNotes");
    if (!notes) return fail(notes.error());
    auto published = textField(document, "publishedAt");
    if (!published) return fail(published.error());
    manifest.version = std::move(*version);
    manifest.releaseNotes = std::move(*notes);
    manifest.publishedAt = std::move(*published);

    if (auto assets = document.find("assets"); assets != document.end() && !assets->is_null()) {
        if (!assets->is_object()) return fail("\"assets\" is not an object");
        for (const auto& [key, value] : assets->items()) {
            if (!value.is_string()) return fail(fmt::format("asset {} is not a string", text::quote(key)));
            manifest.assets.emplace(key, value.get<std::string>());
        }
    }
    return manifest;
}

void to_json(json& out, const UpdateInfo& info) {
    out = {
        {"available", info.Available},         {"currentVersion", info.CurrentVersion},
        {"latestVersion", info.LatestVersion}, {"releaseNotes", info.ReleaseNotes},
        {"downloadURL", info.DownloadURL},     {"publishedAt", info.PublishedAt},
    };
    // Only a packaged copy says so; the usual record keeps its six keys.
    if (info.InstalledByPackageManager) out["installedByPackageManager"] = true;
}

void to_json(json& out, const UpdateProgress& progress) {
    out = {{"stage", progress.Stage}, {"percent", progress.Percent}, {"message", progress.Message}};
    if (!progress.Error.empty()) out["error"] = progress.Error;
}

std::string toJson(const UpdateInfo& info) {
    return json(info).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string toJson(const UpdateProgress& progress) {
    return json(progress).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace velmora::updater
