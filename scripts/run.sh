#!/usr/bin/env bash
# Installs what is missing, builds and starts Quorvex.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" -DQUORVEX_TESTS=OFF
exec "$top/build/src/app/quorvex"
