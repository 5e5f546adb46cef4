// Runs in the web process (WebKit loads it from the folder named in reply_hand_over.h): gives
// the main frame the function that takes a long byte reply from the host as a memory file and
// answers it as an ArrayBuffer, and the one that answers the files the host read ahead; and asks
// the page's script engine to collect after the host has seen a large message go by.
#include <dlfcn.h>
#include <errno.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>
#include <JavaScriptCore/JavaScript.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "main/host/reply_hand_over.h"

namespace {

using tobrisk::host::kCollectGarbageMessage;
using tobrisk::host::kHandOverGlobal;
using tobrisk::host::kReadAheadGlobal;
using tobrisk::host::kReadAheadMessage;
using tobrisk::host::kReplyBytesMessage;

// One hand-over on its way: the page's callbacks, held until the host answers.
struct Pending {
    JSCValue* resolve;
    JSCValue* reject;
};

void settle(Pending* pending, JSCValue* buffer, const char* failure) {
    if (buffer) {
        g_object_unref(jsc_value_function_call(pending->resolve, JSC_TYPE_VALUE, buffer, G_TYPE_NONE));
    } else {
        g_object_unref(jsc_value_function_call(pending->reject, G_TYPE_STRING, failure, G_TYPE_NONE));
    }
    g_object_unref(pending->resolve);
    g_object_unref(pending->reject);
    delete pending;
}

// A new ArrayBuffer of the page of `size` bytes, and where its bytes are; null when the page
// cannot hold it (it then takes the bytes another way). JavaScriptCore keeps array buffers in its
// own caged heap, so memory outside it cannot be lent to the page: the bytes are copied in.
JSCValue* new_page_buffer(JSCContext* context, guint64 size, uint8_t** data) {
    JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
    JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(size), G_TYPE_NONE);
    g_object_unref(constructor);
    gsize length = 0;
    *data = static_cast<uint8_t*>(jsc_value_is_array_buffer(buffer) ? jsc_value_array_buffer_get_data(buffer, &length) : nullptr);
    if (*data && length == size) return buffer;
    jsc_context_clear_exception(context);
    g_clear_object(&buffer);
    return nullptr;
}

// The memory file's bytes copied into a new ArrayBuffer of the page.
JSCValue* array_buffer_from(JSCContext* context, int fd, guint64 size) {
    // Mapped in one go: page by page, the faults cost more than the copy.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED) return nullptr;
    uint8_t* data = nullptr;
    JSCValue* buffer = new_page_buffer(context, size, &data);
    if (buffer) std::memcpy(data, mapped, size);
    munmap(mapped, size);
    return buffer;
}

void on_host_answer(GObject* page, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    WebKitUserMessage* answer = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, nullptr);
    GVariant* size = answer ? webkit_user_message_get_parameters(answer) : nullptr;
    GUnixFDList* files = answer ? webkit_user_message_get_fd_list(answer) : nullptr;
    JSCValue* buffer = nullptr;
    if (size && g_variant_is_of_type(size, G_VARIANT_TYPE_UINT64) && g_variant_get_uint64(size) > 0 && files &&
        g_unix_fd_list_get_length(files) == 1) {
        const int fd = g_unix_fd_list_get(files, 0, nullptr);
        if (fd >= 0) {
            buffer = array_buffer_from(jsc_value_get_context(pending->resolve), fd, g_variant_get_uint64(size));
            close(fd);
        }
    }
    settle(pending, buffer, "the host did not hand the reply over");
    if (buffer) g_object_unref(buffer);
    if (answer) g_object_unref(answer);
}

void hand_over(const char* address, JSCValue* resolve, JSCValue* reject, gpointer data) {
    auto* page_ref = static_cast<GWeakRef*>(data);
    auto* pending = new Pending{JSC_VALUE(g_object_ref(resolve)), JSC_VALUE(g_object_ref(reject))};
    auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(page_ref));
    if (!page || !address) {
        settle(pending, nullptr, "the page is gone");
        if (page) g_object_unref(page);
        return;
    }
    WebKitUserMessage* message = webkit_user_message_new(kReplyBytesMessage, g_variant_new_string(address));
    webkit_web_page_send_message_to_view(page, message, nullptr, on_host_answer, pending);
    g_object_unref(page);
}

// ---- Files read ahead by the host -----------------------------------------------------------

struct ReadAhead {
    std::string path;
    int fd;
    guint64 size;
    gint64 sent_at;  // monotonic µs
};

// The few files the host sent ahead of the page's reads, oldest first; a page that never reads
// one loses it to newer ones, when it leaves, or after a few seconds.
constexpr size_t kMaxReadAheads = 4;
// The page reads them within milliseconds of the dialog's answer. One left over must not answer
// a later read: the fd would still read the file as it was if it has been replaced since.
constexpr gint64 kReadAheadLifetimeUs = 5 * G_USEC_PER_SEC;
std::vector<ReadAhead> g_read_aheads;

void forget_read_aheads() {
    for (const ReadAhead& held : g_read_aheads) close(held.fd);
    g_read_aheads.clear();
}

void forget_old_read_aheads() {
    const gint64 now = g_get_monotonic_time();
    std::erase_if(g_read_aheads, [now](const ReadAhead& held) {
        if (now - held.sent_at <= kReadAheadLifetimeUs) return false;
        close(held.fd);
        return true;
    });
}

// ---- Garbage of large messages --------------------------------------------------------------

// The script engine collects its old objects only as the page goes on allocating. A page that
// goes quiet after an import and its save keeps their garbage, tens of MB, for the rest of the
// session. Measured: the full collection takes some 20 ms once, where the garbage stays.
constexpr guint kQuietBeforeCollectMs = 1000;
guint g_collect_source = 0;
GWeakRef g_collect_page;

