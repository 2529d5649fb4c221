#!/bin/sh
# stage-sysroot.sh BUILD_DIR ROOT [FIXTURE_DIR]
#
# Lays out a complete system root for the stack: the built libraries in
# usr/local/lib, the configuration in conf and etc, the harmless shell tools
# the providers call in bin (with the TFTP client and the firmware
# flasher), and recording stand-ins for the dangerous ones (reboot, mount,
# firewall, sibling daemons) and a date on the simulated BMC's clock, so
# nothing the stack runs can reach the machine.  Stores are seeded from the
# fixture (default: fixtures/default).
set -eu
build=$(cd "$1" && pwd)
root=$2
src=$(cd "$(dirname "$0")/.." && pwd)
fixture=${3:-$src/fixtures/default}

mkdir -p "$root"
root=$(cd "$root" && pwd)
mkdir -p "$root/usr/local/lib" "$root/usr/local/bin" "$root/bin" "$root/sbin" "$root/conf" \
         "$root/etc/ssh" "$root/etc/init.d" "$root/etc/defconfig" "$root/tmp" "$root/mnt" \
         "$root/proc/hexaloom/Helper" "$root/var/log"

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

# The process tools see only this root's daemons (tools/sysroot/daemon-lib.sh):
# ps lists them, killall signals them, start-daemon starts a daemon stand-in
# confined to the root.  The CLP server daemon's stand-in starts through it.
mkdir -p "$root/usr/libexec" "$root/var/run"
install_tool() {
  sed -e "s|@ROOT@|$root|g" -e "s|@BUILD@|$build|g" "$src/tools/sysroot/$1" > "$2"
  chmod "$3" "$2"
}
install_tool daemon-lib.sh "$root/usr/libexec/daemon-lib.sh" 644
install_tool ps "$root/bin/ps" 755
install_tool killall "$root/bin/killall" 755
install_tool start-daemon "$root/sbin/start-daemon" 755
install_tool clpshelld "$root/usr/local/bin/clpshelld" 755
# The SNMP agent with the sensor module, on its own configuration and state.
mkdir -p "$root/etc/snmp" "$root/var/lib/snmp"
install_tool snmpd "$root/usr/local/bin/snmpd" 755
install_tool snmpd.conf "$root/etc/snmp/snmpd.conf" 644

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
mkdir -p "$root/usr/local/sbin"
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
if [ -f "$fixture/alertmaild.conf" ] && [ ! -f "$root/conf/alertmaild.conf" ]; then
  (umask 077 && cp "$fixture/alertmaild.conf" "$root/conf/alertmaild.conf")
fi

# Where alerts may be sent: the workstation's settings (local listeners on
# loopback), kept when the root already has them.
[ -f "$root/conf/alert_destinations.conf" ] || [ ! -f "$fixture/alert_destinations.conf" ] ||
  cp "$fixture/alert_destinations.conf" "$root/conf/"

# Dangerous commands are recorded, never run.
for tool in reboot mount umount iptables ip6tables clpshell; do
  cat > "$root/sbin/$tool" <<STUB
#!/bin/sh
echo "\${0##*/} \$*" >> "$root/var/log/commands.log"
STUB
  chmod +x "$root/sbin/$tool"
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
[ -f "$root/etc/buildopts.conf" ] || cp "$src/fixtures/default/buildopts.conf" "$root/etc/"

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
  if [ -f "$fixture/$f" ] && [ ! -f "$root/conf/$f" ]; then
    cp "$fixture/$f" "$root/conf/"
  fi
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
[ -f "$root/proc/hexaloom/Helper/FwInfo" ] || [ ! -f "$fixture/FwInfo" ] ||
  cp "$fixture/FwInfo" "$root/proc/hexaloom/Helper/FwInfo"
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
    [ -e "$root/conf/$f" ] && continue
    mkdir -p "$(dirname "$root/conf/$f")"
    cp -p "$root/etc/defconfig/$f" "$root/conf/$f"
  done
fi
[ -f "$root/conf/InstanceLocations.txt" ] || [ ! -f "$fixture/InstanceLocations.txt" ] ||
  cp "$fixture/InstanceLocations.txt" "$root/conf/"
mkdir -p "$root/mnt/oldconf" "$root/mnt/newconf" "$root/mnt/newbkconf"
# The SSH server's configuration, read for its port.
[ -f "$root/etc/ssh/sshd_config" ] || [ ! -f "$fixture/sshd_config" ] ||
  cp "$fixture/sshd_config" "$root/etc/ssh/sshd_config"
# The live TCP connections the network helpers read, IPv4 and IPv6.
mkdir -p "$root/proc/net"
for table in tcp tcp6; do
  [ -f "$root/proc/net/$table" ] || [ ! -f "$fixture/$table" ] ||
    cp "$fixture/$table" "$root/proc/net/$table"
done

# Seed the data store and the simulated BMC when their tools are built.
for seed in smashstore-seed:store.json bmcsim-seed:bmc.json; do
  tool=${seed%%:*}
  file=${seed#*:}
  if [ -x "$build/bin/$tool" ] && [ -f "$fixture/$file" ]; then
    BMC_SYSROOT=$root "$build/bin/$tool" "$fixture/$file"
  fi
done
echo "staged system root: $root"
