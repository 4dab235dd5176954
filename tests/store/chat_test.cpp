/*
 * Covers chat sessions and their messages: the order they are listed in, the times they carry,
 * deletion, and text that must come back unchanged. The clock set before a call supplies the time
 * that call stores, so the tests control the order through it. Sessions are listed by latest
 * update, messages by creation time and, within one second, by insertion. Direct SQL on the file
 * sets up or counts rows where the store's own calls would not do.
 */
#include "store_fixture.hpp"

namespace velmora::store::testing {
namespace {

std::vector<std::string> contents(const std::vector<ChatMessageRecord>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.Content);
    return out;
}

std::vector<std::string> sessionIDs(const std::vector<ChatSession>& sessions) {
    std::vector<std::string> out;
    for (const auto& s : sessions) out.push_back(s.ID);
    return out;
}

TEST_F(StoreTest, MessagesOfOneSecondKeepTheirOrder) {
    open();
    clock.set(5000);
    ASSERT_TRUE(db->CreateChatSession("s1", "Gear"));
    clock.set(6000);
    for (const char* text : {"first", "second", "third", "fourth"}) {
        ASSERT_TRUE(db->AddChatMessage("s1", "user", text, ""));
    }
    auto messages = db->GetChatMessages("s1").value();
    EXPECT_EQ(contents(messages), (std::vector<std::string>{"first", "second", "third", "fourth"}));
    for (const auto& m : messages) {
        EXPECT_EQ(m.CreatedAt, 6000);
        EXPECT_EQ(m.SessionID, "s1");
    }
    auto sessions = db->GetChatSessions().value();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].Title, "Gear");
    EXPECT_EQ(sessions[0].CreatedAt, 5000);
    // Adding messages moves the session's update time from 5000 to 6000 and leaves its creation
    // time alone.
    EXPECT_EQ(sessions[0].UpdatedAt, 6000);
}

TEST_F(StoreTest, MessagesComeOldestFirstWithTheirProvider) {
    open();
    ASSERT_TRUE(db->CreateChatSession("s1", "t"));
    clock.set(200);
    ASSERT_TRUE(db->AddChatMessage("s1", "user", "later", ""));
    // The clock goes backwards, so the message added second is the older one; it must be listed
    // first, which insertion order would not give.
    clock.set(100);
    ASSERT_TRUE(db->AddChatMessage("s1", "assistant", "earlier", "claude"));
    {
        // Writes a real NULL provider, which the empty string passed above does not stand for;
        // reading must turn it into an empty string.
        RawFile raw(dbFile());
        raw.exec("INSERT INTO chat_messages (session_id, role, content, provider, created_at) "
                 "VALUES ('s1', 'assistant', 'null provider', NULL, 300)");
    }
    auto messages = db->GetChatMessages("s1").value();
    EXPECT_EQ(contents(messages), (std::vector<std::string>{"earlier", "later", "null provider"}));
    EXPECT_EQ(messages[0].Role, "assistant");
    EXPECT_EQ(messages[0].Provider, "claude");
    EXPECT_EQ(messages[1].Provider, "");
    EXPECT_EQ(messages[2].Provider, "");
}

