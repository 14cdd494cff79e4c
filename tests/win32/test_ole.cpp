// Starting and ending COM and OLE on a thread: the first start is S_OK, nested ones S_FALSE, each
// end takes one back, and every thread counts its own.
#include <ole2.h>
#include <gtest/gtest.h>

#include <thread>

TEST(Ole, StartsNestPerThread) {
  struct Case {
    HRESULT (*start)();
    void(WINAPI* end)();
  } cases[] = {
      {[] { return OleInitialize(nullptr); }, OleUninitialize},
      {[] { return CoInitialize(nullptr); }, CoUninitialize},
      {[] { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }, CoUninitialize},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.start(), S_OK);
    EXPECT_EQ(c.start(), S_FALSE);
    HRESULT other = -1;
    std::thread([&] {
      other = c.start();
      c.end();
    }).join();
    EXPECT_EQ(other, S_OK) << "another thread starts on its own";
    c.end();
    c.end();
    EXPECT_EQ(c.start(), S_OK) << "ended as often as started";
    c.end();
  }
  CoUninitialize();  // one end too many changes nothing
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  OleUninitialize();
}
