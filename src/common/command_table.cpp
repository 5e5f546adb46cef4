#include "common/command_table.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tobrisk {

std::string command_not_found_text(const std::string& name) {
    return "Command " + name + " not found";
}

std::string command_failed_text(const std::string& name) {
    return "Command " + name + " failed with an unexpected error";
}

CommandReply run_command_row(const CommandRow& row, const CommandCall& call, CommandContext& ctx) {
    CommandArgs args(call);
    try {
        return row.run(args, ctx);
    } catch (const ArgumentRejected& rejected) {
        return CommandReply::failure(rejected.message);
    } catch (const std::exception& e) {
        // A body must answer with a value; an escaped exception is still answered, never lost.
        return CommandReply::failure(std::string(e.what()));
    } catch (...) {
        // Libraries may throw types of their own (the modelling kernel's do not derive from
        // std::exception); an unanswered throw would end the program and the user's work.
        return CommandReply::failure(command_failed_text(call.name));
    }
}

namespace {

std::vector<CommandRow> g_table;

}  // namespace

void set_command_table(std::vector<CommandRow> rows) {
    std::sort(rows.begin(), rows.end(), [](const CommandRow& a, const CommandRow& b) { return a.name < b.name; });
    g_table = std::move(rows);
}

std::span<const CommandRow> command_table() { return g_table; }

namespace {

const CommandRow* find_row(std::string_view name) {
    auto table = command_table();
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const CommandRow& row, std::string_view n) { return row.name < n; });
    return it == table.end() || it->name != name ? nullptr : &*it;
}

}  // namespace

bool runs_on_worker(std::string_view name) {
    const CommandRow* row = find_row(name);
    return row && row->on_worker;
}

bool answers_ahead(std::string_view name) {
    const CommandRow* row = find_row(name);
    return row && row->answers_ahead;
}

std::optional<CommandReply> dispatch_command(const CommandCall& call, CommandContext& ctx) {
    const CommandRow* row = find_row(call.name);
    if (!row) return std::nullopt;
    return run_command_row(*row, call, ctx);
}

}  // namespace tobrisk
