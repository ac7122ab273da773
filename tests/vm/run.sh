#!/usr/bin/env bash
# Runs the win32 preset's tests (build-win32/, already built) inside a full-system emulator, for
# machines whose kernel cannot run 32-bit x86 code: a Debian kernel in qemu runs the host's own
# 32-bit Wine. Each test the guest ran becomes a ctest result here (build-win32/vm/report/).
# KVM when /dev/kvm opens, else software emulation; CORVANTIS_VM_ACCEL=tcg or kvm picks one.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$src/build-win32
vm=$build/vm
results=$vm/results
serial=$vm/serial.log
# A guest still running after this is taken for hung. A whole run takes 6-9 minutes without KVM.
guest_seconds=1500
guest_memory_mib=3072
kvm_probe_seconds=15

[ -f "$build/CTestTestfile.cmake" ] || { echo "run.sh: build the win32 preset first" >&2; exit 2; }
bash "$here/guest_image.sh" "$vm" || exit 1

# Whether KVM runs this kernel: opening /dev/kvm is not enough (some hosts' KVM runs only guests
# built for it, and a stock kernel hangs there before its first line), so boot it with an init that
# ends at once; the kernel then restarts and qemu ends.
kvm_runs_guest() {
  [ -c /dev/kvm ] && (exec 3<>/dev/kvm) 2>/dev/null || return 1
  local log=$vm/kvm_probe.log
  timeout --kill-after=5 "$kvm_probe_seconds" qemu-system-x86_64 -nodefaults -no-user-config \
    -display none -no-reboot -m 256 -accel kvm -cpu host -kernel "$vm/vmlinuz" \
    -initrd "$vm/initramfs.gz" -append "console=ttyS0 panic=-1 rdinit=/.busybox/true" \
    -serial "file:$log" </dev/null >/dev/null 2>&1 && grep -q 'Kernel panic' "$log"
}
accel=${CORVANTIS_VM_ACCEL:-}
[ -n "$accel" ] || { kvm_runs_guest && accel=kvm || accel=tcg; }
case $accel in
  kvm) accel_args=(-accel kvm -cpu host) ;;
  # With SMAP, the guest kernel oopses at an iret in 32-bit Wine under TCG.
  tcg) accel_args=(-accel tcg,thread=multi -cpu max,-smap) ;;
  *) echo "run.sh: CORVANTIS_VM_ACCEL is kvm or tcg, not '$accel'" >&2; exit 2 ;;
esac
cpus=$(nproc)
[ "$cpus" -le 4 ] || cpus=4

share_args=()
share() { # DIR TAG [,readonly=on]; qemu's option syntax doubles a comma inside a value.
  share_args+=(-virtfs "local,path=${1//,/,,},mount_tag=$2,security_model=none${3:-}")
}
for dir in usr etc var; do share "/$dir" "$dir" ,readonly=on; done
share "$src" src ,readonly=on
share "$build" build ,readonly=on
share "$results" results

rm -rf "$results"
mkdir -p "$results"
printf 'SRC=%q\nBUILD=%q\n' "$src" "$build" >"$results/job"

echo "Running the Windows tests in qemu ($accel, $cpus CPUs); the guest's console: $serial"
started=$(date +%s)
timeout --kill-after=10 "$guest_seconds" qemu-system-x86_64 -nodefaults -no-user-config \
  -display none -no-reboot -smp "$cpus" -m "$guest_memory_mib" "${accel_args[@]}" \
  -kernel "$vm/vmlinuz" -initrd "$vm/initramfs.gz" -append "console=ttyS0 quiet panic=-1" \
  -serial "file:$serial" "${share_args[@]}" </dev/null
qemu_status=$?
seconds=$(($(date +%s) - started))
case $qemu_status in
  0) outcome="the guest ran for $seconds s" ;;
  124 | 137) outcome="the guest was stopped after $guest_seconds s" ;;
  *) outcome="qemu ended with status $qemu_status after $seconds s" ;;
esac
echo "run.sh: $outcome"

/usr/bin/python3 "$here/report.py" "$results" "$serial" "$outcome" "$vm/report" || exit 1
ctest --test-dir "$vm/report" --output-on-failure
