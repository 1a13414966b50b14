# The figures of a `make soak` run, read from its CTest log (-V): one line
# per round of each kill and concurrency test, then the totals of all
# rounds. Exit status 1 when a test failed, a round found a torn file, a
# lost write or a partial read, or no round reported at all.
function numbers(line, keyword, f) {
    sub(".*" keyword " ", "", line)
    return split(line, f, /[^0-9]+/)
}
/ kills: [0-9]+ made/ {
    numbers($0, "kills:", f)
    killRounds++; kills += f[1]; inWriteBack += f[2]; torn += f[3]
    printf "kills    round %4d: %d made, %d inside a write-back, %d torn files\n", killRounds, f[1], f[2], f[3]
}
/ captures: [0-9]+ writers/ {
    numbers($0, "captures:", f)
    captureRounds++; captures += f[1] * f[2]; lost += f[3]; sections += f[4]; captureReads += f[5]; partial += f[6]
    printf "captures round %4d: %d writers x %d, %d of %d sections lost; %d reads, %d saw a partial file\n", \
        captureRounds, f[1], f[2], f[3], f[4], f[5], f[6]
}
/ apply -o: [0-9]+ writers/ {
    numbers($0, "-o:", f)
    applyRounds++; applies += f[1] * f[2]; failedApplies += f[3]; applyReads += f[4]; mixed += f[5]
    printf "apply -o round %4d: %d writers x %d runs, %d failed; %d reads, %d saw an empty or mixed file\n", \
        applyRounds, f[1], f[2], f[3], f[4], f[5]
}
/tests passed, [0-9]+ tests failed out of/ { failedTests += $4; ctestSummaries++ }
/^The following tests FAILED:/ { listing = 1; next }
listing && /^[ \t]+[0-9]+ - / { print "FAILED:" $0 }
END {
    printf "soak: %d kills (%d inside a write-back) in %d rounds, %d torn files; " \
        "%d captures by concurrent writers in %d rounds, %d of %d sections lost, %d reads, %d saw a partial file; " \
        "%d apply -o runs into one file in %d rounds, %d failed, %d reads, %d saw an empty or mixed file\n", \
        kills, inWriteBack, killRounds, torn, captures, captureRounds, lost, sections, captureReads, partial, \
        applies, applyRounds, failedApplies, applyReads, mixed
    bad = failedTests > 0 || ctestSummaries == 0 || killRounds == 0 || captureRounds == 0 || applyRounds == 0 \
        || torn + lost + partial + failedApplies + mixed > 0
    if (bad)
        printf "soak: FAILED (%d tests failed; the whole log is in %s)\n", failedTests, FILENAME
    exit bad
}
