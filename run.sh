#!/bin/sh
# Sets up, builds, stages and starts the stack on the default simulated
# server: the object manager cimomd (CIM-XML over HTTP), the CLP daemon
# clpshelld, the mail alert daemon alertmaild, with the KVM service enabled
# the KVM server kvmhostd, and the SNMP agent with the sensor module (snmpd
# on loopback), in the foreground until Ctrl-C, which stops them all.
#
#   ./run.sh [--port N] [--snmp-port N] [--root DIR]
#
# Environment: BMC_CIMOM_PORT (default 5988), BMC_SNMP_PORT (default 1161),
# BMC_SYSROOT (default build/dev/sysroot), BMC_CIMOM_AUTH=0 to serve without
# authentication (local development only).
set -eu
cd "$(dirname "$0")"

port=${BMC_CIMOM_PORT:-5988}
snmp_port=${BMC_SNMP_PORT:-1161}
root=${BMC_SYSROOT:-build/dev/sysroot}
auth=on
[ "${BMC_CIMOM_AUTH:-1}" = 0 ] && auth=off
while [ $# -gt 0 ]; do
  case $1 in
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --snmp-port) snmp_port=${2:?--snmp-port needs a number}; shift 2 ;;
    --root) root=${2:?--root needs a folder}; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown argument $1 (try --help)" >&2; exit 1 ;;
  esac
done

tools/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/dev -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/dev -j "$jobs"
tools/stage-sysroot.sh build/dev "$root"
root=$(cd "$root" && pwd)
export BMC_SYSROOT="$root"

# Everything started below is stopped when the script ends, however it ends.
pids=""
stop() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  pids=""
  # The root's daemons, however often their services restarted them, and
  # its SNMP agent.
  for daemon in clpshelld alertmaild kvmhostd solbridge conterm snmpd; do
    "$root/bin/killall" "$daemon" 2>/dev/null || true
  done
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The CLP daemon starts as the root's own, the one the CLP service's state
# changes see, stop and start again.
if [ -x build/dev/bin/clpshelld ]; then
  "$root/usr/local/bin/clpshelld" ||
    echo "run.sh: clpshelld did not start (see $root/var/log/clpshelld.log)" >&2
fi

# The mail alert daemon, kept in the foreground by the root's start-daemon.
if [ -x build/dev/bin/alertmaild ]; then
  BMC_DAEMON_FOREGROUND=1 "$root/sbin/start-daemon" alertmaild "$root/usr/local/sbin/alertmaild" ||
    echo "run.sh: alertmaild did not start (see $root/var/log/alertmaild.log)" >&2
fi

# The KVM server runs while the KVM service is enabled, as the BMC starts it.
if grep -A1 -x '\[kvm\]' "$root/conf/svcconf.conf" 2>/dev/null | grep -qx 'current_state = 1'; then
  "$root/etc/init.d/kvmhostd.sh" start ||
    echo "run.sh: kvmhostd did not start (see $root/var/log/kvmhostd.log)" >&2
fi

# The SNMP agent, on the root's own configuration and state, loopback only;
# its objects sit below the build's enterprise number.
snmp="off (see $root/var/log/snmpd.log)"
enterprise=$(sed -n 's/^ZOQ_ENTERPRISE_NUMBER:STRING=//p' build/dev/CMakeCache.txt)
objects=1.3.6.1.4.1.$enterprise.1.1.1
if [ -x /usr/sbin/snmpd ] && [ -e "$root/usr/local/lib/libsnmp_sensor_mib.so" ]; then
  if "$root/usr/local/bin/snmpd" "$snmp_port"; then
    snmp="udp:127.0.0.1:$snmp_port, community public (read only)"
  else
    echo "run.sh: snmpd did not start (see $root/var/log/snmpd.log)" >&2
  fi
fi

log="$root/var/log/cimomd.log"
: > "$log"
build/dev/bin/cimomd --port "$port" --auth "$auth" >> "$log" 2>&1 &
cimomd=$!
pids="$pids $cimomd"
tries=0
until grep -q "serving CIM-XML" "$log"; do
  if ! kill -0 "$cimomd" 2>/dev/null || [ $tries -ge 100 ]; then
    cat "$log" >&2
    echo "run.sh: cimomd did not start" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
cat "$log"

# The default fixture's administrator.
user=admin
password=$(sed -n 's/.*"name": *"admin", *"password": *"\([^"]*\)".*/\1/p' fixtures/default/bmc.json)
if [ "$auth" = on ]; then
  base="http://$user:$password@127.0.0.1:$port/root/cimv2"
  how="on: HTTP Basic against the simulated BMC's IPMI users; use $user / $password"
else
  base="http://127.0.0.1:$port/root/cimv2"
  how="OFF (BMC_CIMOM_AUTH=0): every request is served without credentials"
fi
queue="CIM_JobQueue"
if command -v wbemcli > /dev/null; then
  # A real instance name for the GetInstance example.
  name=$(wbemcli ein "$base:CIM_JobQueue" 2>/dev/null | head -n 1 | sed 's|^[^:]*:[^:]*:||') || name=""
  [ -n "$name" ] && queue=$name
fi

cat <<INFO

CIM-XML server:  http://127.0.0.1:$port/cimom   (system root $root)
Authentication:  $how
Try:
  wbemcli ein '$base:CIM_JobQueue'
  wbemcli ei -nl '$base:CIM_JobQueue'
  wbemcli gi '$base:$queue'
  wbemcli ein '$base:CIM_ManagedElement'
SNMP agent:      $snmp
  snmpwalk -v2c -c public -m ZOQ-SENSOR-MIB -M $root/usr/share/snmp/mibs 127.0.0.1:$snmp_port zoqSensorMIB
  snmpget -v2c -c public -On 127.0.0.1:$snmp_port $objects.1.1.0 $objects.2.1.0
Mail alerts: a text written into $root/tmp/Alert_fifo is mailed by alertmaild
  with the SMTP settings of LAN channel 1 (e-mail destination 1).
Logs: $root/var/log/ (cimomd.log, clpshelld.log, alertmaild.log, kvmhostd.log, snmpd.log,
  commands.log)
Serving until Ctrl-C.
INFO

tail -n 0 -f "$log" &
pids="$pids $!"
wait "$cimomd"
