# Sourced by the install tests: a tally of the faults a test finds, so that one run
# names all of them, and the ending that reports the tally.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Ends the test: status 1 with the tally after any failure, else the summary given.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
  fi
  echo "$*"
}
