#pragma once

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

// Runs check in a forked child, for what must not touch the test process itself: a lowered
// file size limit, another user, a mount of its own. Returns the child's verdict; false also
// when the child died.
inline bool inChild(const std::function<bool()> &check)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(check() ? 0 : 1);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
