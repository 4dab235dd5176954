/*
 * Supplies the phase list and configuration that Manager falls back on when it cannot use the
 * stored file.
 */
#include "phases/phase.hpp"

namespace velmora::phases {

// The strings fill Phase by position: ID, Name, ShortName, StartDate, Status, then MajorContent
// and MarketNotes. Swapped strings would still compile. The order of the entries matters too,
// since Manager takes the entry after the current one as the next phase.
std::vector<Phase> defaultPhases() {
    return {
        {"prepatch", "Pre-Patch", "Pre", "", "past",
         {"Blood Elves", "Draenei", "Talent Changes"},
         {"Level 58 boosts create demand for Outland prep items"}},
        {"pre-raid", "Pre-Raid", "PR", "", "past",
         {"Heroic Dungeons", "Reputation", "Crafted Gear", "Attunements"},
         {"Primal Nether from Heroics valuable", "Crafted BoE gear in high demand",
          "Enchanting/Gem materials for fresh 70s"}},
        {"phase1", "Phase 1", "P1", "", "current",
         {"Karazhan", "Gruul's Lair", "Magtheridon's Lair", "Arena S1"},
         {"Void Crystals high demand for enchants", "Primal Fire/Shadow for Spellfire/Shadoweave",
          "Flask materials spike"}},
        {"phase2", "Phase 2", "P2", "", "future",
         {"Serpentshrine Cavern", "Tempest Keep", "Arena S2"},
         {"Hearts of Darkness become valuable", "Nether Vortex tradeable"}},
        {"phase3", "Phase 3", "P3", "", "future",
         {"Hyjal", "Black Temple", "Arena S3"},
         {"Mother Shahraz resistance gear mats"}},
        {"phase4", "Phase 4", "P4", "", "future",
         {"Zul'Aman", "Arena S4"},
         {"Badge gear creates new gearing path"}},
        {"phase5", "Phase 5", "P5", "", "future",
         {"Sunwell Plateau", "Isle of Quel'Danas"},
         {"Sunmotes extremely valuable", "Epic gems from Sunwell"}},
    };
}

Config defaultConfig(std::string lastUpdated) {
    Config config;
    config.Version = kCurrentVersion;
    // Must equal an ID in defaultPhases, and should be the entry marked "current" there. With an
    // unknown ID, Manager would find no current phase and report neither a current nor a next one.
    config.CurrentPhaseID = "phase1";
    config.LastUpdated = std::move(lastUpdated);
    config.Phases = defaultPhases();
    return config;
}

}  // namespace velmora::phases
