/*
 * Gives the sign-in tests their tools: it prepares a configuration, starts the service and talks
 * to it as a device, a plain HTTP caller or a browser. A browser sign-in runs in two steps:
 * openSignIn fetches the form and keeps its cookie and flow, and submit sends both back with the
 * typed fields. A test may change the configuration between SetUp and start, and needs start
 * before any request. Helpers that fail record a test failure and return an empty or marker value.
 */
#include "service_fixture.hpp"

#include <regex>

#include "cloud/device_id.hpp"
#include "cloudservice/http/web.hpp"

namespace velmora::testing {

using namespace std::chrono_literals;

void ServiceTest::SetUp() {
    // Skipping in SetUp also keeps the test body from running, so a machine without a database
    // reports skipped tests, not failed ones.
    if (database.url().empty()) GTEST_SKIP() << "database unavailable: " << database.unavailable();
    config.database = database.url();
    config.threads = 4;
    // Tests make many devices from one address.
    config.deviceSignupsPerHour = 0;
}

void ServiceTest::start() {
    auto started = RunningService::start(config, clock);
    ASSERT_TRUE(started) << started.error().message();
    running = std::move(*started);
}

// Registers the device and stores the token it gets in the client. If that fails, the client is
// still returned, without a token, and the failure is recorded.
std::shared_ptr<cloud::Client> ServiceTest::deviceClient(const std::string& deviceID) {
    auto client = std::make_shared<cloud::Client>(url(), 10s);
    auto answer = client->DeviceAuth(deviceID);
    EXPECT_TRUE(answer) << answer.error().message();
    if (answer) client->SetAuthToken(answer->Token);
    return client;
}

// Only a missing response counts as a failure here; error statuses such as 400 or 429 are returned
// for the test to judge. Without a response the caller gets a default one.
net::Response ServiceTest::http(const std::string& method, const std::string& pathAndQuery,
                                const std::string& body, std::vector<net::Header> headers) {
    net::Request request;
    request.method = method;
    request.url = url() + pathAndQuery;
    request.body = body;
    request.headers = std::move(headers);
    request.timeout = 10s;
    auto response = net::perform(request);
    EXPECT_TRUE(response) << method << " " << pathAndQuery << ": " << response.error().message();
    return response ? std::move(*response) : net::Response{};
}

net::Response ServiceTest::getWithToken(const std::string& path, const std::string& token) {
    return http("GET", path, {}, {{"Authorization", "Bearer " + token}});
}

net::Response ServiceTest::postJson(const std::string& path, const std::string& body,
                                    const std::string& token) {
    std::vector<net::Header> headers{{"Content-Type", "application/json"}};
    if (!token.empty()) headers.push_back({"Authorization", "Bearer " + token});
    return http("POST", path, body, std::move(headers));
}

// Reads the database directly, past the service. A failed query, no row or a NULL gives -1, so a
// count of 0 stays distinct from an error.
int64_t ServiceTest::scalar(const std::string& statement) {
    auto pool = database.inspect();
    if (!pool) {
        ADD_FAILURE() << "cannot open the database";
        return -1;
    }
    auto db = pool->acquire(cloudservice::sql::Access::Read);
    if (!db) return -1;
    auto value = (*db)->integer(statement);
    EXPECT_TRUE(value) << value.error().message();
    return value && *value ? **value : -1;
}

ServiceTest::Browser ServiceTest::openSignIn(const std::string& redirect, const std::string& deviceID,
                                             const std::string& state) {
    // The redirect is itself a URL, so it is encoded to travel as one value. Device and state are
    // left out altogether when empty.
    std::string path = "/auth/google?redirect=" + cloudservice::percentEncode(redirect);
    if (!deviceID.empty()) path += "&device_id=" + cloudservice::percentEncode(deviceID);
    if (!state.empty()) path += "&state=" + cloudservice::percentEncode(state);
    auto page = http("GET", path);
    EXPECT_EQ(page.status, 200) << page.body;
    Browser browser;
    const std::string setCookie = page.header("Set-Cookie");
    // Keeps only the name=value part: "a=b; Path=/" becomes "a=b". Attributes after the first
    // semicolon are not sent back by a browser.
    browser.cookie = setCookie.substr(0, setCookie.find(';'));
    std::smatch match;
    // The flow is a hidden value in the page, taken as everything up to the closing quote.
    if (std::regex_search(page.body, match, std::regex(R"re(name="flow" value="([^"]+)")re"))) {
        browser.flow = match[1];
    }
    EXPECT_FALSE(browser.flow.empty()) << page.body;
    return browser;
}

net::Response ServiceTest::submit(const Browser& browser, const std::map<std::string, std::string>& fields,
                                  const std::string& from) {
    // The flow comes from the Browser and not from the fields, so a test can pair a flow with a
    // different cookie.
    std::string body = "flow=" + cloudservice::percentEncode(browser.flow);
    for (const auto& [key, value] : fields) {
        body += "&" + cloudservice::percentEncode(key) + "=" + cloudservice::percentEncode(value);
    }
    std::vector<net::Header> headers{{"Content-Type", "application/x-www-form-urlencoded"}};
    if (!browser.cookie.empty()) headers.push_back({"Cookie", browser.cookie});
    if (!from.empty()) headers.push_back({"X-Forwarded-For", from});
    return http("POST", "/auth/login", body, std::move(headers));
}

// Opens a new form for each call, because a completed sign-in uses up its flow. The token is read
// from the redirect's address, which is not followed; an empty result means that none was found.
std::string ServiceTest::signInThroughForm(const std::string& email, const std::string& password,
                                           bool registering, const std::string& deviceID) {
    auto browser = openSignIn(config.redirects.front(), deviceID);
    auto answer = submit(browser, {{"email", email},
                                   {"password", password},
                                   {"name", "Player"},
                                   {"action", registering ? "register" : "signin"}});
    EXPECT_EQ(answer.status, 303) << answer.body;
    return queryValue(answer.header("Location"), "token");
}

cloud::PriceSyncRequest scan(const std::string& realm, const std::string& faction, int64_t scanTime,
                             const std::vector<std::pair<int64_t, int64_t>>& itemPrices) {
    cloud::PriceSyncRequest request;
    request.Realm = realm;
    request.Faction = faction;
    request.ScanTime = scanTime;
    for (const auto& [id, price] : itemPrices) {
        // The name is made from the number, so 2589 becomes "Item 2589".
        request.Items.push_back({.ItemID = id, .Name = "Item " + std::to_string(id), .Price = price});
    }
    return request;
}

// Decodes the value as form text. A URL without a query and a query without the key both give an
// empty string.
std::string queryValue(const std::string& url, const std::string& key) {
    const auto question = url.find('?');
    if (question == std::string::npos) return {};
    const auto fields = cloudservice::formFields(url.substr(question + 1));
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}

}  // namespace velmora::testing
