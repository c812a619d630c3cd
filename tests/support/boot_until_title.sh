# Sourced by the boot smoke scripts.
# boot_until_title PROGRAM: runs the program in the current folder (its output in out.txt and err.txt)
# until the title shows or it ends, then interrupts it (Ctrl-C closes it in order, as the frame limit
# does); `status` is its exit status.
boot_until_title() {
    "$1" > out.txt 2> err.txt &
    local pid=$!
    while kill -0 "$pid" 2>/dev/null && ! grep -q "Title screen shown." out.txt; do
        sleep 0.2
    done
    kill -INT "$pid" 2>/dev/null || true
    status=0
    wait "$pid" || status=$?
}

fail() {
    tail -40 out.txt
    tail -40 err.txt
    echo "$1"
    exit 1
}
