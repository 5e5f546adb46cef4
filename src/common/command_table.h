// The table of every named native command and the one entry point that runs them. The lookup
// lives here, below every subsystem, so a family and its tests reach it without including the
// program; the program gathers the families' rows and hands them in at start-up
// (main/command_families.cpp). Each family declares its rows in its own subsystem's header.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "common/command.h"

namespace tobrisk {

/// Installs every command (sorted here by name for an exact, case-sensitive lookup), replacing
/// what was installed. Called once at start-up, before the first call and before any worker
/// runs; until then no name is found.
void set_command_table(std::vector<CommandRow> rows);

/// Every installed command, sorted by name.
std::span<const CommandRow> command_table();

/// Runs one call. Nothing when the name is not in the table (nothing ran); the host then
/// rejects the call with "Command <name> not found". Otherwise the call's one answer.
std::optional<CommandReply> dispatch_command(const CommandCall& call, CommandContext& ctx);

/// Runs one row's adapter and answers whatever it does: its reply, an argument rejection, or
/// any exception that escaped the body, as a failure text. Never throws.
CommandReply run_command_row(const CommandRow& row, const CommandCall& call, CommandContext& ctx);

/// Whether the named command is one to run on a worker thread (CommandRow::on_worker).
bool runs_on_worker(std::string_view name);

/// Whether the named command may be answered ahead of a running worker command
/// (CommandRow::answers_ahead).
bool answers_ahead(std::string_view name);

/// The host's rejection text for a name that is not in the table.
std::string command_not_found_text(const std::string& name);

/// The answer of a command whose body threw something other than a std::exception.
std::string command_failed_text(const std::string& name);

}  // namespace tobrisk
