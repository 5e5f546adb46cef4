// The theme the page last stored, read before the page loads, so the window and the web view
// show the page's own background from their first frame instead of white.
#pragma once

#include <optional>
#include <string>

namespace tobrisk::host {

/// A page's background in a theme: the page's `--background` (web/app/globals.css).
struct Background {
    double red, green, blue;  // 0..1
    const char* css;          // the same colour as CSS text
};
inline constexpr Background kDarkBackground{10 / 255.0, 10 / 255.0, 10 / 255.0, "#0a0a0a"};
inline constexpr Background kLightBackground{1, 1, 1, "#fff"};

/// The value the application's page stored under `key` in its local storage, found under the web
/// view's data folder `data_dir` (WebKit keeps one SQLite file per origin there, values in
/// UTF-16); nothing when there is none or it cannot be read.
std::optional<std::string> stored_page_item(const std::string& data_dir, const std::string& key);

/// The background of the theme the page stored ("light" or "dark"); dark, the page's own
/// default, when nothing usable is stored.
Background stored_background(const std::string& data_dir);

}  // namespace tobrisk::host
