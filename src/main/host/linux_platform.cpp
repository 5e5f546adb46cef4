#include "main/host/linux_platform.h"

#include <gio/gio.h>

#include "main/host/host_rules.h"

namespace tobrisk::host {

std::optional<std::string> LinuxPlatform::pick_file(const FileDialogRequest& request) {
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        request.title.c_str(), m_parent,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);

    if (!request.filter.extensions.empty()) {
        // GTK patterns are case-sensitive; "board.EMN" must match an "emn" filter too.
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, request.filter.name.c_str());
        for (const std::string& ext : request.filter.extensions) {
            gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
        gtk_file_chooser_set_filter(chooser, filter);
    }
    if (!request.start_folder.empty() && g_file_test(request.start_folder.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, request.start_folder.c_str());
    }
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (!request.default_file_name.empty()) {
            gtk_file_chooser_set_current_name(chooser, request.default_file_name.c_str());
        }
    }

    std::optional<std::string> chosen;
    // Runs a nested main loop; page requests that arrive meanwhile wait in the bridge's queue.
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (char* path = gtk_file_chooser_get_filename(chooser)) {
            chosen = path;
            g_free(path);
        }
    }
    // The dialog is hidden once it has run. Freeing it takes milliseconds the page would wait
    // for its answer, and then for its next requests: it is freed a little later instead.
    g_timeout_add(500, +[](gpointer closed) -> gboolean {
        g_object_unref(closed);
        return G_SOURCE_REMOVE;
    }, dialog);
    return chosen;
}

Status LinuxPlatform::launch_uri(const std::string& uri) {
    GError* error = nullptr;
    // Starts the handler and returns; the address travels as one argument, never through a shell.
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        std::string text = error ? error->message : "cannot open " + uri;
        g_clear_error(&error);
        return make_error(std::move(text));
    }
    return ok_status();
}

}  // namespace tobrisk::host
