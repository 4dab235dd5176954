/*
 * Shows a tray icon with a small menu and turns menu clicks and tray-host changes into the
 * callbacks it was given. The constructor writes the embedded icon to disk, tells the indicator
 * its folder and name, and builds the menu. The menu items and the signal handler hold raw
 * pointers into the Tray object, so the object has to stay at one address, and the destructor
 * removes them before the callbacks go.
 */
#include "shell/gtk_tray.hpp"

#include <fstream>
#include <string>

#include <libayatana-appindicator/app-indicator.h>

#include "core/log.hpp"
#include "page/embedded_files.hpp"

namespace velmora::shell {
namespace {

// Serves both as the file's stem and as the name the icon is looked up by, so velmora.png in the
// icon folder is found only while the two agree.
constexpr const char* kIconName = "velmora";

bool writeIcon(const std::filesystem::path& folder) {
    auto* png = findEmbedded(iconFiles(), "/velmora-128.png");
    if (!png) return false;
    std::error_code ec;
    // The error is not looked at here: without the folder the file fails to open, and the result
    // below is false.
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(folder / (std::string(kIconName) + ".png"), std::ios::binary | std::ios::trunc);
    out.write(png->data.data(), static_cast<std::streamsize>(png->data.size()));
    return static_cast<bool>(out);
}

// `action` is kept as a pointer and read at click time, so it must outlive the item. An empty
// function makes the click do nothing.
GtkWidget* menuItem(GtkWidget* menu, const char* label, const char* tooltip, std::function<void()>* action) {
    GtkWidget* item = gtk_menu_item_new_with_label(label);
    gtk_widget_set_tooltip_text(item, tooltip);
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                         auto& run = *static_cast<std::function<void()>*>(data);
                         if (run) run();
                     }),
                     action);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

}  // namespace

Tray::Tray(const std::filesystem::path& iconFolder, Actions actions) : actions_(std::move(actions)) {
    if (!writeIcon(iconFolder)) log::info("Warning: could not write the tray icon to {}", iconFolder.string());
    indicator_ = app_indicator_new(kIconName, kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    // Without a tray host the library puts a legacy GtkStatusIcon in the
    // indicator's place, and takes it down again when a host comes back; that
    // path used the indicator's freed memory when a panel restarted (seen under
    // AddressSanitizer right after "tray: no tray host"). Without a host the
    // program shows its window instead (hostChanged), so the stand-in is off.
    auto* indicatorClass = APP_INDICATOR_GET_CLASS(indicator_);
    // These are slots of the class, not of this object, so the change holds for every indicator in
    // the process.
    indicatorClass->fallback = nullptr;
    indicatorClass->unfallback = nullptr;
    app_indicator_set_icon_theme_path(indicator_, iconFolder.c_str());
    app_indicator_set_icon_full(indicator_, kIconName, "Velmora");
    // Tray hosts show the title as the icon's tooltip.
    app_indicator_set_title(indicator_, "Velmora");

    menu_ = gtk_menu_new();
    // Turns the floating reference into one owned here, which the destructor gives back.
    g_object_ref_sink(menu_);
    menuItem(menu_, "Show", "Show Velmora", &actions_.show);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), gtk_separator_menu_item_new());
    menuItem(menu_, "Quit", "Quit Velmora", &actions_.quit);
    gtk_widget_show_all(menu_);
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));

    g_signal_connect(indicator_, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED, G_CALLBACK(onConnectionChanged), this);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
}

Tray::~Tray() {
    // Goes first, so that hiding the icon cannot call hostChanged on a Tray being torn down.
    g_signal_handlers_disconnect_by_data(indicator_, this);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
}

void Tray::onConnectionChanged(AppIndicator*, gboolean connected, gpointer self) {
    auto* tray = static_cast<Tray*>(self);
    log::info("tray: {}", connected ? "icon shown by the tray host" : "no tray host");
    if (tray->actions_.hostChanged) tray->actions_.hostChanged(connected != FALSE);
}

Status Tray::activate(std::string_view label) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu_));
    GtkWidget* found = nullptr;
    for (GList* it = children; it && !found; it = it->next) {
        auto* widget = GTK_WIDGET(it->data);
        if (!GTK_IS_MENU_ITEM(widget)) continue;
        const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
        // The whole label must match, case included: "Quit" finds the item, "quit" ends in the
        // error below.
        if (text && label == text) found = widget;
    }
    g_list_free(children);
    if (!found) return fail("no tray item " + std::string(label));
    gtk_menu_item_activate(GTK_MENU_ITEM(found));
    return {};
}

}  // namespace velmora::shell
