/*
 * Appends a quoted JSON string to the caller's buffer byte by byte, keeping what the buffer
 * already holds. Bytes from 0x80 up are copied unchecked, so the output is valid UTF-8 only if the
 * input is.
 */
#include "common/json_text.h"

namespace tobrisk {

void append_json_quoted(std::string& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the c < 0x20 test.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 0x0F]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

}  // namespace tobrisk
