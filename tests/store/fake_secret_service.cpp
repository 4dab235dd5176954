/*
 * Runs an in-memory org.freedesktop.secrets service on a dbus-daemon started just for the tests.
 * PrivateBus forks the daemon and waits for its socket; the FakeSecretService constructor then
 * starts a thread that connects, registers the objects, asks for the bus name and runs a GLib main
 * loop. D-Bus calls arrive on that thread through onMethodCall and onGetProperty, which hand them
 * to the State given at registration. The State mutex guards the items, because the test reads
 * them from its own thread. The destructor stops the loop, and the service thread then answers
 * held calls and closes its connection before it is joined.
 */
#include "fake_secret_service.hpp"

#include "support/temp_dir.hpp"

#include <gio/gio.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmora::store::testing {
namespace {

constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kCollectionPath = "/org/freedesktop/secrets/collection/login";
// Clients address the default collection through its alias path.
constexpr const char* kDefaultAliasPath = "/org/freedesktop/secrets/aliases/default";
// Every client gets this same session path; no state is kept per session.
constexpr const char* kSessionPath = "/org/freedesktop/secrets/session/s1";

// GDBus checks incoming arguments against these signatures before calling the handler, so
// State::call unpacks them without checking types itself. The order of the two interfaces matters
// too: the constructor picks them by index, 0 for the service and 1 for the collection.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession">
      <arg name="algorithm" type="s" direction="in"/><arg name="input" type="v" direction="in"/>
      <arg name="output" type="v" direction="out"/><arg name="result" type="o" direction="out"/>
    </method>
    <method name="SearchItems">
      <arg name="attributes" type="a{ss}" direction="in"/>
      <arg name="unlocked" type="ao" direction="out"/><arg name="locked" type="ao" direction="out"/>
    </method>
    <method name="Unlock">
      <arg name="objects" type="ao" direction="in"/>
      <arg name="unlocked" type="ao" direction="out"/><arg name="prompt" type="o" direction="out"/>
    </method>
    <method name="GetSecrets">
      <arg name="items" type="ao" direction="in"/><arg name="session" type="o" direction="in"/>
      <arg name="secrets" type="a{o(oayays)}" direction="out"/>
    </method>
    <method name="ReadAlias">
      <arg name="name" type="s" direction="in"/><arg name="collection" type="o" direction="out"/>
    </method>
    <property name="Collections" type="ao" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <method name="CreateItem">
      <arg name="properties" type="a{sv}" direction="in"/><arg name="secret" type="(oayays)" direction="in"/>
      <arg name="replace" type="b" direction="in"/>
      <arg name="item" type="o" direction="out"/><arg name="prompt" type="o" direction="out"/>
    </method>
    <property name="Items" type="ao" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
</node>
)xml";

// Copies an a{ss} dictionary into a map. The "&s" format lends pointers into the variant, so the
// strings are copied here and the result may outlive it. If a key occurs twice, the last value
// wins.
std::map<std::string, std::string> stringMap(GVariant* dict) {
    std::map<std::string, std::string> out;
    GVariantIter iter;
    const gchar* key = nullptr;
    const gchar* value = nullptr;
    g_variant_iter_init(&iter, dict);
    while (g_variant_iter_next(&iter, "{&s&s}", &key, &value)) out[key] = value;
    return out;
}

// Returns a floating reference, which the "@ay" in the caller's format string takes over. Empty
// data gives a valid empty array.
GVariant* bytes(const std::string& data) {
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, data.data(), data.size(), 1);
}

}  // namespace

struct FakeSecretService::State {
    Mode mode;
    mutable std::mutex mutex;
    // Keyed by D-Bus object path.
    std::map<std::string, Item> items;
    int nextItem = 1;
    // An invocation is released by answering it, so each one taken in Silent mode has to stay here
    // until the service thread answers it at the end.
    std::vector<GDBusMethodInvocation*> unanswered;

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* connection = nullptr;
    std::thread thread;

