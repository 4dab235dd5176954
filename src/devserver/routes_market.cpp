/*
 * Ties the developer server's gold, inventory, scan and price paths to backend operations by name.
 * The history and trend lengths are fixed here at 30 and 7, while the search text and the scan
 * date come from the query.
 */
#include "devserver/routes.hpp"

namespace velmora::devserver {

void addMarketRoutes(RouteTable& routes) {
    routes.add("/api/gold-history", Methods::Any, bound("GetGoldHistory", constant({30})))
        .add("/api/inventory-valuation", Methods::Any, bound("GetInventoryValuation"))
        .add("/api/search-inventory", Methods::Any, bound("SearchInventory", queryTexts({"q"})))
        .add("/api/scan-history", Methods::Any, bound("GetScanHistory"))
        .add("/api/scan-history-detail", Methods::Any, bound("GetScanHistoryDetail", queryTexts({"date"})))
        .add("/api/market-trends", Methods::Any, bound("GetMarketTrends", constant({7})))
        .add("/api/crowd-prices", Methods::Any, bound("GetCrowdPrices"));
}

}  // namespace velmora::devserver
