#!/usr/bin/env bash
# The whole suite under the address, leak and undefined-behaviour sanitizers, in build-asan.
# Slow (a build of its own, three jobs at a time): not part of tools/test.sh's plain run.
exec env QUILM_SANITIZE=address,undefined bash "$(dirname "$0")/test.sh" "$@"
