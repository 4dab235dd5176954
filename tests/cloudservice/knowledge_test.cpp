// Game knowledge and chat answers: ranking, both chat forms, the model path
// against a stand-in model API, request limits and hostile input, through the
// program's own cloud and knowledge clients where it has them.

#include <httplib.h>

#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "advisor/rag_client.hpp"
#include "model/account.hpp"
#include "cloud/device_id.hpp"
#include "cloudservice/knowledge/knowledge_base.hpp"
#include "cloudservice/knowledge/knowledge_index.hpp"
#include "service_fixture.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A model API on loopback that answers like Groq's chat completions and
// keeps what it was sent.
class StandInModel {
public:
    StandInModel() {
        // Runs on the server's threads while the test calls the getters, hence the lock. The
        // request is recorded before the failure switch is looked at, so a request answered with
        // 500 is kept too.
        http_.Post("/openai/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            authorization_ = req.get_header_value("Authorization");
            body_ = json::parse(req.body, nullptr, false);
            if (failing_) {
                res.status = 500;
                res.set_content("{\"error\":\"overloaded\"}", "application/json");
                return;
            }
            // The text sits at choices[0].message.content; the model test expects the service to
            // pass it on unchanged.
            res.set_content(json{{"choices", {{{"message", {{"content", "Make your Primal Mooncloth now."}}}}}}}.dump(),
                            "application/json");
        });
        // Binding happens here and the accept loop runs in the thread, so the port is known and
        // url() is usable as soon as the constructor returns.
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
    }
    ~StandInModel() {
        // stop() ends the loop that the thread is running; joining first would wait for a loop
        // that nothing ends.
        http_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void fail(bool failing) {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    std::string prompt() const {
        std::lock_guard lock(mutex_);
        // Before the first request body_ is null, and after an unreadable one it is discarded;
        // both give an empty prompt. Otherwise the result is the text of the first message sent.
        if (!body_.is_object() || !body_.contains("messages")) return {};
        return body_["messages"][0].value("content", "");
    }
    std::string authorization() const {
        std::lock_guard lock(mutex_);
        return authorization_;
    }

private:
    httplib::Server http_;
    int port_ = 0;
    std::thread thread_;
    // Guards the three fields below, which the server threads and the test thread share; mutable
    // so that the const getters can lock it.
    mutable std::mutex mutex_;
    json body_;
    std::string authorization_;
    bool failing_ = false;
};

// One character as the program's account model has it.
model::AccountData account(const std::string& name, const std::string& className, const std::string& tree,
                           const std::vector<std::string>& professions) {
    auto c = std::make_shared<model::Character>();
    c->Name = name;
    c->Realm = "Pyrewood Village";
    c->Class = className;
    c->Race = "Human";
    c->Level = 70;
    c->Faction = "Alliance";
    for (const auto& p : professions) c->Professions[p] = model::Profession{375, 375, ""};
    // An empty tree name leaves Spec unset, so a character without a specialisation can be built
    // as well.
    if (!tree.empty()) {
        model::SpecInfo spec;
        spec.PrimaryTreeName = tree;
        spec.TotalPoints = 61;
        c->Spec = spec;
    }
    model::AccountData data;
    // The key joins name and realm, as in the JSON contexts further down: "Lyra-Pyrewood Village".
    data.Characters[name + "-Pyrewood Village"] = c;
    data.TotalGold = 12'345'6789;
    data.AddonVersion = "1.0";
    return data;
}

class KnowledgeTest : public ServiceTest {
protected:
    // Passes no token. A wrong status is recorded but does not stop the test, and an unreadable
    // body comes back as a discarded value, which firstSource() turns into "(nothing)".
    json retrieve(const json& body) {
        auto answer = postJson("/api/retrieve", body.dump());
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json::parse(answer.body, nullptr, false);
    }
    std::string firstSource(const json& body) {
        json answer = retrieve(body);
        // This text equals no expected source, so an empty result shows up as a plain mismatch
        // instead of an index into an empty list.
        if (!answer.contains("documents") || answer["documents"].empty()) return "(nothing)";
        return answer["documents"][0].value("source", "");
    }
};

// A question is cut into lower-case words, common words are removed, and the rest are quoted and
// joined with OR. The quotes make NEAR or a column name an ordinary term for FTS5.
TEST(KnowledgeQuery, QuestionWordsBecomeQuotedTermsWhateverTheyHold) {
    EXPECT_EQ(cloudservice::ftsQuery("Primal Mooncloth cooldown?"), R"("primal" OR "mooncloth" OR "cooldown")");
    // Operators, column filters, quotes, prefixes and NEAR groups are words or nothing.
    EXPECT_EQ(cloudservice::ftsQuery(R"(title:"gruul" AND NOT maulgar* NEAR(a b) ^x)"),
              R"("title" OR "gruul" OR "maulgar" OR "near" OR "b" OR "x")");
    // Nothing but punctuation, or nothing but common words as in the next check, leaves an empty
    // query, so callers have to be ready for one.
    EXPECT_EQ(cloudservice::ftsQuery("\"\"\" *** ((( ))) ---"), "");
    EXPECT_EQ(cloudservice::ftsQuery("what is the"), "");
    // Phases however they are written.
    EXPECT_EQ(cloudservice::ftsQuery("bis phase 2"), R"("bis" OR "phase" OR "phase2" OR "2")");
    // A tier gains its phase, t6 adding phase3, just as "phase 2" above gains the joined form
    // phase2, so either spelling can match a passage.
    EXPECT_EQ(cloudservice::ftsQuery("t6 gear"), R"("t6" OR "phase3" OR "gear")");
    // The possessive ending goes, and letters outside ASCII stay.
    EXPECT_EQ(cloudservice::ftsQuery("Kazzak's Drache über"), R"("kazzak" OR "drache" OR "über")");
}

TEST_F(KnowledgeTest, EachQuestionFindsItsPassageFirst) {
    start();
    struct Case {
        const char* question;
        const char* advisorType;
        const char* source;
    };
    // The source has to match exactly, heading included. The question about T5 does not use the
    // wording of its source: it has to lead to the Phase 2 list.
    const Case cases[] = {
        {"How long is the Primal Mooncloth cooldown?", "ah", "professions.md › Tailoring"},
        {"Which transmute should I do every day?", "ah", "professions.md › Alchemy"},
        {"How do we click the cubes for Blast Nova on Magtheridon?", "raid", "raids-phase1.md › Magtheridon"},
        {"How do we handle Inner Demons on Leotheras?", "raid", "raids-phase2.md › Leotheras the Blind"},
        {"Mark of Kaz'rogal keeps killing our healers", "raid", "raids-phase3.md › Kaz'rogal"},
        {"Which resistance for Mother Shahraz?", "raid", "raids-phase3.md › Mother Shahraz"},
        {"Best in slot gear for a Fire Mage in phase 1", "gear", "bis-data.json › Fire Mage › Phase 1"},
        {"Protection Paladin BiS list for T5", "gear", "bis-data.json › Protection Paladin › Phase 2"},
        {"Which shoulder inscription do the Scryers sell?", "general", "reputations.md › The Aldor and the Scryers"},
        {"Where do I farm Motes of Air?", "ah", "gold-making.md › Farming motes and primals"},
        {"Which key do I need for heroic Coilfang?", "general", "reputations.md › Heroic dungeon keys"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstSource(json{{"question", c.question}, {"advisorType", c.advisorType}}), c.source)
            << c.question;
    }
}

TEST_F(KnowledgeTest, TheAskersProfessionsClassAndSpecChangeTheRanking) {
    start();
    const std::string question = "Which cooldowns should I do today?";
    // The baseline: without a context the general passage wins. The next two calls repeat the
    // question word for word, so a different first source comes from the context.
    EXPECT_EQ(firstSource(json{{"question", question}}), "professions.md › Daily cooldowns at a glance");

    // The same question from a tailor, in the knowledge client's form.
    advisor::RAGClient rag(url(), 10s);
    json tailor = json::parse(R"({"characters": {"Lyra-Pyrewood Village": {"name": "Lyra", "realm": "Pyrewood Village",
        "class": "Mage", "race": "Human", "level": 70, "faction": "Alliance", "money": 1,
        "professions": {"Tailoring": {"skill": 375, "maxSkill": 375}, "Enchanting": {"skill": 375, "maxSkill": 375}}}},
        "totalGold": 1})");
    // Enchanting is in the context too, yet the tailoring passage has to come first.
    EXPECT_EQ(firstSource(json{{"question", question}, {"userContext", tailor}}), "professions.md › Tailoring");
    json alchemist = tailor;
    // Replaces the whole professions object, so neither Tailoring nor Enchanting is left to pull
    // the ranking.
    alchemist["characters"]["Lyra-Pyrewood Village"]["professions"] = {{"Alchemy", {{"skill", 375}}}};
    EXPECT_EQ(firstSource(json{{"question", question}, {"userContext", alchemist}}), "professions.md › Alchemy");

    // "My" best in slot means the asker's specialisation, from the talent tree.
    json mage = tailor;
    // Fire holds 51 of the 61 points against 10 in Arcane, and the expected source is the Fire
    // Mage list, so the points decide which specialisation "my" stands for. The phase comes from
    // the question.
    mage["characters"]["Lyra-Pyrewood Village"]["spec"] = {{"activeSpec", 1},
                                                            {"totalPoints", 61},
                                                            {"trees", {{"1", {{"name", "Arcane"}, {"points", 10}}},
                                                                       {"2", {{"name", "Fire"}, {"points", 51}}}}}};
    EXPECT_EQ(firstSource(json{{"question", "What is my best in slot for phase 2?"},
                               {"advisorType", "gear"},
                               {"userContext", mage}}),
              "bis-data.json › Fire Mage › Phase 2");
}

