#include "store/secret_value.hpp"
#include "store_fixture.hpp"

namespace velmora::store::testing {
namespace {

TEST_F(StoreTest, MissingAndEmptySettingsReadAsEmpty) {
    open();
    for (const char* key : {"main_character", "auth_token", "api_key_groq"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(db->GetSetting(key).value(), "");
        ASSERT_TRUE(db->SetSetting(key, ""));
        EXPECT_EQ(db->GetSetting(key).value(), "");
    }
    RawFile raw(dbFile());
    EXPECT_EQ(raw.integer("SELECT count(*) FROM settings WHERE value = ''"), 3);
}

TEST_F(StoreTest, EachSettingIsDeclaredOnceWithItsSealing) {
    struct Row {
        const Setting& setting;
        const char* key;
        SettingKind kind;
        bool sealed;
    };
    const Setting groq = settings::apiKey("groq");
    const Row rows[] = {
        {settings::kAuthToken, "auth_token", SettingKind::Text, true},
        {settings::kAuthUser, "auth_user", SettingKind::Json, false},
        {settings::kDeviceID, "device_id", SettingKind::Text, true},
        {settings::kLLMProvider, "llm_provider", SettingKind::Text, false},
        {settings::kMainCharacter, "main_character", SettingKind::Text, false},
        {settings::kWowPath, "wow_path", SettingKind::Path, false},
        {groq, "api_key_groq", SettingKind::Text, true},
    };
    open();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.setting.key, row.key);
        EXPECT_EQ(row.setting.kind, row.kind);
        EXPECT_EQ(row.setting.sealed, row.sealed);
        // The key text finds the same declaration.
        EXPECT_EQ(settings::named(row.key).sealed, row.sealed);
        ASSERT_TRUE(db->SetSetting(row.setting, "value-4711"));
        EXPECT_EQ(db->GetSetting(row.setting).value(), "value-4711");
        EXPECT_EQ(db->GetSetting(row.key).value(), "value-4711");
    }
    RawFile raw(dbFile());
    for (const auto& row : rows) {
        auto stored = raw.text("SELECT value FROM settings WHERE key = '" + std::string(row.key) + "'");
        EXPECT_EQ(stored.starts_with(kProtectedMarker), row.sealed) << row.key;
    }
    EXPECT_FALSE(settings::named("auth_tokens").sealed);
    EXPECT_FALSE(settings::named("x").sealed);
}

TEST_F(StoreTest, SettingIsReplacedInPlace) {
    open();
    ASSERT_TRUE(db->SetSetting("llm_provider", "claude"));
    ASSERT_TRUE(db->SetSetting("llm_provider", "groq"));
    EXPECT_EQ(db->GetSetting("llm_provider").value(), "groq");
    RawFile raw(dbFile());
    EXPECT_EQ(raw.integer("SELECT count(*) FROM settings"), 1);
    EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'llm_provider'"), "groq");
}

TEST_F(StoreTest, SecretsAreSealedInTheFileAndReadBack) {
    struct Case {
        const char* key;
        const char* value;
        bool secret;
    };
    const Case cases[] = {
        {"auth_token", "eyJhbGciOiJIUzI1NiJ9.token-4711", true},
        {"api_key_openai", "sk-proj-Secret0123456789", true},
        {"api_key_anything_new", "key-with-unicode-\xc3\xa9", true},
        {"auth_user", "{\"name\":\"plainUser4711\"}", false},
        {"device_id", "0b0c6f0e-3c3a-4a5e-9f5e-0d2b6a7d9c11", true},
    };
    open();
    for (const auto& c : cases) ASSERT_TRUE(db->SetSetting(c.key, c.value));
    RawFile raw(dbFile());
    auto bytes = fileBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(db->GetSetting(c.key).value(), c.value);
        auto stored = raw.text(std::string("SELECT value FROM settings WHERE key = '") + c.key + "'");
        EXPECT_EQ(stored.starts_with(kProtectedMarker), c.secret);
        EXPECT_EQ(bytes.find(c.value) != std::string::npos, !c.secret);
    }
}

TEST_F(StoreTest, SameSecretSealsDifferentlyEachTime) {
    open();
    ASSERT_TRUE(db->SetSetting("api_key_groq", "gsk_same"));
    RawFile raw(dbFile());
    auto first = raw.text("SELECT value FROM settings WHERE key = 'api_key_groq'");
    ASSERT_TRUE(db->SetSetting("api_key_groq", "gsk_same"));
    EXPECT_NE(raw.text("SELECT value FROM settings WHERE key = 'api_key_groq'"), first);
}

