// Files, directories, pipes and the standard handles.
//
// Every descriptor the layer opens is close-on-exec; offsets are 64-bit.  Share modes and byte
// range locks are enforced between the handles of this process through a table of the open files
// keyed by device and inode, and locks are also taken as open-file-description locks, so other
// processes that lock see them too.  A file without any write permission bit is what Windows
// calls read-only: it is not opened for writing, truncated, replaced or deleted, whoever we are.
#define _FILE_OFFSET_BITS 64
#include "object.h"
#include "paths.h"

#include <w32/testhooks.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31L
#endif

namespace w32 {
namespace {

DWORD errnoToError(int e) {
  switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: case EROFS: case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC: case EDQUOT: case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EPIPE: return ERROR_NO_DATA;
    case ESPIPE: return ERROR_INVALID_FUNCTION;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_GEN_FAILURE;
  }
}

BOOL failErrno(int e) {
  SetLastError(errnoToError(e));
  return FALSE;
}
BOOL fail(DWORD err) {
  SetLastError(err);
  return FALSE;
}

// ---- times ------------------------------------------------------------------------------

const int64_t kEpochDiff = 11644473600LL;  // seconds from 1601-01-01 to 1970-01-01

FILETIME toFileTime(const struct timespec& ts) {
  uint64_t t = static_cast<uint64_t>((static_cast<int64_t>(ts.tv_sec) + kEpochDiff) * 10000000LL + ts.tv_nsec / 100);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return ft;
}

struct timespec fromFileTime(const FILETIME& ft) {
  uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(static_cast<int64_t>(t / 10000000ULL) - kEpochDiff);
  ts.tv_nsec = static_cast<long>((t % 10000000ULL) * 100);
  return ts;
}

// What a WIN32_FILE_ATTRIBUTE_DATA says about a file.
struct Info {
  DWORD attrs = 0;
  FILETIME created{}, accessed{}, written{};
  uint64_t size = 0;
};

bool readOnlyMode(mode_t m) { return !S_ISDIR(m) && (m & 0222) == 0; }

DWORD attributesOf(const struct stat& st, std::string_view name) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (readOnlyMode(st.st_mode)) a |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  if (S_ISREG(st.st_mode)) a |= FILE_ATTRIBUTE_ARCHIVE;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// The creation time: the birth time where the file system keeps one, else the older of the
// modification and change times.
struct timespec birthTime(int dirfd, const char* path, int flags, const struct stat& st) {
  struct statx sx;
  if (statx(dirfd, path, flags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(sx.stx_btime.tv_sec);
    ts.tv_nsec = sx.stx_btime.tv_nsec;
    return ts;
  }
  const struct timespec& m = st.st_mtim;
  const struct timespec& c = st.st_ctim;
  return (m.tv_sec < c.tv_sec || (m.tv_sec == c.tv_sec && m.tv_nsec < c.tv_nsec)) ? m : c;
}

Info infoOf(const struct stat& st, std::string_view name, struct timespec birth) {
  Info i;
  i.attrs = attributesOf(st, name);
  i.created = toFileTime(birth);
  i.accessed = toFileTime(st.st_atim);
  i.written = toFileTime(st.st_mtim);
  i.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  return i;
}

std::string_view baseName(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? std::string_view(path) : std::string_view(path).substr(p + 1);
}

// ---- the open-file table ------------------------------------------------------------------

struct FileObj;

struct LockRange {
  FileObj* owner;
  uint64_t off, end;  // [off, end)
};

struct Inode {
  dev_t dev;
  ino_t ino;
  std::vector<FileObj*> opens;
  std::vector<LockRange> locks;
  std::atomic<int> nlocks{0};
};

std::mutex gFilesLock;
std::map<std::pair<dev_t, ino_t>, Inode*> gInodes;

enum Access : unsigned { kRead = 1, kWrite = 2, kDelete = 4 };

struct FileObj : Object {
  explicit FileObj(Kind k) : Object(k) {}
  ~FileObj() override {
    if (fd >= 0 && ownsFd) close(fd);
  }
  void lastHandleClosed() override;

