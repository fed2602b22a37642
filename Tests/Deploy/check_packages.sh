#!/usr/bin/env bash
# Installs, runs, upgrades and removes the packages of a folder in a root of their own: an overlay over
# this system, where only they change something. Exit status 77, with the reason, where that cannot
# be had.
#   check_packages.sh FORMAT FOLDER    FORMAT: deb or rpm; FOLDER/older has an older version of them
set -euo pipefail

if [[ ${3-} != inside ]]; then
    unshare -m true 2>/dev/null || { echo "SKIPPED: only root may have a root of its own"; exit 77; }
    exec unshare -m --propagation private "$0" "$1" "$(realpath "$2")" inside
fi

format=$1
packages=("$2"/*."$format")
top=$(mktemp -d)
server=
trap 'stop; umount -l "$top"; rmdir "$top"' EXIT
mount -t tmpfs none "$top"
mkdir "$top"/{upper,work,root}
root=$top/root
mount -t overlay -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" none "$root" ||
    { echo "SKIPPED: no overlay over this system can be mounted"; exit 77; }
mount -t proc none "$root/proc"
mount --rbind /dev "$root/dev"
mkdir -p "$root/packages"
mount --bind "$2" "$root/packages"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

inside() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
}

# ---- What the package managers do: deb_ and rpm_ ----

deb_name() { dpkg-deb -f "$1" Package; }
deb_version() { dpkg-deb -f "$1" Version; }
deb_install() { inside sh -c "dpkg -i $1/*.deb"; }
deb_remove() { inside dpkg --purge "$@"; }
deb_verify() { inside dpkg --verify "$@"; }

# The database of this root is empty: nothing that packages depend on is in it.
rpm_in_root() { inside rpm --dbpath /rpmdb "$@"; }
rpm_name() { rpm -qp --qf '%{NAME}' "$1"; }
rpm_version() { rpm -qp --qf '%{VERSION}' "$1"; }
rpm_install() { inside sh -c "rpm --dbpath /rpmdb -U --nodeps $1/*.rpm"; }
rpm_remove() { rpm_in_root -e "$@"; }
rpm_verify() { rpm_in_root -V --nodeps "$@"; }

# ---- Steps ----

# Each library and file that the packages depend on is there, or of the CIM server.
check_requirements() {
    local capability libraries
    libraries=$(ldconfig -p)
    while read -r capability; do
        case $capability in
            /*) [[ -e ${capability%% *} ]] ;;
            libpeg*) ;;
            lib*.so*) grep -q "^[[:space:]]*${capability%%(*} " <<<"$libraries" ;;
        esac || fail "needed by a package, and not to be had: $capability"
    done < <(rpm -qp --requires "${packages[@]}")
    ! rpm -qp --provides "${packages[@]}" | grep '\.so' || fail "a private library is for everybody"
}

# What the root has otherwise than the system, but for the package manager's own files, logs and users.
changed() {
    local file
    find "$top/upper" \( -path '*/var/lib/dpkg' -o -path '*/var/cache' -o -path '*/var/log' \
        -o -path '*/rpmdb' -o -path '*/etc/*-' -o -regex '.*/etc/\(passwd\|group\|shadow\|gshadow\|subuid\|subgid\)' \) \
        -prune -o \( -type f -size +0 -o -type l \) -print | while read -r file; do
        cmp -s "$file" "${file#"$top/upper"}" || echo "${file#"$top/upper"}"
    done | sort | xargs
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

# Does it with the package manager, whose output only a failure needs.
manage() {
    "${format}_$1" "${@:2}" >"$top/log" 2>&1 || fail "$(cat "$top/log")"
}

[[ $format != rpm ]] || check_requirements
names=()
for package in "${packages[@]}"; do
    names+=("$("${format}_name" "$package")")
done
echo "install: ${names[*]}"
manage install /packages/older
manage verify "${names[@]}"
echo "admin:$(echo secret | inside qbx-cimserver --hash-password)" >>"$root/etc/qbx-cimserver/users"
serve_and_query
echo "upgrade"
manage install /packages
manage verify "${names[@]}"
inside grep -q ^admin: /etc/qbx-cimserver/users || fail "the upgrade loses the users"
serve_and_query
version=$("${format}_version" "${packages[0]}")
for program in qbx-cimserver qbx-enclosure qbx-provider; do
    ! inside sh -c "command -v $program" >/dev/null || inside "$program" --version |
        grep -qx "$program $version" || fail "$program: not version $version"
done
echo "remove"
manage remove "${names[@]}"
leaves=
if [[ $format == rpm ]]; then
    leaves=/etc/qbx-cimserver/users  # and the user
elif inside getent passwd qbx-cimserver; then
    fail "the user is left"
fi
[[ $(changed) == "$leaves" ]] || fail "left behind: $(changed), expected: $leaves"
echo "passed"