TEST_F(StoreTest, LegacyClearSecretIsReadAndSealedAtNextWrite) {
    open();
    const std::string legacy = "legacy-clear-token-8d1f2e";
    {
        RawFile raw(dbFile());
        raw.exec("INSERT INTO settings (key, value) VALUES ('auth_token', '" + legacy + "')");
    }
    EXPECT_EQ(db->GetSetting("auth_token").value(), legacy);

    ASSERT_TRUE(db->SetSetting("auth_token", "new-token-77"));
    EXPECT_EQ(db->GetSetting("auth_token").value(), "new-token-77");
    RawFile raw(dbFile());
    EXPECT_TRUE(raw.text("SELECT value FROM settings WHERE key = 'auth_token'").starts_with(kProtectedMarker));
    ASSERT_TRUE(db->Close());
    auto bytes = fileBytes();
    EXPECT_EQ(bytes.find(legacy), std::string::npos);
    EXPECT_EQ(bytes.find("new-token-77"), std::string::npos);
}

TEST_F(StoreTest, SecretsAnOlderVersionLeftInTheClearAreSealedAtOpening) {
    const std::pair<const char*, const char*> legacy[] = {
        {"device_id", "6a1e9c2b-legacy-device-4711"},
        {"auth_token", "legacy-clear-token-91ab"},
        {"api_key_groq", "gsk_legacyClearKey0815"},
    };
    open();
    {
        RawFile raw(dbFile());
        for (const auto& [key, value] : legacy)
            raw.exec(std::string("INSERT INTO settings (key, value) VALUES ('") + key + "', '" + value + "')");
        raw.exec("INSERT INTO settings (key, value) VALUES ('main_character', 'Caelindra-Dreamscythe')");
    }
    ASSERT_TRUE(db->Close());
    db.reset();

    velmora::testing::LogCapture log;
    open();
    EXPECT_TRUE(log.contains("Sealed 3 secret setting(s) an older version stored in the clear"));
    RawFile raw(dbFile());
    for (const auto& [key, value] : legacy) {
        SCOPED_TRACE(key);
        EXPECT_EQ(db->GetSetting(key).value(), value);
        EXPECT_TRUE(raw.text(std::string("SELECT value FROM settings WHERE key = '") + key + "'")
                        .starts_with(kProtectedMarker));
    }
    EXPECT_EQ(raw.text("SELECT value FROM settings WHERE key = 'main_character'"), "Caelindra-Dreamscythe");
    ASSERT_TRUE(db->Close());
    auto bytes = fileBytes();
    for (const auto& [key, value] : legacy) EXPECT_EQ(bytes.find(value), std::string::npos) << key;
}

TEST_F(StoreTest, SecretThatCannotBeUnsealedReadsEmpty) {
    open();
    ASSERT_TRUE(db->SetSetting("auth_token", "tok-for-user-a"));
    ASSERT_TRUE(db->SetSetting("api_key_claude_api", "sk-ant-a"));
    ASSERT_TRUE(db->Close());

    // The same file opened by someone holding another key (a copied file, a lost key).
    velmora::testing::LogCapture log;
    auto other = Database::New(Options{.configHome = configHome(),
                                       .protector = platform::keyFileProtector(dir.path() / "other.key"),
                                       .clock = &clock});
    ASSERT_TRUE(other);
    EXPECT_EQ((*other)->GetSetting("auth_token").value(), "");
    EXPECT_EQ((*other)->GetSetting("api_key_claude_api").value(), "");
    EXPECT_TRUE(log.contains("Warning: stored secret auth_token cannot be read"));
    EXPECT_FALSE(log.contains("tok-for-user-a"));

    // Damaged protected values read as empty too.
    RawFile raw(dbFile());
    raw.exec("INSERT INTO settings (key, value) VALUES ('api_key_groq', '" + std::string(kProtectedMarker) +
             "!!not base64!!'), ('api_key_openai', '" + std::string(kProtectedMarker) + "AAAA')");
    EXPECT_EQ((*other)->GetSetting("api_key_groq").value(), "");
    EXPECT_EQ((*other)->GetSetting("api_key_openai").value(), "");
}

TEST_F(StoreTest, SecretIsNotStoredWhenItCannotBeSealed) {
    // The key file's folder cannot be created: a file stands in its way.
    dir.write("data", "x");
    open();
    auto status = db->SetSetting("auth_token", "must-not-leak");
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().message().starts_with("failed to protect secret: ")) << status.error().message();
    EXPECT_EQ(db->GetSetting("auth_token").value(), "");
    EXPECT_EQ(fileBytes().find("must-not-leak"), std::string::npos);
}

}  // namespace
}  // namespace velmora::store::testing
