/*
 * Covers opening a database: what a first run creates, how existing files are brought up to date,
 * which files are refused, and what a closed object answers. The fixture's open() builds the store
 * under a temporary config folder, and raw SQL or file permissions are used to prepare a state
 * beforehand or inspect it afterwards. Tests that plant a file do so before opening, since the
 * schema and permission changes they check happen at that moment.
 */
#include <unistd.h>

#include <functional>
#include <set>
#include <vector>

#include "store_fixture.hpp"

namespace velmora::store::testing {
namespace {

// Fetches one name per query by raising the offset, and takes an empty text as the end of the
// list. SQLite's own objects, such as sqlite_sequence, are filtered out, so the expected sets hold
// only the store's names.
std::set<std::string> names(RawFile& raw, const std::string& type) {
    std::set<std::string> out;
    for (int i = 0;; ++i) {
        auto name = raw.text("SELECT name FROM sqlite_master WHERE type = '" + type +
                             "' AND name NOT LIKE 'sqlite_%' ORDER BY name LIMIT 1 OFFSET " + std::to_string(i));
        if (name.empty()) return out;
        out.insert(name);
    }
}

TEST_F(StoreTest, FirstRunCreatesFolderFileTablesAndIndexes) {
    // The folder must not exist yet; otherwise its mode below would say nothing about how the
    // store creates it.
    ASSERT_FALSE(std::filesystem::exists(configHome()));
    open();
    EXPECT_EQ(db->path(), dbFile());
    ASSERT_TRUE(std::filesystem::is_regular_file(dbFile()));
    // The player's characters, chats and sealed keys: for the owner's eyes only.
    auto mode = [](const std::filesystem::path& path) {
        // Masks out the bits beyond rwx, such as a set-group-ID bit inherited from the parent
        // folder.
        return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
    };
    EXPECT_EQ(mode(dbFile().parent_path()), std::filesystem::perms(0700));
    // Checked while the store is open, because SQLite keeps the -wal and -shm files only while a
    // connection uses them.
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(mode(dbFile().string() + suffix), std::filesystem::perms(0600)) << suffix;

    RawFile raw(dbFile());
    EXPECT_EQ(names(raw, "table"), (std::set<std::string>{"cached_account_data", "cached_ah_prices", "chat_messages",
                                                          "chat_sessions", "gold_snapshots", "settings"}));
    EXPECT_EQ(names(raw, "index"), (std::set<std::string>{"idx_chat_messages_session", "idx_chat_sessions_updated",
                                                          "idx_gold_character", "idx_gold_character_timestamp",
                                                          "idx_gold_timestamp"}));
    EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
    // SQLite creates this table itself once a table uses AUTOINCREMENT, and names() hides it, so
    // it is asked for separately.
    EXPECT_EQ(raw.integer("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'"), 1);  // AUTOINCREMENT
    // The check constraint limits the table to a single row, the one with id 1.
    EXPECT_EQ(raw.text("SELECT sql FROM sqlite_master WHERE name = 'cached_account_data'").find("CHECK (id = 1)") !=
                  std::string::npos,
              true);
}

TEST_F(StoreTest, FilesAnOlderVersionLeftReadableAreRestrictedAtOpening) {
    namespace fs = std::filesystem;
    open();
    ASSERT_TRUE(db->SetSetting("wow_path", "/games/wow"));
    // SQLite normally removes -wal and -shm when the last connection closes, so the loop below
    // changes only the files that are there.
    ASSERT_TRUE(db->Close());
    db.reset();
    fs::permissions(dbFile().parent_path(), fs::perms(0755));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (fs::exists(dbFile().string() + suffix)) fs::permissions(dbFile().string() + suffix, fs::perms(0644));
    }
    // Reading the old value shows that tightening the permissions did not replace the file.
    EXPECT_EQ(open().GetSetting("wow_path").value(), "/games/wow");
    EXPECT_EQ(fs::status(dbFile().parent_path()).permissions() & fs::perms::all, fs::perms(0700));
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(fs::status(dbFile().string() + suffix).permissions() & fs::perms::all, fs::perms(0600)) << suffix;
}

TEST_F(StoreTest, ReopeningKeepsData) {
    ASSERT_TRUE(open().SetSetting("wow_path", "/games/wow"));
    ASSERT_TRUE(db->Close());
    EXPECT_EQ(open().GetSetting("wow_path").value(), "/games/wow");
}

TEST_F(StoreTest, MissingProviderColumnIsAddedOnce) {
    std::filesystem::create_directories(dbFile().parent_path());
    {
        // Plants a chat_messages table without the provider column, holding one message. The scope
        // closes the connection before the store opens the file.
        RawFile old(dbFile());
        old.exec(
            "CREATE TABLE chat_messages (id INTEGER PRIMARY KEY AUTOINCREMENT, session_id TEXT NOT NULL, "
            "role TEXT NOT NULL, content TEXT NOT NULL, created_at INTEGER NOT NULL, "
            "FOREIGN KEY (session_id) REFERENCES chat_sessions(id) ON DELETE CASCADE)");
        old.exec("INSERT INTO chat_messages (session_id, role, content, created_at) VALUES ('s', 'user', 'hi', 5)");
    }
    open();
    RawFile raw(dbFile());
    EXPECT_EQ(raw.integer("SELECT count(*) FROM pragma_table_info('chat_messages') WHERE name = 'provider'"), 1);
    // Adding a column changes the table's SQL in sqlite_master, so comparing this text after the
    // second opening shows that nothing was added again.
    auto schemaAfterFirst = raw.text("SELECT group_concat(sql, ';') FROM sqlite_master");

    auto messages = db->GetChatMessages("s").value();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Content, "hi");
    // A row from before the column existed reads as an empty provider, not as an error.
    EXPECT_EQ(messages[0].Provider, "");

