// Files dropped on a window.
//
// A window that accepts files (DragAcceptFiles sets WS_EX_ACCEPTFILES) gets WM_DROPFILES posted
// when files are dropped on it or on a child of it that does not accept them itself; wParam is
// the drop handle.  The handle is a global memory block laid out as Windows lays it out: a
// DROPFILES record (offset of the names, the point in the window's client coordinates, whether
// it lay outside the client area, ANSI names), then the names one after another, each ended by
// a NUL, and one NUL more.  The names are paths as the layer gives them (see paths.h).  The
// program ends the drop with DragFinish, which frees the block.
//
// The desktop's drops come from the X11 display (XDND, display/x11.cpp); tests drop through
// w32InjectDropFiles.
#include "shell_internal.h"
#include "paths.h"

#include <w32/testhooks.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using namespace w32;

namespace {

struct DropRecord {
  DWORD pFiles;  // offset of the first name from the start of the record
  POINT pt;
  BOOL fNC;      // the point lies outside the client area
  BOOL fWide;
};
static_assert(sizeof(DropRecord) == 20);

// The names of a drop handle, read within the block's size; false when it is no drop handle.
bool readDrop(HDROP h, DropRecord* rec, std::vector<std::string>* names) {
  HGLOBAL mem = reinterpret_cast<HGLOBAL>(h);
  SIZE_T size = h ? GlobalSize(mem) : 0;
  if (size < sizeof(DropRecord)) return false;
  const char* p = static_cast<const char*>(GlobalLock(mem));
  if (!p) return false;
  std::memcpy(rec, p, sizeof *rec);
  bool ok = !rec->fWide && rec->pFiles >= sizeof(DropRecord) && rec->pFiles < size;
  if (ok && names) {
    names->clear();
    size_t i = rec->pFiles;
    while (i < size && p[i]) {
      const void* end = std::memchr(p + i, 0, size - i);
      if (!end) break;  // a name that runs off the block is not one
      size_t len = static_cast<const char*>(end) - (p + i);
      names->emplace_back(p + i, len);
      i += len + 1;
    }
  }
  GlobalUnlock(mem);
  return ok;
}

}  // namespace

HWND w32::shell::dropTarget(POINT screen) {
  for (HWND h = WindowFromPoint(screen); h; h = GetParent(h)) {
    if (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return h;
    if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;  // GetParent goes on to the owner
  }
  return nullptr;
}

bool w32::shell::dropFiles(POINT screen, const std::vector<std::string>& paths) {
  if (paths.empty()) return false;
  HWND target = dropTarget(screen);
  if (!target) return false;
  std::string names;
  for (const std::string& p : paths) {
    names += utf8ToAnsi(p);
    names += '\0';
  }
  names += '\0';
  DropRecord rec{};
  rec.pFiles = sizeof rec;
  rec.pt = screen;
  ScreenToClient(target, &rec.pt);
  RECT client;
  GetClientRect(target, &client);
  rec.fNC = !PtInRect(&client, rec.pt);
  HGLOBAL mem = GlobalAlloc(GHND, sizeof rec + names.size());
  char* p = mem ? static_cast<char*>(GlobalLock(mem)) : nullptr;
  if (!p) {
    if (mem) GlobalFree(mem);
    return false;
  }
  std::memcpy(p, &rec, sizeof rec);
  std::memcpy(p + sizeof rec, names.data(), names.size());
  GlobalUnlock(mem);
  if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(mem), 0)) {
    GlobalFree(mem);
    return false;
  }
  return true;
}

extern "C" {

void WINAPI DragAcceptFiles(HWND h, BOOL accept) {
  LONG ex = GetWindowLongA(h, GWL_EXSTYLE);
  LONG want = accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES);
  if (want != ex) SetWindowLongA(h, GWL_EXSTYLE, want);
}

// 0xFFFFFFFF: how many files; a buffer NULL: the length of the name (without the NUL); else the
// name copied (cut to cch - 1 characters) and the number of characters copied.  0 for a handle
// that is no drop or an index past the last file.
UINT WINAPI DragQueryFileA(HDROP h, UINT i, LPSTR buf, UINT cch) {
  DropRecord rec;
  std::vector<std::string> names;
  if (!readDrop(h, &rec, &names)) return 0;
  if (i == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
  if (i >= names.size()) return 0;
  const std::string& n = names[i];
  if (!buf) return static_cast<UINT>(n.size());
  if (cch == 0) return 0;
  size_t k = std::min<size_t>(n.size(), cch - 1);
  std::memcpy(buf, n.data(), k);
  buf[k] = 0;
  return static_cast<UINT>(k);
}

// The point of the drop in client coordinates of the window it was posted to; TRUE when it lay
// in the client area.
BOOL WINAPI DragQueryPoint(HDROP h, POINT* pt) {
  DropRecord rec;
  if (!pt || !readDrop(h, &rec, nullptr)) return FALSE;
  *pt = rec.pt;
  return !rec.fNC;
}

void WINAPI DragFinish(HDROP h) {
  DropRecord rec;
  if (readDrop(h, &rec, nullptr)) GlobalFree(reinterpret_cast<HGLOBAL>(h));
}

BOOL w32InjectDropFiles(int x, int y, const char* const* paths, int count) {
  if (!paths || count <= 0) return FALSE;
  std::vector<std::string> v;
  for (int i = 0; i < count; i++)
    if (paths[i]) v.emplace_back(paths[i]);
  return shell::dropFiles(POINT{x, y}, v) ? TRUE : FALSE;
}

}  // extern "C"
