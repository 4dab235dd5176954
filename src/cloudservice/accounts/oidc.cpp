/*
 * Signs a person in through an OpenID Connect provider in two calls: one builds the address the
 * browser is sent to, the other trades the returned code for an identity. Both begin with the
 * endpoint lookup, which keeps the discovery result under a mutex once a read has succeeded. The
 * provider object stores nothing per sign-in, so the caller must carry the nonce and the code
 * verifier from the first call to the second.
 */
#include "cloudservice/accounts/oidc.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cloudservice/crypto.hpp"
#include "cloudservice/http/web.hpp"
#include "net/http_client.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

namespace {

constexpr std::chrono::seconds kProviderTimeout{15};
constexpr size_t kMaxProviderAnswer = size_t{1024} * 1024;
// Clocks of the provider and this machine may disagree a little.
constexpr int64_t kClockSkew = 120;

// A missing claim and one of another type both come back as an empty string, so callers need only
// test for empty.
std::string stringClaim(const json& claims, const char* key) {
    auto it = claims.find(key);
    return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Result<json> getJson(const std::string& url, const std::string& bearer = {}) {
    net::Request request;
    request.url = url;
    request.timeout = kProviderTimeout;
    request.maxResponseBytes = kMaxProviderAnswer;
    request.headers.push_back({"Accept", "application/json"});
    if (!bearer.empty()) request.headers.push_back({"Authorization", "Bearer " + bearer});
    auto response = net::perform(request);
    if (!response) return std::unexpected(std::move(response.error()));
    if (response->status != 200) return fail(fmt::format("status {}", response->status));
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // fails the next test.
    json parsed = json::parse(response->body, nullptr, false);
    if (!parsed.is_object()) return fail("not a JSON object");
    return parsed;
}

// Takes the middle of the token's dot-separated parts. For "aaa.bbb.ccc" the dots are at 3 and 7,
// so the payload is the 3 characters from position 4. With no first dot, `second` becomes npos too
// and the token is refused.
Result<json> idTokenClaims(std::string_view idToken) {
    const auto first = idToken.find('.');
    const auto second = first == std::string_view::npos ? first : idToken.find('.', first + 1);
    if (second == std::string_view::npos) return fail("malformed ID token");
    auto payload = crypto::fromBase64url(idToken.substr(first + 1, second - first - 1));
    if (!payload) return fail("malformed ID token");
    json claims = json::parse(*payload, nullptr, false);
    if (!claims.is_object()) return fail("malformed ID token");
    return claims;
}

// The "aud" claim may be a string or an array. ["us"] is enough alone, while ["us", "other"] also
// needs "azp" to equal our client ID.
bool audienceHolds(const json& claims, const std::string& clientID) {
    auto aud = claims.find("aud");
    if (aud == claims.end()) return false;
    if (aud->is_string()) return aud->get<std::string>() == clientID;
    if (!aud->is_array()) return false;
    bool found = false;
    for (const auto& entry : *aud)
        found = found || (entry.is_string() && entry.get<std::string>() == clientID);
    // With several audiences the token must have been issued to us.
    return found && (aud->size() == 1 || stringClaim(claims, "azp") == clientID);
}

}  // namespace

// The colon or slash after the host is part of each http prefix, so a longer name such as
// localhost.example does not match.
bool acceptableProviderURL(std::string_view url) {
    if (url.starts_with("https://")) return true;
    return url.starts_with("http://127.0.0.1:") || url.starts_with("http://127.0.0.1/") ||
           url.starts_with("http://localhost:") || url.starts_with("http://localhost/") ||
           url.starts_with("http://[::1]:");
}

OidcProvider::OidcProvider(OidcSettings settings, std::string returnAddress)
    : settings_(std::move(settings)), returnAddress_(std::move(returnAddress)) {}

Result<OidcProvider::Endpoints> OidcProvider::endpoints() {
    // Held during the fetch as well, so callers arriving together wait for one read and then share
    // its result.
    std::lock_guard lock(mutex_);
    if (endpoints_) return *endpoints_;
    auto document = getJson(settings_.issuer + "/.well-known/openid-configuration");
    if (!document)
        return failWrapped("cannot read the provider's discovery document", std::move(document.error()));
    // Compared exactly: a trailing slash on just one side is a mismatch.
    if (stringClaim(*document, "issuer") != settings_.issuer) {
        return fail("the provider's discovery document names another issuer");
    }
    Endpoints found;
    found.authorization = stringClaim(*document, "authorization_endpoint");
    found.token = stringClaim(*document, "token_endpoint");
    found.userinfo = stringClaim(*document, "userinfo_endpoint");
    // A missing endpoint is an empty string and fails this test, so authorization and token are
    // required while userinfo may be absent.
    if (!acceptableProviderURL(found.authorization) || !acceptableProviderURL(found.token) ||
        (!found.userinfo.empty() && !acceptableProviderURL(found.userinfo))) {
        return fail("the provider's endpoints must use https");
    }
    // client_secret_basic is the default; some providers take only _post.
    if (auto methods = document->find("token_endpoint_auth_methods_supported");
        methods != document->end() && methods->is_array()) {
        bool basic = false;
        bool post = false;
        for (const auto& m : *methods) {
            basic = basic || m == "client_secret_basic";
            post = post || m == "client_secret_post";
        }
        // Basic wins when both are listed, and stays the choice when neither is; only a list with
        // _post and without _basic turns it off. Without a list the default of true remains.
        found.basicAuth = basic || !post;
    }
    // Stored only after every check has passed, so a failed read is tried again at the next call.
    endpoints_ = found;
    return found;
}

Result<std::string> OidcProvider::authorizationURL(std::string_view state, std::string_view nonce,
                                                   std::string_view codeChallenge) {
    auto found = endpoints();
    if (!found) return std::unexpected(std::move(found.error()));
    // The provider's endpoint may already carry a query, in which case ours is appended with '&'.
    const char separator = found->authorization.find('?') == std::string::npos ? '?' : '&';
    return fmt::format(
        "{}{}response_type=code&client_id={}&redirect_uri={}&scope=openid%20email%20profile&state={}&nonce={}"
        "&code_challenge={}&code_challenge_method=S256",
        found->authorization, separator, percentEncode(settings_.clientID), percentEncode(returnAddress_),
        percentEncode(state), percentEncode(nonce), percentEncode(codeChallenge));
}

Result<OidcIdentity> OidcProvider::finish(std::string_view code, std::string_view verifier,
                                          std::string_view nonce, int64_t now) {
    auto found = endpoints();
    if (!found) return std::unexpected(std::move(found.error()));

    net::Request request;
    request.method = "POST";
    request.url = found->token;
    request.timeout = kProviderTimeout;
    request.maxResponseBytes = kMaxProviderAnswer;
    request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    request.headers.push_back({"Accept", "application/json"});
    // OAuth requires the same redirect_uri here as in the authorization request, so both are built
    // from returnAddress_.
    request.body = fmt::format("grant_type=authorization_code&code={}&redirect_uri={}&code_verifier={}",
                               percentEncode(code), percentEncode(returnAddress_), percentEncode(verifier));
    if (found->basicAuth) {
        // Each half is encoded before joining, so a colon inside the client ID cannot be taken for
        // the separator.
        const std::string credentials =
            percentEncode(settings_.clientID) + ":" + percentEncode(settings_.clientSecret);
        request.headers.push_back({"Authorization", crypto::basicAuthorization(credentials)});
    } else {
        request.body += fmt::format("&client_id={}&client_secret={}", percentEncode(settings_.clientID),
                                    percentEncode(settings_.clientSecret));
    }
    auto response = net::perform(request);
    if (!response)
        return failWrapped("the provider's token endpoint cannot be reached", std::move(response.error()));
    if (response->status != 200)
        return fail(fmt::format("the provider refused the code (status {})", response->status));
    const json answer = json::parse(response->body, nullptr, false);
    if (!answer.is_object()) return fail("the provider's token answer is not JSON");
    const std::string idToken = stringClaim(answer, "id_token");
    if (idToken.empty()) return fail("the provider sent no ID token");
    auto claims = idTokenClaims(idToken);
    if (!claims) return std::unexpected(std::move(claims.error()));

    if (stringClaim(*claims, "iss") != settings_.issuer) return fail("the ID token names another issuer");
    if (!audienceHolds(*claims, settings_.clientID)) return fail("the ID token was issued to another client");
    const auto exp = claims->find("exp");
    // Read as a double because the claim may hold a fraction. With exp at 1000, the token is
    // accepted up to a `now` of 1120 and refused from 1121.
    if (exp == claims->end() || !exp->is_number() ||
        exp->get<double>() + kClockSkew < static_cast<double>(now)) {
        return fail("the ID token has expired");
    }
    // Ties the token to this sign-in: the nonce must be the one sent in the authorization address.
    if (!crypto::sameSecret(stringClaim(*claims, "nonce"), nonce))
        return fail("the ID token's nonce does not match");

    OidcIdentity identity;
    identity.subject = stringClaim(*claims, "sub");
    if (identity.subject.empty()) return fail("the ID token names no subject");
    identity.email = stringClaim(*claims, "email");
    identity.name = stringClaim(*claims, "name");
    identity.picture = stringClaim(*claims, "picture");
    const std::string accessToken = stringClaim(answer, "access_token");
    // Userinfo is asked only when the ID token lacks an e-mail address. Its answer counts only if
    // it names the same subject, and it fills in a name or picture only where the token gave none.
    // A failed request is not reported itself; the empty address is refused below.
    if (identity.email.empty() && !found->userinfo.empty() && !accessToken.empty()) {
        if (auto info = getJson(found->userinfo, accessToken);
            info && stringClaim(*info, "sub") == identity.subject) {
            identity.email = stringClaim(*info, "email");
            if (identity.name.empty()) identity.name = stringClaim(*info, "name");
            if (identity.picture.empty()) identity.picture = stringClaim(*info, "picture");
        }
    }
    if (identity.email.empty()) return fail("the provider gave no e-mail address");
    // Falls back to the part before the '@', or to the whole text if it has none.
    if (identity.name.empty()) identity.name = identity.email.substr(0, identity.email.find('@'));
    return identity;
}

}  // namespace velmora::cloudservice
