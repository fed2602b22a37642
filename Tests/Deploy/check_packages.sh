#!/usr/bin/env bash
# Installs, runs, upgrades and purges the packages of a folder in a root of their own: an overlay over
# this system, where only they change something. Exit status 77, with the reason, where that cannot
# be had.
#   check_packages.sh FOLDER
set -euo pipefail

if [[ ${2-} != inside ]]; then
    unshare -m true 2>/dev/null || { echo "skipped: only root may have a root of its own"; exit 77; }
    exec unshare -m --propagation private "$0" "$(realpath "$1")" inside
fi

top=$(mktemp -d)
server=
trap 'stop; umount -l "$top"; rmdir "$top"' EXIT
mount -t tmpfs none "$top"
mkdir "$top"/{upper,work,root,packages}
root=$top/root
mount -t overlay -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" none "$root" ||
    { echo "skipped: no overlay over this system can be mounted"; exit 77; }
mount -t proc none "$root/proc"
mount --rbind /dev "$root/dev"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

inside() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
}

# What the root has otherwise than the system, but for the package manager's own files and logs.
changed() {
    local file
    find "$top/upper" \( -path '*/var/lib/dpkg' -o -path '*/var/cache' -o -path '*/var/log' \) -prune \
        -o -type f -size +0 ! -path "$top/upper/older/*" ! -path "$top/upper/newer/*" \
        ! -path '*/etc/*-' -print | while read -r file; do
        cmp -s "$file" "${file#"$top/upper"}" || echo "${file#"$top/upper"}"
    done
}

# Starts what the unit starts, as its user, and queries it.
serve_and_query() {
    local command port='' output
    command=$(sed -n '/^ExecStart=/,/[^\\]$/{s/^ExecStart=//;s/\\$//;p}' \
        "$root/usr/lib/systemd/system/qbx-cimserver.service" | tr -d '\n')
    inside install -d -o qbx-cimserver /var/lib/qbx-cimserver
    : >"$top/output"
    inside setpriv --reuid qbx-cimserver --regid qbx-cimserver --clear-groups --no-new-privs \
        env QBX_ARRAY_STATE=/var/lib/qbx-cimserver/state.json \
        sh -c "exec ${command/\$OPTIONS/--port 0}" >"$top/output" 2>&1 &
    server=$!
    while kill -0 "$server" 2>/dev/null; do
        port=$(sed -n 's|^ready: http://[^:]*:\([0-9]*\)/.*|\1|p' "$top/output")
        [[ -z $port ]] || break
        sleep 0.1
    done
    [[ -n $port ]] || fail "the service is not ready: $(cat "$top/output")"
    output=$(inside wbemcli -nl ein "http://admin:secret@127.0.0.1:$port/root/qbx:QBX_DriveCage" 2>&1) ||
        true
    [[ $output == *'Tag="cage0"'* ]] || fail "the service does not name the cages: $output"
    stop
}

stop() {
    [[ -n $server ]] || return 0
    pkill -P "$server" || true  # chroot has become the server
    wait "$server" || true
    server=
}

names=()
for deb in "$1"/*.deb; do
    names+=("$(dpkg-deb -f "$deb" Package)")
    dpkg-deb -R "$deb" "$top/older"
    sed -i 's/^Version: .*/Version: 0.0.1/' "$top/older/DEBIAN/control"
    dpkg-deb -b "$top/older" "$top/packages/" >/dev/null
    rm -r "$top/older"
done
cp -r "$1" "$root/newer"
cp -r "$top/packages" "$root/older"
rm -rf "${top:?}/packages"

echo "install: ${names[*]}"
inside sh -c 'dpkg -i /older/*.deb' >"$top/log" 2>&1 || fail "$(cat "$top/log")"
echo "admin:$(echo secret | inside qbx-cimserver --hash-password)" >>"$root/etc/qbx-cimserver/users"
serve_and_query
echo "upgrade"
inside sh -c 'dpkg -i /newer/*.deb' >"$top/log" 2>&1 || fail "$(cat "$top/log")"
inside grep -q ^admin: /etc/qbx-cimserver/users || fail "the upgrade loses the users"
serve_and_query
for deb in "$1"/*.deb; do
    version=$(dpkg-deb -f "$deb" Version) program=$(basename "$deb" | sed 's/_.*//;s/drivecage-//')
    [[ $program != qbx-cimserver && $program != qbx-provider ]] ||
        inside "$program" --version | grep -qx "$program $version" || fail "$program: not version $version"
done
echo "purge"
inside dpkg --purge "${names[@]}" >"$top/log" 2>&1 || fail "$(cat "$top/log")"
left=$(changed)
[[ -z $left ]] || fail "left behind: $left"
inside getent passwd qbx-cimserver && fail "the user is left"
echo "passed"
