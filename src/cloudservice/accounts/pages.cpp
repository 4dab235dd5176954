/*
 * Builds complete HTML pages as strings. signInPage and problemPage each put together a body
 * fragment and hand it to document, which sets it into the shared head, style and main element.
 * Text from callers is escaped where it enters a fragment, because document inserts the body as it
 * stands. Nothing is kept between calls.
 */
#include "cloudservice/accounts/pages.hpp"

#include <fmt/format.h>

#include "cloudservice/http/web.hpp"

namespace velmora::cloudservice {
namespace {

// The look of the program's own callback pages: dark, centred, system font.
constexpr std::string_view kStyle = R"(
body { background: #1a1a2e; color: #ffffff; font-family: system-ui, -apple-system, "Segoe UI", sans-serif;
       display: flex; align-items: center; justify-content: center; min-height: 100vh; margin: 0; }
main { width: min(24rem, calc(100vw - 2rem)); }
h1 { font-size: 1.5rem; margin: 0 0 0.5rem; }
p { color: #c8c8d8; line-height: 1.4; }
.error { color: #ef4444; }
label { display: block; margin: 0.9rem 0 0.3rem; font-size: 0.9rem; }
input { box-sizing: border-box; width: 100%; padding: 0.55rem 0.6rem; border-radius: 6px;
        border: 1px solid #44445e; background: #24243e; color: #ffffff; font-size: 1rem; }
input:focus, button:focus { outline: 2px solid #f5c542; outline-offset: 2px; }
.actions { display: flex; gap: 0.6rem; margin-top: 1.3rem; }
button { flex: 1; padding: 0.6rem; border-radius: 6px; border: 0; font-size: 1rem; cursor: pointer;
         background: #f5c542; color: #1a1a2e; font-weight: 600; }
button.secondary { background: transparent; color: #ffffff; border: 1px solid #44445e; }
small { color: #9a9ab0; }
)";

// Takes the title raw and escapes it here. The body must be finished HTML with its outside text
// already escaped, since escaping it here would show its tags as text.
std::string document(std::string_view title, std::string_view body) {
    // kStyle goes in as an argument because its CSS braces would be read as placeholders inside
    // the format text. The no-referrer line keeps the page's address, query included, out of the
    // Referer header.
    return fmt::format(R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="referrer" content="no-referrer">
<title>{}</title>
<style>{}</style>
</head>
<body>
<main>
{}
</main>
</body>
</html>
)",
                       htmlEscape(title), kStyle, body);
}

}  // namespace

std::string signInPage(const SignInForm& form) {
    std::string body = "<h1>Velmora Cloud</h1>\n";
    body +=
        form.registration
            ? "<p>Sign in, or create an account, to keep your characters and price reports with you.</p>\n"
            : "<p>Sign in to keep your characters and price reports with you.</p>\n";
    if (!form.error.empty())
        body += fmt::format("<p class=\"error\" role=\"alert\">{}</p>\n", htmlEscape(form.error));
    // The hidden field lets the POST name the sign-in it belongs to. The e-mail is filled in again
    // after a failure, the password is not. The length limits here are applied by the browser
    // alone.
    body += fmt::format(R"(<form method="post" action="/auth/login">
<input type="hidden" name="flow" value="{}">
<label for="email">E-mail</label>
<input id="email" name="email" type="email" autocomplete="email" required maxlength="254"
       value="{}" autofocus>
<label for="password">Password</label>
<input id="password" name="password" type="password" autocomplete="current-password" required
       minlength="8" maxlength="256">
)",
                        htmlEscape(form.flow), htmlEscape(form.email));
    // Both buttons send `action`, and its value tells them apart. Enter in a text field presses
    // the form's first submit button, so "Sign in" has to stay ahead of "Create account".
    if (form.registration) {
        body += R"(<label for="name">Name <small>(for a new account)</small></label>
<input id="name" name="name" type="text" autocomplete="nickname" maxlength="64">
<div class="actions">
<button type="submit" name="action" value="signin">Sign in</button>
<button type="submit" name="action" value="register" class="secondary">Create account</button>
</div>
)";
    } else {
        body +=
            R"(<div class="actions"><button type="submit" name="action" value="signin">Sign in</button></div>
)";
    }
    // Closes the form opened before the branch, whichever buttons were added.
    body += "</form>";
    return document("Sign in - Velmora Cloud", body);
}

// The heading gets its own escaped copy of the title, while document gets the raw one; passing an
// escaped title on would escape it twice.
std::string problemPage(std::string_view title, std::string_view message) {
    return document(title, fmt::format("<h1 class=\"error\">{}</h1>\n<p>{}</p>\n"
                                       "<p>Start the sign-in again from Velmora.</p>",
                                       htmlEscape(title), htmlEscape(message)));
}

}  // namespace velmora::cloudservice
