// One owner per Windows resource: a movable, non-copyable RAII holder with a traits class per kind.
// reset() and the destructor keep GetLastError() intact so that a failure code survives the cleanup.
#pragma once
#include <windows.h>

#include <utility>

namespace base {

template <class Traits>
class ScopedObject {
 public:
  using Handle = typename Traits::Handle;
  ScopedObject() : h_(Traits::Null()) {}
  explicit ScopedObject(Handle h) : h_(h) {}
  ~ScopedObject() { reset(); }
  ScopedObject(const ScopedObject&) = delete;
  ScopedObject& operator=(const ScopedObject&) = delete;
  ScopedObject(ScopedObject&& o) noexcept : h_(o.release()) {}
  ScopedObject& operator=(ScopedObject&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }

  // True when a resource is held.
  bool valid() const { return Traits::IsValid(h_); }
  explicit operator bool() const { return valid(); }
  Handle get() const { return h_; }
  // Releases the held resource (if any) and takes h.
  void reset(Handle h = Traits::Null()) {
    if (Traits::IsValid(h_)) {
      DWORD err = GetLastError();
      Traits::Close(h_);
      SetLastError(err);
    }
    h_ = h;
  }
  // Gives up ownership without closing.
  [[nodiscard]] Handle release() {
    Handle h = h_;
    h_ = Traits::Null();
    return h;
  }
  // For out-parameters: releases the current resource and returns the slot.
  Handle* receive() {
    reset();
    return &h_;
  }

 private:
  Handle h_;
};

struct FileHandleTraits {  // CreateFile and friends: INVALID_HANDLE_VALUE is "none"
  using Handle = HANDLE;
  static Handle Null() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(Handle h) { CloseHandle(h); }
};
struct KernelHandleTraits {  // threads, processes, events, mutexes: NULL is "none"
  using Handle = HANDLE;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { CloseHandle(h); }
};
struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Null() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(Handle h) { FindClose(h); }
};
struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { RegCloseKey(h); }
};
struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { FreeLibrary(h); }
};
struct GdiObjectTraits {
  using Handle = HGDIOBJ;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { DeleteObject(h); }
};

using ScopedFile = ScopedObject<FileHandleTraits>;
using ScopedHandle = ScopedObject<KernelHandleTraits>;
using ScopedFind = ScopedObject<FindHandleTraits>;
using ScopedKey = ScopedObject<RegKeyTraits>;
using ScopedModule = ScopedObject<ModuleTraits>;
using ScopedGdiObject = ScopedObject<GdiObjectTraits>;

}  // namespace base
