// In the program: the network module, found beside the executable and loaded once. A program
// that links the transport itself (the tests) has the entry already and loads nothing.
#include "common/side_module.h"
#include "settings/net_module.h"

extern "C" __attribute__((weak)) const tobrisk::NetTransport* tobrisk_net_transport_entry();

namespace tobrisk {
namespace {

Result<const NetTransport*> load_net_module() {
    if (&tobrisk_net_transport_entry != nullptr) return tobrisk_net_transport_entry();
    auto symbol = side_module_symbol(kNetModuleName, "tobrisk_net_transport_entry", "the network client");
    if (!symbol) return symbol.error();
    return reinterpret_cast<const NetTransport* (*)()>(*symbol)();
}

}  // namespace

Result<const NetTransport*> net_transport() {
    static const Result<const NetTransport*> loaded = load_net_module();
    return loaded;
}

}  // namespace tobrisk
