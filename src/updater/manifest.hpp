#pragma once
// The release manifest and the records the updater hands to the user interface.

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/result.hpp"

namespace velmora::updater {

// The JSON document at the manifest address. Unknown keys are ignored and a
// missing key reads as empty.
struct Manifest {
    std::string version;
    std::string releaseNotes;
    std::string publishedAt;
    std::map<std::string, std::string> assets;  // "os-arch" -> download address
};

struct UpdateInfo {
    bool Available = false;
    std::string CurrentVersion;
    std::string LatestVersion;
    std::string ReleaseNotes;
    std::string DownloadURL;
    std::string PublishedAt;
    // The system's package manager owns this copy: the update is offered
    // there, never downloaded by the program.
    bool InstalledByPackageManager = false;
};

struct UpdateProgress {
    std::string Stage;  // "downloading", "installing", "done" or "error"
    double Percent = 0;
    std::string Message;
    std::string Error;  // omitted from JSON when empty

    bool operator==(const UpdateProgress&) const = default;
};

Result<Manifest> parseManifest(std::string_view json);

// JSON forms, found by argument-dependent lookup wherever nlohmann/json.hpp is
// included; toJson gives the same as text.
void to_json(nlohmann::json& out, const UpdateInfo& info);
void to_json(nlohmann::json& out, const UpdateProgress& progress);
std::string toJson(const UpdateInfo& info);
std::string toJson(const UpdateProgress& progress);

}  // namespace velmora::updater
