// The page's protocol over a real loopback server: every bound operation as
// POST /api/call/<Name> behind this run's key, and the program's events.

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "dev_server_fixture.hpp"
#include "devserver/browser_session.hpp"
#include "devserver/call_route.hpp"
#include "devserver/event_hub.hpp"
#include "devserver/page_secret.hpp"
#include "raw_http.hpp"
#include "support/temp_dir.hpp"

namespace velmora::devserver {
namespace {

using namespace std::chrono_literals;
using velmora::testing::RawConnection;
using velmora::testing::RunningDevServer;
using velmora::testing::TempDir;

const std::string kHeader(kPageSecretHeader);

class CallProtocolTest : public ::testing::Test {
protected:
    CallProtocolTest() : secret(PageSecret::generate()), server(app, browserRoutes(), secret) {}

    httplib::Result call(const std::string& name, const std::string& body, const std::string& key) {
        auto client = server.client();
        httplib::Headers headers;
        if (!key.empty()) headers.emplace(kHeader, key);
        return client.Post(std::string(kCallPrefix) + name, headers, body, "application/json");
    }

    App app{"http://127.0.0.1:9"};
    PageSecret secret;
    RunningDevServer server;
};

TEST(PageSecretTest, IsA256BitHexKeyAcceptedOnlyWhole) {
    auto one = PageSecret::generate();
    auto two = PageSecret::generate();
    EXPECT_TRUE(std::regex_match(one.text(), std::regex("[0-9a-f]{64}"))) << one.text();
    EXPECT_NE(one.text(), two.text());
    EXPECT_TRUE(one.accepts(one.text()));
    std::string nearly = one.text();
    nearly.back() = nearly.back() == '0' ? '1' : '0';
    for (const std::string& wrong : {std::string(), nearly, one.text().substr(0, 63), one.text() + "0", two.text()})
        EXPECT_FALSE(one.accepts(wrong)) << wrong;
    EXPECT_EQ(pageAddressWithSecret("http://127.0.0.1:5", one), "http://127.0.0.1:5/#velmora-secret=" + one.text());
}

TEST_F(CallProtocolTest, AnswersAsTheWindowsBridgeDoes) {
    struct Case {
        const char* name;
        const char* body;
        int status;
        const char* answer;  // the whole body; "" to check only the status
    };
    const Case cases[] = {
        {"GetRAGServiceURL", "[]", 200, "\"http://127.0.0.1:9\"\n"},
        {"GetRAGServiceURL", "", 200, "\"http://127.0.0.1:9\"\n"},
        {"GetDataFileCopyBudget", "[]", 500, "database not initialized\n"},
        {"GetMainCharacter", "[]", 200, "\"\"\n"},
        {"Nope", "[]", 404, "unknown operation \"Nope\"\n"},
        {"SetMainCharacter", "[]", 400, "Expected 1 argument, got 0\n"},
        {"SetMainCharacter", "[5]", 400, "Expected parameter 1 to be of type string\n"},
        {"SetMainCharacter", "{\"charKey\":\"x\"}", 400, "invalid request body: the arguments must be a JSON array\n"},
        {"SetMainCharacter", "[\"x\"", 400, "invalid request body: the arguments must be a JSON array\n"},
        {"SetWoWPath", "[\"/nonexistent/velmora\"]", 500, ""},
    };
    for (const auto& c : cases) {
        auto res = call(c.name, c.body, secret.text());
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name << " " << c.body << ": " << res->body;
        if (*c.answer) {
            EXPECT_EQ(res->body, c.answer) << c.name << " " << c.body;
        }
    }
}

TEST_F(CallProtocolTest, RefusesEveryCallWithoutThisRunsKey) {
    std::string nearly = secret.text();
    nearly.back() = nearly.back() == 'a' ? 'b' : 'a';
    for (const std::string& key : {std::string(), nearly, PageSecret::generate().text()}) {
        // Even the operations that hand out secrets or start programs.
        for (const char* name : {"GetAuthToken", "GetAPIKey", "InstallGeminiCLI", "GetAppVersion", "Nope"}) {
            auto res = call(name, name == std::string("GetAPIKey") ? "[\"groq\"]" : "[]", key);
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 401) << name << " with key " << key;
            EXPECT_TRUE(res->body.starts_with("unauthorized: ")) << res->body;
        }
    }
    auto events = server.client().Get(std::string(kPageEventsPath));
    ASSERT_TRUE(events);
    EXPECT_EQ(events->status, 401);
}

TEST_F(CallProtocolTest, CallsArePostOnlyAndThePreflightAllowsTheKeyHeader) {
    auto get = server.client().Get(std::string(kCallPrefix) + "GetAppVersion", {{kHeader, secret.text()}});
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);

