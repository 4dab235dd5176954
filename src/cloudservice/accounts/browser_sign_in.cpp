/*
 * Signs a person in through the browser, by an OpenID Connect provider when one is configured and
 * by an e-mail and password form otherwise. start checks the link, stores a short-lived flow and
 * sets a secret cookie, then shows the form or redirects to the provider. submitForm or
 * providerReturn picks the flow up again through openFlow, which demands the matching cookie, and
 * establishes the account. Both end in finish, which merges the device's account, creates a token
 * and sends it to the program's callback. Counted attempts in the sign-in store limit flows,
 * password guesses and registrations.
 */
#include "cloudservice/accounts/browser_sign_in.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include <fmt/format.h>

#include "cloudservice/accounts/device_request.hpp"
#include "cloudservice/accounts/oidc.hpp"
#include "cloudservice/accounts/pages.hpp"
#include "cloudservice/crypto.hpp"
#include "cloudservice/http/web.hpp"
#include "core/log.hpp"
#include "core/text.hpp"

namespace velmora::cloudservice {
namespace {

// In seconds, so 15 minutes. It sets both the stored flow's expiry and the cookie's Max-Age, which
// keeps the two ending together.
constexpr int64_t kFlowLifetime = 900;
// Also 15 minutes, a figure the messages in submitForm repeat in words; change them together.
constexpr int64_t kAttemptWindow = 900;
constexpr int64_t kFlowsPerAddress = 30;  // per attempt window
constexpr std::string_view kCookie = "velmora_signin";
// Both bounds are allowed values, and the message in submitForm repeats them.
constexpr size_t kMinPassword = 8;
constexpr size_t kMaxPassword = 256;

// The pages run no script and load nothing; the form may post here and end
// at the program's callback.
std::string contentPolicy(const Config& config) {
    // The configured callbacks join 'self' because a browser may apply form-action to the redirect
    // that follows a posted form as well.
    std::string targets = "'self'";
    for (const auto& redirect : config.redirects) targets += " " + redirect;
    return "default-src 'none'; style-src 'unsafe-inline'; form-action " + targets +
           "; frame-ancestors 'none'; base-uri 'none'";
}

// Each answer of this class is built here, redirects with an empty body included, so that they
// share these headers. No-store matters because the form carries the flow's id, and no-referrer
// keeps the address with its query from being passed on to other sites.
Reply page(const Config& config, int status, std::string html) {
    return Reply::html(status, std::move(html))
        .header("Content-Security-Policy", contentPolicy(config))
        .header("X-Frame-Options", "DENY")
        .header("Referrer-Policy", "no-referrer")
        .header("Cache-Control", "no-store");
}

// An empty value with a maxAge of 0 makes the browser delete the cookie. Secure is added only for
// an https service, since browsers may refuse such a cookie over plain http.
std::string cookieHeader(const Config& config, std::string_view value, int64_t maxAge) {
    // Lax: sent when the provider sends the browser back, never with a form
    // another site posts.
    return fmt::format("{}={}; Path=/auth; Max-Age={}; HttpOnly; SameSite=Lax{}", kCookie, value, maxAge,
                       config.publicURL.starts_with("https://") ? "; Secure" : "");
}

// Sign-in and registration both use this form, so letter case and surrounding blanks cannot make
// two accounts of one address.
std::string normalEmail(std::string_view email) {
    return text::asciiLower(text::trim(email));
}

bool plausibleEmail(std::string_view email) {
    if (email.size() < 3 || email.size() > 254) return false;
    const auto at = email.find('@');
    if (at == 0 || at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos)
        return false;
    const auto domain = email.substr(at + 1);
    if (domain.size() < 3 || domain.find('.') == std::string_view::npos || domain.front() == '.' ||
        domain.back() == '.') {
        return false;
    }
    // Refuses blanks and control characters. The cast keeps bytes from 0x80 up, as in UTF-8 text,
    // from counting as negative and thus as below 0x20.
    return std::none_of(email.begin(), email.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

// The value of `key` among a form's or a query's fields; "" when it is missing.
std::string fieldOf(const std::map<std::string, std::string>& fields, const char* key) {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}

}  // namespace

BrowserSignIn::BrowserSignIn(const Config& config, AccountStore& accounts, SignInStore& signIns,
                             Tokens& tokens, const Clock& clock)
    : config_(config), accounts_(accounts), signIns_(signIns), tokens_(tokens), clock_(clock) {
    // Decides the mode for the object's lifetime: without a configured provider oidc_ stays null,
    // and the methods below branch on that.
    if (config_.oidc.configured()) {
        // The path has to match the callback route in addAccountRoutes.
        oidc_ = std::make_unique<OidcProvider>(config_.oidc, config_.publicURL + "/auth/google/callback");
    }
}

// Defined here because destroying the provider needs its full type, which oidc.hpp supplies.
BrowserSignIn::~BrowserSignIn() = default;

// The flow holds only a hash of the secret, so the cookie's value is hashed before the comparison.
// A missing cookie counts as a different browser.
bool BrowserSignIn::sameBrowser(const Request& request, const AuthFlow& flow) const {
    auto secret = cookie(request.header("cookie"), kCookie);
    return secret && crypto::sameSecret(crypto::tokenHash(*secret), flow.csrfHash);
}

// Answers the flow or the finished page to send: 503 when the store fails, 400 when the flow is
// gone or expired, 403 when the cookie does not match. It leaves the flow stored; dropping it is
// the caller's task.
std::expected<AuthFlow, Reply> BrowserSignIn::openFlow(const Request& request, std::string_view id,
                                                       int64_t now, std::string_view expired) {
    auto flow = signIns_.flow(id, now);
    if (!flow) {
        return std::unexpected(
            page(config_, 503, problemPage("Sign-in unavailable", "The service cannot sign you in now.")));
    }
    if (!*flow) return std::unexpected(page(config_, 400, problemPage("Sign-in expired", expired)));
    // The secret cookie set with the sign-in page proves the request comes
    // from the browser that was shown it, not from another site.
    if (!sameBrowser(request, **flow)) {
        return std::unexpected(page(
            config_, 403,
            problemPage("Sign-in refused", "This sign-in could not be verified. Cookies must be enabled.")));
    }
    return std::move(**flow);
}

// Checks the link's parameters first, then the rate, and stores a flow only once all of them pass.
Reply BrowserSignIn::start(const Request& request) {
    const auto query = formFields(request.query);
    auto field = [&](const char* key) { return fieldOf(query, key); };
    // The token goes only to the program's own loopback callback: any other
    // return address could hand it to a stranger.
    const std::string redirect = field("redirect");
    // The whole address must equal a configured one; a different port, path or query is enough for
    // a refusal.
    if (std::find(config_.redirects.begin(), config_.redirects.end(), redirect) == config_.redirects.end()) {
        return page(
            config_, 400,
            problemPage(
                "Sign-in refused",
                "This sign-in link does not lead back to Velmora on this computer, so it was refused."));
    }
    const std::string deviceID = field("device_id");
    // The device id is optional. Without one, finish skips the merge.
    if (!deviceID.empty() && !validDeviceID(deviceID)) {
        return page(config_, 400,
                    problemPage("Sign-in refused", "The device identifier of this link is not valid."));
    }
    // The program's proof that the answer belongs to the sign-in it started.
    const std::string clientState = field("state");
    if (!validClientState(clientState)) {
        return page(config_, 400, problemPage("Sign-in refused", "The state of this sign-in link is not valid."));
    }

    const int64_t now = clock_.now();
    auto started = signIns_.attempts("flow", request.clientAddress, now - kAttemptWindow);
    if (!started)
        return page(config_, 503, problemPage("Sign-in unavailable", "The service cannot sign you in now."));
    // Counts the flows this address started in the last 900 seconds. With 30 counted, the next one
    // is refused, and a refused start is not recorded, so the wait does not grow with retries.
    if (*started >= kFlowsPerAddress) {
        return page(config_, 429, problemPage("Too many sign-ins", "Wait a few minutes and try again."));
    }
    (void)signIns_.recordAttempt("flow", request.clientAddress, now);

    // The secret leaves only in the cookie and its hash stays in the flow. The flow's id travels
    // in the page or the provider's address, so knowing the id alone does not pass openFlow.
    const std::string secret = crypto::randomToken();
    AuthFlow flow;
    flow.id = crypto::randomToken();
    flow.csrfHash = crypto::tokenHash(secret);
    flow.redirect = redirect;
    flow.deviceID = deviceID;
    flow.expiresAt = now + kFlowLifetime;
    flow.clientState = clientState;

    std::string providerURL;
    if (oidc_) {
        // The provider is sent only the challenge derived from the verifier. The verifier and the
        // nonce wait in the flow until providerReturn hands them to the provider's finish.
        flow.codeVerifier = crypto::randomToken();
        flow.nonce = crypto::randomToken();
        // Comes before putFlow, so an unreachable provider leaves no flow behind, though the
        // attempt has been counted.
        auto url = oidc_->authorizationURL(flow.id, flow.nonce, crypto::pkceChallenge(flow.codeVerifier));
        if (!url) {
            log::info("Warning: [OIDC] {}", url.error().message());
            return page(
                config_, 502,
                problemPage("Sign-in unavailable", "The sign-in provider cannot be reached right now."));
        }
        providerURL = std::move(*url);
    }
    // The flow must be stored before the browser gets its answer, because the next request looks
    // it up by id.
    if (auto stored = signIns_.putFlow(flow); !stored) {
        return page(config_, 503, problemPage("Sign-in unavailable", "The service cannot sign you in now."));
    }
    const std::string setCookie = cookieHeader(config_, secret, kFlowLifetime);
    if (oidc_) {
        return page(config_, 302, "").header("Location", providerURL).header("Set-Cookie", setCookie);
    }
    return page(config_, 200, signInPage({flow.id, "", "", config_.registration}))
        .header("Set-Cookie", setCookie);
}

Reply BrowserSignIn::submitForm(const Request& request) {
    if (oidc_)
        return page(config_, 404, problemPage("Sign-in refused", "Sign in through your provider instead."));
    const auto fields = formFields(request.body);
    auto field = [&](const char* key) { return fieldOf(fields, key); };
    const int64_t now = clock_.now();
    // The flow is not dropped here, so after a wrong password the same page can be sent again
    // until the flow expires. Only finish uses it up.
    auto flow = openFlow(request, field("flow"), now, "This sign-in page has expired or was used already.");
    if (!flow) return std::move(flow.error());

    const std::string email = normalEmail(field("email"));
    const std::string password = field("password");
    const bool registering = field("action") == "register";
    // Shows the form again with the same flow and the e-mail filled in. The password is never put
    // back into the page.
    auto again = [&](int status, std::string error) {
        return page(config_, status,
                    signInPage({flow->id, email, std::move(error), config_.registration}));
    };
    // A limit of zero or less switches the check off. When the count cannot be read the answer is
    // true, so a failing store refuses attempts instead of letting them pass uncounted.
    auto tooMany = [&](std::string_view kind, std::string_view key, int64_t since, int64_t limit) -> bool {
        if (limit <= 0) return false;
        auto count = signIns_.attempts(kind, key, since);
        return !count || *count >= limit;
    };
    // Applies to registering as well, as it runs before the two paths part.
    if (tooMany("signin-address", request.clientAddress, now - kAttemptWindow,
                config_.signInFailuresPerAddress)) {
        return again(429, "Too many attempts. Wait 15 minutes and try again.");
    }
    // Failures count per address and e-mail together: a stranger guessing at
    // an e-mail address locks out only their own address, not its owner.
    const std::string guesses = request.clientAddress + " " + email;
    // Records the failure twice, for the pair and for the address alone, so trying many e-mails
    // from one address also reaches a limit.
    auto wrongPassword = [&] {
        (void)signIns_.recordAttempt("signin-email", guesses, now);
        (void)signIns_.recordAttempt("signin-address", request.clientAddress, now);
        return again(401, "Wrong e-mail address or password.");
    };
    // The account of `email` when `password` is its password; otherwise the page to answer.
    auto passwordSignIn = [&]() -> std::expected<Account, Reply> {
        // Checked before the password is looked at, so once the limit is reached even the right
        // password has to wait.
        if (tooMany("signin-email", guesses, now - kAttemptWindow, config_.signInFailuresPerEmail)) {
            return std::unexpected(again(429, "Too many attempts. Wait 15 minutes and try again."));
        }
        auto found = accounts_.passwordAccount(email);
        if (!found) return std::unexpected(again(503, "The service cannot sign you in now."));
        // Without an account the comma operator runs verifyNothing, ignores its result and yields
        // false. An unknown e-mail and a wrong password thus both end in wrongPassword, with the
        // same page.
        const bool valid = *found ? crypto::verifyPassword((*found)->second, password)
                                  : (crypto::verifyNothing(password), false);
        // A success then clears only the failures of this address and e-mail together; those of
        // the address alone stay until they leave the window.
        if (!valid) return std::unexpected(wrongPassword());
        (void)signIns_.clearAttempts("signin-email", guesses);
        return std::move((*found)->first);
    };

    std::optional<Account> account;
    if (registering) {
        if (!config_.registration) return again(403, "New accounts are not accepted here.");
        if (!plausibleEmail(email)) return again(400, "Enter a valid e-mail address.");
        if (password.size() < kMinPassword || password.size() > kMaxPassword) {
            return again(400, "Use a password of 8 to 256 characters.");
        }
        const std::string name(text::trim(field("name")));
        // A name that validUtf8 would alter is refused, not silently repaired, and so is one with
        // control characters such as line breaks.
        if (name.size() > 64 || text::validUtf8(name) != name ||
            std::any_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            return again(400, "Use a name of at most 64 characters.");
        }
        // Counts over an hour, not the attempt window. The attempt is recorded before hashing, so
        // registrations that fail later count too.
        if (tooMany("register", request.clientAddress, now - 3600, config_.registrationsPerHour)) {
            return again(429, "Too many new accounts from this address. Try again later.");
        }
        (void)signIns_.recordAttempt("register", request.clientAddress, now);
        auto hash = crypto::hashPassword(password);
        if (!hash) return again(503, "The service cannot create accounts right now.");
        // Without a name the part of the e-mail before the @ is used. plausibleEmail has already
        // made sure that it is not empty.
        auto created = accounts_.createPasswordAccount(
            email, name.empty() ? email.substr(0, email.find('@')) : name, *hash, now);
        if (!created) return again(503, "The service cannot create accounts right now.");
        // A failed query was answered above; an empty optional here means that the e-mail has a
        // password account already.
        if (*created) {
            log::info("sign-in: new account {}", (*created)->publicID.substr(0, 8));
            account = std::move(**created);
        } else {
            // The address has an account already. Saying so would tell anyone
            // which addresses are registered: its password signs in, any other
            // is answered as a wrong sign-in is.
            auto existing = passwordSignIn();
            if (!existing) return std::move(existing.error());
            account = std::move(*existing);
        }
    } else {
        auto existing = passwordSignIn();
        if (!existing) return std::move(existing.error());
        account = std::move(*existing);
    }
    // Each path above has either set the account or returned a page, so it holds a value here.
    return finish(*flow, *account);
}

// Reached only through a route that exists with a provider, so oidc_ is set.
Reply BrowserSignIn::providerReturn(const Request& request) {
    const auto query = formFields(request.query);
    auto field = [&](const char* key) { return fieldOf(query, key); };
    const int64_t now = clock_.now();
    // The state parameter is the flow's id, which start gave the provider as the OpenID Connect
    // state.
    auto flow = openFlow(request, field("state"), now, "This sign-in has expired or was used already.");
    if (!flow) return std::move(flow.error());
    // One use only, whatever the outcome.
    (void)signIns_.dropFlow(flow->id);
    // From here on failures go back to the program instead of ending on a page, since openFlow has
    // shown that the flow belongs to this browser.
    if (const std::string error = field("error"); !error.empty()) {
        return backToProgram(*flow, "error", "sign-in was cancelled or refused: " + error, true);
    }
    const std::string code = field("code");
    if (code.empty())
        return backToProgram(*flow, "error", "sign-in failed: the provider sent no code", true);
    // Trades the code for the person's identity, using the verifier and nonce that start kept in
    // the flow.
    auto identity = oidc_->finish(code, flow->codeVerifier, flow->nonce, now);
    if (!identity) {
        log::info("Warning: [OIDC] sign-in failed: {}", identity.error().message());
        return backToProgram(*flow, "error", "sign-in failed: " + identity.error().message(), true);
    }
    auto account = accounts_.oidcAccount(oidc_->issuer(), identity->subject, identity->email, identity->name,
                                        identity->picture, now);
    if (!account)
        return backToProgram(*flow, "error", "sign-in failed: the service cannot store the account", true);
    return finish(*flow, *account);
}

// Common end of both ways in. The callback is checked again because the flow holds the address
// that was allowed when it started, and the token goes out only to one allowed now.
Reply BrowserSignIn::finish(const AuthFlow& flow, const Account& account) {
    if (std::find(config_.redirects.begin(), config_.redirects.end(), flow.redirect) ==
        config_.redirects.end()) {
        return page(config_, 400,
                    problemPage("Sign-in refused", "This sign-in no longer leads back to Velmora."));
    }
    // What the device did anonymously keeps counting for the person.
    if (!flow.deviceID.empty()) {
        // A failed merge is logged but does not stop the sign-in; the person still gets a token.
        if (auto merged = accounts_.mergeDevice(flow.deviceID, account.id); !merged) {
            log::info("Warning: cannot merge the device's anonymous account: {}", merged.error().message());
        }
    }
    // Created before the flow is dropped, so when this fails a password sign-in can be submitted
    // again with the same flow.
    auto token = tokens_.create(account);
    if (!token) return page(config_, 503, problemPage("Sign-in unavailable", "Try again later."));
    (void)signIns_.dropFlow(flow.id);
    return backToProgram(flow, "token", *token, true);
}

// Sends one key and value to the program's callback, a token or an error, with the program's own
// state so that it can match the answer to its request.
Reply BrowserSignIn::backToProgram(const AuthFlow& flow, std::string_view key, std::string_view value,
                                   bool clearCookie) {
    // A callback that already has a query is extended with &, otherwise ? starts one. The value is
    // percent-encoded, so an & inside an error text cannot begin a parameter of its own.
    const char separator = flow.redirect.find('?') == std::string::npos ? '?' : '&';
    std::string location = fmt::format("{}{}{}={}", flow.redirect, separator, key, percentEncode(value));
    if (!flow.clientState.empty()) location += "&state=" + percentEncode(flow.clientState);
    // Status 303 makes the browser follow with GET, even after the posted form.
    Reply reply = page(config_, 303, "");
    reply.header("Location", location);
    if (clearCookie) reply.header("Set-Cookie", cookieHeader(config_, "", 0));
    return reply;
}

}  // namespace velmora::cloudservice
