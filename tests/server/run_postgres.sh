#!/usr/bin/env bash
# Runs the service tests again on PostgreSQL: a throw-away server in a temporary folder, removed
# afterwards. Builds only the service's test target into the given build folder and leaves its
# configuration alone.
# usage: tests/server/run_postgres.sh BUILD_FOLDER
set -euo pipefail
build=${1:?usage: $0 BUILD_FOLDER}
source "$(dirname "$0")/postgres_server.sh"
cmake --build "$build" --target server_tests ludara-service ludara-service-admin
start_postgres
LUDARA_TEST_POSTGRES=$POSTGRES_CONNINFO "$build/tests/server/server_tests" --gtest_filter='*/postgres'
