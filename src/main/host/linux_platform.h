// The machine as the desktop host offers it to command bodies: GTK file dialogs and the
// desktop's default programs. Known folders and the clock are the shared defaults.
#pragma once

#include <gtk/gtk.h>

#include "common/platform.h"

namespace tobrisk::host {

class LinuxPlatform final : public Platform {
public:
    /// Dialogs open over `parent` once it is set.
    void set_parent(GtkWindow* parent) { m_parent = parent; }

    std::optional<std::string> pick_file(const FileDialogRequest& request) override;
    Status launch_uri(const std::string& uri) override;

private:
    GtkWindow* m_parent = nullptr;
};

}  // namespace tobrisk::host
