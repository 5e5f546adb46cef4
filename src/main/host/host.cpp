#include "main/host/host.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "config/app_config.h"
#include "config/asset_table.h"
#include "main/host/linux_platform.h"
#include "main/host/main_window.h"
#include "main/host_bridge.h"

namespace tobrisk {
namespace {

constexpr int kStartupFailed = 101;

int fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    return kStartupFailed;
}

/// Opens the window "main" on the page "/".
Status setup_main_window(const AppContext& context, host::LinuxPlatform& platform, HostBridge& bridge,
                         host::MainWindow& window) {
    Status opened = window.open(context, platform, bridge);
    if (opened) platform.set_parent(window.window());
    return opened;
}

}  // namespace

int run_application() {
    g_set_prgname("tobrisk");
    g_set_application_name(kProductName);

    // The library handle for "tobrisk.db" in the database folder; nothing is opened or created.
    host::LinuxPlatform platform;
    host::MainWindow window;
    HostBridge bridge(platform, &window);

    const AppContext context = build_context_on_own_thread(embedded_asset_table());

    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return fail("error while running the application",
                    std::string("cannot open the display") + (display ? std::string(" ") + display : std::string()));
    }
    if (Status set_up = setup_main_window(context, platform, bridge, window); !set_up) {
        return fail("error while setting up the application", set_up.error().message);
    }
    gtk_main();
    // A STEP export still running on its worker ends whole before the bridge it uses goes.
    window.finish_requests();
    return 0;
}

}  // namespace tobrisk
