// The file dialogs: title, one named filter and the proposed name of each.
#include <sys/stat.h>

#include <initializer_list>

#include "common/file_ops.h"
#include "common/platform.h"
#include "common/unicode_text.h"
#include "common/utf8.h"
#include "main/fs_commands.h"

namespace tobrisk {
namespace {

using Kind = FileDialogRequest::Kind;

// A blank name proposes `fallback`; a name already ending in one of `kept` (any letter case)
// stays as typed, blanks included; any other gets `kept`'s first extension appended.
std::string proposed_name(const std::string& given, const char* fallback,
                          std::initializer_list<std::string_view> kept) {
    if (trim_white_space(given).empty()) return fallback;
    const std::string lower = ascii_lower(given);
    for (std::string_view ext : kept) {
        if (lower.ends_with(ext)) return given;
    }
    return given + std::string(*kept.begin());
}

// A path whose bytes are not UTF-8 cannot travel to the page and back unchanged: the page's
// text replaces the bad bytes, and every later read of the changed path would fail with "No such
// file or directory". It is refused here, naming the file as well as it can be shown.
ChosenPath show(Platform& platform, FileDialogRequest request) {
    std::optional<std::string> chosen = platform.pick_file(request);
    if (!chosen) return ChosenPath(std::nullopt);
    if (!is_valid_utf8(*chosen)) {
        const char* use = request.kind == Kind::Save ? "saved there" : "opened";
        return make_error("The name of \"" + utf8_lossy(*chosen) + "\" is not valid UTF-8, so the file cannot be " + use +
                          ". Rename it and choose it again.");
    }
    return ChosenPath(std::move(chosen));
}

FileDialogRequest open_dialog(const char* title, const char* filter, const char* extension) {
    FileDialogRequest r;
    r.kind = Kind::Open;
    r.title = title;
    r.filter = {filter, {extension}};
    return r;
}

FileDialogRequest save_dialog(const char* title, FileFilter filter, std::string name) {
    FileDialogRequest r;
    r.kind = Kind::Save;
    r.title = title;
    r.filter = std::move(filter);
    r.default_file_name = std::move(name);
    return r;
}

}  // namespace

ChosenPath fs_pick_emn_file(Platform& platform) {
    return show(platform, open_dialog("Select Board File (EMN)", "EMN Board File", "emn"));
}

ChosenPath fs_pick_emp_file(Platform& platform) {
    return show(platform, open_dialog("Select Library File (EMP)", "EMP Library File", "emp"));
}

ChosenPath fs_pick_odb_file(Platform& platform) {
    FileDialogRequest r = open_dialog("Select ODB++ Archive", "ODB++ Archive", "zip");
    r.filter.extensions = {"zip", "tgz", "tar.gz"};
    return show(platform, std::move(r));
}

ChosenPath fs_pick_brevix_file(Platform& platform) {
    return show(platform, open_dialog("打开 Tobrisk 工程", "Tobrisk Project", "brevix"));
}

ChosenPath fs_pick_brevix_save_path(Platform& platform, const std::string& default_file_name) {
    return show(platform, save_dialog("保存 Tobrisk 工程", {"Tobrisk Project", {"brevix"}},
                                      proposed_name(default_file_name, "project.brevix", {".brevix"})));
}

ChosenPath fs_pick_excel_save_path(Platform& platform, const std::string& default_file_name) {
    return show(platform, save_dialog("Save Excel Template", {"Excel Workbook", {"xlsx"}},
                                      proposed_name(default_file_name, "Library Template.xlsx", {".xlsx"})));
}

ChosenPath fs_pick_png_save_path(Platform& platform, const std::string& default_file_name,
                                 const std::optional<std::string>& initial_dir) {
    FileDialogRequest r = save_dialog("Save Preview Image", {"PNG Image", {"png"}},
                                      proposed_name(default_file_name, "pcb-preview.png", {".png"}));
    if (initial_dir) {
        // A folder that does not exist is left out; the dialog then starts where it likes.
        std::string folder = trim_white_space(*initial_dir);
        if (!folder.empty() && path_exists(folder)) r.start_folder = std::move(folder);
    }
    return show(platform, std::move(r));
}

ChosenPath fs_pick_step_save_path(Platform& platform, const std::string& default_file_name) {
    return show(platform, save_dialog("Save STEP Solid", {"STEP Model", {"step", "stp"}},
                                      proposed_name(default_file_name, "pcb-model.step", {".step", ".stp"})));
}

}  // namespace tobrisk
