#!/bin/sh
# stage-sysroot.sh [--reset] BUILD_DIR ROOT [FIXTURE_DIR]
#
# Lays out a complete system root for the stack: the built libraries in
# usr/local/lib, the configuration in conf and etc, the harmless shell tools
# the providers call in bin (with the TFTP client and the firmware
# flasher), stand-ins that do nothing for the dangerous ones (reboot, mount,
# firewall, sibling daemons; the command log shows what was asked of them)
# and a date on the simulated BMC's clock, so nothing the stack runs can
# reach the machine.  ROOT and BUILD_DIR may be any folders whose paths hold
# no line break.
#
# The root's state -- the data store, the simulated BMC (accounts, settings,
# SEL, boot order, clock), the indication subscriptions and the stand-ins'
# state files -- comes from the fixture (default: fixtures/default) only
# when the root has none: when it is first staged, or with --reset, which
# first empties the root (all but the lock of the stack that stages it,
# .stack.lock, see run.sh).  Any later staging keeps that state and checks
# it first: a store made by an older build, or a damaged one, stops the
# staging with the reason and the way out (--reset), and the root is left
# as it was, for inspection.  A seeding marks its start and its end
# (var/lib/stack/seeding, var/lib/stack/seeded), so one cut short (SIGTERM)
# is done again at the next staging instead of being used.
set -eu
reset=no
if [ "${1:-}" = --reset ]; then
  reset=yes
  shift
fi
if [ $# -lt 2 ]; then
  echo "usage: stage-sysroot.sh [--reset] BUILD_DIR ROOT [FIXTURE_DIR]" >&2
  exit 2
fi
# Any folder name is carried (the root's tools find their root from their
# own place, and nothing pastes a path into a script) but a line break,
# which the stack's files of one line per entry cannot hold.
nl='
'
case $1$2 in
  *"$nl"*)
    echo "stage-sysroot.sh: a path with a line break cannot be used: choose another folder than '$2' (build '$1')" >&2
    exit 1 ;;
esac
build=$(CDPATH='' cd -- "$1" && pwd -P)
root=$2
src=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd -P)
fixture=${3:-$src/fixtures/default}

# A root the stack cannot write to is said in one line, with what to do.
if ! mkdir -p -- "$root" 2>/dev/null || ! probe=$(mktemp "$root/.staging.XXXXXX" 2>/dev/null); then
  echo "stage-sysroot.sh: cannot write to the system root $root: make it writable, or choose another folder (./run.sh --root DIR)" >&2
  exit 1
fi
rm -f "$probe"
root=$(CDPATH='' cd -- "$root" && pwd -P)
state=$root/var/lib/stack

# What the root's state is: "none" (nothing seeded yet, or a seeding cut
# short), "kept" (seeded, to be checked), or "unmarked" (stores that no
# seeding of this kind marked: a root staged by an older build).
state_of_root() {
  if [ -e "$state/seeding" ]; then
    echo none
  elif [ -e "$state/seeded" ]; then
    echo kept
  elif [ -e "$root/conf/smash/main.db" ] || [ -e "$root/conf/smash/smash.db" ] ||
       [ -e "$root/conf/bmcsim/bmc.db" ]; then
    echo unmarked
  else
    echo none
  fi
}

refuse_state() {
  echo "stage-sysroot.sh: cannot use the state of the system root $root: $1." >&2
  echo "stage-sysroot.sh: its files are left as they are; ./run.sh --reset (or stage-sysroot.sh --reset) starts the root afresh from the fixture, dropping what was set in it" >&2
  exit 1
}

# --reset empties a staged root (or an empty folder), keeping only the lock
# of the stack that stages it; any other folder is refused, never emptied.
if [ $reset = yes ]; then
  if [ -n "$(find "$root" -mindepth 1 -maxdepth 1 ! -name .stack.lock -print -quit)" ] &&
     [ ! -d "$state" ] && [ ! -d "$root/conf/smash" ] && [ ! -d "$root/conf/bmcsim" ]; then
    echo "stage-sysroot.sh: $root does not look like a staged system root; --reset empties only those" >&2
    exit 1
  fi
  find "$root" -mindepth 1 -maxdepth 1 ! -name .stack.lock -exec rm -rf {} +
fi

