#include "main/download_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/os_error.h"

namespace tobrisk {
namespace {

// Bytes of a UTF-8 text at most `limit` long, cut where a character starts.
std::string_view utf8_prefix(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

bool ending_char(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x80 && (std::isalnum(u) || c == '_' || c == '-' || c == '.');
}

}  // namespace

size_t download_ending_start(std::string_view name) {
    // The export's suffix and extension ("_cleaned_idf.zip", "_layer_map.zip", ".tar.gz") is the
    // trailing run of plain ASCII that starts at "_" or "."; the longest one of at most
    // kMaxDownloadEnding bytes.
    size_t start = name.size();
    for (size_t i = name.size(); i > 0 && ending_char(name[i - 1]); --i) {
        const size_t at = i - 1;
        if (name.size() - at > kMaxDownloadEnding) break;
        if ((name[at] == '_' || name[at] == '.') && at > 0) start = at;
    }
    return start;
}

std::string free_download_path(const std::string& folder, std::string_view suggested,
                               const std::function<bool(const std::string&)>& exists, size_t max_name_bytes) {
    // Only the last component of whatever the page or server suggests, never a folder.
    std::string name(suggested);
    if (auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "download";

    const std::string base = folder.ends_with('/') ? folder : folder + "/";
    // head + middle + [" (n)"] + ext, where middle + ext is the name's ending, kept whole; the
    // head is cut (at a character) so the name fits the file system's limit.
    const size_t ending = download_ending_start(name);
    std::string head = name.substr(0, ending), middle = name.substr(ending), ext;
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        if (dot >= ending) {
            middle = name.substr(ending, dot - ending);
            ext = name.substr(dot);
        } else if (name.size() - dot <= kMaxDownloadEnding) {
            head = name.substr(0, dot);
            middle.clear();
            ext = name.substr(dot);
        }
    }
    const auto named = [&](const std::string& counter) {
        const size_t rest = middle.size() + counter.size() + ext.size();
        const size_t room = max_name_bytes > rest ? max_name_bytes - rest : 0;
        return base + std::string(utf8_prefix(head, room)) + middle + counter + ext;
    };
    std::string candidate = named("");
    for (int n = 1; exists(candidate); ++n) candidate = named(" (" + std::to_string(n) + ")");
    return candidate;
}

Status ready_download_folder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return make_error(folder + ": " + os_error_text(errno));
    // A regular file (or anything else) in its place: WebKit would fail, the page never hear why.
    if (!S_ISDIR(st.st_mode)) return make_error(folder + " is not a folder");
    return ok_status();
}

size_t max_file_name_bytes(const std::string& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : kMaxFileNameBytes;
}

}  // namespace tobrisk
