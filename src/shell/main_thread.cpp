#include "shell/main_thread.hpp"

#include <glib.h>

namespace velmora::shell {
namespace {

gboolean runOnce(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroy(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void runOnMain(std::function<void()> work) {
    // Not g_main_context_invoke: while no loop owns the context it would run the
    // work on the calling thread.
    if (g_main_context_is_owner(g_main_context_default())) {
        work();
        return;
    }
    postToMain(std::move(work));
}

void postToMain(std::function<void()> work) {
    g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, new std::function<void()>(std::move(work)), destroy);
}

}  // namespace velmora::shell