# A kept state is checked before anything in the root changes.
seed=no
case $(state_of_root) in
  none) seed=yes ;;
  unmarked) refuse_state "it was staged by an older build, whose stores this build does not check" ;;
  kept)
    for check in smashstore-seed bmcsim-seed; do
      [ -x "$build/bin/$check" ] || continue
      if ! why=$(BMC_SYSROOT=$root "$build/bin/$check" --check 2>&1); then
        refuse_state "$why"
      fi
    done
    ;;
esac

mkdir -p "$root/usr/local/lib" "$root/usr/local/bin" "$root/bin" "$root/sbin" "$root/conf" \
         "$root/etc/ssh" "$root/etc/init.d" "$root/etc/defconfig" "$root/tmp" "$root/mnt" \
         "$root/proc/hexaloom/Helper" "$root/var/log"

# put FROM TO [MODE]: copies FROM to TO through a temporary file renamed
# into place, so that a staging cut short leaves TO whole or as it was, and
# a program still running from TO (a ps of a stack going down) never blocks
# the copy.
put() {
  mkdir -p "$(dirname "$2")"
  (umask 077 && cp -p "$1" "$2.staging")
  [ -z "${3:-}" ] || chmod "$3" "$2.staging"
  mv -f "$2.staging" "$2"
}
# copy_missing FROM TO [MODE]: a file of the fixture's, put at TO when the
# root has none there yet.
copy_missing() { [ -e "$2" ] || put "$@"; }

# Libraries: links into the build tree, so a rebuild needs no restaging.
for lib in "$build"/lib/lib*.so; do
  [ -e "$lib" ] || continue
  ln -sf "$lib" "$root/usr/local/lib/$(basename "$lib")"
done

# Harmless tools the providers run, taken from the machine.
for tool in sh grep rm cp touch cat echo sleep mkdir ls; do
  path=$(command -v "$tool" 2>/dev/null || true)
  [ -n "$path" ] && ln -sf "$path" "$root/bin/$tool"
done

