#pragma once
// The game knowledge the service retrieves from: Markdown guides written for
// Velmora (one passage per "##" section) and passages made at start-up from
// the page's own data files (best-in-slot lists, boss loot, notable items,
// raid thresholds). Everything is built into the program; an operator may add
// a folder of Markdown of their own.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace velmora::cloudservice {

struct Passage {
    std::string source;   // where it comes from, e.g. "professions.md › Tailoring"
    std::string title;    // a heading a reader recognises
    std::string content;  // plain Markdown text
    std::string kind;     // "guide", "bis", "loot", "item" or "threshold"
    // Who it is for; empty when it is for everyone. Lower case.
    std::vector<std::string> topics;  // advisor types: "general", "ah", "gear", "raid"
    std::string className;            // "mage"
    std::string spec;                 // "mage-fire"
    std::string profession;           // "tailoring"
    std::string faction;              // "alliance" or "horde"
    int phase = -1;                   // 0 pre-raid, 1 to 5; -1 any
    std::string keywords;             // further search terms, not shown
};

// A Markdown file: "# Title" once, then "## Section" passages. A section may
// start with "<!-- tags: profession=tailoring topic=ah class=mage
// spec=mage-fire faction=horde phase=2 keywords=... -->".
std::vector<Passage> markdownPassages(std::string_view fileName, std::string_view text);

// Passages from the page's data files (bis-data.json, items.json,
// raid-thresholds.json, in their page form).
Result<std::vector<Passage>> dataPassages(std::string_view bisJson, std::string_view itemsJson,
                                          std::string_view thresholdsJson);

// The built-in corpus, plus every *.md under `extraFolder` when it is not empty.
Result<std::vector<Passage>> knowledgeCorpus(const std::string& extraFolder);

// "Fire Mage" for "mage-fire"; the key itself when unknown.
std::string specLabel(std::string_view specKey);
// "mage-fire" for the class "Mage" and the talent tree "Fire" (any letter
// case); empty when they name no specialisation.
std::string specKey(std::string_view className, std::string_view treeName);

}  // namespace velmora::cloudservice
