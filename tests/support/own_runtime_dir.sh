#!/bin/sh
# Runs a test program with a runtime folder of its own (XDG_RUNTIME_DIR, mode 0700), made in
# the temporary folder and removed afterwards: Qt's windowing and the single-instance socket
# write there, and without one Qt would make /tmp/runtime-$USER and leave it behind.
#
#   own_runtime_dir.sh PROGRAM [ARGUMENTS...]
runtime=$(mktemp -d "${TMPDIR:-/tmp}/runtime.XXXXXX") || exit 1
XDG_RUNTIME_DIR=$runtime "$@"
status=$?
rm -rf "$runtime"
exit $status