    // The builder is given its type up front, so an empty list still becomes a valid "ao" value.
    // SearchItems relies on this for its empty list of locked items.
    GVariant* objectList(const std::vector<std::string>& paths) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("ao"));
        for (const auto& p : paths) g_variant_builder_add(&builder, "o", p.c_str());
        return g_variant_builder_end(&builder);
    }

    // Runs on the service thread and holds the mutex for the whole call, so items() never sees a
    // half-made change. Outside Silent mode each branch must answer the invocation exactly once:
    // without an answer the client waits for its timeout, and a second one would use an invocation
    // already released.
    void call(const gchar* method, GVariant* params, GDBusMethodInvocation* invocation) {
        std::lock_guard lock(mutex);
        if (mode == Mode::Silent) {
            unanswered.push_back(invocation);  // answered (with an error) only at shutdown
            return;
        }
        std::string name = method;
        if (std::getenv("FAKE_SS_TRACE")) fprintf(stderr, "FAKE SS call %s %s\n", method, g_variant_print(params, TRUE));
        if (name == "OpenSession") {
            const gchar* algorithm = nullptr;
            GVariant* input = nullptr;
            // "&s" borrows the string from params, but "v" hands out a new reference, which is why
            // only the input is released.
            g_variant_get(params, "(&sv)", &algorithm, &input);
            g_variant_unref(input);
            // Secrets are kept and sent as clear bytes here, so no encrypted session can be
            // offered. NotSupported is the error that lets a client such as libsecret retry with
            // "plain".
            if (std::string(algorithm) != "plain") {
                g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported",
                                                           "only plain sessions");
                return;
            }
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(vo)", g_variant_new_string(""), kSessionPath));
        } else if (name == "SearchItems") {
            GVariant* wanted = g_variant_get_child_value(params, 0);
            auto attributes = stringMap(wanted);
            g_variant_unref(wanted);
            std::vector<std::string> found;
            for (const auto& [path, item] : items) {
                // An item matches when it has each wanted attribute with an equal value; further
                // attributes on the item do not matter. A search for {a=1} finds an item with
                // {a=1, b=2}, and an empty search finds every item.
                bool all = true;
                for (const auto& [k, v] : attributes) {
                    auto it = item.attributes.find(k);
                    all = all && it != item.attributes.end() && it->second == v;
                }
                if (all) found.push_back(path);
            }
            // All matches go in the unlocked list, so a client has no reason to ask for an unlock
            // first.
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(@ao@ao)", objectList(found), objectList({})));
        } else if (name == "Unlock") {
            GVariant* objects = g_variant_get_child_value(params, 0);
            // Reports every requested object as unlocked. The path "/" means that no prompt has to
            // be shown. "@ao" takes a reference of its own here, so the one from
            // g_variant_get_child_value is still released below.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ao@o)", objects,
                                                                            g_variant_new_object_path("/")));
            g_variant_unref(objects);
        } else if (name == "GetSecrets") {
            GVariant* wanted = g_variant_get_child_value(params, 0);
            GVariantBuilder builder;
            g_variant_builder_init(&builder, G_VARIANT_TYPE("a{o(oayays)}"));
            GVariantIter iter;
            const gchar* path = nullptr;
            g_variant_iter_init(&iter, wanted);
            while (g_variant_iter_next(&iter, "&o", &path)) {
                auto it = items.find(path);
                // An unknown path is left out of the answer instead of failing the whole call.
                if (it == items.end()) continue;
                // The struct holds the session, the cipher parameters (empty for a plain session),
                // the secret bytes and the content type.
                g_variant_builder_add(&builder, "{o(o@ay@ays)}", path, kSessionPath, bytes(""),
                                      bytes(it->second.secret), "text/plain");
            }
            g_variant_unref(wanted);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{o(oayays)})", &builder));
        } else if (name == "ReadAlias") {
            // Any alias name resolves to the one collection.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kCollectionPath));
        } else if (name == "CreateItem") {
            GVariant* properties = g_variant_get_child_value(params, 0);
            GVariant* secret = g_variant_get_child_value(params, 1);
            gboolean replace = FALSE;
            g_variant_get_child(params, 2, "b", &replace);
            Item item;
            GVariant* attributes = g_variant_lookup_value(properties, "org.freedesktop.Secret.Item.Attributes",
                                                          G_VARIANT_TYPE("a{ss}"));
            // Without attributes the item is still stored, with an empty map.
            if (attributes) {
                item.attributes = stringMap(attributes);
                g_variant_unref(attributes);
            }
            const gchar* label = nullptr;
            if (g_variant_lookup(properties, "org.freedesktop.Secret.Item.Label", "&s", &label)) item.label = label;
            // Child 2 of the (oayays) struct is the secret itself, after the session path and the
            // parameters.
            GVariant* value = g_variant_get_child_value(secret, 2);
            gsize length = 0;
            auto* data = static_cast<const char*>(g_variant_get_fixed_array(value, &length, 1));
            // Copied by length, so a secret may contain zero bytes. The pointer belongs to the
            // variant, so the copy has to come before the release.
            item.secret.assign(data, length);
            g_variant_unref(value);
            g_variant_unref(secret);
            g_variant_unref(properties);
            std::string path;
            if (replace) {
                // Replacing needs the whole attribute map to be equal, which is stricter than
                // SearchItems: a new item with {a=1} does not replace one with {a=1, b=2},
                // although a search for {a=1} finds both.
                for (const auto& [p, existing] : items) {
                    if (existing.attributes == item.attributes) path = p;
                }
            }
            // With no item to replace, a new path is made: the first item ends in /login/1, the
            // next in /login/2. A replacement keeps its old path and uses up no number.
            if (path.empty()) path = std::string(kCollectionPath) + "/" + std::to_string(nextItem++);
            items[path] = item;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(oo)", path.c_str(), "/"));
        } else {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                       method);
        }
    }

    // Returns a new value, or null for an unknown name, which onGetProperty turns into a D-Bus
    // error. The object path plays no part, so the collection looks the same under its own path
    // and its alias.
    GVariant* property(const gchar* object, const gchar* name) {
        std::lock_guard lock(mutex);
        std::string p = name;
        if (p == "Collections") return objectList({kCollectionPath});
        if (p == "Items") {
            std::vector<std::string> paths;
            for (const auto& entry : items) paths.push_back(entry.first);
            return objectList(paths);
        }
        if (p == "Label") return g_variant_new_string("Login");
        if (p == "Locked") return g_variant_new_boolean(FALSE);
        if (p == "Created" || p == "Modified") return g_variant_new_uint64(0);
        (void)object;
        return nullptr;
    }
};

