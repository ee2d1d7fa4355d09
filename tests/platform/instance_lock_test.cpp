#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/instance_lock.h"
#include "support/game_builder.h"
#include "support/scoped_env.h"

namespace {

// A child process that takes the lock, reports through a pipe and waits to
// be killed.
pid_t start_lock_holder(const std::string& name) {
  int report[2];
  if (pipe(report) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    char result = platform::acquire_instance_lock(name) >= 0 ? 'y' : 'n';
    if (write(report[1], &result, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(report[1]);
  char result = 'n';
  if (read(report[0], &result, 1) != 1) result = 'n';
  close(report[0]);
  if (result != 'y') {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

TEST(InstanceLock, SecondProcessIsRefusedUntilTheHolderDies) {
  test_support::TempFolder runtime;
  test_support::ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.path());

  pid_t holder = start_lock_holder("KARU_EXEC");
  ASSERT_GT(holder, 0);
  EXPECT_EQ(platform::acquire_instance_lock("KARU_EXEC"), -1);
  int other = platform::acquire_instance_lock("OTHER/NAME");  // another name is free
  EXPECT_GE(other, 0);

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  int mine = platform::acquire_instance_lock("KARU_EXEC");
  EXPECT_GE(mine, 0);
  platform::release_lock(mine);
  platform::release_lock(other);
  platform::release_lock(mine);  // releasing twice is harmless

  mine = platform::acquire_instance_lock("KARU_EXEC");
  EXPECT_GE(mine, 0);
  platform::release_lock(mine);
}

// A lock file someone else made in a shared folder is not trusted: the game
// runs unguarded rather than never.
TEST(InstanceLock, ALockFileOfAnotherUserIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  test_support::TempFolder runtime;
  test_support::ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.path());
  const std::string path = runtime.file("emaki-0-KARU_EXEC.lock");
  const int planted = open(path.c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(planted, 0);
  ASSERT_EQ(fchown(planted, 65534, 65534), 0);
  ASSERT_EQ(flock(planted, LOCK_EX), 0);  // held by "the other user"
  const int mine = platform::acquire_instance_lock("KARU_EXEC");
  EXPECT_GE(mine, 0);
  platform::release_lock(mine);
  close(planted);
}

// The save folder is locked through its own descriptor: nothing is added to
// it, a second hold is refused until the first is released, and a folder that
// cannot be opened is run unguarded.
void ignore_signal(int) {}

// A signal (a stop signal, say) ends the wait for a lock file held by
// another: the holder here lets go only after two seconds, which the wait
// would otherwise outlast.
TEST(WaitingFileLock, ASignalEndsTheWait) {
  test_support::TempFolder folder;
  const std::string path = folder.file("file.lock");
  const int holder = open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  struct sigaction handler = {}, previous = {};
  handler.sa_handler = ignore_signal;  // no SA_RESTART
  sigaction(SIGUSR1, &handler, &previous);
  std::atomic<bool> done{false};
  const pthread_t waiter = pthread_self();
  std::thread signaller([&] {
    for (int ms = 0; ms < 2000 && !done; ms += 10) {
      pthread_kill(waiter, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(holder);
  });
  const bool held = platform::WaitingFileLock(path, 60000).held();
  done = true;
  signaller.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_FALSE(held);
  EXPECT_TRUE(platform::WaitingFileLock(path, 0).held()) << "free, it is had at once";
}

TEST(FolderLock, HoldsTheFolderWithoutAddingAFile) {
  test_support::TempFolder folder;
  const int mine = platform::acquire_folder_lock(folder.path());
  ASSERT_GE(mine, 0);
  EXPECT_EQ(platform::acquire_folder_lock(folder.path()), -1);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  platform::release_lock(mine);
  const int again = platform::acquire_folder_lock(folder.path());
  EXPECT_GE(again, 0);
  platform::release_lock(again);

  testing::internal::CaptureStderr();
  const int missing = platform::acquire_folder_lock(folder.file("missing"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("not guarding"), std::string::npos);
  EXPECT_GE(missing, 0);
  platform::release_lock(missing);
}

}  // namespace
