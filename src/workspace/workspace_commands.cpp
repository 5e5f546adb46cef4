/*
 * Binds workspace command names to handlers that read their arguments, call the registry on the
 * context's platform and turn the outcome into a reply. The handlers keep no state between calls.
 * Those that change the registry share one helper for their replies, while listing builds its own
 * because it answers with success even when its sweep fails.
 */
#include "workspace/registry.h"

namespace tobrisk {
namespace {

CommandReply answer(const Result<WorkspaceIndex>& r) { return reply_from(r, workspace_index_json); }

CommandReply touch_project(const CommandArgs& a, CommandContext& ctx) {
    std::string path = a.text("path");
    // Only "opened" selects Opened; whatever else the reason reads as counts as Saved, so a new
    // reason needs its own branch here.
    auto reason = a.reason("reason") == "opened" ? WorkspaceProjectTouchReason::Opened
                                                  : WorkspaceProjectTouchReason::Saved;
    return answer(touch_workspace_project(ctx.platform, path, reason));
}

CommandReply remove_project(const CommandArgs& a, CommandContext& ctx) {
    return answer(remove_workspace_project(ctx.platform, a.text("path")));
}

CommandReply update_metadata(const CommandArgs& a, CommandContext& ctx) {
    std::string path = a.text("path");
    auto source_format = a.text_or_null("sourceFormat");
    auto notes = a.text_or_null("notes");
    auto tags = a.text_list("tags");
    return answer(update_workspace_project_metadata(ctx.platform, path, source_format, notes, tags));
}

CommandReply update_source_format(const CommandArgs& a, CommandContext& ctx) {
    std::string path = a.text("path");
    auto source_format = a.text_or_null("sourceFormat");
    return answer(update_workspace_project_source_format(ctx.platform, path, source_format));
}

CommandReply list_projects(const CommandArgs&, CommandContext& ctx) {
    // When the sweep cannot save, the registry is answered as stored.
    auto pruned = prune_missing_projects(ctx.platform);
    // The stored index is loaded only after a failed sweep, so that reply may still list projects
    // whose files are gone.
    return CommandReply::success(
        workspace_index_json(pruned ? pruned->entries : load_workspace_index(ctx.platform)));
}

}  // namespace

// The handlers have internal linkage, so one left out of this table cannot be reached from
// outside.
std::vector<CommandRow> workspace_command_rows() {
    return {
        {"workspace_touch_project", touch_project},
        {"workspace_remove_project", remove_project},
        {"workspace_update_project_metadata", update_metadata},
        {"workspace_update_project_source_format", update_source_format},
        {"workspace_list_projects", list_projects},
    };
}

}  // namespace tobrisk
