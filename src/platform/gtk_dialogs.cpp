#include "platform/dialogs.hpp"

#include <memory>

#include <gtk/gtk.h>

#include "platform/glib_owner.hpp"

namespace velmora::platform {
namespace {

struct PendingChoice {
    GtkFileChooserNative* dialog = nullptr;
    FolderChosen done;

    void finish(Result<std::string> answer) {
        if (!dialog) return;
        GtkFileChooserNative* owned = dialog;
        dialog = nullptr;
        auto callback = std::move(done);
        g_object_unref(owned);
        callback(std::move(answer));
    }
};

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
    // A copy: finishing drops the dialog, and with it the closure holding `data`.
    auto pending = *static_cast<std::shared_ptr<PendingChoice>*>(data);
    std::string folder;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (GCharPtr name{gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))}) folder = name.get();
    }
    pending->finish(std::move(folder));
}

void freePending(gpointer data, GClosure*) { delete static_cast<std::shared_ptr<PendingChoice>*>(data); }

}  // namespace

namespace {

// Shows a native chooser prepared by `prepare` and hands its answer to `done`.
std::function<void()> showChooser(GtkFileChooserNative* dialog, FolderChosen done) {
    auto pending = std::make_shared<PendingChoice>();
    pending->done = std::move(done);
    pending->dialog = dialog;
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->dialog), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(pending->dialog), TRUE);
    g_signal_connect_data(pending->dialog, "response", G_CALLBACK(onResponse),
                          new std::shared_ptr<PendingChoice>(pending), freePending, GConnectFlags{});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending->dialog));
    return [weak = std::weak_ptr<PendingChoice>(pending)] {
        auto held = weak.lock();
        if (!held || !held->dialog) return;
        gtk_native_dialog_hide(GTK_NATIVE_DIALOG(held->dialog));
        held->finish(std::string());
    };
}

}  // namespace

std::function<void()> chooseFolder(void* parentWindow, const std::string& title, FolderChosen done) {
    GtkWindow* parent = parentWindow ? GTK_WINDOW(parentWindow) : nullptr;
    return showChooser(gtk_file_chooser_native_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                   "_Select", "_Cancel"),
                       std::move(done));
}

std::function<void()> chooseSaveFile(void* parentWindow, const std::string& title, const std::string& suggestedName,
                                     FolderChosen done) {
    GtkWindow* parent = parentWindow ? GTK_WINDOW(parentWindow) : nullptr;
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    auto* files = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS))
        gtk_file_chooser_set_current_folder(files, documents);
    gtk_file_chooser_set_current_name(files, suggestedName.c_str());
    return showChooser(dialog, std::move(done));
}

}  // namespace velmora::platform
