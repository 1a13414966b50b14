# The closing line of a CI log: CTest's summaries of every pass added up,
# with the tests CTest skipped or found disabled counted apart from those
# that passed. Exit status 1 when a test failed or no pass reported at all.
/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
/^[ \t]*[0-9]+ - .* \((Skipped|Disabled)\)$/ { skipped++ }
END {
    printf "ci: %d passed, %d failed, %d skipped\n", total - failed - skipped, failed, skipped
    exit failed > 0 || total == 0
}
