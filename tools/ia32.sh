# shellcheck shell=bash
# Whether this machine runs 32-bit x86 programs; sourced, never run.
#
# The 32-bit Velmora.exe, and every Wine process that runs it, is 32-bit. A 64-bit Linux kernel
# runs 32-bit programs only with its 32-bit emulation on: a kernel built without it, or started
# with ia32_emulation=off (some virtual machines' kernels are), refuses every one of them with
# "Exec format error", and no package can change that. A system call filter that lets only the
# native calls through (systemd's SystemCallArchitectures=native, some sandboxes, and
# tools/no-ia32/run.sh) kills a 32-bit program at its first call instead. The probe is the 32-bit
# C library's own loader, which the set-up installs with Wine's 32-bit half. The x86-64 build and
# Wine's 64-bit half need neither.

IA32_PROBE=/lib/ld-linux.so.2
IA32_REFUSAL=""

# False only when the probe itself is refused in one of those two ways; any other failure (the
# probe missing, say) is left to the 32-bit program that needs it, which then fails and says why.
kernel_runs_32bit() {
    local err rc=0
    err="$("$IA32_PROBE" --help 2>&1 >/dev/null)" || rc=$?
    IA32_REFUSAL=""
    if [ $rc != 0 ] && [[ "$err" == *"Exec format error"* ]]; then
        IA32_REFUSAL=exec
    elif [ $rc = $((128 + 31)) ]; then
        IA32_REFUSAL=sigsys
    fi
    [ -z "$IA32_REFUSAL" ]
}

# One line for the reports of the scripts that cannot go on without it.
ia32_refused_reason() {
    kernel_runs_32bit || true
    if [ "$IA32_REFUSAL" = sigsys ]; then
        echo "this machine runs no 32-bit x86 programs: $IA32_PROBE is killed at its first system" \
            "call (SIGSYS: a filter lets only 64-bit system calls through)"
    else
        echo "this machine's kernel runs no 32-bit x86 programs: $IA32_PROBE fails with" \
            "'Exec format error' (the kernel's 32-bit emulation is off; Linux turns it on with" \
            "ia32_emulation=on at boot)"
    fi
}