  int fd = -1;
  bool ownsFd = true;
  bool readOk = false, writeOk = false;  // what the descriptor allows
  bool disk = false;                     // a regular file or a directory: seekable, lockable
  bool isDir = false;
  bool isPipe = false;                   // a pipe or socket: end of data is a broken pipe
  unsigned access = 0;                   // Access bits, for sharing
  DWORD share = 0;
  bool deleteOnClose = false;
  std::string path;                      // host path, for delete-on-close
  Inode* inode = nullptr;
  std::mutex io;                         // makes seek-then-transfer atomic on disk files
};

// Takes the registration of f out of the table, with its locks.  Under gFilesLock.
void unregisterLocked(FileObj* f) {
  Inode* n = f->inode;
  if (!n) return;
  n->opens.erase(std::remove(n->opens.begin(), n->opens.end(), f), n->opens.end());
  size_t before = n->locks.size();
  n->locks.erase(std::remove_if(n->locks.begin(), n->locks.end(), [f](const LockRange& r) { return r.owner == f; }),
                 n->locks.end());
  n->nlocks.fetch_sub(static_cast<int>(before - n->locks.size()));
  f->inode = nullptr;
  if (n->opens.empty()) {
    gInodes.erase({n->dev, n->ino});
    delete n;
  }
}

void FileObj::lastHandleClosed() {
  {
    std::lock_guard<std::mutex> g(gFilesLock);
    unregisterLocked(this);
  }
  if (deleteOnClose && !path.empty()) {
    if (isDir)
      rmdir(path.c_str());
    else
      unlink(path.c_str());
  }
}

// An object that never got a handle, done with.
void closeObj(FileObj* f) {
  f->lastHandleClosed();
  f->unref();
}

// Handles without data access neither restrict nor are restricted.
bool conflicts(const FileObj* o, unsigned access, DWORD share) {
  if (access == 0 || o->access == 0) return false;
  if ((access & kRead) && !(o->share & FILE_SHARE_READ)) return true;
  if ((access & kWrite) && !(o->share & FILE_SHARE_WRITE)) return true;
  if ((access & kDelete) && !(o->share & FILE_SHARE_DELETE)) return true;
  if ((o->access & kRead) && !(share & FILE_SHARE_READ)) return true;
  if ((o->access & kWrite) && !(share & FILE_SHARE_WRITE)) return true;
  if ((o->access & kDelete) && !(share & FILE_SHARE_DELETE)) return true;
  return false;
}

// Enters f in the table under the identity of its descriptor; false on a sharing conflict.
// Devices and pipes are not shared out: only files and directories are entered.
bool registerOpen(FileObj* f) {
  struct stat st;
  if (fstat(f->fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return true;
  std::lock_guard<std::mutex> g(gFilesLock);
  auto key = std::make_pair(st.st_dev, st.st_ino);
  auto it = gInodes.find(key);
  Inode* n;
  if (it == gInodes.end()) {
    n = new Inode;
    n->dev = st.st_dev;
    n->ino = st.st_ino;
    gInodes[key] = n;
  } else {
    n = it->second;
    for (FileObj* o : n->opens)
      if (conflicts(o, f->access, f->share)) return false;
  }
  n->opens.push_back(f);
  f->inode = n;
  return true;
}

// Whether an open handle keeps the file from being deleted or renamed.
bool deleteBlocked(const struct stat& st) {
  std::lock_guard<std::mutex> g(gFilesLock);
  auto it = gInodes.find({st.st_dev, st.st_ino});
  if (it == gInodes.end()) return false;
  for (FileObj* o : it->second->opens)
    if (!(o->share & FILE_SHARE_DELETE)) return true;
  return false;
}

// Whether a handle with data access is open on the file: an open that shares nothing fails then.
bool openWithAccess(const struct stat& st) {
  std::lock_guard<std::mutex> g(gFilesLock);
  auto it = gInodes.find({st.st_dev, st.st_ino});
  if (it == gInodes.end()) return false;
  for (FileObj* o : it->second->opens)
    if (o->access != 0) return true;
  return false;
}

uint64_t rangeEnd(uint64_t off, uint64_t len) { return len > UINT64_MAX - off ? UINT64_MAX : off + len; }

// Whether another handle holds a lock over part of [off, off + len).
bool lockedByOther(FileObj* f, uint64_t off, uint64_t len) {
  Inode* n = f->inode;
  if (!n || n->nlocks.load() == 0 || len == 0) return false;
  uint64_t end = rangeEnd(off, len);
  std::lock_guard<std::mutex> g(gFilesLock);
  for (const LockRange& r : n->locks)
    if (r.owner != f && r.off < end && off < r.end) return true;
  return false;
}

// ---- opening ------------------------------------------------------------------------------

unsigned accessBits(DWORD a) {
  unsigned r = 0;
  if (a & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA)) r |= kRead;
  if (a & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) r |= kWrite;
  if (a & (DELETE | GENERIC_ALL)) r |= kDelete;
  return r;
}

// Opens or creates the file at a resolved host path as CreateFile does.  On success *lastError is
// what GetLastError reports afterwards (ERROR_ALREADY_EXISTS or 0).
FileObj* openHost(const HostPath& hp, DWORD access, DWORD share, DWORD disp, DWORD flags, DWORD* lastError) {
  if (disp < CREATE_NEW || disp > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  unsigned bits = accessBits(access);
  if (flags & FILE_FLAG_DELETE_ON_CLOSE) bits |= kDelete;
  bool wantWrite = bits & kWrite;
  if (disp == TRUNCATE_EXISTING && !wantWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool appendOnly = (access & FILE_APPEND_DATA) && !(access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA));
  int mode = (bits & kRead) && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY;
  int oflags = mode | O_CLOEXEC | O_NOCTTY | (appendOnly ? O_APPEND : 0);
  const std::string& path = hp.path;
  if (hp.missing > 1 || hp.badParent) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  for (int attempt = 0; attempt < 8; attempt++) {
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
      SetLastError(errnoToError(errno));
      return nullptr;
    }
    int fd = -1;
    bool dir = false;
    if (exists) {
      if (disp == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return nullptr;
      }
      dir = S_ISDIR(st.st_mode);
      if (dir) {
        if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disp == CREATE_ALWAYS || disp == TRUNCATE_EXISTING) {
          SetLastError(ERROR_ACCESS_DENIED);
          return nullptr;
        }
        fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      } else {
        bool truncating = disp == CREATE_ALWAYS || disp == TRUNCATE_EXISTING;
        if (readOnlyMode(st.st_mode) && (wantWrite || truncating || (flags & FILE_FLAG_DELETE_ON_CLOSE))) {
          SetLastError(ERROR_ACCESS_DENIED);
          return nullptr;
        }
        // A named pipe opened for reading does not wait for a writer (CreateFile never waits
        // for the other end of a pipe); its reads then wait as a pipe's do.
        bool fifoRead = S_ISFIFO(st.st_mode) && mode == O_RDONLY;
        fd = open(path.c_str(), oflags | (fifoRead ? O_NONBLOCK : 0));
        if (fd >= 0 && fifoRead) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      }
      if (fd < 0) {
        if (errno == ENOENT && disp != OPEN_EXISTING && disp != TRUNCATE_EXISTING) continue;  // gone meanwhile
        SetLastError(errnoToError(errno));
        return nullptr;
      }
    } else {
      if (disp == OPEN_EXISTING || disp == TRUNCATE_EXISTING) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
      }
      if (hp.trailingSep) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
      }
      mode_t perm = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
      fd = open(path.c_str(), oflags | O_CREAT | O_EXCL, perm);
      if (fd < 0) {
        if (errno == EEXIST) continue;  // created meanwhile: open it as existing
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : errnoToError(errno));
        return nullptr;
      }
    }
    FileObj* f = new FileObj(Kind::File);
    f->fd = fd;
    f->readOk = !dir && mode != O_WRONLY;
    f->writeOk = !dir && mode != O_RDONLY;
    f->disk = true;
    f->isDir = dir;
    f->access = bits;
    f->share = share;
    f->deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    f->path = path;
    if (exists) {
      struct stat fst;
      if (fstat(fd, &fst) == 0 && !S_ISREG(fst.st_mode) && !S_ISDIR(fst.st_mode)) {
        f->disk = false;
        f->isPipe = S_ISFIFO(fst.st_mode) || S_ISSOCK(fst.st_mode);
      }
    }
    if (!registerOpen(f)) {
      f->deleteOnClose = false;
      f->unref();
      SetLastError(ERROR_SHARING_VIOLATION);
      return nullptr;
    }
    if (exists && !dir && (disp == CREATE_ALWAYS || disp == TRUNCATE_EXISTING) && f->disk) {
      int r = f->writeOk ? ftruncate(fd, 0) : truncate(path.c_str(), 0);
      if (r != 0) {
        int e = errno;
        f->deleteOnClose = false;
        closeObj(f);
        SetLastError(errnoToError(e));
        return nullptr;
      }
    }
    *lastError = (exists && (disp == CREATE_ALWAYS || disp == OPEN_ALWAYS)) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
    return f;
  }
  SetLastError(ERROR_ACCESS_DENIED);
  return nullptr;
}

