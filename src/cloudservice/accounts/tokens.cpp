/*
 * Issues bearer tokens and turns them back into accounts. The plain token goes to the client,
 * while the store is given its hash, so authenticate and revoke hash what the client sends and
 * look that up. A request must pass authenticate before revoke may be called on it.
 */
#include "cloudservice/accounts/tokens.hpp"

#include <nlohmann/json.hpp>

#include "cloudservice/crypto.hpp"
#include "cloudservice/http/web.hpp"
#include "core/log.hpp"
#include "core/text.hpp"

namespace velmora::cloudservice {
namespace {

// Caps the text that is hashed and looked up for a request.
constexpr size_t kMaxTokenLength = 512;
// The trailing space counts: its seven characters are also the offset where the token starts, so
// "Bearer abc" gives "abc".
constexpr std::string_view kScheme = "bearer ";

}  // namespace

Tokens::Tokens(AccountStore& store, int64_t lifetime, const Clock& clock)
    : store_(store), lifetime_(lifetime), clock_(clock) {}

Checked<Account> Tokens::authenticate(const Request& request) {
    const std::string header = request.header("authorization");
    // A header holding the scheme alone is refused here too, so the cut below leaves at least one
    // character.
    if (header.size() <= kScheme.size() || !text::startsWithIgnoringCase(header, kScheme))
        return refuse(401, "authentication required");
    const std::string token = header.substr(kScheme.size());
    if (token.empty() || token.size() > kMaxTokenLength) return refuse(401, "invalid or expired token");
    auto account = store_.accountByToken(crypto::tokenHash(token), clock_.now());
    // The outer result is the lookup itself, the inner optional is the account. A database failure
    // answers 503, so a client need not take it for a bad token and sign in again.
    if (!account) {
        log::info("Warning: token lookup failed: {}", account.error().message());
        return refuse(503, "database unavailable");
    }
    if (!*account) return refuse(401, "invalid or expired token");
    return std::move(**account);
}

Checked<std::string> Tokens::create(const Account& account) {
    const int64_t now = clock_.now();
    std::string token = crypto::randomToken();
    // The token is returned only once its hash is stored; otherwise the client would hold one that
    // can never be accepted.
    if (auto stored = store_.addToken(account.id, crypto::tokenHash(token), now, now + lifetime_); !stored) {
        log::info("Warning: cannot store a token: {}", stored.error().message());
        return refuse(503, "database unavailable");
    }
    return token;
}

Reply Tokens::issue(const Account& account, bool anonymous) {
    auto token = create(account);
    if (!token) return token.error().reply();
    return Reply::json(nlohmann::json{{"token", *token},
                                      {"user_id", account.publicID},
                                      {"is_anonymous", anonymous},
                                      {"expires_at", isoTime(clock_.now() + lifetime_)}});
}

// Cuts the header without checking it again. On a header shorter than the scheme substr would
// throw, hence the need for authenticate first.
Status Tokens::revoke(const Request& request) {
    const std::string token = request.header("authorization").substr(kScheme.size());
    return store_.revokeToken(crypto::tokenHash(token), clock_.now());
}

}  // namespace velmora::cloudservice