    ASSERT_TRUE(db->Close());
    open();
    EXPECT_EQ(raw.text("SELECT group_concat(sql, ';') FROM sqlite_master"), schemaAfterFirst);
}

TEST_F(StoreTest, OpeningFailuresNameTheStepAndKeepTheFile) {
    struct Case {
        const char* name;
        // Brings the store's folder into the failing state before it is opened.
        std::function<void(TempStore&)> prepare;
        std::string expectedPrefix;
    };
    const std::string notADatabase = "this is not a database, it is a note to self\n";
    std::vector<Case> cases = {
        {"config folder is a file",
         [](TempStore& t) { t.dir.write("config", "x"); },
         "failed to create db directory: mkdir " },
        {"database path is a folder",
         [](TempStore& t) { std::filesystem::create_directories(t.dbFile()); },
         "failed to open database: unable to open database file"},
        {"file is not SQLite",
         [&](TempStore& t) { t.dir.write("config/velmora/velmora.db", notADatabase); },
         "failed to open database: file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so one case's obstacle cannot cause the next one's error.
        TempStore fresh;
        c.prepare(fresh);
        auto opened = Database::New(fresh.options());
        ASSERT_FALSE(opened);
        // Only the start is compared, as the mkdir message goes on after it.
        EXPECT_TRUE(opened.error().message().starts_with(c.expectedPrefix)) << opened.error().message();
        // The message names the failed step, and the underlying error must stay reachable as the
        // cause.
        ASSERT_NE(opened.error().cause(), nullptr);
    }
    TempStore fresh;
    // The same refusal once more, this time to compare the contents: a file that is not a database
    // must come through byte for byte.
    fresh.dir.write("config/velmora/velmora.db", notADatabase);
    ASSERT_FALSE(Database::New(fresh.options()));
    EXPECT_EQ(readFile(fresh.dbFile()), notADatabase);
}

TEST_F(StoreTest, ReadOnlyFileIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes to read-only files";
    // A valid database has to exist first, so that the missing write permission is the only reason
    // left for the refusal.
    open();
    ASSERT_TRUE(db->Close());
    std::filesystem::permissions(dbFile(), std::filesystem::perms(0444));
    auto opened = Database::New(options());
    ASSERT_FALSE(opened);
    // The error comes from New itself, so the user learns of it at opening and not at the first
    // save.
    EXPECT_EQ(opened.error().message(), "failed to open database: attempt to write a readonly database");
}

TEST_F(StoreTest, ClosedDatabaseAnswersWithAnError) {
    open();
    ASSERT_TRUE(db->Close());
    // Closing twice is allowed, and the second call succeeds too. The object stays usable
    // afterwards in the sense that each call below returns an error.
    ASSERT_TRUE(db->Close());
    EXPECT_EQ(db->GetSetting("x").error().message(), "database is closed");
    EXPECT_EQ(db->SetSetting("x", "y").error().message(), "database is closed");
    EXPECT_EQ(db->GetGoldHistory(30).error().message(), "database is closed");
    EXPECT_EQ(db->AddChatMessage("s", "user", "hi", "").error().message(), "database is closed");
}

// Uses no fixture, because New without options takes its folders from the environment. The
// variables are therefore set before the call.
TEST(StoreDefaults, NewUsesTheUserFolders) {
    velmora::testing::TempDir dir;
    setenv("XDG_CONFIG_HOME", (dir.path() / "cfg").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    // No session bus: the key file is used, without waiting.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    auto db = Database::New();
    ASSERT_TRUE(db) << db.error().message();
    EXPECT_EQ((*db)->path(), dir.path() / "cfg" / "velmora" / "velmora.db");
    ASSERT_TRUE((*db)->SetSetting("auth_token", "tok-123"));
    EXPECT_EQ((*db)->GetSetting("auth_token").value(), "tok-123");
    // The key lies under the data folder, apart from the database under the config folder, and
    // like the database it is readable by its owner alone.
    auto key = dir.path() / "data" / "velmora" / "secret.key";
    ASSERT_TRUE(std::filesystem::exists(key));
    EXPECT_EQ(std::filesystem::status(key).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600));
}

}  // namespace
}  // namespace velmora::store::testing