// The descriptor's file or pipe object of a handle, with a reference; NULL (ERROR_INVALID_HANDLE)
// for anything else.
FileObj* fileOf(HANDLE h) {
  Object* o = fromHandle(h);
  if (!o) return nullptr;
  if (o->kind != Kind::File && o->kind != Kind::Pipe) {
    o->unref();
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<FileObj*>(o);
}

bool copyData(int from, int to) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = read(from, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buf.data() + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// CopyFile on resolved paths.
BOOL copyFile(const HostPath& src, const HostPath& dst, bool failIfExists) {
  if (!src.exists()) return fail(src.missingError());
  DWORD dummy;
  FileObj* in = openHost(src, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0, &dummy);
  if (!in) return FALSE;
  struct stat st;
  fstat(in->fd, &st);
  FileObj* out = openHost(dst, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, &dummy);
  if (!out) {
    DWORD e = GetLastError();
    closeObj(in);
    return fail(e);
  }
  bool ok = copyData(in->fd, out->fd);
  int e = errno;
  if (ok) {
    fchmod(out->fd, st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out->fd, times);
  }
  std::string outPath = out->path;
  closeObj(in);
  closeObj(out);
  if (!ok) {
    unlink(outPath.c_str());
    return failErrno(e);
  }
  return TRUE;
}

// ---- finding files ------------------------------------------------------------------------

struct FindObj : Object {
  FindObj() : Object(Kind::Find) {}
  std::mutex lock;
  std::vector<WIN32_FIND_DATAA> items;
  size_t next = 0;
};

std::u32string foldedAnsi(std::string_view ansi) {
  std::u32string r;
  for (char c : ansi) r += foldCase(cp1252ToUnicode(static_cast<unsigned char>(c)));
  return r;
}

// '*' any run of characters, '?' exactly one.
bool glob(std::u32string_view p, std::u32string_view s) {
  size_t pi = 0, si = 0, star = std::u32string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == U'?' || p[pi] == s[si])) {
      pi++, si++;
    } else if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      mark = si;
    } else if (star != std::u32string_view::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') pi++;
  return pi == p.size();
}

}  // namespace

// The process's own writes to a closed pipe or a server's socket are errors, not signals, as on
// Windows.
void ignoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa;
    if (sigaction(SIGPIPE, nullptr, &sa) == 0 && sa.sa_handler == SIG_DFL) {
      std::memset(&sa, 0, sizeof sa);
      sa.sa_handler = SIG_IGN;
      sigaction(SIGPIPE, &sa, nullptr);
    }
  });
}


// Matches a name as FindFirstFile does: without regard to case; a pattern ending in ".*" also
// matches the names the part before it matches ("*.*" and "x.*" match "x"); one ending in '.'
// matches the names without a dot that the part before it matches ("*." takes names without an
// extension).  Both in code page 1252.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
  std::u32string p = foldedAnsi(pattern), s = foldedAnsi(name);
  if (glob(p, s)) return true;
  if (p.size() >= 2 && p.compare(p.size() - 2, 2, U".*") == 0 && glob(std::u32string_view(p).substr(0, p.size() - 2), s))
    return true;
  if (p.size() >= 2 && p.back() == U'.' && p.find_first_not_of(U'.') != std::u32string::npos &&
      s.find(U'.') == std::u32string::npos && glob(std::u32string_view(p).substr(0, p.size() - 1), s))
    return true;
  return false;
}

int dupDescriptor(HANDLE h) {
  FileObj* f = fileOf(h);
  if (!f) return -1;
  int fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 3);
  int e = errno;
  f->unref();
  if (fd < 0) SetLastError(errnoToError(e));
  return fd;
}

}  // namespace w32

using namespace w32;

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disp, DWORD flags,
                          HANDLE tmpl) {
  HostPath hp;
  if (!resolvePath(name, &hp)) return INVALID_HANDLE_VALUE;
  DWORD lastError = 0;
  FileObj* f = openHost(hp, access, share, disp, flags, &lastError);
  if (!f) return INVALID_HANDLE_VALUE;
  if (sa && sa->bInheritHandle) f->handleFlags = HANDLE_FLAG_INHERIT;
  HANDLE h = newHandle(f);
  f->unref();
  SetLastError(lastError);
  return h;
}

namespace {
// What w32GetFileCalls reports.
std::atomic<DWORD> diskReads{0}, diskWrites{0}, pointerMoves{0};
std::atomic<W32FileChangeHook> changeHook{nullptr};

void changing(DWORD call, const std::string& path) {
  if (W32FileChangeHook h = changeHook.load()) h(call, path.c_str());
}
}  // namespace

void w32GetFileCalls(W32FileCalls* calls) {
  calls->reads = diskReads.load();
  calls->writes = diskWrites.load();
  calls->seeks = pointerMoves.load();
}

W32FileChangeHook w32SetFileChangeHook(W32FileChangeHook hook) { return changeHook.exchange(hook); }

