#include "phases/phase_json.hpp"

#include <nlohmann/json.hpp>

#include "core/json_record.hpp"
#include "core/text.hpp"

namespace velmora::phases {
namespace {

using jsonrecord::describe;
using jsonrecord::field;
using jsonrecord::omitEmpty;

// Keys in record order: the file and the answers keep it.
// clang-format off
constexpr auto kPhase = describe<Phase>("Phase",
    field("id", &Phase::ID),
    field("name", &Phase::Name),
    field("shortName", &Phase::ShortName),
    field("startDate", &Phase::StartDate, omitEmpty),
    field("status", &Phase::Status),
    field("majorContent", &Phase::MajorContent),
    field("marketNotes", &Phase::MarketNotes, omitEmpty));

constexpr auto kConfig = describe<Config>("Config",
    field("version", &Config::Version),
    field("currentPhaseId", &Config::CurrentPhaseID),
    field("nextPhaseETA", &Config::NextPhaseETA, omitEmpty),
    field("lastUpdated", &Config::LastUpdated),
    field("phases", &Config::Phases));

constexpr auto kInfo = describe<Info>("Info",
    field("currentPhase", &Info::CurrentPhase),
    field("nextPhase", &Info::NextPhase),
    field("nextPhaseETA", &Info::NextPhaseETA),
    field("daysUntilNext", &Info::DaysUntilNext));
// clang-format on

}  // namespace

void to_json(nlohmann::json& j, const Phase& phase) { jsonrecord::write(j, phase, kPhase); }
void to_json(nlohmann::ordered_json& j, const Phase& phase) { jsonrecord::write(j, phase, kPhase); }
void from_json(const nlohmann::json& j, Phase& phase) { jsonrecord::read(j, phase, kPhase); }
void to_json(nlohmann::json& j, const Config& config) { jsonrecord::write(j, config, kConfig); }
void to_json(nlohmann::ordered_json& j, const Config& config) { jsonrecord::write(j, config, kConfig); }
void to_json(nlohmann::json& j, const Info& info) { jsonrecord::write(j, info, kInfo); }
void to_json(nlohmann::ordered_json& j, const Info& info) { jsonrecord::write(j, info, kInfo); }
void to_json(nlohmann::json& j, const std::optional<Config>& config) {
    j = config ? nlohmann::json(*config) : nlohmann::json(nullptr);
}
void to_json(nlohmann::json& j, const std::optional<Info>& info) {
    j = info ? nlohmann::json(*info) : nlohmann::json(nullptr);
}

std::string serialiseConfig(const Config& config) {
    // Texts that came in through the bindings may hold broken UTF-8; replace
    // rather than fail the save.
    const nlohmann::ordered_json j = config;
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<Config> parseConfig(std::string_view raw) {
    // A stray invalid byte should not cost the user the whole file.
    auto j = nlohmann::json::parse(text::validUtf8(raw), nullptr, false);
    if (j.is_discarded()) return fail("invalid JSON");
    Config config;
    if (j.is_null()) return config;
    if (!j.is_object()) return fail("not a JSON object");
    try {
        jsonrecord::read(j, config, kConfig);
    } catch (const jsonread::DecodeError&) {
        return fail("unexpected value type");
    }
    return config;
}

}  // namespace velmora::phases
