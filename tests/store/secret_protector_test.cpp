#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include "fake_secret_service.hpp"
#include "platform/secret_store.hpp"
#include "store_fixture.hpp"

namespace velmora::store::testing {
namespace {

using platform::keyFileProtector;
using platform::userSecretProtector;
using velmora::testing::LogCapture;
using velmora::testing::TempDir;

std::filesystem::perms modeOf(const std::filesystem::path& path) {
    return std::filesystem::symlink_status(path).permissions() & std::filesystem::perms::all;
}

std::string roundTrip(platform::SecretProtector& protector, const std::string& plain) {
    auto sealed = protector.protect(plain);
    if (!sealed) return "protect failed: " + sealed.error().message();
    // Long enough not to turn up in random bytes by chance.
    if (plain.size() >= 8) {
        EXPECT_EQ(sealed->find(plain), std::string::npos);
    }
    auto opened = protector.unprotect(*sealed);
    return opened ? *opened : "unprotect failed: " + opened.error().message();
}

TEST(KeyFileProtector, CreatesAPrivateKeyAndRoundTrips) {
    TempDir dir;
    auto file = dir.path() / "data" / "velmora" / "secret.key";
    auto protector = keyFileProtector(file);
    EXPECT_EQ(roundTrip(*protector, "sk-live-123"), "sk-live-123");
    EXPECT_EQ(roundTrip(*protector, ""), "");
    EXPECT_EQ(modeOf(file), std::filesystem::perms(0600));
    EXPECT_EQ(modeOf(file.parent_path()), std::filesystem::perms(0700));
    EXPECT_EQ(std::filesystem::file_size(file), 32u);

    // Another process with the same file opens it; one with another key does not.
    auto sealed = protector->protect("shared").value();
    EXPECT_EQ(keyFileProtector(file)->unprotect(sealed).value(), "shared");
    EXPECT_FALSE(keyFileProtector(dir.path() / "other.key")->unprotect(sealed));
    sealed[sealed.size() - 1] ^= 1;
    EXPECT_FALSE(protector->unprotect(sealed));
    EXPECT_FALSE(protector->unprotect("short"));
}

TEST(KeyFileProtector, DamagedKeyIsSetAsideAndReplaced) {
    TempDir dir;
    auto file = dir.write("secret.key", "too short");
    LogCapture log;
    EXPECT_EQ(roundTrip(*keyFileProtector(file), "x"), "x");
    EXPECT_EQ(readFile(dir.path() / "secret.key.damaged"), "too short");
    EXPECT_EQ(std::filesystem::file_size(file), 32u);
    EXPECT_TRUE(log.contains("Warning: secret key file"));
}

TEST(KeyFileProtector, LooseKeyFileIsRestricted) {
    TempDir dir;
    auto file = dir.path() / "secret.key";
    auto sealed = keyFileProtector(file)->protect("x").value();
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    EXPECT_EQ(keyFileProtector(file)->unprotect(sealed).value(), "x");
    EXPECT_EQ(modeOf(file), std::filesystem::perms(0600));
}

TEST(KeyFileProtector, RefusesASymlinkedKeyFile) {
    TempDir dir;
    auto target = dir.write("elsewhere", std::string(32, 'k'));
    std::filesystem::create_symlink(target, dir.path() / "secret.key");
    auto sealed = keyFileProtector(dir.path() / "secret.key")->protect("x");
    ASSERT_FALSE(sealed);
    EXPECT_EQ(readFile(target), std::string(32, 'k'));
}

TEST(KeyFileProtector, ConcurrentFirstUseAgreesOnOneKey) {
    TempDir dir;
    auto file = dir.path() / "fresh" / "secret.key";
    constexpr int kThreads = 8;
    std::vector<std::string> sealed(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] { sealed[i] = keyFileProtector(file)->protect("v").value_or(""); });
    }
    for (auto& t : threads) t.join();
    auto reader = keyFileProtector(file);
    for (const auto& s : sealed) EXPECT_EQ(reader->unprotect(s).value_or("<unreadable>"), "v");
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "secret.key");  // no temporary files left
    }
}

// The user protector decides between the Secret Service and the key file by
// what the session bus answers.
class UserProtectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void TearDown() override { unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
    std::filesystem::path keyFile() const { return dir.path() / "data" / "secret.key"; }
    void useBus(const std::string& address) { setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1); }

    TempDir dir;
};

