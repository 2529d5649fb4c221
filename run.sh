#!/bin/sh
# Sets up, builds, stages and starts the stack on the default simulated
# server: the object manager cimomd (CIM-XML over HTTP), the CLP daemon
# clpshelld, the mail alert daemon alertmaild, with the KVM service enabled
# the KVM server kvmhostd, and the SNMP agent with the sensor module (snmpd
# on loopback), in the foreground until Ctrl-C, which stops them all.
#
#   ./run.sh [--port N] [--snmp-port N] [--root DIR] [--reset] [--build DIR]
#
# The root keeps its state from one run to the next (accounts, settings,
# SEL, boot order, subscriptions); --reset starts it afresh from the
# fixture.  One stack runs per root: a second ./run.sh on a root in use
# refuses at once, naming the running one.  --build DIR runs a build that
# is already made (for instance build/asan) as it stands: no setup, no build.
#
# While it serves, cimomd, alertmaild and snmpd are kept running: one that
# ends is started again a second later, with a line saying so, and one that
# ends five times within a minute stops the stack, named in the last line
# (exit status 1).  Alerts written while their reader restarts wait in
# their pipe, which the pipe holder (pipeholder, also kept) keeps open.
# clpshelld and kvmhostd follow their services, which stop and start them:
# one that ends is not started again, and a line says so.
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
reset=
build=
while [ $# -gt 0 ]; do
  case $1 in
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --snmp-port) snmp_port=${2:?--snmp-port needs a number}; shift 2 ;;
    --root) root=${2:?--root needs a folder}; shift 2 ;;
    --reset) reset=--reset; shift ;;
    --build) build=${2:?--build needs a build folder}; shift 2 ;;
    -h|--help) sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown argument $1 (try --help)" >&2; exit 1 ;;
  esac
done

# One stack per root: the lock is held on descriptor 9 for as long as this
# script runs (no program it starts keeps it: each is started with 9>&-),
# and the file names the stack that holds it.
unwritable() {
  echo "run.sh: cannot write to the system root $root: make it writable, or choose another folder with --root DIR" >&2
  exit 1
}
mkdir -p "$root" 2>/dev/null || unwritable
lock=$root/.stack.lock
( exec 9<>"$lock" ) 2>/dev/null || unwritable
exec 9<>"$lock"
if ! flock -n 9; then
  holder=$(cat "$lock" 2>/dev/null || true)
  echo "run.sh: the system root $root is in use by ${holder:-a stack that is starting}; stop that one first (Ctrl-C where it runs), or choose another folder with --root DIR" >&2
  exit 1
fi
echo "the stack of run.sh pid $$ (cimomd on port $port)" > "$lock"
root=$(cd "$root" && pwd)

if [ -z "$build" ]; then
  build=build/dev
  tools/setup.sh 9>&-
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo 9>&-
  cmake --build "$build" -j "$jobs" 9>&-
elif [ ! -x "$build/bin/cimomd" ]; then
  echo "run.sh: $build holds no built cimomd; build it first, or leave --build out" >&2
  exit 1
fi
build=$(cd "$build" && pwd)

# The root's daemons (every name the stack starts, cimomd among them).
daemons="cimomd clpshelld alertmaild kvmhostd solbridge conterm snmpd pipeholder"
stop_root_daemons() {
  [ -x "$root/bin/killall" ] || return 0
  for daemon in $daemons; do
    "$root/bin/killall" "$daemon" 2>/dev/null || true
  done
}
# Daemons of this root left running by a stack that was killed outright no
# longer belong to any stack: they go before the root is staged again.
stop_root_daemons

# Everything started below is stopped when the script ends, however it ends:
# the processes it started, then the root's daemons, however often they were
# restarted.
pids=""
stop() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  pids=""
  stop_root_daemons
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

tools/stage-sysroot.sh $reset "$build" "$root" 9>&-
export BMC_SYSROOT="$root"

# running NAME: whether the root's daemon NAME runs.
running() { "$root/usr/libexec/root-daemons" pid "$1" > /dev/null 9>&-; }

# start_daemon NAME: starts the stack's own daemon NAME as the root's
# (recorded in its /var/run, its output stamped into /var/log/NAME.log);
# status 0 once it runs.  These are the daemons the stack keeps running:
# the pipe holder, which keeps the alert pipes readable while their readers
# restart (records written meanwhile wait in the pipe), the mail alert
# daemon in the foreground, the SNMP agent and cimomd.
start_daemon() {
  case $1 in
    pipeholder)
      "$root/sbin/start-daemon" pipeholder "$root/usr/libexec/pipeholder" \
        /tmp/SELEvent_fifo /tmp/Alert_fifo ;;
    alertmaild)
      BMC_DAEMON_FOREGROUND=1 "$root/sbin/start-daemon" alertmaild "$root/usr/local/sbin/alertmaild" ;;
    snmpd) "$root/usr/local/bin/snmpd" "$snmp_port" ;;
    cimomd) "$root/sbin/start-daemon" cimomd "$build/bin/cimomd" --port "$port" --auth "$auth" ;;
  esac 9>&-
}

# say TEXT: a line of run.sh's on its standard error, after the time.
say() { echo "$(date '+%Y-%m-%d %H:%M:%S.%3N') run.sh: $*" >&2; }

