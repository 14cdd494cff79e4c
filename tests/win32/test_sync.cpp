// Events, mutexes, semaphores, critical sections and waiting with time-outs.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <atomic>
#include <thread>
#include <vector>

TEST(Events, ManualAndAutoReset) {
  HANDLE manual = CreateEventA(NULL, TRUE, FALSE, NULL);
  HANDLE autoEv = CreateEventA(NULL, FALSE, TRUE, NULL);
  ASSERT_NE(manual, (HANDLE)NULL);
  ASSERT_NE(autoEv, (HANDLE)NULL);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);   // consumed by the first wait
  EXPECT_TRUE(CloseHandle(manual));
  EXPECT_TRUE(CloseHandle(autoEv));
  EXPECT_FALSE(CloseHandle(manual));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
}

TEST(Events, TimeoutWaitsAtLeastTheTime) {
  HANDLE e = CreateEventA(NULL, FALSE, FALSE, NULL);
  DWORD t0 = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(e, 120), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount() - t0, 110u);
  CloseHandle(e);
}

TEST(Events, AutoResetReleasesOneWaiterPerSet) {
  HANDLE e = CreateEventA(NULL, FALSE, FALSE, NULL);
  std::atomic<int> woken{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; i++)
    ts.emplace_back([&] {
      if (WaitForSingleObject(e, 5000) == WAIT_OBJECT_0) woken++;
    });
  for (int i = 0; i < 4; i++) {
    SetEvent(e);
    while (woken.load() <= i) Sleep(1);
    EXPECT_EQ(woken.load(), i + 1);
  }
  for (auto& t : ts) t.join();
  CloseHandle(e);
}

TEST(Events, NamedEventsShareOneObject) {
  HANDLE a = CreateEventA(NULL, TRUE, FALSE, "ZqTestNamedEvent");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  HANDLE b = CreateEventA(NULL, TRUE, FALSE, "ZqTestNamedEvent");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  HANDLE c = OpenEventA(EVENT_ALL_ACCESS, FALSE, "ZqTestNamedEvent");
  ASSERT_NE(c, (HANDLE)NULL);
  SetEvent(c);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);
  CloseHandle(c);
  EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "ZqTestNamedEvent"), (HANDLE)NULL);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

// The exit code of the helper program run with args.
DWORD runHelper(const std::string& args, HANDLE* started = nullptr) {
  std::string cl = std::string("\"") + ZQ_EVENT_HELPER + "\" " + args;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(NULL, &cl[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return 1000;
  CloseHandle(pi.hThread);
  if (started) {
    *started = pi.hProcess;
    return 0;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1001;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return code;
}

// Named events are the same object in every process of the user, and go with their last handle.
TEST(Events, NamedEventsAreSharedWithOtherProcesses) {
  std::string name = "ZqTestShared" + std::to_string(GetCurrentProcessId());
  HANDLE e = CreateEventA(NULL, FALSE, FALSE, name.c_str());
  ASSERT_NE(e, (HANDLE)NULL);
  // Set by another process: a wait here wakes, and the auto-reset event is taken once.
  EXPECT_EQ(runHelper("set " + name), 0u);
  EXPECT_EQ(WaitForSingleObject(e, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_TIMEOUT);
  // A waiter in another process gets a signal set here.
  HANDLE waiter = NULL;
  ASSERT_EQ(runHelper("wait " + name, &waiter), 0u);
  SetEvent(e);
  ASSERT_EQ(WaitForSingleObject(waiter, 60000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(waiter, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(waiter);
  // A wait for all that one event does not meet leaves the other's signal where it was.
  HANDLE local = CreateEventA(NULL, FALSE, FALSE, NULL);
  SetEvent(e);
  HANDLE both[2] = {e, local};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  CloseHandle(local);
  CloseHandle(e);
  EXPECT_EQ(runHelper("set " + name), 2u);  // gone
}

TEST(Wait, MultipleAnyAndAll) {
  HANDLE e[3];
  for (auto& h : e) h = CreateEventA(NULL, TRUE, FALSE, NULL);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(e[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 2);
  SetEvent(e[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);  // lowest index first
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 30), WAIT_TIMEOUT);
  SetEvent(e[0]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(0, e, TRUE, 0), WAIT_FAILED);
  for (auto& h : e) CloseHandle(h);
}

TEST(Mutexes, RecursiveOwnershipAndRelease) {
  HANDLE m = CreateMutexA(NULL, FALSE, NULL);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // the owner may take it again
  std::thread other([&] {
    EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
  });
  other.join();
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  std::thread taker([&] {
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
  });
  taker.join();
  CloseHandle(m);
}

TEST(Semaphores, CountsAndLimit) {
  HANDLE s = CreateSemaphoreA(NULL, 2, 3, NULL);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG prev = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 3, &prev));
  EXPECT_EQ(prev, 0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
  CloseHandle(s);
}

TEST(CriticalSections, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_EQ(cs.RecursionCount, 2);
  std::thread other([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); });
  other.join();
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  long counter = 0;
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; i++)
    ts.emplace_back([&] {
      for (int k = 0; k < 20000; k++) {
        EnterCriticalSection(&cs);
        counter++;
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&cs);
}

TEST(Interlocked, Operations) {
  volatile LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 1);
  EXPECT_EQ(v, 11);
}

// A thread stopped by SuspendThread must never hold a lock of the layer that other threads need:
// while the waiter below is suspended (it may be anywhere inside its waits), the main thread still
// creates, sets, waits for and closes objects.  (The waiter allocates nothing: a thread stopped
// inside the C heap holds its lock, on Windows as here.)
static DWORD WINAPI waitLoop(LPVOID p) {
  HANDLE* ev = static_cast<HANDLE*>(p);
  for (;;) {
    if (WaitForSingleObject(ev[0], 1) == WAIT_OBJECT_0) return 7;
    WaitForMultipleObjects(2, ev, FALSE, 0);
  }
}

// The rounds follow each other at once, so each suspension can arrive while the waiter is still
// on its way out of the previous one (which once left a signal frame behind per round until the
// signal stack ran out and SuspendThread waited forever).
TEST(Wait, SuspendedWaiterBlocksNobody) {
  HANDLE ev[2] = {CreateEventA(NULL, TRUE, FALSE, NULL), CreateEventA(NULL, FALSE, FALSE, NULL)};
  HANDLE t = CreateThread(NULL, 0, waitLoop, ev, 0, NULL);
  ASSERT_NE(t, (HANDLE)NULL);
  for (int round = 0; round < 200; round++) {
    ASSERT_EQ(SuspendThread(t), 0u);
    HANDLE e = CreateEventA(NULL, FALSE, FALSE, NULL);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(e));
    EXPECT_EQ(ResumeThread(t), 1u);
  }
  SetEvent(ev[0]);
  EXPECT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(t);
  CloseHandle(ev[0]);
  CloseHandle(ev[1]);
}