BOOL WINAPI ReadFile(HANDLE h, LPVOID buf, DWORD n, LPDWORD got, LPOVERLAPPED ov) {
  if (got) *got = 0;
  Ref<FileObj> f(fileOf(h));
  if (!f) return FALSE;
  if (!got && !ov) return fail(ERROR_INVALID_PARAMETER);
  if (f->isDir) return fail(ERROR_INVALID_FUNCTION);
  if (!f->readOk) return fail(ERROR_ACCESS_DENIED);
  if (f->disk) {
    ++diskReads;
    std::lock_guard<std::mutex> g(f->io);
    off_t pos = ov ? static_cast<off_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset)
                   : lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0) return failErrno(errno);
    if (lockedByOther(f.p, static_cast<uint64_t>(pos), n)) return fail(ERROR_LOCK_VIOLATION);
    size_t done = 0;
    while (done < n) {
      ssize_t r = pread(f->fd, static_cast<char*>(buf) + done, n - done, pos + static_cast<off_t>(done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return failErrno(errno);
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    lseek(f->fd, pos + static_cast<off_t>(done), SEEK_SET);
    if (got) *got = static_cast<DWORD>(done);
    if (ov) {
      ov->Internal = 0;
      ov->InternalHigh = done;
      if (done == 0 && n > 0) return fail(ERROR_HANDLE_EOF);
    }
    return TRUE;
  }
  ssize_t r;
  do {
    r = read(f->fd, buf, n);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return failErrno(errno);
  if (got) *got = static_cast<DWORD>(r);
  if (ov) ov->InternalHigh = static_cast<ULONG_PTR>(r);
  if (r == 0 && n > 0 && f->isPipe) return fail(ERROR_BROKEN_PIPE);
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE h, LPCVOID buf, DWORD n, LPDWORD put, LPOVERLAPPED ov) {
  if (put) *put = 0;
  Ref<FileObj> f(fileOf(h));
  if (!f) return FALSE;
  if (!put && !ov) return fail(ERROR_INVALID_PARAMETER);
  if (f->isDir) return fail(ERROR_INVALID_FUNCTION);
  if (!f->writeOk) return fail(ERROR_ACCESS_DENIED);
  if (n == 0) return TRUE;
  ignoreSigpipe();
  const char* p = static_cast<const char*>(buf);
  size_t done = 0;
  if (f->disk) {
    ++diskWrites;
    changing(W32_FILE_CHANGE_WRITE, f->path);
    std::lock_guard<std::mutex> g(f->io);
    bool append = (fcntl(f->fd, F_GETFL) & O_APPEND) != 0;
    // Only a write at an offset the caller gave moves the file pointer first.  Otherwise it
    // writes at the pointer as it stands: other writers of the same open file (the layer's own
    // writes to standard error, from any thread) move it too, and the pointer read here and set
    // back would write over what they wrote in between.
    bool at = ov && !append;
    off_t pos = at ? static_cast<off_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset)
                   : lseek(f->fd, 0, append ? SEEK_END : SEEK_CUR);
    if (pos < 0) return failErrno(errno);
    if (lockedByOther(f.p, static_cast<uint64_t>(pos), n)) return fail(ERROR_LOCK_VIOLATION);
    if (at && lseek(f->fd, pos, SEEK_SET) < 0) return failErrno(errno);
    while (done < n) {
      ssize_t w = write(f->fd, p + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        if (put) *put = static_cast<DWORD>(done);
        return failErrno(errno);
      }
      done += static_cast<size_t>(w);
    }
  } else {
    while (done < n) {
      ssize_t w = write(f->fd, p + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        if (put) *put = static_cast<DWORD>(done);
        return failErrno(errno);
      }
      done += static_cast<size_t>(w);
    }
  }
  if (put) *put = static_cast<DWORD>(done);
  if (ov) {
    ov->Internal = 0;
    ov->InternalHigh = done;
  }
  return TRUE;
}

BOOL WINAPI SetFilePointerEx(HANDLE h, LARGE_INTEGER dist, PLARGE_INTEGER newPos, DWORD method) {
  Ref<FileObj> f(fileOf(h));
  if (!f) return FALSE;
  if (method > FILE_END) return fail(ERROR_INVALID_PARAMETER);
  ++pointerMoves;
  std::lock_guard<std::mutex> g(f->io);
  int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = lseek(f->fd, 0, SEEK_CUR);
    if (base < 0) return failErrno(errno);
  } else if (method == FILE_END) {
    struct stat st;
    if (fstat(f->fd, &st) != 0) return failErrno(errno);
    base = st.st_size;
  }
  int64_t target = base + dist.QuadPart;
  if ((dist.QuadPart > 0 && target < base) || target < 0) return fail(ERROR_NEGATIVE_SEEK);
  if (lseek(f->fd, target, SEEK_SET) < 0) return failErrno(errno);
  if (newPos) newPos->QuadPart = target;
  return TRUE;
}

