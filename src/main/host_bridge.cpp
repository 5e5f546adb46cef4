#include "main/host_bridge.h"


#include "config/permissions.h"
#include "main/command_table.h"
#include "settings/paths.h"

namespace tobrisk {
namespace {

OrderedJson envelope(bool ok, OrderedJson value) {
    OrderedJson env = OrderedJson::object();
    env["ok"] = ok;
    env[ok ? "value" : "error"] = std::move(value);
    return env;
}

}  // namespace

std::string envelope_text(const OrderedJson& envelope) {
    return envelope.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

HostBridge::HostBridge(Platform& platform, WindowOperations* window)
    : m_platform(platform),
      m_window(window),
      m_db(std::make_unique<DbState>(database_dir(platform) + "/" + kDatabaseFileName)) {}

OrderedJson HostBridge::handle(const std::string& request, const Json& args, bool own_page,
                               const std::string& window_label) {
    if (!is_request_allowed(request, window_label, own_page)) {
        return envelope(false, acl_refusal_text(request));
    }
    if (nested_deeper_than(args, kMaxArgumentDepth)) {
        return envelope(false, "invalid args for command `" + request + "`: nested deeper than " +
                                   std::to_string(kMaxArgumentDepth) + " levels");
    }
    if (request.starts_with("plugin:")) {
        if (m_window) {
            if (auto r = m_window->run(request, args)) {
                if (!*r) return envelope(false, r->error().message);
                return envelope(true, OrderedJson::parse(r->value().dump()));
            }
        }
        return envelope(false, command_not_found_text(request));
    }
    CommandContext ctx{*m_db, m_platform};
    CommandCall call{request, args.is_object() ? args : Json::object(), false};
    auto reply = dispatch_command(call, ctx);
    if (!reply) return envelope(false, command_not_found_text(request));
    return envelope(reply->ok, std::move(reply->value));
}

}  // namespace tobrisk