TEST_F(KnowledgeTest, TheProgramsKnowledgeClientGetsAPromptBlock) {
    start();
    advisor::RAGClient rag(url(), 10s);
    const auto data = account("Lyra", "Mage", "Fire", {"Tailoring"});
    auto knowledge = rag.RetrieveKnowledge("When is Spellcloth ready again?", &data, "ah");
    ASSERT_TRUE(knowledge);
    EXPECT_NE(knowledge->find("RELEVANT TBC KNOWLEDGE"), std::string::npos) << *knowledge;
    EXPECT_NE(knowledge->find("professions.md › Tailoring"), std::string::npos) << *knowledge;
    EXPECT_TRUE(rag.IsHealthy());

    auto health = json::parse(http("GET", "/health").body);
    EXPECT_EQ(health["knowledge"]["status"], "ok");
    // A low count would mean that much of the knowledge base is not loaded. The model below is
    // "none" because this test configures none.
    EXPECT_GT(health["knowledge"]["passages"].get<int>(), 1000);
    EXPECT_EQ(health["knowledge"]["model"], "none");
}

TEST_F(KnowledgeTest, WithoutAModelBothChatFormsAnswerFromTheKnowledgeBase) {
    start();
    const auto data = account("Lyra", "Mage", "Fire", {"Tailoring"});

    // The cloud client's chat (the program's last resort).
    cloud::Client client(url(), 10s);
    auto cloudAnswer = client.Chat(&data, "How long is the Primal Mooncloth cooldown?", {});
    ASSERT_TRUE(cloudAnswer) << cloudAnswer.error().message();
    EXPECT_TRUE(cloudAnswer->Response.starts_with(cloudservice::kNoModelLine)) << cloudAnswer->Response;
    // The [1] after the heading refers to the numbered source line checked next, and the same
    // source has to be the first entry of Sources.
    EXPECT_NE(cloudAnswer->Response.find("**Professions: Tailoring** [1]"), std::string::npos) << cloudAnswer->Response;
    EXPECT_NE(cloudAnswer->Response.find("[1] professions.md › Tailoring"), std::string::npos);
    ASSERT_FALSE(cloudAnswer->Sources.empty());
    EXPECT_EQ(cloudAnswer->Sources.front(), "professions.md › Tailoring");

    // The knowledge client's chat (the "rag" provider), with history.
    advisor::RAGClient rag(url(), 10s);
    auto ragAnswer = rag.ExecuteWithAccountData("And how do I beat Gruul?", {{"user", "hi"}, {"assistant", "hello"}},
                                                &data, "raid");
    ASSERT_TRUE(ragAnswer) << ragAnswer.error().message();
    EXPECT_TRUE(ragAnswer->starts_with(cloudservice::kNoModelLine));
    EXPECT_NE(ragAnswer->find("Gruul the Dragonkiller"), std::string::npos) << *ragAnswer;

    // Which form answered shows in the keys of the answer.
    auto raw = postJson("/api/chat", json{{"question", "gruul"}, {"advisorType", "raid"}}.dump());
    ASSERT_EQ(raw.status, 200);
    // One path serves both forms and tells them apart by the body: a question with advisorType
    // gets suggested_actions, one with userContext and conversationHistory gets suggestedActions,
    // even when these two are null and empty.
    EXPECT_TRUE(json::parse(raw.body).contains("suggested_actions"));
    raw = postJson("/api/chat", json{{"question", "gruul"}, {"userContext", nullptr}, {"conversationHistory", json::array()}}
                                   .dump());
    ASSERT_EQ(raw.status, 200);
    EXPECT_TRUE(json::parse(raw.body).contains("suggestedActions"));

    // A question the corpus knows nothing of still gets an answer that says so.
    auto none = client.Chat(nullptr, "zzqx", {});
    ASSERT_TRUE(none);
    EXPECT_NE(none->Response.find("nothing on this question"), std::string::npos);
}

