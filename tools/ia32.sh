# shellcheck shell=bash
# Whether this machine's kernel runs 32-bit x86 programs; sourced, never run.
#
# Velmora.exe is 32-bit, and so is every Wine process that runs it. A 64-bit Linux kernel runs
# 32-bit programs only with its 32-bit emulation on: a kernel built without it, or started
# with ia32_emulation=off (some virtual machines' kernels are), refuses every one of them with
# "Exec format error", and no package can change that. The probe is the 32-bit C library's own
# loader, which the set-up installs with Wine's 32-bit half.

IA32_PROBE=/lib/ld-linux.so.2

# False only when the kernel refuses the probe itself; any other failure (the probe missing, say)
# is left to the 32-bit program that needs it, which then fails and says why.
kernel_runs_32bit() {
    local err
    err="$("$IA32_PROBE" --help 2>&1 >/dev/null)" && return 0
    [[ "$err" != *"Exec format error"* ]]
}

# One line for the reports of the scripts that cannot go on without it.
ia32_refused_reason() {
    echo "this machine's kernel runs no 32-bit x86 programs: $IA32_PROBE fails with" \
        "'Exec format error' (the kernel's 32-bit emulation is off; Linux turns it on with" \
        "ia32_emulation=on at boot)"
}
