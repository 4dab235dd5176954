#include "phases/phase_json.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "core/text.hpp"

namespace velmora::phases {
namespace {

template <typename Json>
Json phaseJson(const Phase& phase) {
    Json j = Json::object();
    j["id"] = phase.ID;
    j["name"] = phase.Name;
    j["shortName"] = phase.ShortName;
    if (!phase.StartDate.empty()) j["startDate"] = phase.StartDate;
    j["status"] = phase.Status;
    j["majorContent"] = phase.MajorContent;
    if (!phase.MarketNotes.empty()) j["marketNotes"] = phase.MarketNotes;
    return j;
}

template <typename Json>
Json configJson(const Config& config) {
    Json j = Json::object();
    j["version"] = config.Version;
    j["currentPhaseId"] = config.CurrentPhaseID;
    if (!config.NextPhaseETA.empty()) j["nextPhaseETA"] = config.NextPhaseETA;
    j["lastUpdated"] = config.LastUpdated;
    Json list = Json::array();
    for (const auto& phase : config.Phases) list.push_back(phaseJson<Json>(phase));
    j["phases"] = std::move(list);
    return j;
}

template <typename Json>
Json infoJson(const Info& info) {
    Json j = Json::object();
    j["currentPhase"] = info.CurrentPhase ? phaseJson<Json>(*info.CurrentPhase) : Json(nullptr);
    j["nextPhase"] = info.NextPhase ? phaseJson<Json>(*info.NextPhase) : Json(nullptr);
    j["nextPhaseETA"] = info.NextPhaseETA;
    j["daysUntilNext"] = info.DaysUntilNext ? Json(*info.DaysUntilNext) : Json(nullptr);
    return j;
}

// Field readers: an absent key or null leaves the value empty; any other type
// than the expected one is an error.
bool readText(const nlohmann::json& object, const char* key, std::string& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool readTextList(const nlohmann::json& object, const char* key, std::vector<std::string>& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_array()) return false;
    for (const auto& element : *it) {
        if (element.is_null()) {
            out.emplace_back();
        } else if (element.is_string()) {
            out.push_back(element.get<std::string>());
        } else {
            return false;
        }
    }
    return true;
}

bool readInteger(const nlohmann::json& object, const char* key, int64_t& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (it->is_number_unsigned()) {
        auto value = it->get<uint64_t>();
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        out = static_cast<int64_t>(value);
        return true;
    }
    if (!it->is_number_integer()) return false;
    out = it->get<int64_t>();
    return true;
}

bool readPhase(const nlohmann::json& j, Phase& phase) {
    if (j.is_null()) return true;
    if (!j.is_object()) return false;
    return readText(j, "id", phase.ID) && readText(j, "name", phase.Name) &&
           readText(j, "shortName", phase.ShortName) && readText(j, "startDate", phase.StartDate) &&
           readText(j, "status", phase.Status) && readTextList(j, "majorContent", phase.MajorContent) &&
           readTextList(j, "marketNotes", phase.MarketNotes);
}

}  // namespace

void to_json(nlohmann::json& j, const Phase& phase) { j = phaseJson<nlohmann::json>(phase); }
void to_json(nlohmann::ordered_json& j, const Phase& phase) { j = phaseJson<nlohmann::ordered_json>(phase); }
void to_json(nlohmann::json& j, const Config& config) { j = configJson<nlohmann::json>(config); }
void to_json(nlohmann::ordered_json& j, const Config& config) { j = configJson<nlohmann::ordered_json>(config); }
void to_json(nlohmann::json& j, const Info& info) { j = infoJson<nlohmann::json>(info); }
void to_json(nlohmann::ordered_json& j, const Info& info) { j = infoJson<nlohmann::ordered_json>(info); }
void to_json(nlohmann::json& j, const std::optional<Config>& config) {
    j = config ? configJson<nlohmann::json>(*config) : nlohmann::json(nullptr);
}
void to_json(nlohmann::json& j, const std::optional<Info>& info) {
    j = info ? infoJson<nlohmann::json>(*info) : nlohmann::json(nullptr);
}

std::string serialiseConfig(const Config& config) {
    // Texts that came in through the bindings may hold broken UTF-8; replace
    // rather than fail the save.
    return configJson<nlohmann::ordered_json>(config).dump(2, ' ', false,
                                                           nlohmann::ordered_json::error_handler_t::replace);
}

Result<Config> parseConfig(std::string_view raw) {
    // A stray invalid byte should not cost the user the whole file.
    auto j = nlohmann::json::parse(text::validUtf8(raw), nullptr, false);
    if (j.is_discarded()) return fail("invalid JSON");
    Config config;
    if (j.is_null()) return config;
    if (!j.is_object()) return fail("not a JSON object");
    if (!readInteger(j, "version", config.Version) || !readText(j, "currentPhaseId", config.CurrentPhaseID) ||
        !readText(j, "nextPhaseETA", config.NextPhaseETA) || !readText(j, "lastUpdated", config.LastUpdated)) {
        return fail("unexpected value type");
    }
    auto phases = j.find("phases");
    if (phases != j.end() && !phases->is_null()) {
        if (!phases->is_array()) return fail("unexpected value type");
        for (const auto& element : *phases) {
            Phase phase;
            if (!readPhase(element, phase)) return fail("unexpected value type");
            config.Phases.push_back(std::move(phase));
        }
    }
    return config;
}

}  // namespace velmora::phases