using CollectGarbage = void (*)(JSContextRef);

// The engine's public JSGarbageCollect only hints that garbage is there: the collection it
// hastens still waits for the page to allocate. The full collection run at once is exported
// beside it without a header; the hint serves where an engine lacks it.
CollectGarbage full_collection() {
    static const CollectGarbage found = [] {
        void* now = dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging");
        return now ? reinterpret_cast<CollectGarbage>(now) : &JSGarbageCollect;
    }();
    return found;
}

gboolean collect_garbage(gpointer) {
    g_collect_source = 0;
    auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&g_collect_page));
    if (!page) return G_SOURCE_REMOVE;
    // The engine's C interface takes the frame's context only in its deprecated form.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (context) full_collection()(context);
    g_object_unref(page);
    return G_SOURCE_REMOVE;
}

// Once the page has been quiet for a moment: a save and its answer, or a burst of them, make one.
void collect_when_quiet(WebKitWebPage* page) {
    g_weak_ref_set(&g_collect_page, page);
    if (g_collect_source) g_source_remove(g_collect_source);
    g_collect_source = g_timeout_add(kQuietBeforeCollectMs, collect_garbage, nullptr);
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), kCollectGarbageMessage) == 0) {
        collect_when_quiet(page);
        webkit_user_message_send_reply(message, webkit_user_message_new(kCollectGarbageMessage, nullptr));
        return TRUE;
    }
    if (g_strcmp0(webkit_user_message_get_name(message), kReadAheadMessage) != 0) return FALSE;
    GVariant* params = webkit_user_message_get_parameters(message);
    GUnixFDList* files = webkit_user_message_get_fd_list(message);
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(st)")) && files && g_unix_fd_list_get_length(files) == 1) {
        const char* path = nullptr;
        guint64 size = 0;
        g_variant_get(params, "(&st)", &path, &size);
        const int fd = g_unix_fd_list_get(files, 0, nullptr);  // a duplicate, ours to close
        if (fd >= 0) {
            std::erase_if(g_read_aheads, [path](const ReadAhead& held) {
                if (held.path != path) return false;
                close(held.fd);
                return true;
            });
            if (g_read_aheads.size() >= kMaxReadAheads) {
                close(g_read_aheads.front().fd);
                g_read_aheads.erase(g_read_aheads.begin());
            }
            g_read_aheads.push_back({path, fd, size, g_get_monotonic_time()});
        }
    }
    webkit_user_message_send_reply(message, webkit_user_message_new(kReadAheadMessage, nullptr));
    return TRUE;
}

// The whole file read into a new ArrayBuffer of the page, or null when it is not the size the
// host saw (changed since, or unreadable): the page's own read then answers it as it is now.
JSCValue* array_buffer_read_from(JSCContext* context, int fd, guint64 size) {
    uint8_t* data = nullptr;
    JSCValue* buffer = new_page_buffer(context, size, &data);
    if (!buffer) return nullptr;
    guint64 got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, data + got, size - got, static_cast<off_t>(got));
        if (n > 0) got += static_cast<guint64>(n);
        else if (n == 0 || errno != EINTR) break;
    }
    uint8_t more = 0;
    if (got != size || pread(fd, &more, 1, static_cast<off_t>(size)) != 0) g_clear_object(&buffer);
    return buffer;
}

JSCValue* read_ahead(const char* path, gboolean peek, gpointer) {
    JSCContext* context = jsc_context_get_current();
    forget_old_read_aheads();
    auto held = std::find_if(g_read_aheads.begin(), g_read_aheads.end(),
                             [path](const ReadAhead& r) { return path && r.path == path; });
    if (peek) return jsc_value_new_boolean(context, held != g_read_aheads.end());
    if (held == g_read_aheads.end()) return jsc_value_new_null(context);
    const ReadAhead taken = *held;
    g_read_aheads.erase(held);
    JSCValue* buffer = array_buffer_read_from(context, taken.fd, taken.size);
    close(taken.fd);
    return buffer ? buffer : jsc_value_new_null(context);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

void free_page_ref(gpointer data) {
    auto* page_ref = static_cast<GWeakRef*>(data);
    g_weak_ref_clear(page_ref);
    delete page_ref;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame)) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto* page_ref = new GWeakRef;
    g_weak_ref_init(page_ref, page);
    JSCValue* function = jsc_value_new_function(context, kHandOverGlobal, G_CALLBACK(hand_over), page_ref,
                                                free_page_ref, G_TYPE_NONE, 3, G_TYPE_STRING, JSC_TYPE_VALUE,
                                                JSC_TYPE_VALUE);
    // A new document reads none of the files sent ahead for the old one.
    forget_read_aheads();
    JSCValue* ahead = jsc_value_new_function(context, kReadAheadGlobal, G_CALLBACK(read_ahead), nullptr, nullptr,
                                             JSC_TYPE_VALUE, 2, G_TYPE_STRING, G_TYPE_BOOLEAN);
    JSCValue* global = jsc_context_get_global_object(context);
    // Neither writable nor configurable: no script of the page can put another in its place.
    jsc_value_object_define_property_data(global, kHandOverGlobal, static_cast<JSCValuePropertyFlags>(0), function);
    jsc_value_object_define_property_data(global, kReadAheadGlobal, static_cast<JSCValuePropertyFlags>(0), ahead);
    g_object_unref(global);
    g_object_unref(ahead);
    g_object_unref(function);
    g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
