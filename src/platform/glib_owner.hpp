#pragma once
// The one owner of GLib allocations: GObject references, g_malloc'd texts,
// GErrors and anything else freed by a GLib-style function. Code that calls
// GLib, GIO, GTK or WebKit holds what it is given in these; only an object
// whose release has an order of its own (the tray's indicator and menu, a
// native dialog finished before its callback runs) lets go of it by hand.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <glib-object.h>

namespace velmora::platform {

// Holds one reference to a GObject; `adopt` takes over a reference the caller owns.
template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* object) {
        GObjectPtr p;
        p.object_ = object;
        return p;
    }
    static GObjectPtr share(T* object) {
        return adopt(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
    }
    GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
        if (object_) g_object_ref(object_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GObjectPtr() {
        if (object_) g_object_unref(object_);
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// Frees with `Free` (g_free, g_hash_table_unref, secret_value_unref, ...).
template <auto Free>
struct GLibDeleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
template <typename T, auto Free>
using GLibPtr = std::unique_ptr<T, GLibDeleter<Free>>;

using GCharPtr = GLibPtr<char, g_free>;
using GErrorPtr = GLibPtr<GError, g_error_free>;

// Hands a call's `GError**` parameter to `owner`, which holds the error the
// call left there (or none) once the call's statement has ended:
//   GErrorPtr error;
//   if (!g_some_call(..., receive(error))) log(messageOf(error, "failed"));
class ErrorReceiver {
public:
    explicit ErrorReceiver(GErrorPtr& owner) : owner_(owner) {}
    ErrorReceiver(const ErrorReceiver&) = delete;
    ErrorReceiver& operator=(const ErrorReceiver&) = delete;
    ~ErrorReceiver() { owner_.reset(raw_); }
    operator GError**() { return &raw_; }  // implicit: passed where GLib wants GError**

private:
    GErrorPtr& owner_;
    GError* raw_ = nullptr;
};

inline ErrorReceiver receive(GErrorPtr& owner) { return ErrorReceiver(owner); }

// The error's own message, or `fallback` when the call left none.
inline std::string messageOf(const GErrorPtr& error, std::string_view fallback) {
    return error && error->message ? std::string(error->message) : std::string(fallback);
}

}  // namespace velmora::platform
