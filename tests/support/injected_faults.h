#pragma once

// Faults of the file system that a test cannot bring about for real, injected by defining the
// C library's functions in the test program itself: the storage library's calls reach these,
// which pass on to the C library's own unless a fault is armed. Include it in one file of a
// test program only.

#include <cerrno>
#include <cstdio>
#include <functional>
#include <utility>

#include <dlfcn.h>

// A disk that reports its error only when the data is synced.
inline bool failNextSync = false;
// Runs once, at the next sync of a file's data: for what must happen while a save is under
// way, after its temporary file was made and before it takes the file's place.
inline std::function<void()> atNextSync;
extern "C" int fdatasync(int fd)
{
    if (atNextSync)
        std::exchange(atNextSync, nullptr)();
    if (failNextSync) {
        failNextSync = false;
        errno = EIO;
        return -1;
    }
    using Sync = int (*)(int);
    static const auto real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fdatasync"));
    return real(fd);
}

// A folder whose sync fails: the test's own fsync, which the directory sync reaches.
inline bool failNextDirectorySync = false;
extern "C" int fsync(int fd)
{
    if (failNextDirectorySync) {
        failNextDirectorySync = false;
        errno = EIO;
        return -1;
    }
    using Sync = int (*)(int);
    static const auto real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

// A file system that cannot swap two files (as some network and FUSE ones cannot).
inline bool cannotSwap = false;
// A folder where no new name may be made (renaming over an existing one still works).
inline bool refuseNewNames = false;
// A file system that can swap two files but has no rename that never replaces.
inline bool cannotRenameWithoutReplacing = false;
// Runs once, just before the next renameat2 that is not a swap: for what another program
// does between a save's failed swap and its next try to put its file in place.
inline std::function<void()> beforeNextRenameButASwap;
extern "C" int renameat2(int fromDir, const char *from, int toDir, const char *to,
                         unsigned int flags) noexcept
{
    if (flags != RENAME_EXCHANGE && beforeNextRenameButASwap)
        std::exchange(beforeNextRenameButASwap, nullptr)();
    if ((cannotSwap && flags != 0) || (cannotRenameWithoutReplacing && flags == RENAME_NOREPLACE)) {
        errno = EINVAL;
        return -1;
    }
    if (refuseNewNames && flags == RENAME_NOREPLACE) {
        errno = EACCES;
        return -1;
    }
    using Rename = int (*)(int, const char *, int, const char *, unsigned int);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    return real(fromDir, from, toDir, to, flags);
}