TEST_F(UserProtectorTest, WithoutSessionBusUsesTheKeyFile) {
    auto protector = userSecretProtector(keyFile());
    EXPECT_EQ(roundTrip(*protector, "tok"), "tok");
    EXPECT_TRUE(std::filesystem::exists(keyFile()));
}

TEST_F(UserProtectorTest, UnreachableBusFallsBackToTheKeyFile) {
    useBus("unix:path=" + (dir.path() / "no-such-bus").string());
    LogCapture log;
    auto protector = userSecretProtector(keyFile(), std::chrono::seconds(20));
    EXPECT_EQ(roundTrip(*protector, "tok"), "tok");
    EXPECT_TRUE(std::filesystem::exists(keyFile()));
    EXPECT_TRUE(log.contains("Secret Service unavailable"));
}

TEST_F(UserProtectorTest, BusWithoutSecretServiceFallsBackToTheKeyFile) {
    auto* bus = PrivateBus::shared();
    if (!bus) GTEST_SKIP() << "dbus-daemon is not installed";
    useBus(bus->address());
    auto protector = userSecretProtector(keyFile(), std::chrono::seconds(20));
    EXPECT_EQ(roundTrip(*protector, "tok"), "tok");
    EXPECT_TRUE(std::filesystem::exists(keyFile()));
}

TEST_F(UserProtectorTest, ServiceThatNeverAnswersDoesNotHoldUpTheCaller) {
    auto* bus = PrivateBus::shared();
    if (!bus) GTEST_SKIP() << "dbus-daemon is not installed";
    FakeSecretService service(bus->address(), FakeSecretService::Mode::Silent);
    useBus(bus->address());
    LogCapture log;
    auto protector = userSecretProtector(keyFile(), std::chrono::milliseconds(500));
    EXPECT_EQ(roundTrip(*protector, "tok"), "tok");
    EXPECT_TRUE(std::filesystem::exists(keyFile()));
    EXPECT_TRUE(log.contains("Secret Service unavailable (Secret Service did not answer in time)"));
    // Going away cancels the unanswered question and waits for its thread:
    // nothing is left running behind the program's end.
    protector.reset();
}

TEST_F(UserProtectorTest, KeyIsKeptByTheSecretService) {
    auto* bus = PrivateBus::shared();
    if (!bus) GTEST_SKIP() << "dbus-daemon is not installed";
    FakeSecretService service(bus->address(), FakeSecretService::Mode::Answering);
    useBus(bus->address());

    auto sealed = userSecretProtector(keyFile(), std::chrono::seconds(20))->protect("api-key-9");
    ASSERT_TRUE(sealed) << sealed.error().message();
    EXPECT_FALSE(std::filesystem::exists(keyFile()));
    auto items = service.items();
    ASSERT_EQ(items.size(), 1u);
    const auto& item = items.begin()->second;
    EXPECT_EQ(item.label, "Velmora settings key");
    EXPECT_EQ(item.attributes.at("purpose"), "settings-key");
    EXPECT_EQ(item.secret.find("api-key-9"), std::string::npos);

    // The next start finds the same key.
    EXPECT_EQ(userSecretProtector(keyFile(), std::chrono::seconds(20))->unprotect(*sealed).value_or("<unreadable>"),
              "api-key-9");
    EXPECT_EQ(service.items().size(), 1u);
}

TEST_F(UserProtectorTest, ValuesSealedWithTheKeyFileStillOpenOnceTheServiceAnswers) {
    auto sealedOffline = userSecretProtector(keyFile())->protect("offline").value();
    auto* bus = PrivateBus::shared();
    if (!bus) GTEST_SKIP() << "dbus-daemon is not installed";
    FakeSecretService service(bus->address(), FakeSecretService::Mode::Answering);
    useBus(bus->address());
    auto online = userSecretProtector(keyFile(), std::chrono::seconds(20));
    EXPECT_EQ(online->unprotect(sealedOffline).value_or("<unreadable>"), "offline");
    EXPECT_EQ(roundTrip(*online, "online"), "online");
    // New values are sealed with the service's key, not the file's.
    EXPECT_FALSE(keyFileProtector(keyFile())->unprotect(online->protect("n").value()));
}

}  // namespace
}  // namespace velmora::store::testing