TEST_F(StoreTest, SessionsComeMostRecentlyUpdatedFirst) {
    open();
    clock.set(100);
    ASSERT_TRUE(db->CreateChatSession("a", "A"));
    clock.set(200);
    ASSERT_TRUE(db->CreateChatSession("b", "B"));
    clock.set(300);
    ASSERT_TRUE(db->CreateChatSession("c", "C"));
    EXPECT_EQ(sessionIDs(db->GetChatSessions().value()), (std::vector<std::string>{"c", "b", "a"}));

    // A new message, a new title and a touch each count as an update, giving a = 400, b = 500 and
    // c = 600. The list ends in the order it began, but a missed step would show: without the
    // touch, c would stay at 300 and come last.
    clock.set(400);
    ASSERT_TRUE(db->AddChatMessage("a", "user", "hi", ""));
    clock.set(500);
    ASSERT_TRUE(db->UpdateChatSessionTitle("b", "Renamed"));
    clock.set(600);
    ASSERT_TRUE(db->TouchChatSession("c"));
    clock.set(700);
    // Touching an unknown session succeeds and creates nothing, as the list below still holds
    // three.
    ASSERT_TRUE(db->TouchChatSession("missing"));
    auto sessions = db->GetChatSessions().value();
    EXPECT_EQ(sessionIDs(sessions), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(sessions[1].Title, "Renamed");
    EXPECT_EQ(sessions[1].UpdatedAt, 500);
    EXPECT_EQ(sessions[1].CreatedAt, 200);
}

TEST_F(StoreTest, MessageForUnknownSessionIsStored) {
    open();
    // No session row is required for a message, and none is created for it.
    ASSERT_TRUE(db->AddChatMessage("nobody", "user", "orphan", ""));
    EXPECT_EQ(contents(db->GetChatMessages("nobody").value()), std::vector<std::string>{"orphan"});
    EXPECT_TRUE(db->GetChatSessions().value().empty());
}

TEST_F(StoreTest, DuplicateSessionIsRefused) {
    open();
    ASSERT_TRUE(db->CreateChatSession("s", "one"));
    auto again = db->CreateChatSession("s", "two");
    ASSERT_FALSE(again);
    // The text is SQLite's own constraint message, handed on unchanged.
    EXPECT_EQ(again.error().message(), "UNIQUE constraint failed: chat_sessions.id");
    EXPECT_EQ(db->GetChatSessions().value()[0].Title, "one");
}

TEST_F(StoreTest, DeletingASessionRemovesItsMessagesOnly) {
    open();
    for (const char* id : {"keep", "drop"}) {
        ASSERT_TRUE(db->CreateChatSession(id, id));
        ASSERT_TRUE(db->AddChatMessage(id, "user", std::string(id) + "-q", ""));
        ASSERT_TRUE(db->AddChatMessage(id, "assistant", std::string(id) + "-a", "groq"));
    }
    ASSERT_TRUE(db->DeleteChatSession("drop"));
    // Deleting a session that does not exist is a success, not an error.
    ASSERT_TRUE(db->DeleteChatSession("never-existed"));
    EXPECT_EQ(sessionIDs(db->GetChatSessions().value()), std::vector<std::string>{"keep"});
    EXPECT_TRUE(db->GetChatMessages("drop").value().empty());
    EXPECT_EQ(db->GetChatMessages("keep").value().size(), 2u);
    RawFile raw(dbFile());
    // Counts over the whole table: of the four messages stored, the two dropped ones are really
    // gone, not just hidden from the session's list.
    EXPECT_EQ(raw.integer("SELECT count(*) FROM chat_messages"), 2);
}

TEST_F(StoreTest, TextIsStoredAsGivenNotAsSql) {
    open();
    // The leading quote would close an SQL literal and the dashes would comment out the rest, so
    // text pasted into a statement would break it or drop the table. It serves as id, title, role,
    // content, provider and setting, so each of those values has to be bound as data.
    const std::string hostile = "x'); DROP TABLE chat_messages; --\n\"quoted\" \xf0\x9f\x90\x89";
    ASSERT_TRUE(db->CreateChatSession(hostile, hostile));
    ASSERT_TRUE(db->AddChatMessage(hostile, hostile, hostile, hostile));
    ASSERT_TRUE(db->SetSetting(hostile, hostile));
    auto messages = db->GetChatMessages(hostile).value();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Content, hostile);
    EXPECT_EQ(messages[0].Provider, hostile);
    EXPECT_EQ(db->GetChatSessions().value()[0].Title, hostile);
    EXPECT_EQ(db->GetSetting(hostile).value(), hostile);
}

}  // namespace
}  // namespace velmora::store::testing
