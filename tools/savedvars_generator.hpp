#pragma once
// Writes realistic, deterministic VelmoraCompanion.lua files the way the game
// writes SavedVariables (tab-indented `["key"] = value,` lines), for
// benchmarks and tests.

#include <cstdint>
#include <string>

namespace velmora::tools {

struct GeneratorOptions {
    uint64_t seed = 1;
    int characters = 2;
    // Every bag, bank and equipment slot occupied (otherwise about half).
    bool fullInventory = false;
    bool withBank = true;
    int auctionItems = 20;
    int historyDays = 7;
    // The instant the addon pretends to have written the file; history dates
    // count back from it.
    int64_t writtenAt = 1'718'000'000;

    // 1 account, 2 characters, 20 auction items with a week of history.
    static GeneratorOptions small();
    // 12 characters with full bags, bank and equipment; 2,000 auction items
    // with 14 days of history.
    static GeneratorOptions realistic();
    // 50 characters, 40,000 auction items with 30 days of history.
    static GeneratorOptions large();
};

std::string generateSavedVariables(const GeneratorOptions& options);

}  // namespace velmora::tools
