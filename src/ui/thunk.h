// Window-procedure thunks: a few bytes of machine code per window that replace the window handle argument
// with the address of the thunk's own record and jump to a fixed procedure, which then finds its C++
// object without any lookup. Internal to the window layer.
#pragma once
#include <windows.h>

namespace ui {
class Window;
namespace detail {

struct Thunk {
  unsigned char code[16];  // mov dword ptr [esp+4], <this record> ; jmp <target>
  Window* window;          // null once the object is gone (the thunk then only forwards)
  HWND hwnd;
  WNDPROC former;          // procedure that was in place before (subclassed windows), or null
  bool dialog;             // installed as a dialog procedure
};

// Allocates a thunk that calls target (a stdcall procedure with the window-procedure signature, whose first
// argument then is the Thunk*). Null when no executable memory can be had.
Thunk* AllocThunk(void* target);
void FreeThunk(Thunk* t);
// The thunk whose code starts at proc, or null when proc is not one of ours.
Thunk* ThunkFromProc(const void* proc);
// Number of thunks in use (for tests).
int LiveThunks();

}  // namespace detail
}  // namespace ui
