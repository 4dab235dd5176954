/*
 * Drives RAGClient against a FakeCloud server that gives prepared replies and keeps the requests
 * it received, so a test can check both the JSON sent and the value returned. The two calls treat
 * trouble differently: ExecuteWithAccountData returns an error that names the cause, while
 * RetrieveKnowledge answers with empty text and no error. The helpers build a small account, and
 * whole-object comparisons then show which unset fields stay out of the request.
 */
#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "advisor/rag_client.hpp"
#include "cloud/fake_cloud.hpp"
#include "model/account.hpp"

namespace velmora::advisor {
namespace {

using nlohmann::json;
using testing::FakeCloud;
using testing::FakeReply;

// The account holds the character through a pointer to const, so a test finishes its changes to
// the character before calling this. Fields of the account itself, such as LastSync, can still be
// set on the result.
model::AccountData accountWith(model::Character character, const std::string& key = "Thrall-Area52") {
    model::AccountData account;
    account.Characters[key] = std::make_shared<const model::Character>(std::move(character));
    // A fixed figure, not the sum of the characters' Money, so the tests can tell the two apart in
    // the JSON.
    account.TotalGold = 123;
    return account;
}

model::Character bareCharacter() {
    model::Character c;
    c.Name = "Thrall";
    c.Realm = "Area52";
    c.Class = "Shaman";
    c.Race = "Orc";
    c.Level = 70;
    c.Faction = "Horde";
    c.Money = 500;
    c.BankLastUpdate = 99;  // never sent
    // Present but holding default values; the expected JSON of the bare character has no key for
    // it, so such stats are left out.
    c.CombatStats = model::CombatStats{};
    return c;
}

TEST(RAGClient, RetrieveSendsQuestionContextAndTypeAndReadsFormattedContext) {
    FakeCloud server;
    server.on("POST", "/api/retrieve",
              FakeReply{.body = R"({"documents":[{"source":"s","content":"c"}],"formatted_context":"KNOW"})"});
    RAGClient client(server.url());
    client.SetAuthToken("tok");

    auto character = bareCharacter();
    model::SpecInfo spec;
    spec.ActiveSpec = 1;
    spec.TotalPoints = 61;
    // The tree number turns into the text key "2" in the JSON, since object keys there are
    // strings.
    spec.Trees[2] = model::TalentTree{"Enhancement", 41, ""};
    spec.PrimaryTreeName = "Enhancement";
    character.Spec = spec;
    // The values are positional: spell id, ready time, time remaining, ready. The remaining time
    // of 0 is still sent, unlike fields that were left unset.
    character.Cooldowns["Transmute"] = model::Cooldown{11479, 1000, 0, true};
    character.LastUpdate = 1700;
    auto account = accountWith(character);
    account.LastSync = 42;

    auto knowledge = client.RetrieveKnowledge("how?", &account, "gear");
    ASSERT_TRUE(knowledge) << knowledge.error().message();
    EXPECT_EQ(*knowledge, "KNOW");

    auto sent = server.requestsTo("/api/retrieve");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("authorization"), "Bearer tok");
    EXPECT_EQ(sent[0].header("content-type"), "application/json");
    json body = json::parse(sent[0].body);
    EXPECT_EQ(body["question"], "how?");
    EXPECT_EQ(body["advisorType"], "gear");
    const json& context = body["userContext"];
    EXPECT_EQ(context["totalGold"], 123);
    EXPECT_EQ(context["lastSync"], 42);
    // No auction prices were set on the account, so the key is missing instead of being sent as
    // null or as an empty object.
    EXPECT_FALSE(context.contains("ahPrices"));
    const json& sentCharacter = context["characters"]["Thrall-Area52"];
    EXPECT_EQ(sentCharacter["spec"], json::parse(R"({"activeSpec":1,"primaryTreeName":"Enhancement",
        "totalPoints":61,"trees":{"2":{"name":"Enhancement","points":41}}})"));
    EXPECT_EQ(sentCharacter["cooldowns"],
              json::parse(R"({"Transmute":{"spellId":11479,"readyAt":1000,"remaining":0,"ready":true}})"));
    EXPECT_EQ(sentCharacter["lastUpdate"], 1700);
}

TEST(RAGClient, BareCharacterCarriesOnlyItsIdentity) {
    FakeCloud server;
    server.on("POST", "/api/chat", FakeReply{.body = R"({"response":"ok"})"});
    RAGClient client(server.url());
    auto account = accountWith(bareCharacter());
    ASSERT_TRUE(client.ExecuteWithAccountData("q", {}, &account, ""));
    json body = json::parse(server.requestsTo("/api/chat").at(0).body);
    // Comparing the whole object makes an extra key fail as well, which proves that the bank time,
    // the default stats and the unset fields stay out. The order of keys does not matter to this
    // comparison.
    EXPECT_EQ(body["userContext"]["characters"]["Thrall-Area52"],
              json::parse(R"({"name":"Thrall","realm":"Area52","class":"Shaman","race":"Orc","level":70,
                  "faction":"Horde","money":500})"));
    // LastSync was never set here, and the history and advisor type were passed empty, so all
    // three keys are left out.
    EXPECT_FALSE(body["userContext"].contains("lastSync"));
    EXPECT_FALSE(body.contains("conversationHistory"));
    EXPECT_FALSE(body.contains("advisorType"));
}

TEST(RAGClient, WithoutAccountChatSendsNullAndRetrieveLeavesTheKeyOut) {
    FakeCloud server;
    server.on("POST", "/api/chat", FakeReply{.body = R"({"response":"answer","sources":["a"]})"});
    server.on("POST", "/api/retrieve", FakeReply{.body = R"({"formatted_context":""})"});
    RAGClient client(server.url());

    std::vector<ChatMessage> history{{"user", "one"}, {"assistant", "two"}};
    auto answer = client.ExecuteWithAccountData("q", history, nullptr, "ah");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "answer");
    json chat = json::parse(server.requestsTo("/api/chat").at(0).body);
    // The key is checked first because operator[] on a json that is not const adds a missing key
    // as null. The null check alone would pass even if the client had left the key out.
    EXPECT_TRUE(chat.contains("userContext"));
    EXPECT_TRUE(chat["userContext"].is_null());
    EXPECT_EQ(chat["conversationHistory"],
              json::parse(R"([{"role":"user","content":"one"},{"role":"assistant","content":"two"}])"));
    // SetAuthToken was not called, so no authorization header goes out, and the fake reports a
    // missing header as empty text.
    EXPECT_EQ(server.requestsTo("/api/chat").at(0).header("authorization"), "");

