#!/usr/bin/env bash
# Runs one test process in a home of its own: settings, desktop entries, MIME
# files, caches and the single-instance socket stay in the build tree, and
# test cases that CTest runs side by side do not meet in the same files.
#
#   TestEnv.sh BASE [VAR=VALUE...] PROGRAM [ARGS...]
set -u
base=$1
shift
mkdir -p "$base"
home=$(mktemp -d "$base/run.XXXXXX") || exit 1
mkdir -p "$home/config" "$home/data" "$home/cache"
mkdir -m 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/runtime
env "$@"
rc=$?
rm -rf "$home"
exit $rc
