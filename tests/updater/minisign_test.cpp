/*
 * Checks signature verification against files made by the real minisign tool, in both its
 * prehashed and legacy forms. The helpers take a signature file apart by line and base64, so a
 * test can change one byte and put the file back together. The fixture creates two key pairs,
 * release and other, and parses the release key once for each test. Rejections are compared by
 * exact message, which shows which check refused the input.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include "minisign_tool.hpp"
#include "support/temp_dir.hpp"
#include "updater/minisign.hpp"

namespace velmora::updater {
namespace {

using testing::MinisignKeys;
using testing::TempDir;

// Copies the text line by line, counting from 0, and swaps the line at `index`. Each line written
// ends in a newline, even where the input's last one did not.
std::string replaceLine(const std::string& text, size_t index, const std::string& line) {
    std::string out;
    size_t start = 0;
    for (size_t i = 0; start < text.size(); ++i) {
        size_t end = text.find('\n', start);
        std::string current = text.substr(start, end - start);
        out += (i == index ? line : current) + "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Counts lines from 0, so 1 is the base64 signature below the untrusted comment. The text needs at
// least `index` newlines: a failed find gives npos, and npos + 1 wraps round to 0.
std::string lineAt(const std::string& text, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

std::string base64(const std::vector<unsigned char>& bytes) {
    // The encoded length includes a terminating zero: 3 bytes need 5 places, of which 4 are text.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

std::vector<unsigned char> unbase64(const std::string& text) {
    // Decoded data is shorter than its base64 text (4 characters give 3 bytes), so the text's size
    // is enough room before trimming.
    std::vector<unsigned char> out(text.size());
    size_t length = 0;
    sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(length);
    return out;
}

class MinisignTest : public ::testing::Test {
protected:
    void SetUp() override {
        // sodium_init() returns 1 when the library is already initialized, as happens from the
        // second test on, so just negative values are failures.
        ASSERT_GE(sodium_init(), 0);
        ASSERT_TRUE(keys.ok()) << "the minisign tool is needed (scripts/install-deps.sh)";
        ASSERT_TRUE(other.ok());
        auto parsed = parseMinisignPublicKey(keys.publicKeyFile());
        ASSERT_TRUE(parsed) << parsed.error().message();
        key = *parsed;
    }

    TempDir dir;
    MinisignKeys keys{dir.path() / "release"};
    MinisignKeys other{dir.path() / "other"};
    MinisignPublicKey key;
    // The literal is split after \x7f because a hex escape takes in as many hex digits as follow,
    // and the E of ELF is one.
    static constexpr char bytes[] = "\x7f" "ELF executable bytes\0\x01\x02";
    // The explicit length keeps the zero byte inside the data, where a plain C string would end,
    // and drops the literal's own terminator.
    const std::string data = std::string(bytes, sizeof bytes - 1);
};

TEST_F(MinisignTest, AcceptsPrehashedAndLegacySignaturesOfTheSameBytes) {
    for (bool legacy : {false, true}) {
        std::string signature = keys.sign(data, legacy, "timestamp:1 file:velmora");
        ASSERT_FALSE(signature.empty());
        // The second byte of the decoded signature tells the forms apart: 'D' for prehashed, 'd'
        // for legacy. This proves that both were really produced.
        EXPECT_EQ(unbase64(lineAt(signature, 1))[1], legacy ? 'd' : 'D');
        auto verified = verifyMinisign(key, signature, data);
        ASSERT_TRUE(verified) << verified.error().message();
        // Success yields the trusted comment, which callers can then check for its content.
        EXPECT_EQ(*verified, "timestamp:1 file:velmora");
    }
}

TEST_F(MinisignTest, PublicKeyReadsFromTheKeyLineAloneAndToleratesCrlf) {
    auto fromLine = parseMinisignPublicKey(keys.publicKeyLine());
    ASSERT_TRUE(fromLine);
    EXPECT_EQ(fromLine->key, key.key);
    EXPECT_EQ(fromLine->keyId, key.keyId);

    std::string signature = keys.sign(data);
    std::string crlf;
    for (char c : signature) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(verifyMinisign(key, crlf, data));
}

TEST_F(MinisignTest, RejectsMalformedPublicKeys) {
    auto line = keys.publicKeyLine();
    auto raw = unbase64(line);
    auto wrongAlgorithm = raw;
    wrongAlgorithm[1] = 'X';
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"", "invalid public key: empty"},
        {"untrusted comment: nothing else\n", "invalid public key: empty"},
        {"not base64 at all!", "invalid public key: not a minisign public key"},
        {line.substr(0, line.size() - 8), "invalid public key: not a minisign public key"},
        {base64(wrongAlgorithm), "invalid public key: unsupported algorithm"},
    };
    for (const auto& c : cases) {
        auto parsed = parseMinisignPublicKey(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error().message(), c.message) << c.text;
    }
}

TEST_F(MinisignTest, RejectsEveryAlteration) {
    for (bool legacy : {false, true}) {
        const std::string good = keys.sign(data, legacy);
        auto signatureBytes = unbase64(lineAt(good, 1));

        std::string changedData = data;
        // Flips the lowest bit of one byte, turning the first 'e' of "executable" into 'd'; the
        // length stays the same.
        changedData[5] ^= 0x01;

        auto unknownAlgorithm = signatureBytes;
        unknownAlgorithm[1] = 'x';
        auto flippedSignature = signatureBytes;
        // The decoded line holds 2 algorithm bytes, 8 key id bytes and then the signature, so byte
        // 20 lies in the signature and the key id still matches.
        flippedSignature[20] ^= 0x01;

        // A key with the right id but other key bytes.
        auto impostor = *parseMinisignPublicKey(other.publicKeyFile());
        // With the id copied, the comparison of ids passes and the signature check itself has to
        // refuse the key.
        impostor.keyId = key.keyId;

        struct Case {
            const char* name;
            MinisignPublicKey key;
            std::string signature;
            std::string data;
            const char* message;
        };
        // Each case spoils one thing. A foreign key id is reported as a different key, before any
        // verification failure. The altered trusted comment differs in its last letter and leaves
        // the data signature valid, so the global signature must catch it.
        const Case cases[] = {
            {"changed data", key, good, changedData, "signature verification failed"},
            {"truncated data", key, good, data.substr(1), "signature verification failed"},
            {"other key", *parseMinisignPublicKey(other.publicKeyFile()), good, data,
             "signature was made with a different key"},
            {"same id, other key", impostor, good, data, "signature verification failed"},
            {"signed by other key", key, other.sign(data, legacy), data, "signature was made with a different key"},
            {"flipped signature", key, replaceLine(good, 1, base64(flippedSignature)), data,
             "signature verification failed"},
            {"unknown algorithm", key, replaceLine(good, 1, base64(unknownAlgorithm)), data,
             "unsupported signature algorithm"},
            {"changed trusted comment", key, replaceLine(good, 2, "trusted comment: velmora test releasf"), data,
             "trusted comment signature verification failed"},
            {"global signature garbage", key, replaceLine(good, 3, "AAAA"), data, "invalid signature file"},
            {"no global signature", key, good.substr(0, good.find("trusted comment:")), data,
             "invalid signature file"},
            {"empty", key, "", data, "invalid signature file"},
            {"not a signature", key, "hello\nworld\nthis is\nnot minisign\n", data, "invalid signature file"},
        };
        for (const auto& c : cases) {
            auto verified = verifyMinisign(c.key, c.signature, c.data);
            ASSERT_FALSE(verified) << c.name << (legacy ? " (legacy)" : "");
            EXPECT_EQ(verified.error().message(), c.message) << c.name << (legacy ? " (legacy)" : "");
        }
    }
}

}  // namespace
}  // namespace velmora::updater
