// What every host (the desktop window, the test host) does with one request from a page:
// the permission check, the host's own window operations, and the command dispatcher.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/command.h"
#include "common/platform.h"
#include "common/strict_json.h"
#include "db/db.h"

namespace tobrisk {

/// The built-in window and event operations a host provides ("plugin:window|minimize", ...).
class WindowOperations {
public:
    virtual ~WindowOperations() = default;
    /// The operation's result, or nothing when this host does not provide it.
    virtual std::optional<Result<Json>> run(const std::string& request, const Json& args) = 0;
};

/// Arguments nested deeper than this are refused before anything reads or copies them: copying
/// and reading JSON recurse, and a real call nests about ten levels.
inline constexpr std::size_t kMaxArgumentDepth = 256;

/// The envelope as the page receives it: bytes that are not valid UTF-8 are replaced, so a
/// reply is never lost to one stray byte in a file name or a file. A binary value is written as
/// the array of numbers it stands for.
std::string envelope_text(const OrderedJson& envelope);

class HostBridge {
public:
    /// Makes the library handle for the database folder (no connection is opened).
    explicit HostBridge(Platform& platform, WindowOperations* window = nullptr);

    /// Answers one request with the envelope {"ok":true,"value":...} or {"ok":false,"error":...}.
    /// `own_page`: the requesting page was served from the embedded web files. Arguments nested
    /// deeper than kMaxArgumentDepth are refused before they are copied. `binary_bytes`: the
    /// host's transport encodes byte results, which may then come as JSON binary values.
    OrderedJson handle(const std::string& request, const Json& args, bool own_page,
                       const std::string& window_label = "main", bool binary_bytes = false);

    DbState& db() { return *m_db; }
    Platform& platform() { return m_platform; }

private:
    Platform& m_platform;
    WindowOperations* m_window;
    std::unique_ptr<DbState> m_db;
};

}  // namespace tobrisk
