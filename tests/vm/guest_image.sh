#!/usr/bin/env bash
# Makes the test guest's kernel and initramfs in DIR: Debian's kernel and busybox-static, fetched
# with apt-get download and unpacked there (nothing is installed on this machine). Does nothing when
# DIR already holds both and they are newer than this script and the guest's init.
# Usage: guest_image.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
kernel=$dir/vmlinuz
initramfs=$dir/initramfs.gz
# What the guest needs as modules: the 9p shares over virtio-pci and the overlay on the build tree.
wanted_modules=(virtio_pci 9pnet_virtio 9p overlay)

up_to_date() {
  local out input
  for out in "$kernel" "$initramfs"; do
    for input in "$0" "$here/guest_init.sh"; do
      [ "$out" -nt "$input" ] || return 1
    done
  done
}
up_to_date && exit 0

fail() { echo "guest_image: $*" >&2; exit 1; }

work=$dir/unpacked
rm -rf "$work"
mkdir -p "$work/debs" "$work/root/.busybox" "$work/root/modules"

# The kernel package linux-image-amd64 names today, and busybox-static. Missing or old package
# lists (the archive has moved on since) are fetched again once.
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
kernel_package=
download() {
  kernel_package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-.*\)$/\1/p')
  [ -n "$kernel_package" ] &&
    (cd "$work/debs" && apt-get download -q "$kernel_package" busybox-static >/dev/null 2>&1)
}
download || { "${sudo[@]}" apt-get update -qq && download; } ||
  fail "apt-get download of the kernel (${kernel_package:-none named}) and busybox-static failed"

# Only the kernel image and the module directories the guest loads from.
dpkg-deb --fsys-tarfile "$work"/debs/linux-image-*.deb |
  tar -x -C "$work" --wildcards './boot/vmlinuz-*' './lib/modules/*/modules.builtin' \
    './lib/modules/*/kernel/drivers/virtio/*' './lib/modules/*/kernel/fs/*' \
    './lib/modules/*/kernel/net/9p/*'
dpkg-deb -x "$work"/debs/busybox-static_*.deb "$work/busybox"
busybox=$work/busybox/bin/busybox
cp "$busybox" "$work/root/.busybox/busybox"

module_tree=$(echo "$work"/lib/modules/*)
module_file() { find "$module_tree/kernel" \( -name "$1.ko" -o -name "${1//_/-}.ko" \) | head -n 1; }
# Each module after the ones it names in its depends= field; modules built into the kernel are
# skipped. The host has no depmod, and needs none: the order is all the guest's insmod needs.
loaded=()
add_module() {
  local name=$1 file dep
  [[ " ${loaded[*]} " == *" $name "* ]] && return 0
  file=$(module_file "$name")
  if [ -z "$file" ]; then
    grep -Eq "/(${name}|${name//_/-})\.ko\$" "$module_tree/modules.builtin" && return 0
    fail "no module $name in $kernel_package"
  fi
  for dep in $(tr '\0' '\n' <"$file" | sed -n 's/^depends=//p' | tr ',' ' '); do
    add_module "$dep"
  done
  loaded+=("$name")
  cp "$file" "$work/root/modules/$(printf '%02d' ${#loaded[@]})-$name.ko"
}
for module in "${wanted_modules[@]}"; do add_module "$module"; done

# The guest's root: busybox and the modules, mount points, and the host's links from / into /usr
# (Debian 12 keeps /bin, /lib and the rest in /usr).
root=$work/root
cp "$here/guest_init.sh" "$root/init"
chmod 755 "$root/init"
mkdir -p "$root"/{usr,etc,var,proc,sys,dev,tmp,run,root,results,mnt}
for link in bin sbin lib lib32 lib64 libx32; do
  [ -L "/$link" ] && ln -s "$(readlink "/$link")" "$root/$link"
done
[ -L "$root/bin" ] || fail "/bin is not a link into /usr: the guest needs a merged /usr"

cp "$work"/boot/vmlinuz-* "$kernel.new"
(cd "$root" && find . | LC_ALL=C sort | "$busybox" cpio -o -H newc -R 0:0 2>/dev/null) |
  gzip -1 >"$initramfs.new"
mv "$kernel.new" "$kernel"
mv "$initramfs.new" "$initramfs"
rm -rf "$work"
echo "guest_image: $kernel_package, modules ${loaded[*]}"
