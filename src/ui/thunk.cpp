/*
 * Hands out thunks from executable pages in one process-wide pool. AllocThunk takes a free slot
 * and writes code that stores the record's address in the first argument and jumps to target.
 * FreeThunk returns the slot for reuse. ThunkFromProc maps a window-procedure address back to its
 * record by checking the pool's pages.
 */
#include "ui/thunk.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#if !defined(__i386__)
#error "the window thunks are written for 32-bit x86"
#endif

namespace ui {
namespace detail {
namespace {

constexpr size_t kPageSize = 4096;
// For example, a 32-byte Thunk gives 128 slots per page.
constexpr size_t kPerPage = kPageSize / sizeof(Thunk);

struct Pool {
  std::mutex lock;
  std::vector<unsigned char*> pages;
  std::vector<Thunk*> free;
  int live = 0;
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // never destroyed: windows may still call thunks during process exit
  return *pool;
}

}  // namespace

Thunk* AllocThunk(void* target) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  if (p.free.empty()) {
    auto* page = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, kPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (!page) return nullptr;
    p.pages.push_back(page);
    // Pushed in reverse so that pop_back hands out the lowest address first.
    for (size_t i = kPerPage; i-- > 0;) p.free.push_back(reinterpret_cast<Thunk*>(page + i * sizeof(Thunk)));
  }
  Thunk* t = p.free.back();
  p.free.pop_back();
  ++p.live;
  memset(t, 0, sizeof *t);
  unsigned char* c = t->code;
  const uint32_t self = reinterpret_cast<uint32_t>(t);
  c[0] = 0xC7;  // mov dword ptr [esp+4], imm32
  c[1] = 0x44;
  c[2] = 0x24;
  c[3] = 0x04;
  memcpy(c + 4, &self, 4);
  c[8] = 0xE9;  // jmp rel32
  // The jump displacement counts from the end of the five-byte jmp, at offset 13.
  const int32_t rel = static_cast<int32_t>(reinterpret_cast<uint32_t>(target) - reinterpret_cast<uint32_t>(c + 13));
  memcpy(c + 9, &rel, 4);
  c[13] = 0xCC;  // never reached
  c[14] = 0xCC;
  c[15] = 0xCC;
  // Needed after writing code so the processor does not run stale instructions.
  FlushInstructionCache(GetCurrentProcess(), t, sizeof *t);
  return t;
}

void FreeThunk(Thunk* t) {
  if (!t) return;
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  // A null hwnd makes ThunkFromProc reject the slot until it is allocated again.
  t->window = nullptr;
  t->hwnd = nullptr;
  t->former = nullptr;
  p.free.push_back(t);
  --p.live;
}

Thunk* ThunkFromProc(const void* proc) {
  if (!proc) return nullptr;
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  auto addr = reinterpret_cast<uintptr_t>(proc);
  for (unsigned char* page : p.pages) {
    auto base = reinterpret_cast<uintptr_t>(page);
    // The address must fall within a page's slots and exactly on the start of a record.
    if (addr >= base && addr < base + kPerPage * sizeof(Thunk) && (addr - base) % sizeof(Thunk) == 0) {
      auto* t = reinterpret_cast<Thunk*>(addr);
      return t->hwnd ? t : nullptr;
    }
  }
  return nullptr;
}

int LiveThunks() {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> guard(p.lock);
  return p.live;
}

}  // namespace detail
}  // namespace ui