# The process tools see only this root's daemons: ps lists them, killall
# signals them, start-daemon starts a daemon stand-in confined to the root.
# ps is the compiled root-daemons, which answers for the root it is copied
# into (a copy, not a link: it finds its root by its own place) and also
# answers the shell tools' questions (tools/sysroot/daemon-lib.sh).  The
# shell tools, copied as they are, also find the root by their own place,
# and run the build's programs through links in the root (the daemons from
# /usr/local/sbin, outside the commands' PATH).  The CLP server daemon's
# stand-in starts through start-daemon.  The pipe holder keeps the alert
# pipes readable while their daemons restart (run.sh).
mkdir -p "$root/usr/libexec" "$root/var/run" "$root/usr/local/sbin"
install_tool() { put "$src/tools/sysroot/$1" "$2" "$3"; }
put "$build/bin/root-daemons" "$root/bin/ps"
put "$build/bin/root-daemons" "$root/usr/libexec/root-daemons"
install_tool daemon-lib.sh "$root/usr/libexec/daemon-lib.sh" 644
ln -sf "$build/bin/logstamp" "$root/usr/libexec/logstamp"
ln -sf "$build/bin/pipeholder" "$root/usr/libexec/pipeholder"
install_tool killall "$root/bin/killall" 755
install_tool start-daemon "$root/sbin/start-daemon" 755
install_tool clpshelld "$root/usr/local/bin/clpshelld" 755
ln -sf "$build/bin/clpshelld" "$root/usr/local/sbin/clpshelld"
# The daemons run.sh keeps running are started, and started again, by
# start-kept; cimomd runs from /usr/local/sbin.
install_tool start-kept "$root/usr/libexec/start-kept" 755
ln -sf "$build/bin/cimomd" "$root/usr/local/sbin/cimomd"
# The SNMP agent with the sensor module, on its own configuration and state;
# what it shows is the module's subtree, below the build's enterprise number.
# The MIB modules that name those objects go to /usr/share/snmp/mibs.
mkdir -p "$root/etc/snmp" "$root/var/lib/snmp" "$root/usr/share/snmp/mibs"
install_tool snmpd "$root/usr/local/bin/snmpd" 755
enterprise=$(sed -n 's/^ZOQ_ENTERPRISE_NUMBER:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null) || true
if [ -z "$enterprise" ]; then
  echo "stage-sysroot.sh: no ZOQ_ENTERPRISE_NUMBER in $build/CMakeCache.txt" >&2
  exit 1
fi
sed -e "s|@ENTERPRISE@|$enterprise|g" "$src/tools/sysroot/snmpd.conf" > "$root/etc/snmp/snmpd.conf"
for mib in "$build"/share/snmp/mibs/*.txt; do
  [ -e "$mib" ] || continue
  ln -sf "$mib" "$root/usr/share/snmp/mibs/$(basename "$mib")"
done

# The TFTP client that downloads firmware images: the real one, since a
# download only writes the file it is given (under the root).
path=$(command -v atftp 2>/dev/null || true)
[ -n "$path" ] && ln -sf "$path" "$root/bin/atftp"
# The flasher a firmware update runs.
[ -x "$build/bin/cimflasher" ] && ln -sf "$build/bin/cimflasher" "$root/usr/local/bin/cimflasher"

# The redirection daemons' stand-in runs under each daemon's name from
# /usr/local/sbin (outside the commands' PATH): the KVM server kvmhostd,
# started and stopped by its init script, and the serial-over-LAN session
# solbridge and the console conterm, each started by its /usr/local/bin
# starter.
for daemon in kvmhostd solbridge conterm; do
  ln -sf "$build/bin/redirectiond" "$root/usr/local/sbin/$daemon"
done
install_tool kvmhostd.sh "$root/etc/init.d/kvmhostd.sh" 755
install_tool session-daemon "$root/usr/local/bin/solbridge" 755
install_tool session-daemon "$root/usr/local/bin/conterm" 755

# The mail alert daemon runs from /usr/local/sbin, with its client settings
# in /conf/alertmaild.conf, owner read and write only since they hold a
# password (kept when the root already has them).
if [ -x "$build/bin/alertmaild" ]; then
  ln -sf "$build/bin/alertmaild" "$root/usr/local/sbin/alertmaild"
fi
[ ! -f "$fixture/alertmaild.conf" ] ||
  copy_missing "$fixture/alertmaild.conf" "$root/conf/alertmaild.conf" 600

# Where alerts may be sent: the workstation's settings (local listeners on
# loopback), kept when the root already has them.
[ ! -f "$fixture/alert_destinations.conf" ] ||
  copy_missing "$fixture/alert_destinations.conf" "$root/conf/alert_destinations.conf" 644

# Dangerous commands are stand-ins that do nothing; the command log
# (var/log/commands.log, written by the command runner) shows every command
# the stack ran, these among them.
for tool in reboot mount umount iptables ip6tables clpshell; do
  printf '#!/bin/sh\n# %s of a staged root: does nothing.\n' "$tool" > "$root/sbin/$tool"
  chmod +x "$root/sbin/$tool"
done

# The simulated BMC's own tools, for a person at the workstation: what the
# chassis holds (power, boot override), a SEL event, a SEL event alerted
# through the event relay, the mail server alerts go to.
for tool in bmcsim-chassis bmcsim-sel bmcsim-alert bmcsim-smtp; do
  [ -x "$build/bin/$tool" ] || continue
  install_tool bmcsim-tool "$root/usr/local/bin/$tool" 755
  ln -sf "$build/bin/$tool" "$root/usr/local/sbin/$tool"
done

# date keeps the simulated BMC's clock, an offset from the machine's clock in
# the BMC's state under this root (it finds the root in BMC_SYSROOT, which
# every command run under a root inherits): a time set through it is what
# the next read shows, and the machine's clock is never set.
ln -sf "$build/bin/bmcsim-date" "$root/sbin/date"

# The event relay's pipes, owner read and write only as the object manager
# makes its own: the SEL alerts the delivery threads read, and the two
# server-update pipes whose readers live outside the stack.
for fifo in SELEvent_fifo CIMEvent_fifo OEMEvent_fifo; do
  [ -e "$root/tmp/$fifo" ] || [ -L "$root/tmp/$fifo" ] || mkfifo -m 600 "$root/tmp/$fifo"
done

# Build features of the simulated firmware.
copy_missing "$src/fixtures/default/buildopts.conf" "$root/etc/buildopts.conf"

# The object manager's provider registration.  A class whose module the
# built libClassWorks does not export yet (no PH_EI_<name>) keeps its line
# without a provider: it stays in the class hierarchy but nothing asks it.
# Indication-only lines have no module to look for.
mkdir -p "$root/etc/cimom"
built=$(nm -D --defined-only "$build/lib/libClassWorks.so" 2>/dev/null |
        awk '$3 ~ /^PH_EI_/ { print substr($3, 7) }') || built=""
awk -v built="$built" '
  BEGIN { n = split(built, names, "\n"); for (i = 1; i <= n; i++) module[names[i]] = 1 }
  /^[ \t]*#/ || NF < 6 || $4 != "cmpiMgmt_Profile" || $6 !~ /instance/ { print; next }
  !(substr($1, 5) in module) { print $1, $2, "- - - -", $7, "# module not built yet"; next }
  { print }
' "$src/platform/cimom/providers.reg" > "$root/etc/cimom/providers.reg"

# The authorization policy: what each IPMI privilege may ask (kept when the
# root already has one, since a site may have changed it).
copy_missing "$src/platform/cimom/authorization" "$root/etc/cimom/authorization" 644

# The class declarations the object manager checks providers' answers
# against: the DMTF ancestors first, then each area's served classes and
# the object manager's own.
{
  [ -f "$src/classworks/classes.mof" ] && cat "$src/classworks/classes.mof"
  for mof in "$src"/classworks/*/*.mof "$src"/platform/cimom/*.mof; do
    [ -f "$mof" ] && cat "$mof"
  done
  true
} > "$root/etc/cimom/classes.mof"

# The stand-ins' own state files (the CLP daemon, virtual media, SMBIOS,
# network configuration), kept when the root already has them.
for f in clpshelld.json vmedia.json smbios.json netcfg.json; do
  [ ! -f "$fixture/$f" ] || copy_missing "$fixture/$f" "$root/conf/$f"
done
# The virtual media's image files, named with their sizes in the fixture's
# media-images ("BMC-PATH BYTES" per line), made sparse when missing.
if [ -f "$fixture/media-images" ]; then
  while read -r image size; do
    case $image in /*) ;; *) continue ;; esac
    case $image in *..*) continue ;; esac
    [ -e "$root$image" ] && continue
    mkdir -p "$(dirname "$root$image")"
    truncate -s "$size" "$root$image"
  done < "$fixture/media-images"
fi
# The firmware information the BMC's kernel publishes.
[ ! -f "$fixture/FwInfo" ] || copy_missing "$fixture/FwInfo" "$root/proc/hexaloom/Helper/FwInfo"
# The configuration trees of a reset and an update (confcarry): the
# firmware's defaults in /etc/defconfig (the SSH server's among them), /conf
# started from them where the root has no file yet, the list of files the
# change watcher looks at, and the mount points of the configuration
# partitions.  The password file stays readable by its owner only.
if [ -d "$fixture/defconfig" ]; then
  cp -R "$fixture/defconfig/." "$root/etc/defconfig/"
  [ ! -f "$fixture/sshd_config" ] || cp "$fixture/sshd_config" "$root/etc/defconfig/sshd_config"
  chmod 600 "$root/etc/defconfig/shadow"
  (cd "$root/etc/defconfig" && find . -type f) | while read -r f; do
    copy_missing "$root/etc/defconfig/$f" "$root/conf/$f"
  done
fi
[ ! -f "$fixture/InstanceLocations.txt" ] ||
  copy_missing "$fixture/InstanceLocations.txt" "$root/conf/InstanceLocations.txt"
mkdir -p "$root/mnt/oldconf" "$root/mnt/newconf" "$root/mnt/newbkconf"
# The SSH server's configuration, read for its port.
[ ! -f "$fixture/sshd_config" ] || copy_missing "$fixture/sshd_config" "$root/etc/ssh/sshd_config"
# The live TCP connections the network helpers read, IPv4 and IPv6.
mkdir -p "$root/proc/net"
for table in tcp tcp6; do
  [ ! -f "$fixture/$table" ] || copy_missing "$fixture/$table" "$root/proc/net/$table"
done

# The temporary store starts empty, as the BMC's /tmp does at every start:
# jobs and errors never outlive the stack that made them.
rm -rf "$root/tmp/cimstore"

# Seed the data store and the simulated BMC (when their tools are built)
# into a root that has no state yet, between the two marks.
if [ $seed = yes ]; then
  mkdir -p "$state"
  : > "$state/seeding"
  rm -f "$state/seeded"
  for seed in smashstore-seed:store.json bmcsim-seed:bmc.json; do
    tool=${seed%%:*}
    file=${seed#*:}
    if [ -x "$build/bin/$tool" ] && [ -f "$fixture/$file" ]; then
      BMC_SYSROOT=$root "$build/bin/$tool" "$fixture/$file"
    fi
  done
  echo "seeded from $fixture" > "$state/seeded"
  rm -f "$state/seeding"
  echo "staged system root: $root (state seeded from the fixture)"
else
  echo "staged system root: $root (state kept)"
fi
