// velmora-svgen: writes a generated VelmoraCompanion.lua.
//   velmora-svgen --size realistic --seed 7 -o VelmoraCompanion.lua
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>

#include <CLI/CLI.hpp>

#include "savedvars_generator.hpp"

int main(int argc, char** argv) {
    CLI::App app{"Writes a generated VelmoraCompanion.lua SavedVariables file"};
    std::string size = "small";
    std::string output;
    uint64_t seed = 1;
    int characters = -1;
    int items = -1;
    int days = -1;
    int64_t writtenAt = 0;
    app.add_option("--size", size, "small, realistic or large")->check(CLI::IsMember({"small", "realistic", "large"}));
    app.add_option("--seed", seed, "random seed");
    app.add_option("--characters", characters, "number of characters (overrides the size)");
    app.add_option("--items", items, "number of auction items (overrides the size)");
    app.add_option("--days", days, "days of price history (overrides the size)");
    app.add_option("--written-at", writtenAt, "Unix time the file claims to be written at; history counts back from it");
    app.add_option("-o,--output", output, "file to write (default: standard output)");
    CLI11_PARSE(app, argc, argv);

    using velmora::tools::GeneratorOptions;
    GeneratorOptions options = size == "large"       ? GeneratorOptions::large()
                               : size == "realistic" ? GeneratorOptions::realistic()
                                                     : GeneratorOptions::small();
    options.seed = seed;
    if (characters >= 0) options.characters = characters;
    if (items >= 0) options.auctionItems = items;
    if (days >= 0) options.historyDays = days;
    if (writtenAt > 0) options.writtenAt = writtenAt;

    const std::string text = velmora::tools::generateSavedVariables(options);
    if (output.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    std::ofstream file(output, std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file.flush()) {
        std::cerr << "cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