namespace {

void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
                  GDBusMethodInvocation* invocation, gpointer user) {
    static_cast<FakeSecretService::State*>(user)->call(method, params, invocation);
}

GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar* object, const gchar*, const gchar* name,
                        GError** error, gpointer user) {
    GVariant* value = static_cast<FakeSecretService::State*>(user)->property(object, name);
    // GDBus needs the error to be set whenever the getter returns null.
    if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return value;
}

// There is no setter, as the interfaces declare their properties read-only.
const GDBusInterfaceVTable kVTable = {onMethodCall, onGetProperty, nullptr, {}};

}  // namespace

// Returns only once the service thread has reported through the promise: an empty string means
// success, anything else is the error text to throw. The thread works with a plain State pointer,
// which stays valid because both the destructor and the failure path join the thread before State
// is freed.
FakeSecretService::FakeSecretService(const std::string& address, Mode mode) : state_(new State) {
    state_->mode = mode;
    std::promise<std::string> ready;
    auto started = ready.get_future();
    state_->context = g_main_context_new();
    state_->loop = g_main_loop_new(state_->context, FALSE);
    State* state = state_.get();
    state_->thread = std::thread([state, address, &ready] {
        // GDBus delivers calls to the context that was the thread's default when the object was
        // registered, so this must come before the registrations. Otherwise the calls would go to
        // the global context, which this thread's loop does not run.
        g_main_context_push_thread_default(state->context);
        GError* error = nullptr;
        // A connection of its own, not the process-wide session bus connection, so the service and
        // a client in the same process are separate peers. The message bus flag makes GLib send
        // the Hello call that the daemon requires before any other.
        state->connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!state->connection) {
            ready.set_value(error->message);
            g_error_free(error);
            g_main_context_pop_thread_default(state->context);
            return;
        }
        // Losing the bus must not end the test process.
        g_dbus_connection_set_exit_on_close(state->connection, FALSE);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        g_dbus_connection_register_object(state->connection, kServicePath, node->interfaces[0], &kVTable, state,
                                          nullptr, nullptr);
        // Both paths share one State, so an item created through the alias is visible through the
        // collection path as well.
        for (const char* path : {kCollectionPath, kDefaultAliasPath}) {
            g_dbus_connection_register_object(state->connection, path, node->interfaces[1], &kVTable, state, nullptr,
                                              nullptr);
        }
        // Each registration holds its own reference to its interface description, so the node can
        // go now.
        g_dbus_node_info_unref(node);
        // Asked for after the objects are registered, so a client that sees the name also finds
        // the objects behind it.
        GVariant* reply = g_dbus_connection_call_sync(
            state->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u /* do not queue */),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (!reply) {
            ready.set_value(error->message);
            g_error_free(error);
        } else {
            g_variant_unref(reply);
            // Frees the constructor before the loop runs. A call that arrives in between is queued
            // on the context and handled once the loop starts.
            ready.set_value("");
            g_main_loop_run(state->loop);
        }
        {
            // The loop has ended, so no further call can be added. Clients still waiting on a
            // Silent service get an error now instead of running into their timeouts.
            std::lock_guard lock(state->mutex);
            for (auto* invocation : state->unanswered) {
                g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "gone");
            }
            state->unanswered.clear();
        }
        g_dbus_connection_close_sync(state->connection, nullptr, nullptr);
        g_object_unref(state->connection);
        g_main_context_pop_thread_default(state->context);
    });
    auto problem = started.get();
    if (!problem.empty()) {
        // A constructor that throws gets no destructor call, so the join and the releases are done
        // here. Destroying a std::thread that is still joinable would end the process.
        state_->thread.join();
        g_main_loop_unref(state_->loop);
        g_main_context_unref(state_->context);
        throw std::runtime_error("fake Secret Service: " + problem);
    }
}