TEST_F(KnowledgeTest, CloudChatQuestionsAreLoggedForSignedInUsersOnly) {
    start();
    const auto data = account("Lyra", "Mage", "Fire", {"Tailoring"});
    auto anonymous = deviceClient(cloud::newDeviceID());
    // A device token alone does not count as signed in: the chat is answered, but no row is
    // written.
    ASSERT_TRUE(anonymous->Chat(&data, "gruul", {}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM query_log"), 0);

    cloud::Client user(url(), 10s);
    user.SetAuthToken(signInThroughForm("lyra@example.org", "correct horse battery", true));
    ASSERT_TRUE(user.Chat(&data, "gruul", {}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM query_log"), 1);
    // The knowledge client's questions are logged by the program itself.
    advisor::RAGClient rag(url(), 10s);
    // The same user token is passed on, so a count that stays at 1 is due to the form of the
    // request and not to a missing sign-in.
    rag.SetAuthToken(user.GetAuthToken());
    ASSERT_TRUE(rag.ExecuteWithAccountData("gruul", {}, &data, "raid"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM query_log"), 1);
    // An expired or unknown token is answered like no token.
    cloud::Client stale(url(), 10s);
    stale.SetAuthToken("not-a-token");
    EXPECT_TRUE(stale.Chat(&data, "gruul", {}));
}

TEST_F(KnowledgeTest, AModelAnswersWithThePassagesAndTheAccountInItsPrompt) {
    StandInModel model;
    // The model is created first because its port, and with it the URL, is chosen at run time; the
    // settings then have to be in place before start().
    config.knowledge.modelProvider = "groq";
    config.knowledge.modelKey = "test-model-key";
    config.knowledge.modelURL = model.url();
    start();
    const auto data = account("Lyra", "Mage", "Fire", {"Tailoring"});
    advisor::RAGClient rag(url(), 10s);
    auto answer = rag.ExecuteWithAccountData("When can I make Spellcloth again?", {{"user", "earlier question"}},
                                             &data, "ah");
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(*answer, "Make your Primal Mooncloth now.");
    EXPECT_EQ(model.authorization(), "Bearer test-model-key");
    const std::string prompt = model.prompt();
    EXPECT_NE(prompt.find("gold-making advisor"), std::string::npos);  // the advisor's own "ah" prompt
    EXPECT_NE(prompt.find("RELEVANT TBC KNOWLEDGE"), std::string::npos);
    EXPECT_NE(prompt.find("Spellcloth and Shadowcloth"), std::string::npos);  // the tailoring passage
    // Comes from account(): level, tree and class are joined, and the faction is in lower case
    // although the account says "Alliance".
    EXPECT_NE(prompt.find("Lyra (level 70 Fire Mage, Pyrewood Village, alliance)"), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("professions: tailoring"), std::string::npos);
    // The history travels as text inside the first message, the one that prompt() reads.
    EXPECT_NE(prompt.find("User: earlier question"), std::string::npos);
    EXPECT_NE(prompt.find("USER QUESTION: When can I make Spellcloth again?"), std::string::npos);
    EXPECT_EQ(json::parse(http("GET", "/health").body)["knowledge"]["model"], "groq");

    // A failing model falls back to the passages.
    model.fail(true);
    cloud::Client client(url(), 10s);
    // Goes through the cloud client, so the fallback is checked with the other client. The opening
    // line is kModelFailedLine here, which keeps a failing model apart from one that is not
    // configured.
    auto fallback = client.Chat(&data, "When can I make Spellcloth again?", {});
    ASSERT_TRUE(fallback) << fallback.error().message();
    EXPECT_TRUE(fallback->Response.starts_with(cloudservice::kModelFailedLine)) << fallback->Response;
    EXPECT_EQ(fallback->Sources.front(), "professions.md › Tailoring");
}

TEST_F(KnowledgeTest, RequestsAreLimitedPerCaller) {
    config.knowledge.chatsPerHour = 2;
    config.knowledge.retrievalsPerMinute = 3;
    start();
    // Two devices have two tokens and so two separate budgets of two chats.
    auto first = deviceClient(cloud::newDeviceID());
    auto second = deviceClient(cloud::newDeviceID());
    EXPECT_TRUE(first->Chat(nullptr, "gruul", {}));
    EXPECT_TRUE(first->Chat(nullptr, "gruul", {}));
    auto refused = first->Chat(nullptr, "gruul", {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "API returned status 429");
    EXPECT_TRUE(second->Chat(nullptr, "gruul", {}));  // another token has its own budget
    // Sent as a raw request, because the client's error shows the status but not the Retry-After
    // header.
    auto limited = postJson("/api/chat", R"({"question":"gruul"})", first->GetAuthToken());
    EXPECT_EQ(limited.status, 429);
    EXPECT_FALSE(limited.header("Retry-After").empty());
    // One second past the hour on the test's own clock, so the earlier chats no longer count.
    clock.advance(3601);
    EXPECT_TRUE(first->Chat(nullptr, "gruul", {}));

    // Retrievals have their own budget: three pass and the fourth is refused, whatever the chats
    // above used up. These calls pass no token, so callers without one are limited too.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(postJson("/api/retrieve", R"({"question":"gruul"})").status, 200);
    EXPECT_EQ(postJson("/api/retrieve", R"({"question":"gruul"})").status, 429);
}

TEST_F(KnowledgeTest, HostileInputIsRefusedOrAnsweredNeverBroken) {
    start();
    // The status tells the kinds of refusal apart: 400 for an unusable body or question, 405 for
    // the method, 415 for the content type and 413 for a question that is too long.
    EXPECT_EQ(postJson("/api/retrieve", "{not json").status, 400);
    EXPECT_EQ(postJson("/api/chat", "{not json").status, 400);
    EXPECT_EQ(postJson("/api/chat", "[]").status, 400);
    EXPECT_EQ(postJson("/api/chat", R"({"question": 5})").status, 400);
    EXPECT_EQ(postJson("/api/chat", R"({"question": "   "})").status, 400);
    EXPECT_EQ(postJson("/api/chat", R"({"userContext": null})").status, 400);
    EXPECT_EQ(http("GET", "/api/chat").status, 405);
    EXPECT_EQ(http("POST", "/api/retrieve", R"({"question":"x"})", {{"Content-Type", "text/plain"}}).status, 415);
    const std::string huge(20'000, 'a');
    EXPECT_EQ(postJson("/api/chat", json{{"question", huge}}.dump()).status, 413);
    EXPECT_EQ(postJson("/api/retrieve", json{{"question", huge}}.dump()).status, 413);

    // FTS5 syntax in a question is only words: no error, the same passages.
    for (const char* question :
         {R"(gruul" OR "x)", "gruul*", "gruul AND NOT maulgar", "title:gruul", "NEAR(gruul maulgar)", "\"", "*",
          "gruul) OR (", "{title content}: gruul", "-gruul", "^gruul"}) {
        // dump() escapes the quotes, so the request is valid JSON and the FTS5 characters arrive
        // as typed.
        auto answer = postJson("/api/retrieve", json{{"question", question}}.dump());
        EXPECT_EQ(answer.status, 200) << question << ": " << answer.body;
    }
    // With the quotes gone and "and" dropped as a common word, both questions search for gruul and
    // shatter and have to agree on the first passage.
    EXPECT_EQ(firstSource(json{{"question", R"(gruul" AND "shatter)"}}),
              firstSource(json{{"question", "gruul and shatter"}}));

    // A user context of the wrong shapes is ignored, not refused.
    for (const char* context : {R"("text")", "[1,2]", R"({"characters": 5})",
                                R"({"characters": {"a": {"professions": [1], "spec": "x", "level": "high",
                                    "cooldowns": {"x": 1}, "class": {"nested": true}}}})"}) {
        // The contexts are JSON fragments and are pasted in as they are; building the body with
        // json would send them as strings.
        auto answer = postJson("/api/chat", std::string(R"({"question":"gruul","userContext":)") + context + "}");
        EXPECT_EQ(answer.status, 200) << context << ": " << answer.body;
    }
}

}  // namespace
}  // namespace velmora::testing
