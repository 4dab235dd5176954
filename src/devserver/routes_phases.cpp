/*
 * Ties the phase paths to backend operations; the two reads pass no arguments, while the change
 * takes phaseId from the request body.
 */
#include "devserver/routes.hpp"

namespace velmora::devserver {

void addPhaseRoutes(RouteTable& routes) {
    routes.add("/api/phase-info", Methods::Any, bound("GetPhaseInfo"))
        .add("/api/phase-config", Methods::Any, bound("GetPhaseConfig"))
        .add("/api/set-phase", Methods::Any, boundOk("SetCurrentPhase", bodyTexts({"phaseId"})));
}

}  // namespace velmora::devserver
