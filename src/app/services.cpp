#include "app/services.hpp"

#include "store/database.hpp"

namespace velmora {

advisor::APIKeyGetter storedAPIKeys(std::shared_ptr<store::Database> db) {
    return [db = std::move(db)](std::string_view provider) -> std::string {
        if (!db) return {};
        auto key = db->GetSetting(store::settings::apiKey(provider));
        return key ? *key : std::string();
    };
}

}  // namespace velmora
