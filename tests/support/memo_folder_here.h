#pragma once

#include "memo_folder.h"

#include <QDir>

#include <map>
#include <memory>

// The calendar's folder as the program takes it when started in the working directory: for
// tests that work in a scratch folder made the working directory. One object per path, kept
// for the whole test program, so a storage owner may hold on to it.
inline mbp::MemoFolder &hereFolder()
{
    static std::map<QString, std::unique_ptr<mbp::MemoFolder>> folders;
    std::unique_ptr<mbp::MemoFolder> &folder = folders[QDir::currentPath()];
    if (!folder)
        folder = std::make_unique<mbp::MemoFolder>(QDir::currentPath());
    return *folder;
}
