#pragma once

#include <QDir>
#include <QTemporaryDir>

#include "memo_folder.h"

#include <optional>

// A fresh empty folder, made the working directory for as long as the object lives: the
// program keeps its files as relative names in the working directory. The folder it came from
// is the working directory again before the scratch folder is removed, whatever the test did
// in between. A test checks isReady() before relying on it.
class ScratchFolder {
public:
    ScratchFolder() : m_previous(QDir::currentPath())
    {
        m_ready = m_folder.isValid() && QDir::setCurrent(m_folder.path());
        m_memoFolder.emplace(m_folder.path());
    }
    ~ScratchFolder() { QDir::setCurrent(m_previous); }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool isReady() const { return m_ready; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }
    // The folder as the program takes it: the calendar's folder.
    mbp::MemoFolder &memoFolder() { return *m_memoFolder; }

private:
    QString m_previous;
    QTemporaryDir m_folder;
    bool m_ready = false;
    std::optional<mbp::MemoFolder> m_memoFolder;
};
