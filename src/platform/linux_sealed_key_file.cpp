/*
 * Seals and opens text under a 32-byte key and can keep such a key in a file. A protector asks its
 * finder for the keys on first use and then reuses them: the first key seals, and opening tries
 * them in turn. With the key file as the source, the finder reads the file, creates it when
 * missing, and moves a damaged one aside before making a new key.
 */
#include "platform/linux_sealed_key_file.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "core/log.hpp"
#include "platform/errno_error.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/unique_fd.hpp"

namespace velmora::platform {
namespace detail {
namespace {

static_assert(SecretKey::kSize == crypto_secretbox_KEYBYTES);

// The function-local static runs sodium_init once, even when several threads arrive together, so
// callers can invoke this before each use of libsodium at little cost.
void ensureSodium() {
    [[maybe_unused]] static const int ready = sodium_init();
}

using UniqueFd = platform::UniqueFd;

// Folders the key lives in are private to the user.
Status makePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path failedAt;
    if (int error = makeFolders(folder, 0700, failedAt); error != 0) {
        return fail(errnoError("mkdir", failedAt, error));
    }
    return {};
}

// Missing and Damaged lead loadOrCreateKeyFile to a new key, while Failed stops it, so a key that
// exists but cannot be read is not replaced.
enum class ReadOutcome { Ok, Missing, Damaged, Failed };

// The key is set only with Ok; the other outcomes fill the message instead.
struct ReadResult {
    ReadOutcome outcome;
    std::optional<SecretKey> key;
    std::string message;
};

ReadResult readKey(const std::filesystem::path& file) {
    // O_NOFOLLOW makes open fail when the last part of the path is a symbolic link. The checks
    // below go through the descriptor, not the path, so they concern the very file that is read.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        int error = errno;
        return {error == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed, std::nullopt,
                errnoError("open", file, error).message()};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return {ReadOutcome::Failed, std::nullopt, errnoError("stat", file, errno).message()};
    }
    if (!S_ISREG(info.st_mode)) {
        return {ReadOutcome::Failed, std::nullopt, fmt::format("{} is not a regular file", file.string())};
    }
    if (info.st_uid != ::geteuid()) {
        return {ReadOutcome::Failed, std::nullopt, fmt::format("{} belongs to another user", file.string())};
    }
    // 077 covers the permission bits of group and others: 0640 & 077 is 040, so that file gets
    // restricted, while 0600 gives 0.
    if ((info.st_mode & 077) != 0) {
        log::info("Warning: secret key file {} was readable by others; restricting it to its owner", file.string());
        if (::fchmod(fd.get(), 0600) != 0) {
            return {ReadOutcome::Failed, std::nullopt, errnoError("chmod", file, errno).message()};
        }
    }
    // One byte more than a key, so that a longer file shows: it fills 33 bytes and fromBytes
    // refuses it, where a 32-byte buffer would pass its first part as a key.
    std::string bytes(SecretKey::kSize + 1, '\0');
    size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {ReadOutcome::Failed, std::nullopt, errnoError("read", file, errno).message()};
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    auto key = SecretKey::fromBytes(std::string_view(bytes).substr(0, filled));
    // Wiped before the damaged case returns, since the buffer may hold key bytes there too. Unlike
    // a plain memset, sodium_memzero is not optimised away.
    sodium_memzero(bytes.data(), bytes.size());
    if (!key) return {ReadOutcome::Damaged, std::nullopt, fmt::format("{} is damaged", file.string())};
    return {ReadOutcome::Ok, std::move(key), {}};
}

// The key file is either absent or whole, and a concurrent creator's key wins.
Result<SecretKey> createKey(const std::filesystem::path& file) {
    SecretKey key;
    auto created = createFileDurably(file, key.view(), {.mode = 0600});
    if (!created) return fail(created.error());
    // False means that the file was already there, so the random key made above is dropped and the
    // one on disk is used.
    if (*created) return key;
    auto existing = readKey(file);
    if (existing.outcome == ReadOutcome::Ok) return std::move(*existing.key);
    return fail(existing.message);
}

}  // namespace

SecretKey::SecretKey() {
    ensureSodium();
    randombytes_buf(bytes_.data(), bytes_.size());
}

SecretKey::~SecretKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

SecretKey::SecretKey(const SecretKey& other) : bytes_(other.bytes_) {}

