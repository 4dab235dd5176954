#pragma once
// The tray icon (libayatana-appindicator) with its menu "Show" / "Quit".

#include <filesystem>
#include <functional>
#include <string_view>

#include <gtk/gtk.h>

#include "core/result.hpp"

typedef struct _AppIndicator AppIndicator;

namespace velmora::shell {

class Tray {
public:
    struct Actions {
        std::function<void()> show;
        std::function<void()> quit;
        // A tray host shows the icon (true) or no longer does (false).
        std::function<void(bool)> hostChanged;
    };

    // UI thread. The icon files go to `iconFolder`, where the tray host reads them.
    Tray(const std::filesystem::path& iconFolder, Actions actions);
    ~Tray();  // removes the icon
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Activates the menu item with this label, as a click would.
    Status activate(std::string_view label);

private:
    static void onConnectionChanged(AppIndicator*, gboolean connected, gpointer self);

    Actions actions_;
    AppIndicator* indicator_ = nullptr;
    GtkWidget* menu_ = nullptr;
};

}  // namespace velmora::shell