# restart NAME: the kept daemon NAME has ended.  It is started again after
# a second, unless it has now ended most_ends times within the last `within`
# seconds: then the stack stops (status 1), naming it.  The times of its
# ends within that window are kept in ended_NAME.
most_ends=5
within=60
restart() {
  now=$(date +%s)
  eval "times=\${ended_$1:-}"
  recent=$now
  for at in $times; do
    if [ $((now - at)) -lt $within ]; then recent="$recent $at"; fi
  done
  eval "ended_$1=\$recent"
  # shellcheck disable=SC2086 # one word per end
  set -- "$1" $recent
  if [ $(($# - 1)) -ge $most_ends ]; then
    say "$1 keeps ending ($most_ends times within $within s): stopping the stack; see $root/var/log/$1.log"
    exit 1
  fi
  # (A start that failed left no pid behind.)
  gone=$(cat "$root/var/run/$1.pid" 2>/dev/null || true)
  say "$1${gone:+ (pid $gone)} ended; starting it again"
  sleep 1 9>&-
  if start_daemon "$1"; then
    say "$1 runs again (pid $(cat "$root/var/run/$1.pid"))"
  fi
}

# The daemons started, which the watch at the end keeps running.
kept=""

if start_daemon pipeholder; then
  kept="$kept pipeholder"
else
  echo "run.sh: pipeholder did not start (see $root/var/log/pipeholder.log): alerts written while their reader restarts are refused" >&2
fi

# The CLP daemon starts as the root's own, the one the CLP service's state
# changes see, stop and start again.
if [ -x "$build/bin/clpshelld" ]; then
  "$root/usr/local/bin/clpshelld" 9>&- ||
    echo "run.sh: clpshelld did not start (see $root/var/log/clpshelld.log)" >&2
fi

if [ -x "$build/bin/alertmaild" ]; then
  if start_daemon alertmaild; then
    kept="$kept alertmaild"
  else
    echo "run.sh: alertmaild did not start (see $root/var/log/alertmaild.log)" >&2
  fi
fi

# The KVM server runs while the KVM service is enabled, as the BMC starts it.
if grep -A1 -x '\[kvm\]' "$root/conf/svcconf.conf" 2>/dev/null | grep -qx 'current_state = 1'; then
  "$root/etc/init.d/kvmhostd.sh" start 9>&- ||
    echo "run.sh: kvmhostd did not start (see $root/var/log/kvmhostd.log)" >&2
fi

# udp_port_in_use PORT: whether a socket of the machine holds udp PORT on the
# loopback address or on every address (IPv4 or IPv6).
udp_port_in_use() {
  awk -v port="$(printf '%04X' "$1")" '
    BEGIN {
      held["0100007F"]; held["00000000"]
      held["00000000000000000000000000000000"]; held["00000000000000000000000001000000"]
    }
    FNR > 1 { split($2, local, ":"); if (local[2] == port && local[1] in held) found = 1 }
    END { exit !found }' /proc/net/udp /proc/net/udp6 2>/dev/null
}

# The SNMP agent, on the root's own configuration and state, loopback only;
# its objects sit below the build's enterprise number.
snmp="off (see $root/var/log/snmpd.log)"
enterprise=$(sed -n 's/^ZOQ_ENTERPRISE_NUMBER:STRING=//p' "$build/CMakeCache.txt")
objects=1.3.6.1.4.1.$enterprise.1.1.1
if [ -x /usr/sbin/snmpd ] && [ -e "$root/usr/local/lib/libsnmp_sensor_mib.so" ]; then
  if start_daemon snmpd; then
    kept="$kept snmpd"
    snmp="udp:127.0.0.1:$snmp_port, community public (read only)"
  elif udp_port_in_use "$snmp_port"; then
    echo "run.sh: snmpd did not start: udp 127.0.0.1:$snmp_port is in use; choose another port with --snmp-port N" >&2
  else
    echo "run.sh: snmpd did not start (see $root/var/log/snmpd.log)" >&2
  fi
fi

# cimomd, its output stamped line by line into its log (emptied first).
log="$root/var/log/cimomd.log"
: > "$log"
start_daemon cimomd || true
tries=0
until grep -q "serving CIM-XML" "$log"; do
  if ! running cimomd || [ $tries -ge 100 ]; then
    sleep 0.2  # its last lines reach the log
    cat "$log" >&2
    echo "run.sh: cimomd did not start" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
kept="$kept cimomd"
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

CIM-XML server:  http://127.0.0.1:$port/cimom   (system root $root,
                 kept from run to run; ./run.sh --reset starts it afresh)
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
  pipeholder.log, commands.log: every command the stack ran)
Kept running:    ${kept# } (one that ends is started again;
                 $most_ends ends within $within s stop the stack)
Serving until Ctrl-C.
INFO

tail -n 0 -f "$log" 9>&- &
pids="$pids $!"

# follow NAME: the daemon NAME follows its service, whose state changes
# stop and start it, so it is not started again here (its end may be a stop
# that was asked for); that it ended is said, once.  Its pid last seen is
# kept in seen_NAME.
follow() {
  now=$("$root/usr/libexec/root-daemons" pid "$1" 2> /dev/null 9>&-) || now=""
  eval "was=\${seen_$1:-}"
  if [ -n "$was" ] && [ -z "$now" ]; then
    case $1 in clpshelld) service=CLP ;; *) service=KVM ;; esac
    say "$1 (pid $was) ended; not started again here: the $service service's state change starts it (see $root/var/log/$1.log)"
  fi
  eval "seen_$1=\$now"
}

# The watch: every second, each kept daemon that no longer runs is
# restarted (see restart), and the end of one that follows its service is
# said (see follow).
while :; do
  sleep 1 > /dev/null 2>&1 9>&- &
  wait $! || true
  for daemon in $kept; do
    running "$daemon" || restart "$daemon"
  done
  for daemon in clpshelld kvmhostd; do follow "$daemon"; done
done
