/*
 * Decides whether a web page's request may run, from the request name, the label of the window and
 * whether the page is the application's own. Names starting with "plugin:" are searched in a
 * sorted compile-time list; other names depend only on the page. The list must stay in byte order,
 * with a shorter name before its extensions, as "emit" before "emit_to". Its declared length must
 * match the entries, since too few would leave empty names at the end and break the order.
 */
#include "config/permissions.h"

#include <algorithm>
#include <array>

namespace tobrisk {
namespace {

// Every default operation of the host's modules plus close, minimize, start_dragging,
// toggle_maximize and is_maximized of the window module. Sorted for binary search.
constexpr std::array<std::string_view, 96> kAllowList = {
    "plugin:app|bundle_type",
    "plugin:app|host_version",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|minimize",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|start_dragging",
    "plugin:window|theme",
    "plugin:window|title",
    "plugin:window|toggle_maximize",
};

}  // namespace

// The span refers to a constant with static storage, so it stays valid for the life of the
// program.
std::span<const std::string_view> main_window_allow_list() { return kAllowList; }

bool is_request_allowed(std::string_view request, std::string_view window_label, bool own_page) {
    // Takes the strict path for a plugin operation or a foreign page. own_page is tested first
    // inside, so a foreign page is refused whatever its label or request. "plugin:window|close"
    // passes from the main window of the own page, but not from a window labelled "other".
    if (request.starts_with("plugin:") || !own_page) {
        // Own commands are never in the list, so a foreign page is refused them all.
        return own_page && window_label == kMainWindowLabel &&
               std::binary_search(kAllowList.begin(), kAllowList.end(), request);
    }
    // Reached only by the own page with a name outside the "plugin:" space; the window label plays
    // no part, so "settings_get" passes from a second window too.
    return true;
}

// Only builds the message and checks nothing, so the caller must have had the refusal from
// is_request_allowed already.
std::string acl_refusal_text(std::string_view request) {
    return "Command " + std::string(request) + " not allowed by ACL";
}

}  // namespace tobrisk
