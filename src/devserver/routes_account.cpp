/*
 * Registers the routes for the game path, the addon, characters, account data and data file
 * copies. Simple ones go straight to a named operation through the bound helpers. Account data and
 * the copy budget have handlers of their own, wrapped in serving so that the table still lists
 * their operation. Where a path both reads and writes, POST writes and the other methods read.
 */
#include "app/app.hpp"
#include "devserver/routes.hpp"

namespace velmora::devserver {
namespace {

// The account's JSON text is kept with the account in memory and goes out as
// it is: neither decoded into a value nor copied into the answer.
Answer accountData(const Backend& backend, const Call&) {
    auto json = backend.app.account().accountDataJson();
    if (!json) return Answer::error(500, json.error().message());
    return Answer::sharedJson(std::move(*json));
}

Answer setDataFileCopyBudget(const Backend& backend, const Call& call) {
    auto megabytes = call.body.find("megabytes");
    // 5 passes, while 5.0 and "5" are answered with 400, as is a missing member.
    if (call.bodyMalformed || megabytes == call.body.end() || !megabytes->is_number_integer())
        return Answer::error(400, "invalid request body: \"megabytes\" must be a whole number");
    // Built once, on the first valid request, and then reused, so the reader captures nothing and
    // takes the value from the Call it is given. at() finds the member because it was checked
    // above. A failure of the operation itself also answers 400.
    static const Handler set = boundOk("SetDataFileCopyBudget", [](const Call& c) {
        return nlohmann::json::array({c.body.at("megabytes")});
    }, 400);
    return set(backend, call);
}

}  // namespace

void addAccountRoutes(RouteTable& routes) {
    // Body keys are passed by position: RestoreDataFileCopy receives [account, copyId], so the
    // order of the names matters.
    routes.add("/api/detect-wow-path", Methods::Any, boundField("DetectWoWPath", "path"))
        .add("/api/detect-all-wow-installations", Methods::Any, bound("DetectAllWoWInstallations"))
        .add("/api/wow-path", Methods::Post, boundOkIgnoringFailure("SetWoWPath", bodyTexts({"path"})))
        .add("/api/wow-path", Methods::NotPost, boundField("GetWoWPath", "path"))
        .add("/api/account-data", Methods::Any, serving({"GetAccountData"}, accountData))
        .add("/api/detected-accounts", Methods::Any, bound("GetDetectedAccounts"))
        .add("/api/addon-status", Methods::Any, bound("GetAddonStatus"))
        .add("/api/install-addon", Methods::Post, boundField("InstallAddon", "version"))
        .add("/api/main-character", Methods::Post, boundOk("SetMainCharacter", bodyTexts({"charKey"})))
        .add("/api/main-character", Methods::NotPost, boundField("GetMainCharacter", "charKey"))
        .add("/api/data-file-copies", Methods::Any, bound("ListDataFileCopies"))
        .add("/api/restore-data-file-copy", Methods::Post, bound("RestoreDataFileCopy", bodyTexts({"account", "copyId"})))
        .add("/api/data-file-copy-budget", Methods::Post,
             serving({"SetDataFileCopyBudget"}, setDataFileCopyBudget))
        .add("/api/data-file-copy-budget", Methods::NotPost, boundField("GetDataFileCopyBudget", "megabytes"));
}

}  // namespace velmora::devserver
