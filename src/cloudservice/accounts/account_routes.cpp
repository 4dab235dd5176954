/*
 * Binds the /auth paths to the handlers of the device and browser sign-ins. The program's own
 * calls are added with Audience::Program, the browser's pages without it.
 */
#include "cloudservice/accounts/accounts.hpp"

namespace velmora::cloudservice {

void addAccountRoutes(Router& router, Accounts& accounts) {
    // The handlers capture this reference, so the Accounts object has to outlive the router.
    DeviceSignIn& device = accounts.deviceSignIn();
    router.add("POST", "/auth/device", [&device](const Request& r) { return device.signIn(r); },
               Audience::Program);
    router.add("GET", "/auth/me", [&device](const Request& r) { return device.me(r); }, Audience::Program);
    router.add("POST", "/auth/logout", [&device](const Request& r) { return device.signOut(r); },
               Audience::Program);

    BrowserSignIn& browser = accounts.browserSignIn();
    router.add("GET", "/auth/google", [&browser](const Request& r) { return browser.start(r); });
    router.add("POST", "/auth/login", [&browser](const Request& r) { return browser.submitForm(r); });
    // Without a provider nothing comes back from one: the path is unknown.
    if (browser.throughProvider()) {
        // This path must match the return address that BrowserSignIn gives its provider.
        router.add("GET", "/auth/google/callback",
                   [&browser](const Request& r) { return browser.providerReturn(r); });
    }
}

}  // namespace velmora::cloudservice
