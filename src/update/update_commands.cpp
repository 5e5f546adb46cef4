/*
 * Supplies the command row through which a page asks for the latest release: its handler hands the
 * running version and the page's optional channel to the check, then turns the outcome into a
 * failure or success reply as JSON.
 */
#include "common/command_table.h"
#include "config/app_config.h"
#include "update/update_check.h"

namespace tobrisk {

std::vector<CommandRow> update_command_rows() {
    return {
        {"update_check_latest",
         [](const CommandArgs& args, CommandContext& ctx) {
             // The running version comes from here, never from the page.
             auto outcome = check_latest_release(ctx.platform, kAppVersion, args.text_or_null("channel"));
             if (auto* error = std::get_if<ServiceError>(&outcome)) {
                 return CommandReply::failure(service_error_to_json(*error));
             }
             return CommandReply::success(update_check_result_to_json(std::get<UpdateCheckResult>(outcome)));
         }},
    };
}

}  // namespace tobrisk
