// Headless message boxes and the hook tests answer them with.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Recorded {
  std::string text, caption;
  bool nullCaption;
  UINT type;
  DWORD thread;
};

std::mutex gRecLock;
std::vector<Recorded> gRecorded;

int recordingHook(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  std::lock_guard<std::mutex> g(gRecLock);
  gRecorded.push_back({text ? text : "", caption ? caption : "", caption == NULL, type, GetCurrentThreadId()});
  return IDRETRY;
}

int otherHook(HWND, LPCSTR, LPCSTR, UINT) { return IDABORT; }

class MessageBoxHook : public testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> g(gRecLock);
    gRecorded.clear();
  }
  void TearDown() override { w32SetMessageBoxHook(NULL); }
};

}  // namespace

TEST(MessageBoxes, ReturnsTheDefaultButtonOfItsType) {
  struct Case {
    UINT type;
    int expected;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONERROR | MB_TASKMODAL, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
      {MB_OK | MB_DEFBUTTON4, IDOK},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_CANCELTRYCONTINUE, IDCANCEL},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) EXPECT_EQ(MessageBoxA(NULL, "text", "caption", c.type), c.expected) << std::hex << c.type;
  testing::internal::GetCapturedStderr();
}

TEST(MessageBoxes, PrintsTheBoxToStandardError) {
  testing::internal::CaptureStderr();
  MessageBoxA(NULL, "Save the changes?", "Editor", MB_YESNOCANCEL | MB_DEFBUTTON2);
  MessageBoxA(NULL, "Something failed.", NULL, MB_OK);
  std::string out = testing::internal::GetCapturedStderr();
  for (const char* part : {"Editor", "Save the changes?", "Yes", "[No]", "Cancel", "Error", "Something failed.", "[OK]"})
    EXPECT_NE(out.find(part), std::string::npos) << part << " missing from:\n" << out;
  EXPECT_LT(out.find("Editor"), out.find("Error")) << out;
}

TEST(MessageBoxes, InvalidTypeFails) {
  SetLastError(0);
  EXPECT_EQ(MessageBoxA(NULL, "text", "caption", 7), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_MSGBOX_STYLE);
  EXPECT_TRUE(MessageBeep(MB_OK));
}

TEST_F(MessageBoxHook, AnswersAndSeesTheRawArguments) {
  EXPECT_EQ(w32SetMessageBoxHook(recordingHook), (W32MessageBoxHook)NULL);
  EXPECT_EQ(MessageBoxA(NULL, "body", NULL, MB_RETRYCANCEL | MB_ICONWARNING), IDRETRY);
  ASSERT_EQ(gRecorded.size(), 1u);
  EXPECT_EQ(gRecorded[0].text, "body");
  EXPECT_TRUE(gRecorded[0].nullCaption);
  EXPECT_EQ(gRecorded[0].type, (UINT)(MB_RETRYCANCEL | MB_ICONWARNING));
  EXPECT_EQ(w32SetMessageBoxHook(otherHook), (W32MessageBoxHook)recordingHook) << "returns the previous hook";
  EXPECT_EQ(MessageBoxA(NULL, "x", "y", MB_OK), IDABORT);
  EXPECT_EQ(w32SetMessageBoxHook(NULL), (W32MessageBoxHook)otherHook);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(NULL, "x", "y", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL) << "headless again";
  testing::internal::GetCapturedStderr();
}

TEST_F(MessageBoxHook, CalledFromOtherThreads) {
  w32SetMessageBoxHook(recordingHook);
  std::atomic<int> answers{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 6; i++)
    ts.emplace_back([&, i] {
      for (int k = 0; k < 50; k++)
        if (MessageBoxA(NULL, std::to_string(i).c_str(), "thread", MB_YESNO) == IDRETRY) answers++;
    });
  // Swapping the hook while boxes are shown is safe.
  for (int k = 0; k < 100; k++) w32SetMessageBoxHook(recordingHook);
  for (auto& t : ts) t.join();
  EXPECT_EQ(answers.load(), 300);
  std::lock_guard<std::mutex> g(gRecLock);
  ASSERT_EQ(gRecorded.size(), 300u);
  DWORD self = GetCurrentThreadId();
  for (const Recorded& r : gRecorded) {
    EXPECT_NE(r.thread, self);
    EXPECT_EQ(r.caption, "thread");
  }
}
