/*
 * Builds a private PostgreSQL server in a fresh folder under /tmp and takes it down again with the
 * object that owns it. Starting goes through fixed steps: find the server programs, make the
 * folder, run initdb, then pg_ctl; each child process goes through one helper with a deadline and
 * a log file. The folder is recorded as soon as it exists and the running flag is set last, so the
 * destructor can clean up after a start that failed halfway. Connections go through a socket in
 * that folder, which is why addresses are built from its path.
 */
#include "pg_cluster.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "cloudservice/db/sql.hpp"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

// The newest installed server version, or $VELMORA_PG_BINDIR.
std::string serverPrograms() {
    // An empty variable counts as unset. The folder is not checked here; start() looks for initdb
    // in it.
    if (const char* dir = std::getenv("VELMORA_PG_BINDIR"); dir && *dir) return dir;
    std::string best;
    // Versions are compared as numbers, because as text "9.6" would sort after "16"; atoi reads
    // them as 9 and 16. A name without leading digits gives 0 and is passed over.
    int bestVersion = 0;
    std::error_code ec;
    // With the error code given, a missing folder yields an empty loop instead of an exception,
    // and the result is an empty string.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const int version = std::atoi(entry.path().filename().c_str());
        if (version > bestVersion && fs::exists(entry.path() / "bin" / "initdb")) {
            bestVersion = version;
            best = (entry.path() / "bin").string();
        }
    }
    return best;
}

// Runs a server program in `folder`, as "nobody" when this process is root;
// its output goes to folder/<log>. Answers its exit status.
Result<int> runAs(const std::vector<std::string>& argv, const std::string& folder, const std::string& log,
                  std::chrono::seconds deadline) {
    uid_t uid = 0;
    gid_t gid = 0;
    const bool root = geteuid() == 0;
    if (root) {
        // Looked up before the fork, so a missing user is reported as an error with a message and
        // not just as an exit status.
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) return fail("no user \"nobody\" to run PostgreSQL as");
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    const std::string logPath = folder + "/" + log;
    const pid_t child = fork();
    if (child < 0) return fail("fork failed");
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        // The order matters: groups and group ID go first, since after setuid the process no
        // longer has the right to change them.
        if (root && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(121);
        // Opened after the change of user, so the log belongs to the user the server runs as.
        // Appending keeps the start's output when the stop writes to the same log.
        const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // Returns only on failure, and does not search PATH, so argv[0] must be a full path. _exit
        // then leaves without running the parent's exit handlers or flushing its copied buffers.
        execv(args[0], args.data());
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (true) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        // A child ended by a signal has no exit status and is answered as -1, which callers treat
        // as a failure like any other non-zero value.
        if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            // The killed child still has to be collected, or it would stay behind as a zombie.
            waitpid(child, &status, 0);
            return fail(fmt::format("{} did not finish in time", argv[0]));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string tail(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    // Keeps error messages short: of a 5000-byte log only the bytes from 3000 on are returned. A
    // file that cannot be opened gives an empty text.
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

Result<std::unique_ptr<PgCluster>> PgCluster::start(PgClusterOptions options) {
    auto cluster = std::unique_ptr<PgCluster>(new PgCluster());
    cluster->bin_ = serverPrograms();
    if (cluster->bin_.empty() || !fs::exists(cluster->bin_ + "/initdb")) {
        return fail("PostgreSQL server programs not found (install the postgresql package)");
    }

    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/velmora-pg-XXXXXX";
    if (!mkdtemp(pattern)) return fail("cannot make a temporary folder");
    cluster->folder_ = pattern;
    // mkdtemp makes the folder accessible to its owner alone, so without the chown initdb could
    // not work in it as "nobody".
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || chown(pattern, nobody->pw_uid, nobody->pw_gid) != 0) {
            return fail("cannot hand the temporary folder to \"nobody\"");
        }
    }
    const std::string data = cluster->folder_ + "/data";
    // Trust authentication lets url() do without a password; the superuser name here must match
    // the one written there.
    auto initdb = runAs({cluster->bin_ + "/initdb", "-D", data, "-U", "velmora", "--auth=trust", "-E", "UTF8",
                         "--no-locale", "--no-sync"},
                        cluster->folder_, "initdb.log", std::chrono::seconds(120));
    if (!initdb || *initdb != 0) {
        return fail("initdb failed: " +
                    (initdb ? tail(cluster->folder_ + "/initdb.log") : initdb.error().message()));
    }
    // Only a socket in the cluster's own folder: no port to collide with.
    std::string settings =
        fmt::format("-c listen_addresses='' -k {} -c dynamic_shared_memory_type=mmap -c max_connections=200",
                    cluster->folder_);
    // These settings give up surviving a crash, which costs nothing for data that is deleted with
    // the cluster.
    if (!options.durable) settings += " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    // pg_ctl waits up to 60 seconds for the server itself. The outer limit of 90 is longer, so
    // pg_ctl can report its own timeout before it is killed.
    auto started = runAs({cluster->bin_ + "/pg_ctl", "-D", data, "-l", cluster->folder_ + "/server.log", "-w",
                          "-t", "60", "-o", settings, "start"},
                         cluster->folder_, "pg_ctl.log", std::chrono::seconds(90));
    if (!started || *started != 0) {
        return fail("the PostgreSQL server did not start: " +
                    (started ? tail(cluster->folder_ + "/server.log") : started.error().message()));
    }
    cluster->running_ = true;
    return cluster;
}

// The server is stopped before its files are removed. Failures of either step are ignored, as a
// destructor has nobody to report them to.
PgCluster::~PgCluster() {
    if (running_) {
        (void)runAs({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "fast", "-w", "stop"}, folder_,
                    "pg_ctl.log", std::chrono::seconds(60));
    }
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::string PgCluster::url(std::string_view database) const {
    // The host part after the @ stays empty and the folder is given as a parameter; libpq takes a
    // host that begins with a slash as a socket directory.
    return fmt::format("postgresql://velmora@/{}?host={}", database, folder_);
}

Result<std::string> PgCluster::createDatabase(std::string_view name) {
    // CREATE DATABASE needs a connection to some existing database, and initdb always makes
    // "postgres". A name already taken comes back as the server's error.
    auto pool = cloudservice::sql::openPool(url("postgres"), 1);
    if (!pool) return std::unexpected(std::move(pool.error()));
    auto db = (*pool)->acquire(cloudservice::sql::Access::Write);
    if (!db) return std::unexpected(std::move(db.error()));
    // The name is the caller's constant, never outside input.
    if (auto created = (*db)->script(fmt::format("CREATE DATABASE \"{}\"", name)); !created) {
        return std::unexpected(std::move(created.error()));
    }
    return url(name);
}

}  // namespace velmora::testing