SecretKey& SecretKey::operator=(const SecretKey& other) {
    bytes_ = other.bytes_;
    return *this;
}

std::optional<SecretKey> SecretKey::fromBytes(std::string_view bytes) {
    if (bytes.size() != kSize) return std::nullopt;
    // The default constructor fills the key with random bytes, which the copy then overwrites
    // completely.
    SecretKey key;
    std::memcpy(key.bytes_.data(), bytes.data(), kSize);
    return key;
}

// The result is the nonce, the authentication tag and the encrypted text in one string: 24 + 16 +
// plain.size() bytes, so 10 bytes of text give 50. Each call needs a fresh nonce, because reusing
// one under the same key would expose relations between the texts.
std::string seal(const SecretKey& key, std::string_view plain) {
    ensureSodium();
    std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, key.data());
    return out;
}

std::optional<std::string> open(const SecretKey& key, std::string_view sealed) {
    constexpr size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Shorter input cannot hold nonce and tag, and the subtraction below would wrap round. Exactly
    // 40 bytes is a sealed empty text.
    if (sealed.size() < kOverhead) return std::nullopt;
    ensureSodium();
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - kOverhead, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, nonce, key.data()) != 0) {
        return std::nullopt;
    }
    return plain;
}

Result<SecretKey> readKeyFile(const std::filesystem::path& file) {
    auto read = readKey(file);
    if (read.outcome == ReadOutcome::Ok) return std::move(*read.key);
    return fail(read.message);
}

Result<SecretKey> loadOrCreateKeyFile(const std::filesystem::path& file) {
    if (file.empty()) return fail("no folder for the secret key file");
    auto read = readKey(file);
    switch (read.outcome) {
        case ReadOutcome::Ok:
            return std::move(*read.key);
        case ReadOutcome::Failed:
            return fail(read.message);
        case ReadOutcome::Damaged: {
            // Nothing sealed with it can be opened any more; keep it for
            // inspection and start over.
            auto aside = file;
            // rename replaces an earlier file of this name, so only the latest damaged key is
            // kept.
            aside += ".damaged";
            if (::rename(file.c_str(), aside.c_str()) != 0) return fail(errnoError("rename", file, errno));
            log::info("Warning: secret key file {} was damaged; kept as {} and replaced", file.string(),
                      aside.string());
            break;
        }
        case ReadOutcome::Missing:
            break;
    }
    if (auto status = makePrivateFolders(file.parent_path()); !status) return fail(status.error());
    return createKey(file);
}

// The lock is held while the finder runs, so callers arriving together wait for one search. Only a
// ring with at least one key is stored, which protect relies on when it takes the front. Callers
// get a copy and use it without the lock.
Result<KeyRing> SealingProtector::keys() {
    std::lock_guard lock(mutex_);
    if (!keys_) {
        auto found = findKeys_();
        if (!found) return fail(found.error());
        if (found->empty()) return fail("no secret key");
        keys_ = std::move(*found);
    }
    return *keys_;
}

Result<std::string> SealingProtector::protect(std::string_view plain) {
    auto ring = keys();
    if (!ring) return fail(ring.error());
    return seal(ring->front(), plain);
}

Result<std::string> SealingProtector::unprotect(std::string_view sealed) {
    auto ring = keys();
    if (!ring) return fail(ring.error());
    for (const auto& key : *ring) {
        // A wrong key fails the tag check instead of giving garbled text, so the next key can
        // simply be tried.
        if (auto plain = open(key, sealed)) return std::move(*plain);
    }
    return fail("the secret was sealed with another key or is damaged");
}

}  // namespace detail

std::shared_ptr<SecretProtector> keyFileProtector(std::filesystem::path keyFile) {
    return std::make_shared<detail::SealingProtector>(
        [file = std::move(keyFile)]() -> Result<detail::KeyRing> {
            // Runs on the first protect or unprotect, not when the protector is made, so file
            // errors surface there.
            auto key = detail::loadOrCreateKeyFile(file);
            if (!key) return fail(key.error());
            return detail::KeyRing{std::move(*key)};
        });
}

std::filesystem::path defaultKeyFile() {
    auto data = dataHome();
    return data.empty() ? std::filesystem::path{} : data / "velmora" / "secret.key";
}

}  // namespace velmora::platform
