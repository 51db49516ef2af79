#!/usr/bin/env bash
# Every value-parameterised case has a printable name: a listed test whose
# parameter gtest can only dump as raw bytes (which hold addresses) would get
# a different name on every build.
#   check_test_names.sh TEST_PROGRAM...
set -u
status=0
for prog in "$@"; do
  list=$("$prog" --gtest_list_tests) || { echo "$prog: cannot list its tests"; status=1; continue; }
  bad=$(echo "$list" | grep -E 'byte object <' )
  if [ -n "$bad" ]; then
    echo "$(basename "$prog"): parameters without a printable name:"
    echo "$bad" | head -5
    status=1
  fi
done
[ $status -eq 0 ] && echo "test names: every parameter prints"
exit $status
