#pragma once

#include <QString>

namespace mbp {

struct OutputTarget {
    QString path;          // where a write of the file named would land, absolute
    bool inFolder = false; // whether that lies in the folder or anywhere below it
};

// Follows fileName (relative: to the working directory) through symbolic links, dangling ones
// too, to the file a write would create or replace, and tells whether it lies in folder. The
// folder is recognised by its identity (device and inode), so no other name of it, through a
// link or a bind mount, slips through.
OutputTarget resolveOutputTarget(const QString &fileName, const QString &folder);

} // namespace mbp
