// The table of every named native command and the one entry point that runs them. The lookup
// lives here, below every subsystem, so a family and its tests reach it without including the
// program; the program assembles the table itself (main/command_families.cpp).
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "common/command.h"

namespace tobrisk {

/// The rows of each command family; each family defines its own function in its folder.
std::vector<CommandRow> db_command_rows();
std::vector<CommandRow> settings_command_rows();
std::vector<CommandRow> workspace_command_rows();
std::vector<CommandRow> fs_command_rows();
std::vector<CommandRow> export_command_rows();
std::vector<CommandRow> update_command_rows();

/// Every command, sorted by name for an exact, case-sensitive lookup. Defined by the program.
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
