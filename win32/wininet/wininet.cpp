// WININET over libcurl: a session holds the agent, proxy mode and time-outs; a request is one
// easy handle driven by its own multi handle, so that InternetOpenUrl returns once the headers are
// in and InternetReadFile pulls the body as it comes.  What the server sends is held back (the
// transfer pauses) while more than kHold bytes wait to be read, so a large or endless body never
// fills the memory.  libcurl (and the TLS, name and authentication libraries it brings) is
// loaded the first time a session opens, so that a program that never goes online does not map
// it at start-up.
#include "object.h"
#include "paths.h"

#include <wininet.h>

#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

using namespace w32;

namespace {

constexpr size_t kHold = 256 * 1024;

// The libcurl functions this file calls, bound by name when the library is first needed.
struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_pause) easy_pause = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  bool ready = false;
};

Curl gCurl;

template <class F>
bool bind(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

// Loads and initialises libcurl once per process; false (the process stays offline) when it or
// one of its functions is missing.
bool curlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    Curl& c = gCurl;
    bool all = bind(lib, "curl_global_init", c.global_init) && bind(lib, "curl_easy_init", c.easy_init) &&
               bind(lib, "curl_easy_setopt", c.easy_setopt) && bind(lib, "curl_easy_getinfo", c.easy_getinfo) &&
               bind(lib, "curl_easy_pause", c.easy_pause) && bind(lib, "curl_easy_cleanup", c.easy_cleanup) &&
               bind(lib, "curl_multi_init", c.multi_init) &&
               bind(lib, "curl_multi_add_handle", c.multi_add_handle) &&
               bind(lib, "curl_multi_remove_handle", c.multi_remove_handle) &&
               bind(lib, "curl_multi_perform", c.multi_perform) && bind(lib, "curl_multi_poll", c.multi_poll) &&
               bind(lib, "curl_multi_info_read", c.multi_info_read) &&
               bind(lib, "curl_multi_cleanup", c.multi_cleanup) && bind(lib, "curl_slist_append", c.slist_append) &&
               bind(lib, "curl_slist_free_all", c.slist_free_all);
    // The library stays mapped for the rest of the process, as a linked one would.
    c.ready = all && c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  });
  return gCurl.ready;
}

struct Session : Object {
  Session() : Object(Kind::Other) {}
  std::string agent;
  DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;
  DWORD connectMs = 60000, receiveMs = 30000;
};

struct Request : Object {
  Request() : Object(Kind::Other) {}
  ~Request() override {
    if (multi && easy) gCurl.multi_remove_handle(multi, easy);
    if (easy) gCurl.easy_cleanup(easy);
    if (multi) gCurl.multi_cleanup(multi);
    if (headerList) gCurl.slist_free_all(headerList);
  }
  std::mutex lock;  // one reader at a time
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headerList = nullptr;
  std::string body;  // received, not yet read from pos on
  size_t pos = 0;
  bool paused = false;
  bool headersDone = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  long status = 0;
  std::string contentLength;  // of the last response
  bool haveLength = false;
};

struct Tag : Object {
  Tag() : Object(Kind::Other) {}
};

template <class T>
T* objectOf(HINTERNET h) {
  Object* o = fromHandle(h);
  if (!o) return nullptr;
  if (T* t = dynamic_cast<T*>(o)) return t;
  o->unref();
  SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  return nullptr;
}

DWORD errorOf(CURLcode c) {
  switch (c) {
    case CURLE_OK: return 0;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION: return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INTERNET_EXTENDED_ERROR;
  }
}

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* r = static_cast<Request*>(user);
  r->headersDone = true;
  if (r->body.size() - r->pos >= kHold) {
    r->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (r->pos > 0 && r->pos == r->body.size()) {
    r->body.clear();
    r->pos = 0;
  }
  r->body.append(data, size * n);
  return size * n;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* r = static_cast<Request*>(user);
  std::string line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.compare(0, 5, "HTTP/") == 0) {  // a new response (after a redirect or a 100)
    r->haveLength = false;
    r->contentLength.clear();
  } else if (line.empty()) {
    long code = 0;
    gCurl.easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &code);
    bool redirect = code >= 300 && code < 400 && code != 304;
    if (code >= 200 && !redirect) {
      r->status = code;
      r->headersDone = true;
    }
  } else {
    size_t colon = line.find(':');
    if (colon != std::string::npos && strncasecmp(line.c_str(), "content-length", colon) == 0 && colon == 14) {
      size_t v = line.find_first_not_of(" \t", colon + 1);
      r->contentLength = v == std::string::npos ? std::string() : line.substr(v);
      r->haveLength = true;
    }
  }
  return size * n;
}

