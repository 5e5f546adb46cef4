// The built-in host operations that the page in the main window may request.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tobrisk {

inline constexpr std::string_view kMainWindowLabel = "main";

/// The 96 allowed operations, as full request names ("plugin:window|minimize"), sorted.
std::span<const std::string_view> main_window_allow_list();

/// The host's decision for one request from a page.
/// `own_page`: the page was served from the embedded web files.
bool is_request_allowed(std::string_view request, std::string_view window_label, bool own_page);

/// "Command <request> not allowed by ACL".
std::string acl_refusal_text(std::string_view request);

}  // namespace tobrisk
