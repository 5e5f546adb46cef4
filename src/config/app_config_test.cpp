/*
 * Checks the start-up context, the embedded icon, the version parser and the permission rules
 * against fixed expectations. The context is obtained through the threaded entry point, so that
 * path is exercised too. The icon test reads the source PNG from the source tree and needs it
 * there at run time.
 */
#include "config/app_config.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "config/permissions.h"

namespace tobrisk {
namespace {

TEST(AppContext, CarriesTheCompiledInIdentity) {
    AppContext ctx = build_context_on_own_thread(embedded_asset_table());
    EXPECT_EQ(ctx.config.product_name, "Tobrisk");
    EXPECT_EQ(ctx.config.version, "1.1.0");
    EXPECT_EQ(ctx.config.identifier, "com.fenwold.tobrisk");
    EXPECT_FALSE(ctx.config.declares_windows);
    EXPECT_FALSE(ctx.config.content_security_policy);
    EXPECT_EQ(ctx.package.version.major, 1u);
    EXPECT_EQ(ctx.package.version.minor, 1u);
    EXPECT_EQ(ctx.package.version.patch, 0u);
    EXPECT_EQ(ctx.package.description, "Tobrisk - PCB Thermal Analysis Tool");
    EXPECT_EQ(ctx.package.description.size(), 35u);
    EXPECT_EQ(ctx.package.package_name, "tobrisk");
    // Compares addresses: the context must refer to the one embedded table, not to a copy.
    EXPECT_EQ(ctx.assets, &embedded_asset_table());
}

TEST(WindowIcon, EqualsTheDecoded32PixelIcon) {
    const char* src = TOBRISK_SOURCE_DIR;
    GdkPixbuf* pb = gdk_pixbuf_new_from_file((std::string(src) + "/src/config/icons/32x32.png").c_str(), nullptr);
    ASSERT_NE(pb, nullptr);
    // Four channels make a row 32 * 4 = 128 bytes, the length compared below.
    ASSERT_EQ(gdk_pixbuf_get_n_channels(pb), 4);
    const guchar* px = gdk_pixbuf_read_pixels(pb);
    const int stride = gdk_pixbuf_get_rowstride(pb);
    const WindowIcon& icon = embedded_window_icon();
    // Decoded rows may carry padding, so the source advances by its stride while the embedded icon
    // advances by exactly 128 bytes.
    for (int y = 0; y < 32; ++y) {
        EXPECT_EQ(std::memcmp(icon.data() + y * 128, px + y * stride, 128), 0) << "row " << y;
    }
    g_object_unref(pb);
}

TEST(SemVer, ParsesOnlyWellFormedVersions) {
    SemVer v;
    EXPECT_TRUE(parse_semver("1.1.0", v));
    EXPECT_TRUE(parse_semver("2.0.0-beta.1+build.5", v));
    EXPECT_EQ(v.pre_release, "beta.1");
    EXPECT_EQ(v.build_metadata, "build.5");
    // Covers missing parts, a leading zero, a bare "-" or "+" with nothing after it, and a
    // leftover character after the patch number.
    for (const char* bad : {"", "1", "1.1", "01.1.0", "1.1.0-", "1.1.0+", "1.1.0x"}) {
        EXPECT_FALSE(parse_semver(bad, v)) << bad;
    }
}

TEST(MainWindowPermissions, AllowsTheListedOperationsOnlyToTheOwnMainPage) {
    EXPECT_EQ(main_window_allow_list().size(), 96u);
    for (const char* op : {"plugin:window|minimize", "plugin:window|toggle_maximize",
                           "plugin:window|is_maximized", "plugin:window|close",
                           "plugin:window|start_dragging", "plugin:event|listen",
                           "plugin:event|unlisten", "plugin:webview|internal_toggle_devtools",
                           "plugin:app|host_version"}) {
        // A listed operation needs both the main window's label and the application's own page;
        // changing either one alone must refuse it.
        EXPECT_TRUE(is_request_allowed(op, "main", true)) << op;
        EXPECT_FALSE(is_request_allowed(op, "other", true)) << op;
        EXPECT_FALSE(is_request_allowed(op, "main", false)) << op;
    }
    for (const char* op : {"plugin:window|maximize", "plugin:window|set_title",
                           "plugin:window|start_resize_dragging", "plugin:shell|open",
                           "plugin:app|app_hide"}) {
        EXPECT_FALSE(is_request_allowed(op, "main", true)) << op;
    }
    // A command without the "plugin:" prefix depends on the page alone, so another window label is
    // still accepted.
    EXPECT_TRUE(is_request_allowed("settings_get", "main", true));
    EXPECT_TRUE(is_request_allowed("settings_get", "other", true));
    EXPECT_FALSE(is_request_allowed("settings_get", "main", false));
    EXPECT_EQ(acl_refusal_text("plugin:window|maximize"),
              "Command plugin:window|maximize not allowed by ACL");
}

}  // namespace
}  // namespace tobrisk