// Without a high word the new position must fit in 32 bits.  INVALID_SET_FILE_POINTER is also a
// valid low word, so every success leaves NO_ERROR as the last error.
DWORD WINAPI SetFilePointer(HANDLE h, LONG low, PLONG high, DWORD method) {
  LARGE_INTEGER d;
  if (high) {
    d.LowPart = static_cast<DWORD>(low);
    d.HighPart = *high;
  } else {
    d.QuadPart = low;
  }
  if (!high) {
    // Check the target first, so that a refused move does not move.
    Ref<FileObj> f(fileOf(h));
    if (!f) return INVALID_SET_FILE_POINTER;
    int64_t base = 0;
    if (method == FILE_CURRENT) {
      base = lseek(f->fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
      struct stat st;
      base = fstat(f->fd, &st) == 0 ? st.st_size : 0;
    }
    int64_t target = base + d.QuadPart;
    if (method <= FILE_END && target >= 0 && target > 0xFFFFFFFELL) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
  }
  LARGE_INTEGER np;
  if (!SetFilePointerEx(h, d, &np, method)) return INVALID_SET_FILE_POINTER;
  if (high) *high = np.HighPart;
  SetLastError(NO_ERROR);
  return np.LowPart;
}

BOOL WINAPI GetFileSizeEx(HANDLE h, PLARGE_INTEGER size) {
  Ref<FileObj> f(fileOf(h));
  if (!f) return FALSE;
  if (!size) return fail(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (fstat(f->fd, &st) != 0) return failErrno(errno);
  size->QuadPart = S_ISREG(st.st_mode) ? st.st_size : 0;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE h, LPDWORD high) {
  LARGE_INTEGER s;
  if (!GetFileSizeEx(h, &s)) return INVALID_FILE_SIZE;
  if (high) *high = static_cast<DWORD>(s.HighPart);
  SetLastError(NO_ERROR);
  return s.LowPart;
}

DWORD WINAPI GetFileType(HANDLE h) {
  Ref<FileObj> f(fileOf(h));
  if (!f) return FILE_TYPE_UNKNOWN;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(errnoToError(errno));
    return FILE_TYPE_UNKNOWN;
  }
  SetLastError(NO_ERROR);
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

BOOL WINAPI SetEndOfFile(HANDLE h) {
  Ref<FileObj> f(fileOf(h));
  if (!f) return FALSE;
  if (!f->disk || f->isDir) return fail(ERROR_INVALID_FUNCTION);
  if (!f->writeOk) return fail(ERROR_ACCESS_DENIED);
  changing(W32_FILE_CHANGE_CUT, f->path);
  std::lock_guard<std::mutex> g(f->io);
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) return failErrno(errno);
  return TRUE;
}

// A folder opened for writing (with FILE_FLAG_BACKUP_SEMANTICS) forces its entries, as a file
// its bytes.
BOOL WINAPI FlushFileBuffers(HANDLE h) {
  Ref<FileObj> f(fileOf(h));
  if (!f) return FALSE;
  bool mayWrite = f->isDir ? (f->access & kWrite) != 0 : f->writeOk;
  if (f->disk && !mayWrite) return fail(ERROR_ACCESS_DENIED);
  if (f->disk) changing(W32_FILE_CHANGE_FLUSH, f->path);
  if (fsync(f->fd) != 0 && errno != EINVAL && errno != EROFS) return failErrno(errno);
  return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE h, LPFILETIME created, LPFILETIME accessed, LPFILETIME written) {
  Ref<FileObj> f(fileOf(h));
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return failErrno(errno);
  Info i = infoOf(st, "", birthTime(f->fd, "", AT_EMPTY_PATH, st));
  if (created) *created = i.created;
  if (accessed) *accessed = i.accessed;
  if (written) *written = i.written;
  return TRUE;
}

// The creation time cannot be set on this host and is left alone.  A FILETIME of 0 or of all ones
// leaves its time alone, as on Windows.
BOOL WINAPI SetFileTime(HANDLE h, const FILETIME* created, const FILETIME* accessed, const FILETIME* written) {
  Ref<FileObj> f(fileOf(h));
  if (!f) return FALSE;
  auto pick = [](const FILETIME* ft) {
    struct timespec ts;
    if (!ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
        (ft->dwLowDateTime == 0xFFFFFFFF && ft->dwHighDateTime == 0xFFFFFFFF)) {
      ts.tv_sec = 0;
      ts.tv_nsec = UTIME_OMIT;
      return ts;
    }
    return fromFileTime(*ft);
  };
  struct timespec times[2] = {pick(accessed), pick(written)};
  if (times[0].tv_nsec == UTIME_OMIT && times[1].tv_nsec == UTIME_OMIT) return TRUE;
  if (futimens(f->fd, times) != 0) return failErrno(errno);
  return TRUE;
}

// Locks are exclusive, also against other locks of the same handle, and bind ReadFile and
// WriteFile of the other handles of this process.
BOOL WINAPI LockFile(HANDLE h, DWORD offLow, DWORD offHigh, DWORD lenLow, DWORD lenHigh) {
  Ref<FileObj> f(fileOf(h));
  if (!f) return FALSE;
  if (!f->disk || f->isDir || !f->inode) return fail(ERROR_INVALID_FUNCTION);
  uint64_t off = (static_cast<uint64_t>(offHigh) << 32) | offLow;
  uint64_t len = (static_cast<uint64_t>(lenHigh) << 32) | lenLow;
  uint64_t end = rangeEnd(off, len);
  std::lock_guard<std::mutex> g(gFilesLock);
  Inode* n = f->inode;
  if (len > 0)
    for (const LockRange& r : n->locks)
      if (r.off < end && off < r.end) return fail(ERROR_LOCK_VIOLATION);
  if (len > 0 && off <= static_cast<uint64_t>(INT64_MAX) && len <= static_cast<uint64_t>(INT64_MAX)) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = f->writeOk ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    if (fcntl(f->fd, F_OFD_SETLK, &fl) != 0 && (errno == EAGAIN || errno == EACCES))
      return fail(ERROR_LOCK_VIOLATION);
  }
  n->locks.push_back({f.p, off, end});
  n->nlocks.fetch_add(1);
  return TRUE;
}

BOOL WINAPI UnlockFile(HANDLE h, DWORD offLow, DWORD offHigh, DWORD lenLow, DWORD lenHigh) {
  Ref<FileObj> f(fileOf(h));
  if (!f) return FALSE;
  if (!f->inode) return fail(ERROR_NOT_LOCKED);
  uint64_t off = (static_cast<uint64_t>(offHigh) << 32) | offLow;
  uint64_t len = (static_cast<uint64_t>(lenHigh) << 32) | lenLow;
  uint64_t end = rangeEnd(off, len);
  std::lock_guard<std::mutex> g(gFilesLock);
  Inode* n = f->inode;
  auto it = std::find_if(n->locks.begin(), n->locks.end(),
                         [&](const LockRange& r) { return r.owner == f.p && r.off == off && r.end == end; });
  if (it == n->locks.end()) return fail(ERROR_NOT_LOCKED);
  n->locks.erase(it);
  n->nlocks.fetch_sub(1);
  if (len > 0 && off <= static_cast<uint64_t>(INT64_MAX) && len <= static_cast<uint64_t>(INT64_MAX)) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    fcntl(f->fd, F_OFD_SETLK, &fl);
  }
  return TRUE;
}

// ---- names --------------------------------------------------------------------------------

BOOL WINAPI DeleteFileA(LPCSTR name) {
  HostPath hp;
  if (!resolvePath(name, &hp)) return FALSE;
  if (!hp.exists()) return fail(hp.missingError());
  struct stat st;
  if (lstat(hp.path.c_str(), &st) != 0) return failErrno(errno);
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && readOnlyMode(st.st_mode))) return fail(ERROR_ACCESS_DENIED);
  if (deleteBlocked(st)) return fail(ERROR_SHARING_VIOLATION);
  changing(W32_FILE_CHANGE_DELETE, hp.path);
  if (unlink(hp.path.c_str()) != 0) return failErrno(errno);
  return TRUE;
}

