#include "platform/base/FileLock.h"

#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnwel {
namespace {

using Outcome = CFileLock::Outcome;
using Clock = std::chrono::steady_clock;

// Two locks of one file conflict also inside one process (as the window's
// run and its vacuum would), for the whole wait; the lock is free once its
// holder lets go.
TEST(FileLockTest, ASecondLockWaitsInVainWhileTheFirstIsHeldAndGetsItOnceReleased)
{
    test::CTemporaryDirectory dir;
    const std::string path = dir.Path("run.lock");
    CFileLock first;
    ASSERT_EQ(first.Lock(path, Clock::now()), Outcome::locked);
    CFileLock second;
    const auto start = Clock::now();
    EXPECT_EQ(second.Lock(path, start + std::chrono::milliseconds(150)), Outcome::busy);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_FALSE(second.Held());

    first.Unlock();
    EXPECT_EQ(second.Lock(path, Clock::now()), Outcome::locked);
    EXPECT_TRUE(second.Held());
    EXPECT_EQ(CFileLock().Lock(dir.Path("missing/run.lock"), Clock::now()), Outcome::unlockable);
}

// A program started while the lock is held (the wizard) does not keep it,
// and a holder that is killed leaves it behind free.
TEST(FileLockTest, TheLockStaysWithNoOtherProgramAndGoesWithAKilledHolder)
{
    test::CTemporaryDirectory dir;
    const std::string path = dir.Path("run.lock");
    {
        CFileLock held;
        ASSERT_EQ(held.Lock(path, Clock::now()), Outcome::locked);
        pid_t started = -1;
        char sleepProgram[] = "sleep";
        char seconds[] = "60";
        char* arguments[] = {sleepProgram, seconds, nullptr};
        ASSERT_EQ(::posix_spawnp(&started, "sleep", nullptr, nullptr, arguments, environ), 0);
        held.Unlock();
        EXPECT_EQ(CFileLock().Lock(path, Clock::now()), Outcome::locked);
        ::kill(started, SIGKILL);
        ::waitpid(started, nullptr, 0);
    }

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        CFileLock lock;
        const char answer = lock.Lock(path, Clock::now()) == Outcome::locked ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');
    EXPECT_EQ(CFileLock().Lock(path, Clock::now()), Outcome::busy);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(CFileLock().Lock(path, Clock::now()), Outcome::locked);
}

// Another local user, as a child process that gives up root: `act` runs
// there and answers one byte; the child then stays (holding what it opened)
// until it is killed.
class COtherUser {
public:
    static constexpr uid_t kNobody = 65534;

    explicit COtherUser(const std::function<char()>& act)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            char answer = 'u';  // could not become the other user
            if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
                answer = act();
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        if (::read(ready[0], &m_answer, 1) != 1)
            m_answer = 0;
        ::close(ready[0]);
    }
    ~COtherUser()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    char Answer() const { return m_answer; }

private:
    pid_t m_pid = -1;
    char m_answer = 0;
};

bool MakeFile(const std::string& path, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    return fd >= 0 && ::fchmod(fd, mode) == 0 && ::close(fd) == 0;
}

// Another local user who opens the lock file and holds a lock on it never
// keeps the user's runs out: the lock file is 0600 whatever the umask, and
// one that others could open (an earlier version's 0644 file, another user's
// file) or that is no file of ours at all (a link, a pipe) is replaced by a
// private one before it is locked; what a link pointed to stays untouched.
TEST(FileLockTest, OnlyTheUserCanHoldTheLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    test::CTemporaryDirectory dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);  // a home others may enter
    const std::string path = dir.Path("run.lock");
    const auto expectPrivate = [&] {
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(info.st_uid, ::geteuid());
    };

    const mode_t previous = ::umask(0);
    {
        CFileLock lock;
        EXPECT_EQ(lock.Lock(path, Clock::now()), Outcome::locked);
    }
    ::umask(previous);
    expectPrivate();
    // Another user can no longer open it, so cannot hold it.
    EXPECT_EQ(COtherUser([&] { return ::open(path.c_str(), O_RDONLY) < 0 ? 'n' : 'y'; }).Answer(), 'n');

    const std::string victim = dir.Path("victim");
    std::ofstream(victim) << "kept";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"0644 file of ours", [&] { ASSERT_TRUE(MakeFile(path, 0644)); }},
        {"another user's file",
         [&] {
             ASSERT_TRUE(MakeFile(path, 0600));
             ASSERT_EQ(::chown(path.c_str(), COtherUser::kNobody, COtherUser::kNobody), 0);
         }},
        {"symbolic link", [&] { ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0); }},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path.c_str());
        c.make();
        // The other user holds a lock on whatever stands there now (where
        // it can open it).
        const COtherUser holder([&] {
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'h' : 'n';
        });
        ASSERT_NE(holder.Answer(), 'u');
        CFileLock lock;
        const auto start = Clock::now();
        EXPECT_EQ(lock.Lock(path, start + std::chrono::milliseconds(500)), Outcome::locked);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(400));
        expectPrivate();
    }
    std::string kept;
    std::getline(std::ifstream(victim), kept);
    EXPECT_EQ(kept, "kept");

    // An own private lock file is locked where it stands: two holders still
    // exclude each other.
    CFileLock first;
    ASSERT_EQ(first.Lock(path, Clock::now()), Outcome::locked);
    EXPECT_EQ(CFileLock().Lock(path, Clock::now() + std::chrono::milliseconds(50)), Outcome::busy);
}

} // namespace
} // namespace tarnwel
