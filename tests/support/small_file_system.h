#pragma once

#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A tmpfs of 16 KiB attached nowhere: the test reaches it through its descriptor alone, so no
// other process sees it and no mount namespace is needed; it goes with the descriptor. Making
// one needs root (CAP_SYS_ADMIN); why it failed is in errno and failedStep(). With inodes, it
// holds at most that many files and folders, its root included; a hard link counts as one.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const char *inodes = nullptr)
    {
        const int context = fsopen("tmpfs", FSOPEN_CLOEXEC);
        if (context < 0) {
            m_failedStep = "fsopen(tmpfs)";
            return;
        }
        if (fsconfig(context, FSCONFIG_SET_STRING, "size", "16k", 0) != 0 ||
            (inodes && fsconfig(context, FSCONFIG_SET_STRING, "nr_inodes", inodes, 0) != 0) ||
            fsconfig(context, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) != 0)
            m_failedStep = "a tmpfs of 16 KiB";
        else if ((m_mounted = fsmount(context, FSMOUNT_CLOEXEC, 0)) < 0)
            m_failedStep = "fsmount";
        const int error = errno;
        ::close(context);
        errno = error;
        if (m_mounted >= 0 && !QFileInfo(path()).isDir())
            m_failedStep = "the small file system through /proc/self/fd";
    }
    ~SmallFileSystem()
    {
        if (m_mounted >= 0)
            ::close(m_mounted);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isReady() const { return m_failedStep == nullptr; }
    const char *failedStep() const { return m_failedStep; }
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_mounted); }
    // As a disk that fails is remounted read-only under the program's feet.
    bool makeReadOnly()
    {
        mount_attr attributes{};
        attributes.attr_set = MOUNT_ATTR_RDONLY;
        return mount_setattr(m_mounted, "", AT_EMPTY_PATH, &attributes, sizeof attributes) == 0;
    }

private:
    int m_mounted = -1;
    const char *m_failedStep = nullptr;
};