// Runs the transfer until until() holds or it ends.
template <class F>
void pump(Request* r, F until) {
  while (!r->done && !until()) {
    int running = 0;
    CURLMcode mc = gCurl.multi_perform(r->multi, &running);
    int left = 0;
    while (CURLMsg* m = gCurl.multi_info_read(r->multi, &left)) {
      if (m->msg == CURLMSG_DONE) {
        r->done = true;
        r->result = m->data.result;
      }
    }
    if (mc != CURLM_OK && !r->done) {
      r->done = true;
      r->result = CURLE_RECV_ERROR;
    }
    if (r->done || until()) break;
    gCurl.multi_poll(r->multi, nullptr, 0, 200, nullptr);
  }
}

// The address as curl takes it: backslashes in the path become slashes (as WININET makes them),
// and blanks and characters outside ASCII are percent-encoded.
std::string canonicalUrl(const std::string& utf8) {
  std::string out;
  size_t pathStart = utf8.find("://");
  pathStart = pathStart == std::string::npos ? 0 : utf8.find('/', pathStart + 3);
  for (size_t i = 0; i < utf8.size(); i++) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == '\\' && i >= pathStart) {
      out += '/';
    } else if (c <= 0x20 || c >= 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

extern "C" {

// Connected when any network interface other than loopback is up, or loopback itself (a machine
// with only a local server is connected to it).
BOOL WINAPI InternetGetConnectedState(LPDWORD flags, DWORD reserved) {
  struct ifaddrs* list = nullptr;
  bool up = false;
  if (getifaddrs(&list) == 0) {
    for (struct ifaddrs* a = list; a; a = a->ifa_next)
      if (a->ifa_flags & IFF_UP) up = true;
    freeifaddrs(list);
  }
  if (flags) *flags = up ? (INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED) : 0;
  if (!up) SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
  return up ? TRUE : FALSE;
}

HINTERNET WINAPI InternetOpenW(LPCWSTR agent, DWORD access, LPCWSTR proxy, LPCWSTR bypass, DWORD flags) {
  if (access != INTERNET_OPEN_TYPE_PRECONFIG && access != INTERNET_OPEN_TYPE_DIRECT && access != INTERNET_OPEN_TYPE_PROXY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!curlOnce()) {
    SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
    return nullptr;
  }
  auto* s = new Session;
  s->agent = agent ? utf16ToUtf8(agent) : std::string();
  s->access = access;
  if (access == INTERNET_OPEN_TYPE_PROXY && proxy) s->proxy = utf16ToUtf8(proxy);
  HANDLE h = newHandle(s);
  s->unref();
  return h;
}

BOOL WINAPI InternetSetOptionW(HINTERNET h, DWORD option, LPVOID buf, DWORD len) {
  Ref<Session> s(objectOf<Session>(h));
  if (!s) return FALSE;
  if ((option != INTERNET_OPTION_CONNECT_TIMEOUT && option != INTERNET_OPTION_RECEIVE_TIMEOUT &&
       option != INTERNET_OPTION_SEND_TIMEOUT) || !buf || len < sizeof(DWORD)) {
    SetLastError(ERROR_INTERNET_INVALID_OPTION);
    return FALSE;
  }
  DWORD ms = *static_cast<DWORD*>(buf);
  if (option == INTERNET_OPTION_CONNECT_TIMEOUT) s->connectMs = ms;
  else if (option == INTERNET_OPTION_RECEIVE_TIMEOUT) s->receiveMs = ms;
  return TRUE;
}

HINTERNET WINAPI InternetOpenUrlW(HINTERNET h, LPCWSTR url, LPCWSTR headers, DWORD headersLen, DWORD flags,
                                  DWORD_PTR context) {
  Ref<Session> s(objectOf<Session>(h));
  if (!s) return nullptr;
  if (!url) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string address = canonicalUrl(utf16ToUtf8(url));
  if (strncasecmp(address.c_str(), "http://", 7) != 0 && strncasecmp(address.c_str(), "https://", 8) != 0) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return nullptr;
  }
  auto* r = new Request;
  r->easy = gCurl.easy_init();
  r->multi = gCurl.multi_init();
  if (!r->easy || !r->multi) {
    r->unref();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  CURL* e = r->easy;
  gCurl.easy_setopt(e, CURLOPT_URL, address.c_str());
  gCurl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  gCurl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  gCurl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  gCurl.easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  gCurl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  if (!s->agent.empty()) gCurl.easy_setopt(e, CURLOPT_USERAGENT, s->agent.c_str());
  if (const char* ca = std::getenv("SSL_CERT_FILE"); ca && *ca) gCurl.easy_setopt(e, CURLOPT_CAINFO, ca);
  // The local machine is never reached through a proxy.
  gCurl.easy_setopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  if (s->access == INTERNET_OPEN_TYPE_DIRECT) gCurl.easy_setopt(e, CURLOPT_PROXY, "");
  else if (s->access == INTERNET_OPEN_TYPE_PROXY) gCurl.easy_setopt(e, CURLOPT_PROXY, s->proxy.c_str());
  gCurl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s->connectMs));
  // No byte for the receive time-out: the transfer has stalled.
  long stall = static_cast<long>((s->receiveMs + 999) / 1000);
  gCurl.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  gCurl.easy_setopt(e, CURLOPT_LOW_SPEED_TIME, stall < 1 ? 1L : stall);
  if (headers) {
    std::string all = headersLen == static_cast<DWORD>(-1) ? utf16ToUtf8(headers) : utf16ToUtf8(headers, headersLen);
    size_t p = 0;
    while (p < all.size()) {
      size_t q = all.find('\n', p);
      if (q == std::string::npos) q = all.size();
      std::string line = all.substr(p, q - p);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) r->headerList = gCurl.slist_append(r->headerList, line.c_str());
      p = q + 1;
    }
  }
  if (flags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE))
    r->headerList = gCurl.slist_append(r->headerList, "Pragma: no-cache");
  if (r->headerList) gCurl.easy_setopt(e, CURLOPT_HTTPHEADER, r->headerList);
  gCurl.easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  gCurl.easy_setopt(e, CURLOPT_HEADERDATA, r);
  gCurl.easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  gCurl.easy_setopt(e, CURLOPT_WRITEDATA, r);
  gCurl.multi_add_handle(r->multi, e);
  pump(r, [r] { return r->headersDone; });
  if (!r->headersDone && (r->done && r->result != CURLE_OK)) {
    DWORD err = errorOf(r->result);
    r->unref();
    SetLastError(err);
    return nullptr;
  }
  if (!r->status) gCurl.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r->status);
  HANDLE out = newHandle(r);
  r->unref();
  return out;
}

