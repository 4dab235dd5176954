#pragma once
// The service's own HTML: the e-mail and password form of a browser sign-in
// and the page that says why a sign-in cannot go on. Every text from outside
// is escaped.

#include <string>
#include <string_view>

namespace velmora::cloudservice {

struct SignInForm {
    std::string flow;   // the sign-in's identifier, sent back with the form
    std::string email;  // kept after a failed attempt
    std::string error;  // shown above the form
    bool registration = true;
};

std::string signInPage(const SignInForm& form);
std::string problemPage(std::string_view title, std::string_view message);

}  // namespace velmora::cloudservice
