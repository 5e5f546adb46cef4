// Runs in the web process (WebKit loads it from the folder named in reply_hand_over.h): gives
// the main frame the function that takes a long byte reply from the host as a memory file and
// answers it as an ArrayBuffer.
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>

#include "main/host/reply_hand_over.h"

namespace {

using tobrisk::host::kHandOverGlobal;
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

// The memory file's bytes copied into a new ArrayBuffer of the page: JavaScriptCore keeps
// array buffers in its own caged heap, so one outside it cannot be lent to the page.
JSCValue* array_buffer_from(JSCContext* context, int fd, guint64 size) {
    // Mapped in one go: page by page, the faults cost more than the copy.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED) return nullptr;
    JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
    JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(size), G_TYPE_NONE);
    g_object_unref(constructor);
    gsize length = 0;
    void* data = jsc_value_is_array_buffer(buffer) ? jsc_value_array_buffer_get_data(buffer, &length) : nullptr;
    if (data && length == size) {
        std::memcpy(data, mapped, size);
    } else {
        jsc_context_clear_exception(context);  // too large for the page: it falls back to a fetch
        g_clear_object(&buffer);
    }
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
    JSCValue* global = jsc_context_get_global_object(context);
    // Neither writable nor configurable: no script of the page can put another in its place.
    jsc_value_object_define_property_data(global, kHandOverGlobal, static_cast<JSCValuePropertyFlags>(0), function);
    g_object_unref(global);
    g_object_unref(function);
    g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
