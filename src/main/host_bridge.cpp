/*
 * Takes a page request through the permission check and the depth check, then sends it either to
 * the host's window operations or to the command dispatcher, and wraps the outcome in an envelope.
 * A host that needs text passes that envelope to envelope_text.
 */
#include "main/host_bridge.h"


#include "common/command_table.h"
#include "config/permissions.h"
#include "main/command_families.h"
#include "settings/settings.h"

namespace tobrisk {
namespace {

// `ok` also picks the name of the second member: envelope(false, "x") gives
// {"ok":false,"error":"x"}.
OrderedJson envelope(bool ok, OrderedJson value) {
    OrderedJson env = OrderedJson::object();
    env["ok"] = ok;
    env[ok ? "value" : "error"] = std::move(value);
    return env;
}

}  // namespace

std::string envelope_text(const OrderedJson& envelope) {
    constexpr auto replace = nlohmann::detail::error_handler_t::replace;
    if (envelope.is_object()) {
        auto value = envelope.find("value");
        if (value != envelope.end() && value->is_binary()) {
            // dump would write a binary value as an object with its bytes and subtype. The change
            // is made on a copy, so the caller's envelope keeps its binary value; bytes 1 and 255
            // become [1,255].
            OrderedJson plain = envelope;
            const auto& bytes = value->get_binary();
            plain["value"] = OrderedJson(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            return plain.dump(-1, ' ', false, replace);
        }
    }
    return envelope.dump(-1, ' ', false, replace);
}

HostBridge::HostBridge(Platform& platform, WindowOperations* window)
    : m_platform(platform),
      m_window(window),
      m_db(std::make_unique<DbState>(database_dir(platform) + "/" + kDatabaseFileName)) {
    install_program_commands();
}

OrderedJson HostBridge::handle(const std::string& request, const Json& args, bool own_page,
                               const std::string& window_label, bool binary_bytes) {
    if (!is_request_allowed(request, window_label, own_page)) {
        return envelope(false, acl_refusal_text(request));
    }
    // Must stay ahead of the window call and of the copy of `args` into the CommandCall below.
    if (nested_deeper_than(args, kMaxArgumentDepth)) {
        return envelope(false, "invalid args for command `" + request + "`: nested deeper than " +
                                   std::to_string(kMaxArgumentDepth) + " levels");
    }
    // A "plugin:" name never reaches the dispatcher: without a window, or when the window answers
    // nothing, it ends as not found.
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
    // Arguments that are not an object, such as null or an array, reach the command as an empty
    // object.
    CommandCall call{request, args.is_object() ? args : Json::object(), false, binary_bytes};
    auto reply = dispatch_command(call, ctx);
    if (!reply) return envelope(false, command_not_found_text(request));
    return envelope(reply->ok, std::move(reply->value));
}

}  // namespace tobrisk
