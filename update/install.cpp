// The download, and the steps that change the installation: backup, install, validation,
// rollback, restore and the removal of the backup.
#include "update.h"

#include <wininet.h>

namespace {

// Fetches the listed files from the update server and writes them straight into the installation,
// after copying the installation into a backup folder under its own root. run takes the steps in
// order: backup, download, validation, restart request; a step that fails ends the sequence and
// leads to rollback and restore. The steps share needed, the entries to fetch, and createdFolders,
// which download fills and rollback empties. Each step shows a progress line that starts as busy
// and ends as done or failed. Entries whose path runs through a symbolic link are refused.
enum {
  kStrRestarting = 143, kStrDownloading = 144, kStrBackup = 145, kStrRemoveBackup = 146, kStrRestore = 147,
  kStrWaiting = 148, kStrFinishing = 149, kStrErrors = 150, kStrValidating = 151, kStrRollback = 152, kStrDiskSpace = 153
};

const WCHAR* const kBackupName = kUpdBackupName;

bool isDir(const WString& p) {
  DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The host part of an address "scheme://host[:port]/...".
WString hostOf(const WString& base, size_t schemeLen) {
  // For "localhost:8080/x" behind the scheme, auth becomes "localhost:8080" and the result
  // "localhost". An empty result means that no usable host was found.
  WString rest = base.substr(schemeLen);
  size_t end = rest.find_first_of(TEXT("/?#"));
  WString auth = rest.substr(0, end);
  if (auth.find('@') != WString::npos) return WString();  // no credentials in the address
  // An IPv6 address has colons of its own, so it is cut at the bracket and not at the first colon:
  // "[::1]:80" gives "[::1]".
  if (!auth.empty() && auth[0] == '[') {
    size_t c = auth.find(']');
    return c == WString::npos ? WString() : auth.substr(0, c + 1);
  }
  return auth.substr(0, auth.find(':'));
}

bool startsWithNoCase(const WString& s, const WCHAR* prefix) {
  size_t n = lstrlenW(prefix);
  return s.size() >= n && lstrcmpiW(s.substr(0, n).c_str(), prefix) == 0;
}

// Every file under folder (recursively), as paths relative to it; the folder skip left out.
// Collected whole before any file is touched.  A symbolic link is never entered: with links
// set it is listed as an entry of its own (to be deleted as one), else it is left out.
void listFiles(const WString& folder, const WString& rel, const WString& skip, std::vector<WString>* out, int depth,
               bool links = false) {
  if (depth > 64) return;
  WString dir = rel.empty() ? folder : folder + TEXT("\\") + rel;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + TEXT("\\*.*")).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    WString name = fd.cFileName;
    if (name == TEXT(".") || name == TEXT("..")) continue;
    WString r = rel.empty() ? name : rel + TEXT("\\") + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      if (links) out->push_back(r);
    } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // skip counts only directly under folder; a folder of the same name further down is listed
      // like any other.
      if (!(rel.empty() && lstrcmpiW(name.c_str(), skip.c_str()) == 0)) listFiles(folder, r, skip, out, depth + 1, links);
    } else {
      out->push_back(r);
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

// Makes sure the folder of file exists, creating what is missing.
bool ensureFolderOf(const WString& file) {
  WString dir = updateFolderOf(file);
  if (dir.empty()) return true;
  // updateFolderOf leaves the closing separator on, and it has to go before the recursion, or the
  // same folder would come back each time.
  dir.pop_back();
  if (isDir(dir)) return true;
  if (!ensureFolderOf(dir)) return false;
  // CreateDirectoryW also fails when somebody else has just made the folder, so its existence
  // decides.
  return CreateDirectoryW(dir.c_str(), NULL) || isDir(dir);
}

// Works in two passes: first files and links, then the emptied folders. An entry that cannot be
// deleted makes the result false but does not stop the rest. A dir that does not exist counts as
// deleted.
bool deleteTree(const WString& dir, UpdateUi& ui, bool showNames) {
  std::vector<WString> files;
  listFiles(dir, WString(), WString(), &files, 0, true);
  bool ok = true;
  for (const WString& f : files) {
    WString full = dir + TEXT("\\") + f;
    if (showNames) ui.status(full);
    // A link goes as itself (a link to a folder is one to remove as a folder), never what it names.
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(full.c_str(), &fd);
    bool link = h != INVALID_HANDLE_VALUE && (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    // DeleteFileW refuses read-only files, so the attribute is cleared first.
    if (!link) SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(full.c_str()) && !(link && RemoveDirectoryW(full.c_str()))) ok = false;
  }
  // The folders, deepest first.
  std::vector<WString> dirs;
  std::vector<WString> todo{WString()};
  while (!todo.empty()) {
    WString rel = todo.back();
    todo.pop_back();
    // A folder is noted before its children are pushed, so parents come first. With a and b under
    // dir and c in b, the order is "", b, b\c, a; the loop below runs it backwards and removes b\c
    // before b.
    dirs.push_back(rel);
    WString here = rel.empty() ? dir : dir + TEXT("\\") + rel;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((here + TEXT("\\*.*")).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      WString name = fd.cFileName;
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
          name != TEXT(".") && name != TEXT(".."))
        todo.push_back(rel.empty() ? name : rel + TEXT("\\") + name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  for (size_t i = dirs.size(); i-- > 0;) {
    WString d = dirs[i].empty() ? dir : dir + TEXT("\\") + dirs[i];
    bool gone = false;
    for (int attempt = 0; attempt < 3 && !gone; attempt++) {
      // A folder can stay undeletable for a moment, for instance while another process holds a
      // handle in it. Three attempts with half a second between them allow for that, and a folder
      // already gone counts as removed.
      gone = RemoveDirectoryW(d.c_str()) || !isDir(d);
      if (!gone && attempt < 2) Sleep(500);
    }
    if (!gone) ok = false;
  }
  return ok;
}

// Percent-escapes what a URL's path may not hold as it is: the path of a list entry is text of
// the installation, not of an address ("#" would end it, "%" start an escape).
WString urlPath(const WString& path) {
  static const char kHex[] = "0123456789ABCDEF";
  // Escaping works on UTF-8 bytes, so one character can give several escapes: "a b#é" becomes
  // "a%20b%23%C3%A9".
  std::string bytes = updateToUtf8(path);
  WString out;
  for (unsigned char c : bytes) {
    // The slash passes as a separator. A backslash would be escaped to %5C, so the caller turns
    // backslashes into slashes beforehand.
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == '$' || c == '+' || c == '!' ||
                 c == '(' || c == ')' || c == ',' || c == ';' || c == '=' || c == '@' || c == '\'' || c == '&';
    if (plain) {
      out += static_cast<WCHAR>(c);
    } else {
      out += '%';
      out += static_cast<WCHAR>(kHex[c >> 4]);
      out += static_cast<WCHAR>(kHex[c & 15]);
    }
  }
  return out;
}

// True (after a box naming the file and the link) when a symbolic link lies on the way to the
// installation's file rel: the file is then neither written, deleted nor restored.
bool behindLink(const UpdateConfig& cfg, const WString& rel, UpdateUi& ui) {
  WString link = updateLinkOnPath(cfg.root, rel);
  if (link.empty()) return false;
  ui.box(TEXT("\nError: \"") + cfg.root + TEXT("\\") + rel + TEXT("\" lies behind the symbolic link \"") + link +
             TEXT("\", which may lead out of the installation folder: the update does not write through it.\n"),
         MB_OKCANCEL | MB_ICONERROR);
  return true;
}

}  // namespace

// ---- the system's error texts -------------------------------------------------------------------

WString updateSystemError(DWORD error) {
  LPWSTR text = NULL;
  // IGNORE_INSERTS is needed because some system texts hold placeholders and no arguments are
  // passed for them. The system allocates the buffer, hence the LocalFree below.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                           error, 0, reinterpret_cast<LPWSTR>(&text), 0, NULL);
  // A code without a text of its own is shown as a hexadecimal number.
  WString r = n && text ? WString(text, n) : updateHex(error);
  if (text) LocalFree(text);
  while (!r.empty() && (r.back() == '\n' || r.back() == '\r')) r.pop_back();
  return r;
}

// ---- the server's address ----------------------------------------------------------------------

WString updateServerBase(bool local) {
  if (local) return TEXT("http://127.0.0.1:8080");
  WCHAR buf[1024];
  DWORD n = GetEnvironmentVariableW(TEXT("ZQUPDATE_SERVER"), buf, 1024);
  // For a value that does not fit, the call returns the size needed, 1024 or more; such a value is
  // ignored like a missing one.
  if (n > 0 && n < 1024) {
    WString s(buf, n);
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
  }
  return TEXT("https://update.zoquel.invalid");
}

bool updateBaseAcceptable(const WString& base) {
  for (WCHAR c : base)
    if (c <= ' ' || c >= 0x7F) return false;
  // With https any host will do as long as there is one; the number is the length of the scheme.
  // Plain http is accepted only for the three names of this computer, and the whole host is
  // compared, so a longer name that merely begins with "localhost" fails.
  if (startsWithNoCase(base, TEXT("https://"))) return !hostOf(base, 8).empty();
  if (!startsWithNoCase(base, TEXT("http://"))) return false;
  WString host = hostOf(base, 7);
  return lstrcmpiW(host.c_str(), TEXT("localhost")) == 0 || host == TEXT("127.0.0.1") || host == TEXT("[::1]");
}

// ---- download ------------------------------------------------------------------------------------

WString updateDownloadReason(DWORD error) {
  // The texts are put into the middle of a message after a colon, so they begin in lower case and
  // end without a full stop.
  switch (error) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
      return TEXT("the server's name could not be found (no network connection, or no such server)");
    case ERROR_INTERNET_CANNOT_CONNECT: return TEXT("the server refused the connection or could not be reached");
    case ERROR_INTERNET_TIMEOUT: return TEXT("the server did not answer in time");
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID: return TEXT("the server's certificate is not trusted");
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR: return TEXT("no secure connection could be made with the server");
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET: return TEXT("the connection was broken off");
    case ERROR_INTERNET_INVALID_URL:
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: return TEXT("the address is not a valid one");
    case ERROR_INTERNET_INTERNAL_ERROR: return TEXT("the Internet client could not be started");
    default: return updateSystemError(error);
  }
}

// Succeeds only with status 200, an announced length within limit and a body of exactly that
// length. On any failure body is empty and, unless cfg.silent is set, a box gives the reason.
bool updateDownload(const UpdateConfig& cfg, const WCHAR* agent, const WString& path, ULONGLONG limit,
                    std::vector<BYTE>* body, UpdateUi& ui) {
  body->clear();
  WString slashed = path;
  for (WCHAR& c : slashed)
    if (c == '\\') c = '/';
  WString url = cfg.base + TEXT("/") + urlPath(slashed);
  DWORD state = 0;
  if (!InternetGetConnectedState(&state, 0)) {
    if (!cfg.silent)
      ui.box(WString(TEXT("Unable to access internet\n")) + TEXT("The update server ") + cfg.base +
                 TEXT(" cannot be reached: this computer has no network connection.\n"),
             MB_OKCANCEL | MB_ICONERROR);
    return false;
  }
  bool ok = false;
  WString reason;
  HINTERNET net = NULL, req = NULL;
  // The address is checked before a session is opened, so a refused one causes no request.
  if (!updateBaseAcceptable(cfg.base)) {
    reason = TEXT("only a secure (https) address, or this computer's own server, is used");
  } else {
    net = InternetOpenW(agent, (state & INTERNET_CONNECTION_PROXY) ? INTERNET_OPEN_TYPE_PRECONFIG : INTERNET_OPEN_TYPE_DIRECT,
                        NULL, NULL, 0);
    if (!net) reason = updateDownloadReason(GetLastError());
  }
  if (net) {
    DWORD timeout = 5000;
    InternetSetOptionW(net, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    // A header length of -1 makes WinINet measure the string itself. The flags ask for the
    // server's copy and keep the answer out of the cache, since a stale file would fail
    // validation.
    req = InternetOpenUrlW(net, url.c_str(), TEXT("Accept: */*\r\n\r\n"), static_cast<DWORD>(-1),
                           INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE, 0);
    if (!req) reason = updateDownloadReason(GetLastError());
  }
  DWORD status = 0, length = 0, size = sizeof(DWORD);
  // status stays 0 when the query itself fails, and the message then shows that 0.
  if (req && !(HttpQueryInfoW(req, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, NULL) && status == 200)) {
    reason = TEXT("the server answered with the status ") + updateDec(status) + TEXT(" instead of the file");
  } else if (req) {
    size = sizeof(DWORD);
    // The length the server announces is believed only up to the limit, and the body must
    // bring exactly that many bytes.
    if (!HttpQueryInfoW(req, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, NULL)) {
      reason = TEXT("the server did not say how long the file is");
    } else if (length > limit) {
      reason = TEXT("the file is larger than ") + updateDec(limit) + TEXT(" bytes");
    } else {
      body->resize(length);
      DWORD have = 0;
      DWORD readError = 0;
      while (have < length) {
        DWORD got = 0;
        // A read may bring less than was asked for, so the loop goes on at have until length is
        // reached; a successful read of 0 bytes means the body has ended.
        if (!InternetReadFile(req, body->data() + have, length - have, &got)) {
          readError = GetLastError();
          break;
        }
        if (got == 0) break;
        have += got;
      }
      BYTE extra;
      DWORD more = 0;
      if (readError) reason = updateDownloadReason(readError);
      else if (have < length) reason = TEXT("the file ended after ") + updateDec(have) + TEXT(" of ") + updateDec(length) + TEXT(" bytes");
      else if (!InternetReadFile(req, &extra, 1, &more) || more != 0) reason = TEXT("the server sent more than the file's length");
      else ok = true;
    }
  }
  // The request was opened from the session, so it is closed first. The error codes have already
  // been turned into text, as these calls may change the last error.
  if (req) InternetCloseHandle(req);
  if (net) InternetCloseHandle(net);
  if (!ok) {
    body->clear();
    if (!cfg.silent)
      ui.box(TEXT("Unable to download \"") + path + TEXT("\"\n") + TEXT("from ") + url + TEXT(":\n") + reason +
                 TEXT(".\n"),
             MB_OKCANCEL | MB_ICONERROR);
  }
  return ok;
}

// ---- the installation ------------------------------------------------------------------------------

ULONGLONG updateFolderSize(const WString& folder, const WString& skip) {
  std::vector<WString> files;
  listFiles(folder, WString(), skip, &files, 0);
  ULONGLONG total = 0;
  for (const WString& f : files) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + TEXT("\\") + f).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    FindClose(h);
    // The size comes in two halves: a high part of 1 and a low part of 5 make 4294967301 bytes.
    total += (static_cast<ULONGLONG>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  }
  return total;
}

WString UpdateInstall::backupFolder() const { return cfg.root + TEXT("\\") + kBackupName; }

// Asks for strictly more free space than need. When the space cannot be found out it counts as 0,
// so the check fails.
bool UpdateInstall::checkDiskSpace(ULONGLONG need) {
  int row = ui.line(kStrDiskSpace, kMarkBusy, -1);
  ULARGE_INTEGER avail;
  avail.QuadPart = 0;
  // The first figure is what this user may still use, which can be less than the disk has free
  // when quotas apply.
  if (!GetDiskFreeSpaceExW(cfg.root.c_str(), &avail, NULL, NULL)) avail.QuadPart = 0;
  bool ok = avail.QuadPart > need;
  ui.line(0, ok ? kMarkDone : kMarkFailed, row);
  return ok;
}

bool UpdateInstall::backup() {
  int row = ui.line(kStrBackup, kMarkBusy, -1);
  WString dest = backupFolder();
  bool ok = CreateDirectoryW(dest.c_str(), NULL) || isDir(dest);
  std::vector<WString> files;
  // The backup folder lies inside the root, so it is skipped; otherwise an earlier backup would be
  // copied into itself.
  if (ok) listFiles(cfg.root, WString(), kBackupName, &files, 0);
  for (size_t i = 0; ok && i < files.size(); i++) {
    WString target = dest + TEXT("\\") + files[i];
    ok = ensureFolderOf(target) && CopyFileW((cfg.root + TEXT("\\") + files[i]).c_str(), target.c_str(), FALSE);
  }
  ui.line(0, ok ? kMarkDone : kMarkFailed, row);
  return ok;
}

// Writes each file as soon as it has arrived and stops at the first failure. What has been written
// by then stays in place; undoing it is left to rollback and restore.
bool UpdateInstall::download() {
  int row = ui.line(kStrDownloading, kMarkBusy, -1);
  bool ok = true;
  for (size_t i = 0; ok && i < needed.size(); i++) {
    const UpdateEntry& e = needed[i];
    WString folder = updateFolderOf(e.path), name = updateNameOf(e.path);
    // i numbers the entries of needed and the rows of the window alike, so the two must keep the
    // same order.
    if (!ui.rowChecked(i)) continue;
    if (behindLink(cfg, e.path, ui)) {
      ui.rowStatus(i, TEXT("Write error"));
      ok = false;
      break;
    }
    ui.rowStatus(i, TEXT("Downloading..."));
    ui.status(name);
    std::vector<BYTE> data;
    // The limit is the smaller of the entry's size and kUpdMaxFile. An entry larger than
    // kUpdMaxFile can therefore never succeed: its file is either over the limit or not of the
    // size listed.
    ULONGLONG limit = e.size < kUpdMaxFile ? e.size : kUpdMaxFile;
    if (!updateDownload(cfg, TEXT("ZQUPDATE"), cfg.webdir + TEXT("/") + folder + name, limit, &data, ui) ||
        data.size() != e.size) {
      ui.rowStatus(i, TEXT("ERROR"));
      ok = false;
      break;
    }
    WString dir = cfg.root + TEXT("\\") + folder;
    if (!folder.empty()) {
      dir.pop_back();
      if (!isDir(dir)) {
        // Each missing folder on the way is made and remembered, outermost first.
        std::vector<WString> missing;
        // Walks up from the file's folder to the first one that exists, or to the root. If a\b\c
        // is needed and only a exists, a\b\c and then a\b are found, and inserting at the front
        // gives a\b, a\b\c.
        for (WString d = dir; d.size() > cfg.root.size() && !isDir(d); d = updateFolderOf(d).substr(0, updateFolderOf(d).size() - 1))
          missing.insert(missing.begin(), d);
        size_t made = 0;
        for (const WString& d : missing) {
          if (!CreateDirectoryW(d.c_str(), NULL)) {
            ui.box(TEXT("CreateDirectory failed ") + d, MB_OKCANCEL);
            ok = false;
            break;
          }
          // Only folders made here are noted, because rollback deletes the noted ones with all
          // they contain.
          createdFolders.push_back(d);
          made++;
        }
        // The folders made for this file so far go again, innermost first.
        for (; !ok && made > 0; made--) {
          WString d = createdFolders.back();
          if (RemoveDirectoryW(d.c_str())) createdFolders.pop_back();
          else ui.box(d + TEXT("\nLast Error: ") + updateSystemError(GetLastError()) + TEXT("\n"), MB_OKCANCEL | MB_ICONERROR);
          if (!createdFolders.empty() && createdFolders.back() == d) break;  // kept for the rollback
        }
        if (!ok) {
          ui.rowStatus(i, TEXT("Write error"));
          break;
        }
      }
      dir += TEXT("\\");
    }
    WString local = dir + name;
    // CREATE_ALWAYS is refused for read-only files, and for hidden or system files when the
    // attributes do not match, so they are reset first.
    SetFileAttributesW(local.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE f = CreateFileW(local.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) {
      ui.box(TEXT("\nError: Failed to create file \"") + local + TEXT("\"\n"), MB_OKCANCEL | MB_ICONERROR);
      ui.rowStatus(i, TEXT("Write error"));
      ok = false;
      break;
    }
    DWORD put = 0;
    // A write that stops short, as on a full disk, counts as a failure too. The size fits a DWORD
    // because updateDownload takes its length from one.
    bool written = WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &put, NULL) && put == data.size();
    CloseHandle(f);
    if (!written) {
      ui.rowStatus(i, TEXT("Write error"));
      ok = false;
      break;
    }
    ui.rowStatus(i, TEXT("Downloaded"));
  }
  ui.status(WString());
  ui.line(0, ok ? kMarkDone : kMarkFailed, row);
  return ok;
}

// Reads the files back from disk and compares their CRCs with the list; download itself has
// checked only the size. It ends at the first mismatch.
bool UpdateInstall::validate() {
  int row = ui.line(kStrValidating, kMarkBusy, -1);
  bool ok = true;
  for (const UpdateEntry& e : needed) {
    WString local = cfg.root + TEXT("\\") + e.path;
    ui.status(local);
    DWORD crc = 0;
    // The order of the tests matters: a path behind a link is never read, and the CRC is computed
    // only for a file that exists.
    if (behindLink(cfg, e.path, ui) || GetFileAttributesW(local.c_str()) == INVALID_FILE_ATTRIBUTES || !updateFileCrc(local, &crc, ui) || crc != e.crc) {
      ok = false;
      break;
    }
  }
  ui.status(WString());
  ui.line(0, ok ? kMarkDone : kMarkFailed, row);
  return ok;
}

bool UpdateInstall::removeBackup() {
  int row = ui.line(kStrRemoveBackup, kMarkBusy, -1);
  bool ok = deleteTree(backupFolder(), ui, true);
  // After a failure the status text keeps the last name shown.
  if (ok) ui.status(WString());
  ui.line(0, ok ? kMarkDone : kMarkFailed, row);
  return ok;
}

// Deletes what the update added. Files it replaced are not handled here; restore copies those
// back.
bool UpdateInstall::rollback() {
  int row = ui.line(kStrRollback, kMarkBusy, -1);
  bool ok = true;
  for (const UpdateEntry& e : needed) {
    // Only entries marked kUpdAdditional are deleted; any other entry is left for restore to
    // overwrite.
    if (!(e.state & kUpdAdditional)) continue;
    if (behindLink(cfg, e.path, ui)) {
      ok = false;
      continue;
    }
    WString local = cfg.root + TEXT("\\") + e.path;
    // The download may have stopped before this entry, so a missing file is no error.
    if (GetFileAttributesW(local.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    SetFileAttributesW(local.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(local.c_str())) ok = false;
  }
  // Runs backwards, because download notes outer folders before inner ones. Clearing the list
  // afterwards keeps a later call from deleting them again.
  for (size_t i = createdFolders.size(); i-- > 0;)
    if (isDir(createdFolders[i]) && !deleteTree(createdFolders[i], ui, false)) ok = false;
  createdFolders.clear();
  ui.line(0, ok ? kMarkDone : kMarkFailed, row);
  return ok;
}

bool UpdateInstall::restore() {
  int row = ui.line(kStrRestore, kMarkBusy, -1);
  WString from = backupFolder();
  std::vector<WString> files;
  listFiles(from, WString(), WString(), &files, 0);
  bool ok = true;
  for (const WString& f : files) {
    WString src = from + TEXT("\\") + f, dst = cfg.root + TEXT("\\") + f;
    if (behindLink(cfg, f, ui)) {
      ok = false;
      // One refused or failed file does not keep the others from being copied back, while a folder
      // that cannot be made ends the loop.
      continue;
    }
    if (!ensureFolderOf(dst)) {
      ok = false;
      break;
    }
    // CopyFileW cannot overwrite a read-only or hidden file, so the target's attributes are reset
    // first.
    SetFileAttributesW(dst.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileW(src.c_str(), dst.c_str(), FALSE)) {
      ui.box(TEXT("Error copying file from: \n") + src + TEXT("\n\nto\n") + dst + TEXT("\n"), MB_OKCANCEL | MB_ICONERROR);
      ok = false;
    }
  }
  ui.line(0, ok ? kMarkDone : kMarkFailed, row);
  return ok;
}

bool UpdateInstall::run(bool (*requestRestart)(void*), void* arg) {
  // The && chain fixes the order and stops at the first failure: the backup must exist before
  // download overwrites files in place, and the restart is requested only for files that passed
  // validation. Without a requestRestart that last step counts as done.
  bool ok = backup() && download() && validate() && (!requestRestart || requestRestart(arg));
  if (ok) return removeBackup();
  rollback();
  restore();
  removeBackup();
  if (requestRestart) requestRestart(arg);
  return false;
}
