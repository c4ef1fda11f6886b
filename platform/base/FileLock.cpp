#include "platform/base/FileLock.h"

#include <cerrno>
#include <mutex>
#include <thread>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwel {

CFileLock::~CFileLock()
{
    Unlock();
}

void CFileLock::Unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // releases the lock
    m_fd = -1;
}

namespace {

// A lock file is the user's alone: mode 0600 whatever the umask. Another
// user who could open it could also hold its lock and so keep every run of
// the user out.
constexpr mode_t kLockMode = 0600;

// True when the open file is one that only this user can have opened: a
// regular file of the user that nobody else may read or write. A file that
// others could open may be held open by them already, whatever its mode is
// now, so it is not made private in place but replaced (ReplaceLockFile).
bool IsPrivateLockFile(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool IsOwnRegularFile(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// Puts a new, empty lock file of mode 0600 in the place of `path` (a file
// that others could open, a file of another user, a symbolic link, a pipe),
// by a rename, so that the name never lacks a file. False when the directory
// does not let us.
bool ReplaceLockFile(const std::string& path)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool made = ::fchmod(fd, kLockMode) == 0;
    ::close(fd);
    if (made && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

// True while `path` still names the file open as `fd`: another process may
// have replaced it between our open and our lock.
bool StillNamed(const std::string& path, int fd)
{
    struct stat named {};
    struct stat open {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

} // namespace

CFileLock::Outcome CFileLock::Lock(const std::string& path, std::chrono::steady_clock::time_point deadline)
{
    Unlock();
    m_error = 0;
    // Opening never waits (O_NONBLOCK: a pipe in the file's place) and never
    // follows a link; what is found is checked before it is locked.
    constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    int replaced = 0;
    for (;;) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, kLockMode);
        if (fd < 0)
            fd = ::open(path.c_str(), O_RDONLY | kFlags);  // a read-only directory or file of ours
        if (fd >= 0 && IsPrivateLockFile(fd)) {
            const Outcome outcome = LockOpenFile(fd, deadline);
            if (outcome != Outcome::locked || StillNamed(path, fd))
                return outcome;
            Unlock();  // replaced meanwhile: the lock of the file now named counts
            continue;
        }
        const int openError = errno;
        // Not the user's alone (or not openable at all): a new file takes its
        // place, a few times at most should others keep replacing it.
        if (replaced++ < 3 && ReplaceLockFile(path)) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        // A directory that takes no new file: a file of ours is made private
        // where it stands, which keeps out everyone who does not hold it open
        // already.
        if (fd >= 0 && IsOwnRegularFile(fd) && ::fchmod(fd, kLockMode) == 0)
            return LockOpenFile(fd, deadline);
        if (fd >= 0)
            ::close(fd);
        m_error = fd >= 0 ? EPERM : openError;
        return Outcome::unlockable;
    }
}

CFileLock::Outcome CFileLock::LockOpenFile(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return Outcome::locked;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_error = errno;
            ::close(fd);
            return Outcome::unlockable;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return Outcome::busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

namespace {

std::mutex& SourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

StoreLockPathSource& Source()
{
    static StoreLockPathSource source;
    return source;
}

} // namespace

StoreLockPathSource SetStoreLockPathSource(StoreLockPathSource source)
{
    std::lock_guard lock(SourceMutex());
    std::swap(Source(), source);
    return source;
}

std::string StoreLockPath()
{
    StoreLockPathSource source;
    {
        std::lock_guard lock(SourceMutex());
        source = Source();
    }
    return source ? source() : std::string();
}

} // namespace tarnwel
