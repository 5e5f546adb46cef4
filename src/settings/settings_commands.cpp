/*
 * Turns JSON command calls into settings operations and their results into replies. A handler
 * reads its arguments first, so a rejected one stops the call before anything is stored, and
 * passes the outcome to reply_from with a converter to ordered JSON. The row table at the end
 * binds names to handlers, which have no other way out of this file.
 */
#include "common/command_table.h"
#include "settings/http_client.h"
#include "settings/settings.h"

namespace tobrisk {
namespace {

// Goes through text because the payload type sorts its keys and OrderedJson keeps the order it
// parses, so the reply comes out ascending. The replace handler turns invalid UTF-8 into U+FFFD
// where dump would otherwise throw.
OrderedJson to_reply(const nlohmann::json& v) {
    return OrderedJson::parse(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The proxy record with the reader's own texts ("expected struct ProxySettings", "expected u16").
ProxySettings proxy_argument(const CommandArgs& args) {
    const Json& value = args.any("proxy");
    auto proxy = read_proxy_settings(value);
    // reject has to leave the function, since the next line takes the value without another check.
    if (!proxy) args.reject("proxy", proxy.error().message);
    return std::move(proxy).value();
}

CommandReply settings_get(const CommandArgs&, CommandContext& ctx) {
    return CommandReply::success(to_reply(build_settings_payload(ctx.platform, std::nullopt)));
}

CommandReply settings_set_db_path(const CommandArgs& args, CommandContext& ctx) {
    auto path = args.text_or_null("path");
    return reply_from(set_db_path(ctx.platform, ctx.db, path), to_reply);
}

CommandReply settings_touch_recent_project(const CommandArgs& args, CommandContext& ctx) {
    std::string path = args.text("path");
    if (trim_white_space(path).empty()) return CommandReply::failure(make_error("Project path cannot be empty"));
    return reply_from(touch_recent_project(ctx.platform, path), [](const std::vector<RecentProjectEntry>& list) {
        OrderedJson out = OrderedJson::array();
        for (const auto& e : list) out.push_back(recent_entry_to_json(e));
        return out;
    });
}

CommandReply settings_set_active_project_path(const CommandArgs& args, CommandContext& ctx) {
    auto path = args.text_or_null("path");
    return reply_from(set_active_project_path(ctx.platform, path), [](const std::optional<std::string>& v) {
        return v ? OrderedJson(*v) : OrderedJson(nullptr);
    });
}

CommandReply settings_set_proxy(const CommandArgs& args, CommandContext& ctx) {
    ProxySettings proxy = proxy_argument(args);
    return reply_from(set_proxy(ctx.platform, proxy), to_reply);
}

// Takes the proxy from the call and needs no context, so a record can be tried before it is
// stored.
CommandReply settings_test_proxy(const CommandArgs& args, CommandContext&) {
    ProxySettings proxy = proxy_argument(args);
    return reply_from(test_proxy_connection(proxy), [](const std::string& s) { return OrderedJson(s); });
}

}  // namespace

std::vector<CommandRow> settings_command_rows() {
    return {
        {"settings_get", settings_get},
        {"settings_set_active_project_path", settings_set_active_project_path},
        {"settings_set_db_path", settings_set_db_path},
        {"settings_set_proxy", settings_set_proxy},
        {"settings_test_proxy", settings_test_proxy},
        {"settings_touch_recent_project", settings_touch_recent_project},
    };
}

}  // namespace tobrisk