// A destination that exists under another case as the same file as the source is a change of
// case; one that is another file is replaced under its existing name.
BOOL WINAPI MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  HostPath src, dst;
  if (!resolvePath(from, &src)) return FALSE;
  // There is no pass at the next start of the system that would carry this out: the request is
  // taken (the file must exist) and nothing more happens.
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return src.exists() ? TRUE : fail(src.missingError());
  if (!to) return fail(ERROR_INVALID_PARAMETER);
  if (!translatePath(to, &dst)) return FALSE;
  std::string given = dst.path;
  resolveHostPath(&dst);
  if (!src.exists()) return fail(src.missingError());
  struct stat sst, dstt;
  if (lstat(src.path.c_str(), &sst) != 0) return failErrno(errno);
  if (deleteBlocked(sst)) return fail(ERROR_SHARING_VIOLATION);
  std::string target = dst.path;
  if (dst.exists() && lstat(dst.path.c_str(), &dstt) == 0) {
    if (dstt.st_dev == sst.st_dev && dstt.st_ino == sst.st_ino) {
      if (dst.path == src.path && given == src.path) return TRUE;
      target = dst.path.substr(0, dst.path.rfind('/') + 1) + std::string(baseName(given));
      if (target == src.path) return TRUE;
    } else {
      if (!(flags & MOVEFILE_REPLACE_EXISTING)) return fail(ERROR_ALREADY_EXISTS);
      if (S_ISDIR(dstt.st_mode) || S_ISDIR(sst.st_mode) || readOnlyMode(dstt.st_mode))
        return fail(ERROR_ACCESS_DENIED);
      if (deleteBlocked(dstt)) return fail(ERROR_SHARING_VIOLATION);
    }
  } else if (!dst.exists() && (dst.missing > 1 || dst.badParent)) {
    return fail(ERROR_PATH_NOT_FOUND);
  }
  if (utf8ToAnsi(target).size() >= MAX_PATH) return fail(ERROR_FILENAME_EXCED_RANGE);
  changing(W32_FILE_CHANGE_MOVE, src.path);
  if (rename(src.path.c_str(), target.c_str()) == 0) return TRUE;
  int e = errno;
  if (e == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(sst.st_mode)) {
    HostPath t = dst;
    t.path = target;
    if (!copyFile(src, t, !(flags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
    unlink(src.path.c_str());
    return TRUE;
  }
  if (e == ENOTDIR || e == EISDIR) return fail(ERROR_ACCESS_DENIED);
  return failErrno(e);
}

BOOL WINAPI MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED); }