BOOL WINAPI HttpQueryInfoW(HINTERNET h, DWORD level, LPVOID buf, LPDWORD len, LPDWORD index) {
  Ref<Request> r(objectOf<Request>(h));
  if (!r) return FALSE;
  if (!len) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string text;
  DWORD what = level & 0xFFFF;
  if (what == HTTP_QUERY_STATUS_CODE) {
    text = std::to_string(r->status);
  } else if (what == HTTP_QUERY_CONTENT_LENGTH) {
    if (!r->haveLength) {
      SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
      return FALSE;
    }
    text = r->contentLength;
  } else {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  if (level & HTTP_QUERY_FLAG_NUMBER) {
    // A number that is not one, or does not fit 32 bits, is not answered as a number.
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || !end || *end || text[0] == '-' || v > 0xFFFFFFFFull) {
      SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
      return FALSE;
    }
    if (!buf || *len < sizeof(DWORD)) {
      *len = sizeof(DWORD);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    *static_cast<DWORD*>(buf) = static_cast<DWORD>(v);
    *len = sizeof(DWORD);
    return TRUE;
  }
  std::u16string w = utf8ToUtf16(text);
  DWORD need = static_cast<DWORD>((w.size() + 1) * sizeof(WCHAR));
  if (!buf || *len < need) {
    *len = need;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buf, w.c_str(), need);
  *len = need - sizeof(WCHAR);
  return TRUE;
}

// Blocks until some bytes are in or the body has ended (0 bytes read, success).  A body cut off
// by the server fails with ERROR_INTERNET_CONNECTION_ABORTED once what came is read.
BOOL WINAPI InternetReadFile(HINTERNET h, LPVOID buf, DWORD want, LPDWORD got) {
  Ref<Request> r(objectOf<Request>(h));
  if (!r) return FALSE;
  if (!got || (want && !buf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *got = 0;
  std::lock_guard<std::mutex> g(r->lock);
  if (r->pos == r->body.size() && !r->done) {
    if (r->paused) {
      r->paused = false;
      gCurl.easy_pause(r->easy, CURLPAUSE_CONT);
    }
    Request* q = r.p;
    pump(q, [q] { return q->pos < q->body.size() || q->paused; });
  }
  size_t n = std::min<size_t>(want, r->body.size() - r->pos);
  if (n) {
    std::memcpy(buf, r->body.data() + r->pos, n);
    r->pos += n;
    *got = static_cast<DWORD>(n);
    return TRUE;
  }
  if (r->done && r->result != CURLE_OK) {
    SetLastError(errorOf(r->result));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI InternetCloseHandle(HINTERNET h) {
  Object* o = fromHandle(h);
  if (!o) return FALSE;
  bool ours = dynamic_cast<Session*>(o) || dynamic_cast<Request*>(o);
  o->unref();
  if (!ours) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(h);
}

}  // extern "C"
