// The Internet client's library: a program maps libcurl (and the TLS, name and authentication
// libraries it brings) only once it opens its first Internet session.
#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <dlfcn.h>

namespace {

bool curlMapped() {
  void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

TEST(WinInet, LibcurlIsLoadedWhenTheFirstSessionOpens) {
  DWORD state = 0;
  InternetGetConnectedState(&state, 0);  // looks at the interfaces, not through libcurl
  EXPECT_FALSE(curlMapped());
  HINTERNET net = InternetOpenW(u"test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(net, nullptr) << GetLastError();
  EXPECT_TRUE(curlMapped());
  HINTERNET again = InternetOpenW(u"test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  EXPECT_NE(again, nullptr);
  EXPECT_TRUE(InternetCloseHandle(again));
  EXPECT_TRUE(InternetCloseHandle(net));
}

}  // namespace