    ASSERT_TRUE(client.RetrieveKnowledge("q", nullptr, ""));
    json retrieve = json::parse(server.requestsTo("/api/retrieve").at(0).body);
    // Unlike the chat request, this one drops userContext altogether when there is no account, and
    // the empty type with it.
    EXPECT_EQ(retrieve, json::parse(R"({"question":"q"})"));
}

TEST(RAGClient, ChatFailuresNameStatusAndBody) {
    FakeCloud server;
    RAGClient client(server.url());
    // Registering the same route again replaces its reply, so one server and one client serve the
    // successive cases below.
    server.on("POST", "/api/chat", FakeReply{.status = 401, .body = "denied"});
    auto denied = client.ExecuteWithAccountData("q", {}, nullptr, "");
    ASSERT_FALSE(denied);
    EXPECT_EQ(denied.error().message(), "RAG service returned status 401: denied");

    // The status is a success here, so the failure must come from reading the body and gets its
    // own message.
    server.on("POST", "/api/chat", FakeReply{.body = "{broken"});
    auto garbled = client.ExecuteWithAccountData("q", {}, nullptr, "");
    ASSERT_FALSE(garbled);
    EXPECT_TRUE(garbled.error().message().starts_with("failed to decode response: "));

    // An empty answer is a valid one: callers have to test for the error, not for empty text.
    server.on("POST", "/api/chat", FakeReply{.body = R"({"response":""})"});
    auto empty = client.ExecuteWithAccountData("q", {}, nullptr, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "");

    // Nothing normally listens on port 1, so the connection itself fails and no status is
    // available to report.
    RAGClient nowhere("http://127.0.0.1:1");
    auto unreachable = nowhere.ExecuteWithAccountData("q", {}, nullptr, "");
    ASSERT_FALSE(unreachable);
    EXPECT_TRUE(unreachable.error().message().starts_with("failed to call RAG service: "));
}

TEST(RAGClient, RetrievalProblemsGiveEmptyKnowledgeWithoutError) {
    FakeCloud server;
    // The short limit keeps the hanging reply in the list below to about half a second.
    RAGClient client(server.url(), std::chrono::milliseconds(500));
    // The cases are an error status, text that is not JSON, valid JSON that is an array without
    // named fields, and no reply at all.
    for (FakeReply reply : {FakeReply{.status = 500, .body = "x"}, FakeReply{.body = "not json"},
                            FakeReply{.body = "[1,2]"}, FakeReply{.hang = true}}) {
        server.on("POST", "/api/retrieve", reply);
        auto knowledge = client.RetrieveKnowledge("q", nullptr, "");
        ASSERT_TRUE(knowledge);
        EXPECT_EQ(*knowledge, "");
    }
    RAGClient nowhere("http://127.0.0.1:1");
    auto knowledge = nowhere.RetrieveKnowledge("q", nullptr, "");
    ASSERT_TRUE(knowledge);
    EXPECT_EQ(*knowledge, "");
}

TEST(RAGClient, HealthIsStatus200Only) {
    FakeCloud server;
    RAGClient client(server.url());
    server.on("GET", "/health", FakeReply{.body = "{}"});
    EXPECT_TRUE(client.IsHealthy());
    server.on("GET", "/health", FakeReply{.status = 503});
    EXPECT_FALSE(client.IsHealthy());
    EXPECT_FALSE(RAGClient("http://127.0.0.1:1").IsHealthy());
}

}  // namespace
}  // namespace velmora::advisor
