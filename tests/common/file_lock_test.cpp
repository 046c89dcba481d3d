/*
 * Checks that a lock path has one holder at a time, first between two FileLock objects in one
 * process, then between a parent and a forked child. Success is read from both the returned Status
 * and held(). A busy lock reports Cond::locked, which is kept apart from other failures.
 */
#include "common/file_lock.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>

#include "support/temp_dir.h"

namespace irv {
namespace {

using test::TempDir;

TEST(FileLock, OneHolderAtATime) {
  TempDir dir;
  const std::string path = lock_file_for((dir / "NUM_PAR.MEM").string());
  EXPECT_EQ(path, (dir / "NUM_PAR.MEM.LCK").string());

  FileLock a, b;
  ASSERT_TRUE(FileLock::try_lock(path, a).ok());
  EXPECT_TRUE(a.held());
  Status s = FileLock::try_lock(path, b);
  EXPECT_EQ(s.cond(), Cond::locked);
  EXPECT_FALSE(b.held());

  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(FileLock::lock_for(path, 100, b).cond(), Cond::locked);
  // Only the lower bound is checked: a refused lock_for must have used its whole 100 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));

  a.unlock();
  EXPECT_FALSE(a.held());
  EXPECT_TRUE(FileLock::try_lock(path, b).ok());

  // Moving the lock keeps it held; destroying the holder frees it.
  {
    FileLock moved = std::move(b);
    EXPECT_TRUE(moved.held());
    EXPECT_EQ(FileLock::try_lock(path, a).cond(), Cond::locked);
  }
  EXPECT_TRUE(FileLock::lock(path, a).ok());
}

TEST(FileLock, ExcludesOtherProcessesUntilTheyEnd) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: stanowiska w procesach z fork()";
#else
  TempDir dir;
  const std::string path = (dir / "X.LCK").string();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    FileLock l;
    // The child leaves through _exit, which runs no destructors, so only the parent destroys dir.
    if (!FileLock::lock(path, l).ok()) _exit(1);
    char c = 'x';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    usleep(300 * 1000);
    _exit(0);  // ending the process releases the lock
  }
  char c;
  // Blocks until the child's byte arrives, which is sent only after it has the lock. The try below
  // therefore meets a held lock, within the child's 300 ms sleep.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  FileLock mine;
  EXPECT_EQ(FileLock::try_lock(path, mine).cond(), Cond::locked);
  // The blocking variant waits for the other process to go.
  EXPECT_TRUE(FileLock::lock_for(path, 5000, mine).ok());
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ready[0]);
  close(ready[1]);
#endif
}

TEST(FileLock, UnusableFolderIsAnErrorNotALock) {
  TempDir dir;
  dir.write_file("plik", "x");
  FileLock l;
  Status s = FileLock::try_lock((dir / "plik" / "X.LCK").string(), l);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.cond(), Cond::locked);
  EXPECT_FALSE(l.held());
}

}  // namespace
}  // namespace irv
