#pragma once
// The long-lived services the operations work with. Start-up builds them once
// from the configuration and publishes them together; a published set never
// changes. A new service address publishes a copy with a new cloud client.

#include <memory>

#include "advisor/registry.hpp"

namespace velmora {

namespace store {
class Database;
}
namespace backup {
class DataFileBackups;
}
namespace cloud {
class Client;
}
namespace advisor {
class Executor;
}
namespace phases {
class Manager;
}
namespace updater {
class Updater;
}

struct Services {
    // Null when it could not be opened (the reason is logged).
    std::shared_ptr<store::Database> db;
    // Null when the configuration names no folder for them.
    std::shared_ptr<backup::DataFileBackups> dataFileCopies;
    std::shared_ptr<cloud::Client> cloud;
    std::shared_ptr<advisor::Executor> executor;
    std::shared_ptr<phases::Manager> phases;
    std::shared_ptr<updater::Updater> updater;
};

// The model APIs' keys as `db` stores them ("" for none, or without a database).
advisor::APIKeyGetter storedAPIKeys(std::shared_ptr<store::Database> db);

}  // namespace velmora
