#!/bin/sh
# test_ordinary.sh [pytest args...]
#
# The package on an ordinary (GIL) CPython, installed as a user installs it:
# a throwaway virtual environment ($QUORVEL_ORDINARY_VENV, default
# build/venv-ordinary) of $QUORVEL_ORDINARY_PYTHON (default: the
# machine's python3), `pip install .` with build isolation, then the package's
# tests there. Those include the stub check, mypy --strict on the package and
# the Dask scale-out test, whose dependencies have no free-threaded wheels.
set -eu
cd "$(dirname "$0")/.."
PY=${QUORVEL_ORDINARY_PYTHON:-python3}
VENV=${QUORVEL_ORDINARY_VENV:-build/venv-ordinary}
START=$(date +%s)

log() { printf '[ordinary] %s\n' "$*"; }
die() { printf '[ordinary] error: %s\n' "$*" >&2; exit 1; }

"$PY" -c 'import sys; assert sys.version_info >= (3, 11)' 2>/dev/null ||
  die "$PY is not CPython 3.11 or newer"
version=$("$PY" -c 'import sys, sysconfig; print(sys.version.split()[0] + ("t" if sysconfig.get_config_var("Py_GIL_DISABLED") else ""))')
log "fresh virtual environment of $PY ($version) in $VENV"
rm -rf "$VENV"
"$PY" -m venv "$VENV"
BIN=$VENV/bin
$BIN/python -m pip install -q --upgrade pip
log "pip install ."
$BIN/python -m pip install -q . || die "pip install . failed"
log "test tools"
$BIN/python -m pip install -q --only-binary=:all: -r requirements-dev.txt -r scripts/requirements-ordinary.txt
log "package ready in $(( $(date +%s) - START ))s; running the package tests"
$BIN/python -m pytest -q -p no:cacheprovider python/tests "$@"