    RawConnection connection(server.port());
    ASSERT_TRUE(connection.send("OPTIONS /api/call/GetAppVersion HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Origin: http://localhost:5173\r\n\r\n"));
    auto preflight = connection.readUntil("\r\n\r\n", 10s);
    EXPECT_NE(preflight.find("Access-Control-Allow-Headers: Content-Type, X-Velmora-Secret"), std::string::npos)
        << preflight;
}

TEST_F(CallProtocolTest, TheEventStreamCarriesEveryEventFromWhenThePageConnected) {
    server.server().events().publish("update-available", R"([{"available":true}])");  // before: not sent
    RawConnection connection(server.port());
    connection.send("GET /api/page-events HTTP/1.1\r\nHost: 127.0.0.1\r\n" + kHeader + ": " + secret.text() +
                    "\r\n\r\n");
    ASSERT_NE(connection.readUntil(": connected", 10s).find(": connected"), std::string::npos);
    server.server().events().publish("data-updated", "[]");
    server.server().events().publish("update-progress", "[\n{\"percent\": 40}\n]");
    server.server().events().publish("broken", "not json");
    server.server().events().publish("auth-callback", R"(["token"])");
    const std::string text = connection.readUntil("event: auth-callback", 10s);
    ASSERT_NE(text.find("event: auth-callback"), std::string::npos) << text;
    EXPECT_EQ(text.find("update-available"), std::string::npos);
    EXPECT_NE(text.find("event: data-updated\ndata: []\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find("event: update-progress\ndata: [{\"percent\":40}]\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("broken"), std::string::npos);
}

TEST(EventHubTest, AStreamThatFallsBehindGoesOnFromTheOldestEventKept) {
    EventHub hub(2);
    uint64_t cursor = hub.end();
    for (const char* name : {"a", "b", "c"}) hub.publish(name, "[]");
    auto first = hub.next(cursor, 0ms);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "b");
    EXPECT_EQ(hub.next(cursor, 0ms)->name, "c");
    EXPECT_FALSE(hub.next(cursor, 10ms));
    hub.publish("d", "{\"x\":1}");
    auto wrapped = hub.next(cursor, 0ms);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->argsJson, "[{\"x\":1}]");
}

TEST(LauncherPageTest, ForwardsToTheAddressWithoutLettingItEndTheScriptOrTheAttribute) {
    const std::string page = launcherPage("http://127.0.0.1:1/#velmora-secret=k\"</script><b>");
    EXPECT_NE(page.find(R"(location.replace("http://127.0.0.1:1/#velmora-secret=k\"<\/script><b>");)"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("content=\"0;url=http://127.0.0.1:1/#velmora-secret=k&#34;&lt;/script&gt;&lt;b&gt;\""),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("</script><b>"), std::string::npos);
}

TEST(BrowserSessionTest, ServesThePageAndTheKeyOnlyThroughTheOwnersLauncher) {
    TempDir home;
    App app{"http://127.0.0.1:9"};
    const auto folder = home.path() / "run";
    BrowserSession session(app, folder);
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(std::regex_match(session.origin(), std::regex(R"(http://127\.0\.0\.1:\d+)"))) << session.origin();

    struct stat info {};
    ASSERT_EQ(stat(session.launcher().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(session.launcher());
    std::stringstream text;
    text << in.rdbuf();
    std::smatch key;
    const std::string launcher = text.str();
    ASSERT_TRUE(std::regex_search(launcher, key, std::regex("#velmora-secret=([0-9a-f]{64})"))) << launcher;

    const int port = std::stoi(session.origin().substr(session.origin().rfind(':') + 1));
    httplib::Client client("127.0.0.1", port);
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body.find(key[1].str()), std::string::npos) << "the page itself never carries the key";
    // The documented per-operation routes are the developer server's, not this mode's.
    auto documented = client.Get("/api/account-data");
    ASSERT_TRUE(documented);
    EXPECT_EQ(documented->status, 404);
    auto answered = client.Post("/api/call/GetMainCharacter", {{kHeader, key[1].str()}}, "[]", "application/json");
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);

    session.stop();
    EXPECT_FALSE(std::filesystem::exists(session.launcher()));
    EXPECT_FALSE(client.Get("/api/health"));
}

}  // namespace
}  // namespace velmora::devserver