FakeSecretService::~FakeSecretService() {
    GMainLoop* loop = state_->loop;
    // The quit request is sent through the context instead of calling g_main_loop_quit here. The
    // constructor may return before g_main_loop_run begins, and a quit made that early would be
    // lost, leaving the join below waiting forever. An idle source stays queued until the loop
    // runs.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit, [](gpointer l) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            return G_SOURCE_REMOVE;
        },
        loop, nullptr);
    g_source_attach(quit, state_->context);
    // The context keeps its own reference to the attached source.
    g_source_unref(quit);
    // The thread uses the loop and the context up to its end, so they are released only after the
    // join.
    state_->thread.join();
    g_main_loop_unref(state_->loop);
    g_main_context_unref(state_->context);
}

// Returns a copy made under the lock; items stored later do not show up in it.
std::map<std::string, FakeSecretService::Item> FakeSecretService::items() const {
    std::lock_guard lock(state_->mutex);
    return state_->items;
}

// Returns null when no daemon can be run or the fork fails, and throws when the daemon starts but
// its socket does not appear in time.
std::unique_ptr<PrivateBus> PrivateBus::start(const std::filesystem::path& folder) {
    std::string daemon;
    for (const char* candidate : {"/usr/bin/dbus-daemon", "/bin/dbus-daemon", "/usr/local/bin/dbus-daemon"}) {
        // The search does not stop at the first hit, so the last usable candidate in the list
        // wins.
        if (::access(candidate, X_OK) == 0) daemon = candidate;
    }
    if (daemon.empty()) return nullptr;
    auto socket = folder / "bus";
    auto config = folder / "bus.conf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the daemon reads it. The policy lets any connection own any name, which the fake service
    // needs to claim its own.
    std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" << socket.string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    // Built before the fork: in a process with several threads the child may only make
    // async-signal-safe calls until exec, and allocating memory is not one of them.
    std::string configArg = "--config-file=" + config.string();
    pid_t pid = ::fork();
    if (pid < 0) return nullptr;
    if (pid == 0) {
        // The daemon ends with the test, even when the test dies.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Keeps the daemon's output out of the test log.
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl(daemon.c_str(), daemon.c_str(), configArg.c_str(), "--nofork", "--nopidfile", nullptr);
        ::_exit(127);
    }
    // The child gets its owner before the wait, so the destructor stops and reaps it if the wait
    // throws.
    std::unique_ptr<PrivateBus> bus(new PrivateBus(pid, "unix:path=" + socket.string()));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The socket file is the sign that the daemon listens. If exec failed in the child, no socket
    // appears and the deadline ends the wait.
    while (!std::filesystem::exists(socket)) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("dbus-daemon did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return bus;
}

PrivateBus* PrivateBus::shared() {
    // The folder is declared before the bus and so destroyed after it: the daemon has ended before
    // its socket and configuration are removed. A null result is kept as well, so a missing daemon
    // is looked for only once.
    static velmora::testing::TempDir folder;
    static std::unique_ptr<PrivateBus> bus = start(folder.path());
    return bus.get();
}

PrivateBus::~PrivateBus() {
    ::kill(pid_, SIGTERM);
    // Waiting reaps the child, so no zombie remains and the daemon is really gone when the
    // destructor returns.
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

}  // namespace velmora::store::testing
