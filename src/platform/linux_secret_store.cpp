// The user's secret protector on Linux: the sealing key is kept by the Secret
// Service (GNOME Keyring, KWallet, KeePassXC) through libsecret when one
// answers; otherwise by the key file.

#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/log.hpp"
#include "platform/glib_owner.hpp"
#include "platform/linux_sealed_key_file.hpp"
#include "platform/secret_store.hpp"

namespace velmora::platform {
namespace {

using detail::KeyRing;
using detail::SecretKey;

const SecretSchema kKeySchema = {
    "app.velmora.SettingsKey",
    SECRET_SCHEMA_NONE,
    {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};
constexpr const char* kPurpose = "settings-key";
constexpr const char* kLabel = "Velmora settings key";

template <typename T>
using ObjectPtr = GLibPtr<T, g_object_unref>;
using ValuePtr = GLibPtr<SecretValue, secret_value_unref>;
using AttributesPtr = GLibPtr<GHashTable, g_hash_table_unref>;

// Without a session bus address GLib would try to launch a bus of its own.
bool sessionBusReachable() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat info {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string encodeKey(const SecretKey& key) {
    std::string text(sodium_base64_encoded_len(SecretKey::kSize, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), key.data(), SecretKey::kSize, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);
    return text;
}

std::optional<SecretKey> decodeKey(std::string_view text) {
    std::string bytes(SecretKey::kSize + 3, '\0');
    size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    auto key = SecretKey::fromBytes(std::string_view(bytes).substr(0, length));
    sodium_memzero(bytes.data(), bytes.size());
    return key;
}

Error glibError(const char* context, const GErrorPtr& error) {
    return Error(fmt::format("{}: {}", context, messageOf(error, "unknown error")));
}

// Looks the key up, storing a new one when the service has none. Blocking;
// ends early when `cancel` fires.
Result<SecretKey> lookUpOrStoreKey(SecretService* service, GCancellable* cancel) {
    AttributesPtr attributes(
        secret_attributes_build(&kKeySchema, "purpose", kPurpose, nullptr));
    GErrorPtr error;
    ValuePtr stored(
        secret_service_lookup_sync(service, &kKeySchema, attributes.get(), cancel, receive(error)));
    if (error) return fail(glibError("Secret Service lookup", error));
    if (stored) {
        gsize length = 0;
        const gchar* text = secret_value_get(stored.get(), &length);
        auto key = decodeKey(std::string_view(text, length));
        if (!key) return fail("Secret Service holds a damaged settings key");
        return std::move(*key);
    }
    SecretKey key;
    auto text = encodeKey(key);
    ValuePtr value(secret_value_new(text.c_str(), static_cast<gssize>(text.size()), "text/plain"));
    sodium_memzero(text.data(), text.size());
    gboolean ok = secret_service_store_sync(service, &kKeySchema, attributes.get(), SECRET_COLLECTION_DEFAULT, kLabel,
                                            value.get(), cancel, receive(error));
    if (!ok) return fail(glibError("Secret Service store", error));
    return key;
}

Result<SecretKey> fetchServiceKey(GCancellable* cancel) {
    GErrorPtr error;
    // libsecret talks over the process's shared session bus connection.
    ObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, cancel, receive(error)));
    if (!bus) return fail(glibError("session bus", error));
    if (g_dbus_connection_is_closed(bus.get())) return fail("session bus: the connection is closed");
    // The bus going away (a session ending, a restarted daemon) must not end
    // the program, which GLib does by default for the shared connection.
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);

    ObjectPtr<SecretService> service(
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancel, receive(error)));
    auto key = service ? lookUpOrStoreKey(service.get(), cancel) : fail(glibError("Secret Service", error));
    service.reset();
    // The key is kept; the service proxy is not needed again.
    secret_service_disconnect();
    return key;
}

// Asks the Secret Service on a thread of its own and waits at most `timeout`:
// a bus that accepts but never answers, or an unlock prompt nobody answers,
// must not hold up the caller. The query's owner (the protector) cancels the
// thread and waits for it when it goes, so nothing outlives the program's end.
class ServiceKeyQuery {
public:
    ServiceKeyQuery() = default;
    ~ServiceKeyQuery() {
        if (!thread_.joinable()) return;
        g_cancellable_cancel(shared_->cancel.get());
        thread_.join();
    }
    ServiceKeyQuery(const ServiceKeyQuery&) = delete;
    ServiceKeyQuery& operator=(const ServiceKeyQuery&) = delete;

    Result<SecretKey> within(std::chrono::milliseconds timeout) {
        if (thread_.joinable()) return fail("Secret Service was asked already");
        thread_ = std::thread([shared = shared_] {
            auto result = fetchServiceKey(shared->cancel.get());
            std::lock_guard lock(shared->mutex);
            shared->result = std::move(result);
            shared->done.notify_all();
        });
        std::unique_lock lock(shared_->mutex);
        if (!shared_->done.wait_for(lock, timeout, [&] { return shared_->result.has_value(); })) {
            g_cancellable_cancel(shared_->cancel.get());
            return fail("Secret Service did not answer in time");
        }
        return std::move(*shared_->result);
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Result<SecretKey>> result;
        ObjectPtr<GCancellable> cancel{g_cancellable_new()};
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;
};

Result<KeyRing> findUserKeys(const std::filesystem::path& keyFile, std::chrono::milliseconds timeout,
                             std::optional<std::optional<SecretKey>>& serviceKey, ServiceKeyQuery& query) {
    if (!serviceKey) {
        if (!sessionBusReachable()) {
            serviceKey.emplace();
        } else if (auto key = query.within(timeout)) {
            serviceKey.emplace(std::move(*key));
        } else {
            log::info("Secret Service unavailable ({}); secrets are sealed with the key file", key.error().message());
            serviceKey.emplace();
        }
    }
    if (*serviceKey) {
        KeyRing ring{**serviceKey};
        // Values sealed while the service was away open with the file's key.
        if (auto fileKey = detail::readKeyFile(keyFile)) ring.push_back(std::move(*fileKey));
        return ring;
    }
    auto fileKey = detail::loadOrCreateKeyFile(keyFile);
    if (!fileKey) return fail(fileKey.error());
    return KeyRing{std::move(*fileKey)};
}

}  // namespace

std::shared_ptr<SecretProtector> userSecretProtector(std::filesystem::path keyFile, std::chrono::milliseconds timeout) {
    // The service is asked once per protector; the key file is looked for
    // again after a failure (it may become writable).
    auto serviceKey = std::make_shared<std::optional<std::optional<SecretKey>>>();
    auto query = std::make_shared<ServiceKeyQuery>();
    return std::make_shared<detail::SealingProtector>([file = std::move(keyFile), timeout, serviceKey, query]() {
        return findUserKeys(file, timeout, *serviceKey, *query);
    });
}

}  // namespace velmora::platform
