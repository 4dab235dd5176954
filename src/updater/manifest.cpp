#include "updater/manifest.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/json_record.hpp"
#include "core/text.hpp"

namespace velmora::updater {
namespace {

using jsonrecord::describe;
using jsonrecord::field;
using jsonrecord::omitEmpty;
using nlohmann::json;

// The manifest's texts; its assets are read apart, with messages of their own.
// clang-format off
constexpr auto kManifestTexts = describe<Manifest>("manifest",
    field("version", &Manifest::version),
    field("releaseNotes", &Manifest::releaseNotes),
    field("publishedAt", &Manifest::publishedAt));

constexpr auto kUpdateInfo = describe<UpdateInfo>("UpdateInfo",
    field("available", &UpdateInfo::Available),
    field("currentVersion", &UpdateInfo::CurrentVersion),
    field("latestVersion", &UpdateInfo::LatestVersion),
    field("releaseNotes", &UpdateInfo::ReleaseNotes),
    field("downloadURL", &UpdateInfo::DownloadURL),
    field("publishedAt", &UpdateInfo::PublishedAt),
    // Only a packaged copy says so; the usual record keeps its six keys.
    field("installedByPackageManager", &UpdateInfo::InstalledByPackageManager, omitEmpty));

constexpr auto kUpdateProgress = describe<UpdateProgress>("UpdateProgress",
    field("stage", &UpdateProgress::Stage),
    field("percent", &UpdateProgress::Percent),
    field("message", &UpdateProgress::Message),
    field("error", &UpdateProgress::Error, omitEmpty));
// clang-format on

}  // namespace

Result<Manifest> parseManifest(std::string_view text) {
    json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return fail("invalid JSON");
    if (!document.is_object()) return fail("manifest is not a JSON object");

    Manifest manifest;
    try {
        jsonrecord::read(document, manifest, kManifestTexts);
    } catch (const jsonread::DecodeError& e) {
        return fail(fmt::format("\"{}\" is not a string", e.key));
    }

    if (auto assets = document.find("assets"); assets != document.end() && !assets->is_null()) {
        if (!assets->is_object()) return fail("\"assets\" is not an object");
        for (const auto& [key, value] : assets->items()) {
            if (!value.is_string()) return fail(fmt::format("asset {} is not a string", text::quote(key)));
            manifest.assets.emplace(key, value.get<std::string>());
        }
    }
    return manifest;
}

void to_json(json& out, const UpdateInfo& info) { jsonrecord::write(out, info, kUpdateInfo); }

void to_json(json& out, const UpdateProgress& progress) { jsonrecord::write(out, progress, kUpdateProgress); }

std::string toJson(const UpdateInfo& info) {
    return json(info).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string toJson(const UpdateProgress& progress) {
    return json(progress).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace velmora::updater
