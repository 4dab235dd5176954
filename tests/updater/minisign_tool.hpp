#pragma once
// Throw-away minisign key pairs and signatures made with the minisign tool.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::testing {

// Runs `program` (searched on PATH) with `args`, output discarded; answers the
// exit status (-1 when it could not run).
int runQuietly(const std::string& program, const std::vector<std::string>& args);

class MinisignKeys {
public:
    // Generates an unencrypted key pair in `folder`.
    explicit MinisignKeys(const std::filesystem::path& folder);

    bool ok() const { return ok_; }
    // The whole public key file and its base64 key line alone.
    std::string publicKeyFile() const;
    std::string publicKeyLine() const;
    // The text of a .minisig file for `data`, prehashed ("ED") or legacy ("Ed").
    std::string sign(const std::string& data, bool legacy = false,
                     const std::string& trustedComment = "velmora test release") const;

private:
    std::filesystem::path folder_;
    bool ok_ = false;
};

}  // namespace velmora::testing
