#include "devserver/routes.hpp"

namespace velmora::devserver {

void addAccountRoutes(RouteTable& routes) {
    routes.add("/api/detect-wow-path", Methods::Any, boundField("DetectWoWPath", "path"))
        .add("/api/detect-all-wow-installations", Methods::Any, bound("DetectAllWoWInstallations"))
        .add("/api/wow-path", Methods::Post, boundOkIgnoringFailure("SetWoWPath", bodyTexts({"path"})))
        .add("/api/wow-path", Methods::NotPost, boundField("GetWoWPath", "path"))
        .add("/api/account-data", Methods::Any, bound("GetAccountData"))
        .add("/api/detected-accounts", Methods::Any, bound("GetDetectedAccounts"))
        .add("/api/main-character", Methods::Post, boundOk("SetMainCharacter", bodyTexts({"charKey"})))
        .add("/api/main-character", Methods::NotPost, boundField("GetMainCharacter", "charKey"));
}

}  // namespace velmora::devserver