// The replacement is renamed over the replaced file in one step, so that the name always holds
// either the old or the new content.  It first takes the replaced file's owner (where we may give
// it) and permission bits; the other attributes follow the name or the permission bits.
BOOL WINAPI ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID exclude,
                         LPVOID reserved) {
  if (backup || exclude || reserved) return fail(ERROR_INVALID_PARAMETER);
  HostPath dst, src;
  if (!resolvePath(replaced, &dst) || !resolvePath(replacement, &src)) return FALSE;
  if (!dst.exists()) return fail(dst.missingError());
  if (!src.exists()) return fail(src.missingError());
  std::string target = dst.path;
  struct stat lst, dstt, sst;
  if (lstat(target.c_str(), &lst) != 0) return failErrno(errno);
  if (S_ISLNK(lst.st_mode)) {  // the file the link names is replaced, the link stays
    char* real = realpath(target.c_str(), nullptr);
    if (!real) return failErrno(errno);
    target = real;
    free(real);
  }
  if (stat(target.c_str(), &dstt) != 0 || lstat(src.path.c_str(), &sst) != 0) return failErrno(errno);
  if (!S_ISREG(dstt.st_mode) || !S_ISREG(sst.st_mode) || readOnlyMode(dstt.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (dstt.st_dev == sst.st_dev && dstt.st_ino == sst.st_ino) return fail(ERROR_SHARING_VIOLATION);
  if (deleteBlocked(dstt) || openWithAccess(sst)) return fail(ERROR_SHARING_VIOLATION);
  if (dstt.st_dev != sst.st_dev) return fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
  if ((sst.st_uid != dstt.st_uid || sst.st_gid != dstt.st_gid) && chown(src.path.c_str(), dstt.st_uid, dstt.st_gid) != 0)
    (void)!chown(src.path.c_str(), static_cast<uid_t>(-1), dstt.st_gid);  // a group of ours at least
  mode_t mode = dstt.st_mode & 07777;
  if (chmod(src.path.c_str(), mode) != 0 && !(flags & REPLACEFILE_IGNORE_ACL_ERRORS)) return failErrno(errno);
  if (rename(src.path.c_str(), target.c_str()) != 0) return fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
  if (flags & REPLACEFILE_WRITE_THROUGH) {
    int dfd = open(target.substr(0, target.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      fsync(dfd);
      close(dfd);
    }
  }
  return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  HostPath src, dst;
  if (!resolvePath(from, &src) || !resolvePath(to, &dst)) return FALSE;
  return copyFile(src, dst, failIfExists != FALSE);
}

BOOL WINAPI CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES sa) {
  HostPath hp;
  if (!resolvePath(name, &hp)) return FALSE;
  if (hp.exists()) return fail(ERROR_ALREADY_EXISTS);
  if (hp.missing > 1 || hp.badParent) return fail(ERROR_PATH_NOT_FOUND);
  if (mkdir(hp.path.c_str(), 0777) != 0) {
    if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
    if (errno == ENOENT) return fail(ERROR_PATH_NOT_FOUND);
    return failErrno(errno);
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR name) {
  HostPath hp;
  if (!resolvePath(name, &hp)) return FALSE;
  if (!hp.exists()) return fail(hp.missingError());
  struct stat st;
  if (lstat(hp.path.c_str(), &st) != 0) return failErrno(errno);
  if (!S_ISDIR(st.st_mode)) return fail(ERROR_DIRECTORY);
  if (rmdir(hp.path.c_str()) != 0) {
    if (errno == ENOTEMPTY || errno == EEXIST) return fail(ERROR_DIR_NOT_EMPTY);
    if (errno == EBUSY) return fail(ERROR_SHARING_VIOLATION);
    return failErrno(errno);
  }
  return TRUE;
}

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string pat(pattern);
  size_t sep = lastSeparator(pat);
  std::string dirPart, namePart;
  if (sep != std::string::npos) {
    dirPart = pat.substr(0, sep + 1);
    namePart = pat.substr(sep + 1);
  } else if (pat.size() >= 2 && pat[1] == ':') {
    dirPart = pat.substr(0, 2);
    namePart = pat.substr(2);
  } else {
    dirPart = ".";
    namePart = pat;
  }
  if (pat.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  HostPath dir;
  if (!resolvePath(dirPart.c_str(), &dir)) return INVALID_HANDLE_VALUE;
  if (namePart.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  struct stat dst;
  if (!dir.exists() || stat(dir.path.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int dfd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = dfd >= 0 ? fdopendir(dfd) : nullptr;
  if (!d) {
    if (dfd >= 0) close(dfd);
    SetLastError(errnoToError(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct Entry {
    std::u32string key;
    WIN32_FIND_DATAA fd;
  };
  std::vector<Entry> found;
  bool root = dir.path == "/";
  while (struct dirent* e = readdir(d)) {
    std::string_view n(e->d_name);
    if (root && (n == "." || n == "..")) continue;
    std::string ansi = utf8ToAnsi(n);
    if (ansi.size() >= MAX_PATH || !wildcardMatch(namePart, ansi)) continue;
    struct stat st;
    int how = 0;
    if (fstatat(dfd, e->d_name, &st, 0) != 0) {
      how = AT_SYMLINK_NOFOLLOW;
      if (fstatat(dfd, e->d_name, &st, how) != 0) continue;
    }
    Info i = infoOf(st, n, birthTime(dfd, e->d_name, how, st));
    Entry en;
    std::memset(&en.fd, 0, sizeof en.fd);
    en.fd.dwFileAttributes = i.attrs;
    // A symbolic link is reported as a reparse point (with the attributes of what it names, as
    // Windows reports a link to a folder), so that a walk over a tree can leave it unentered.
    struct stat lst;
    if (fstatat(dfd, e->d_name, &lst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lst.st_mode)) {
      DWORD a = en.fd.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
      en.fd.dwFileAttributes = a | FILE_ATTRIBUTE_REPARSE_POINT;
      en.fd.dwReserved0 = IO_REPARSE_TAG_SYMLINK;
    }
    en.fd.ftCreationTime = i.created;
    en.fd.ftLastAccessTime = i.accessed;
    en.fd.ftLastWriteTime = i.written;
    en.fd.nFileSizeHigh = static_cast<DWORD>(i.size >> 32);
    en.fd.nFileSizeLow = static_cast<DWORD>(i.size);
    std::memcpy(en.fd.cFileName, ansi.c_str(), ansi.size() + 1);
    en.key = (n == "." ? U"\1" : n == ".." ? U"\2" : foldedAnsi(ansi));
    found.push_back(std::move(en));
  }
  closedir(d);
  if (found.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
    if (a.key != b.key) return a.key < b.key;
    return std::strcmp(a.fd.cFileName, b.fd.cFileName) < 0;
  });
  FindObj* f = new FindObj;
  for (auto& e : found) f->items.push_back(e.fd);
  *data = f->items[0];
  f->next = 1;
  HANDLE h = newHandle(f);
  f->unref();
  SetLastError(NO_ERROR);
  return h;
}

BOOL WINAPI FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) {
  Ref<FindObj> f(fromHandle(h, Kind::Find));
  if (!f) return FALSE;
  if (!data) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> g(f->lock);
  if (f->next >= f->items.size()) return fail(ERROR_NO_MORE_FILES);
  *data = f->items[f->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE h) {
  {
    Ref<FindObj> f(fromHandle(h, Kind::Find));
    if (!f) return FALSE;
  }
  return CloseHandle(h);
}

namespace {

bool infoOfPath(LPCSTR name, Info* out) {
  HostPath hp;
  if (!resolvePath(name, &hp)) return false;
  if (!hp.exists()) {
    SetLastError(hp.missingError());
    return false;
  }
  struct stat st;
  int how = 0;
  if (stat(hp.path.c_str(), &st) != 0) {
    how = AT_SYMLINK_NOFOLLOW;
    if (lstat(hp.path.c_str(), &st) != 0) {
      SetLastError(errnoToError(errno));
      return false;
    }
  }
  *out = infoOf(st, baseName(hp.path), birthTime(AT_FDCWD, hp.path.c_str(), how, st));
  return true;
}

}  // namespace

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
  Info i;
  if (!infoOfPath(name, &i)) return INVALID_FILE_ATTRIBUTES;
  return i.attrs;
}

BOOL WINAPI GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID out) {
  if (level != GetFileExInfoStandard || !out) return fail(ERROR_INVALID_PARAMETER);
  Info i;
  if (!infoOfPath(name, &i)) return FALSE;
  auto* d = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(out);
  d->dwFileAttributes = i.attrs;
  d->ftCreationTime = i.created;
  d->ftLastAccessTime = i.accessed;
  d->ftLastWriteTime = i.written;
  d->nFileSizeHigh = static_cast<DWORD>(i.size >> 32);
  d->nFileSizeLow = static_cast<DWORD>(i.size);
  return TRUE;
}

// Only READONLY has a meaning here: it takes the write permission bits away; clearing it gives
// the owner write permission back.  The attribute of directories is ignored, as are the others.
BOOL WINAPI SetFileAttributesA(LPCSTR name, DWORD attrs) {
  HostPath hp;
  if (!resolvePath(name, &hp)) return FALSE;
  if (!hp.exists()) return fail(hp.missingError());
  struct stat st;
  if (stat(hp.path.c_str(), &st) != 0) return failErrno(errno);
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t m = st.st_mode & 07777;
  mode_t want = (attrs & FILE_ATTRIBUTE_READONLY) ? (m & ~0222) : ((m & 0222) ? m : (m | S_IWUSR));
  if (want != m && chmod(hp.path.c_str(), want) != 0) return failErrno(errno);
  return TRUE;
}

UINT WINAPI GetTempFileNameA(LPCSTR dirName, LPCSTR prefix, UINT unique, LPSTR out) {
  if (!dirName || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HostPath hp;
  if (!resolvePath(dirName, &hp)) return 0;
  struct stat st;
  if (!hp.exists() || stat(hp.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  std::string base(dirName);
  if (!base.empty() && base.back() != '/' && base.back() != '\\')
    base += (base.find('\\') != std::string::npos && base.find('/') == std::string::npos) ? '\\' : '/';
  const std::string start = prefix ? std::string(prefix).substr(0, 3) : std::string();
  auto fileName = [&](UINT u) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", u);
    return start + hex + ".tmp";
  };
  auto nameFor = [&](UINT u) { return base + fileName(u); };
  unique &= 0xFFFF;
  if (unique != 0) {
    std::string n = nameFor(unique);
    if (n.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    std::memcpy(out, n.c_str(), n.size() + 1);
    return unique;
  }
  static std::atomic<unsigned> counter{static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ getpid())};
  for (unsigned k = 0; k < 0x10000; k++) {
    UINT u = counter.fetch_add(1) & 0xFFFF;
    if (u == 0) continue;
    std::string n = nameFor(u);
    if (n.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    // The name is made here and new in its exact spelling: it is created in the folder found
    // above without looking for other spellings of it, which would read the whole folder (the
    // temporary folder may hold thousands of names).
    std::string host = hp.path + (hp.path == "/" ? "" : "/") + ansiToUtf8(fileName(u));
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      std::memcpy(out, n.c_str(), n.size() + 1);
      SetLastError(NO_ERROR);
      return u;
    }
    if (errno != EEXIST) {
      SetLastError(errnoToError(errno));
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

// ---- standard handles and pipes -------------------------------------------------------------

HANDLE WINAPI GetStdHandle(DWORD which) {
  int fd;
  if (which == STD_INPUT_HANDLE)
    fd = 0;
  else if (which == STD_OUTPUT_HANDLE)
    fd = 1;
  else if (which == STD_ERROR_HANDLE)
    fd = 2;
  else {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  static std::mutex lock;
  static FileObj* objs[3];
  static HANDLE handles[3];
  std::lock_guard<std::mutex> g(lock);
  if (!objs[fd]) {
    struct stat st;
    if (fstat(fd, &st) != 0) return NULL;
    bool pipe = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    FileObj* f = new FileObj(pipe ? Kind::Pipe : Kind::File);
    f->fd = fd;
    f->ownsFd = false;
    int fl = fcntl(fd, F_GETFL);
    int acc = fl & O_ACCMODE;
    f->readOk = acc == O_RDONLY || acc == O_RDWR;
    f->writeOk = acc == O_WRONLY || acc == O_RDWR;
    f->disk = S_ISREG(st.st_mode);
    f->isPipe = pipe;
    f->share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    objs[fd] = f;  // keeps its reference for good
  }
  // The caller may have closed the handle: give the object a new one then.
  Object* cur = handles[fd] ? fromHandle(handles[fd]) : nullptr;
  if (cur) cur->unref();
  if (cur != objs[fd]) handles[fd] = newHandle(objs[fd]);
  return handles[fd];
}

BOOL WINAPI CreatePipe(PHANDLE readEnd, PHANDLE writeEnd, LPSECURITY_ATTRIBUTES sa, DWORD size) {
  if (!readEnd || !writeEnd) return fail(ERROR_INVALID_PARAMETER);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return failErrno(errno);
  FileObj* r = new FileObj(Kind::Pipe);
  FileObj* w = new FileObj(Kind::Pipe);
  r->fd = fds[0];
  r->readOk = true;
  w->fd = fds[1];
  w->writeOk = true;
  r->isPipe = w->isPipe = true;
  if (sa && sa->bInheritHandle) r->handleFlags = w->handleFlags = HANDLE_FLAG_INHERIT;
  *readEnd = newHandle(r);
  *writeEnd = newHandle(w);
  r->unref();
  w->unref();
  ignoreSigpipe();
  return TRUE;
}

// What a read of the pipe would give, without taking it: the bytes waiting, and a copy of the
// first of them when a buffer is given (through a second pipe that tee(2) fills, as a pipe cannot
// be read without emptying it).  An empty pipe whose writers have all closed their ends is a
// broken pipe, as ReadFile finds it.  Byte mode: nothing is left of a message.
BOOL WINAPI PeekNamedPipe(HANDLE h, LPVOID buf, DWORD size, LPDWORD got, LPDWORD avail, LPDWORD left) {
  if (got) *got = 0;
  if (avail) *avail = 0;
  if (left) *left = 0;
  Ref<FileObj> f(fileOf(h));
  if (!f) return FALSE;
  if (!f->isPipe) return fail(ERROR_INVALID_FUNCTION);
  if (!f->readOk) return fail(ERROR_ACCESS_DENIED);
  int waiting = 0;
  if (ioctl(f->fd, FIONREAD, &waiting) != 0) return failErrno(errno);
  if (waiting <= 0) {
    struct pollfd pf = {f->fd, POLLIN, 0};
    int r;
    do {
      r = poll(&pf, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r > 0 && (pf.revents & (POLLHUP | POLLERR))) return fail(ERROR_BROKEN_PIPE);
    return TRUE;
  }
  DWORD copied = 0;
  if (buf && size > 0) {
    size_t want = std::min<size_t>(size, static_cast<size_t>(waiting));
    struct stat st;
    ssize_t n = -1;
    if (fstat(f->fd, &st) == 0 && S_ISSOCK(st.st_mode)) {
      do {
        n = recv(f->fd, buf, want, MSG_PEEK | MSG_DONTWAIT);
      } while (n < 0 && errno == EINTR);
    } else {
      int t[2];
      if (pipe2(t, O_CLOEXEC | O_NONBLOCK) != 0) return failErrno(errno);
      n = tee(f->fd, t[1], want, SPLICE_F_NONBLOCK);
      if (n > 0) n = read(t[0], buf, static_cast<size_t>(n));
      int e = errno;
      close(t[0]);
      close(t[1]);
      errno = e;
    }
    if (n < 0) return failErrno(errno);
    copied = static_cast<DWORD>(n);
  }
  if (got) *got = copied;
  if (avail) *avail = static_cast<DWORD>(waiting);
  return TRUE;
}

}  // extern "C"
