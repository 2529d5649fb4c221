#!/bin/sh
# Sets up, builds, stages and starts the stack on the default simulated
# server: the object manager cimomd (CIM-XML over HTTP), the CLP daemon
# clpshelld, the mail alert daemon alertmaild, with the KVM service enabled
# the KVM server kvmhostd, and the SNMP agent with the sensor module (snmpd
# on loopback), in the foreground until Ctrl-C, which stops them all.
#
#   ./run.sh [--port N] [--snmp-port N] [--root DIR] [--reset] [--build DIR]
#
# Every argument is checked before anything is built or staged.  The build
# (build/dev) makes only what the stack runs: the CMake target "stack", no
# test program; BMC_JOBS sets how many compile jobs run at once (default:
# every core).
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
# one that ends is not started again, and a line says so.  The watching is
# done by daemonwatch (platform/sysroot/tools/daemon_watch.h).  The last
# run's cimomd.log is kept as cimomd.log.1.
#
# Environment: BMC_CIMOM_PORT (default 5988), BMC_SNMP_PORT (default 1161),
# BMC_SYSROOT (default build/dev/sysroot), BMC_CIMOM_AUTH=0 to serve without
# authentication (local development only), BMC_JOBS.
set -eu
cd "$(dirname "$0")"

# refuse TEXT: run.sh's one line on what is wrong, and the end (status 1).
refuse() {
  echo "run.sh: $*" >&2
  exit 1
}

# What each option wants, said when it is missing or wrong.
wants() {
  case $1 in
    --port | --snmp-port | BMC_CIMOM_PORT | BMC_SNMP_PORT) echo "a port number from 1 to 65535" ;;
    --root | BMC_SYSROOT) echo "a folder" ;;
    --build) echo "a build folder" ;;
  esac
}

port=${BMC_CIMOM_PORT:-5988}
port_from=BMC_CIMOM_PORT
snmp_port=${BMC_SNMP_PORT:-1161}
snmp_port_from=BMC_SNMP_PORT
root=${BMC_SYSROOT:-build/dev/sysroot}
root_from=BMC_SYSROOT
auth=on
[ "${BMC_CIMOM_AUTH:-1}" = 0 ] && auth=off
reset=
build=
while [ $# -gt 0 ]; do
  case $1 in
    --port | --snmp-port | --root | --build)
      [ $# -ge 2 ] || refuse "$1 wants $(wants "$1")"
      case $1 in
        --port) port=$2 port_from=$1 ;;
        --snmp-port) snmp_port=$2 snmp_port_from=$1 ;;
        --root) root=$2 root_from=$1 ;;
        --build) build=$2 ;;
      esac
      shift 2 ;;
    --reset) reset=--reset; shift ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) refuse "unknown argument $1 (try --help)" ;;
  esac
done

# Every value is checked before anything is built, staged or started.
is_port() {
  case $1 in '' | 0* | *[!0-9]*) return 1 ;; esac
  [ ${#1} -le 5 ] && [ "$1" -le 65535 ]
}
is_port "$port" || refuse "$port_from wants $(wants "$port_from"), not '$port'"
is_port "$snmp_port" || refuse "$snmp_port_from wants $(wants "$snmp_port_from"), not '$snmp_port'"
jobs=${BMC_JOBS:-$(nproc 2>/dev/null || echo 2)}
case $jobs in '' | 0* | *[!0-9]*) refuse "BMC_JOBS wants a number of jobs from 1 up, not '$jobs'" ;; esac
[ -n "$root" ] || refuse "$root_from wants $(wants "$root_from")"
# The root's path is carried quoted everywhere but in two places: the line
# by line files (a line break) and the search path of the commands the
# stack runs in the root, PATH (a ':').
nl='
'
case $root in
  *"$nl"*) refuse "$root_from wants a folder whose path holds no line break, not '$root'" ;;
  *:*) refuse "$root_from wants a folder whose path holds no ':' (the stack's commands find the root's programs through PATH), not '$root'" ;;
esac
case $root in -*) root=./$root ;; esac
if [ -n "$build" ] && [ ! -x "$build/bin/cimomd" ]; then
  refuse "$build holds no built cimomd; build it first, or leave --build out"
fi

# One stack per root: the lock is held on descriptor 9 for as long as this
# script runs (no program it starts keeps it: each is started with 9>&-),
# and the file names the stack that holds it.
unwritable() {
  echo "run.sh: cannot write to the system root $root: make it writable, or choose another folder with --root DIR" >&2
  exit 1
}
mkdir -p -- "$root" 2>/dev/null || unwritable
lock=$root/.stack.lock
( exec 9<>"$lock" ) 2>/dev/null || unwritable
exec 9<>"$lock"
if ! flock -n 9; then
  holder=$(cat "$lock" 2>/dev/null || true)
  echo "run.sh: the system root $root is in use by ${holder:-a stack that is starting}; stop that one first (Ctrl-C where it runs), or choose another folder with --root DIR" >&2
  exit 1
fi
echo "the stack of run.sh pid $$ (cimomd on port $port)" > "$lock"
# The root as its own tools find it (links resolved).
root=$(CDPATH='' cd -- "$root" && pwd -P)

# Only what the stack runs is built (the target "stack"), no test program.
if [ -z "$build" ]; then
  build=build/dev
  tools/setup.sh 9>&-
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo 9>&-
  cmake --build "$build" -j "$jobs" --target stack 9>&-
fi
build=$(CDPATH='' cd -- "$build" && pwd -P)

# stop_root_daemons: stops every daemon of the root, as its pid files name
# them (root-daemons names), whichever stack started it.
stop_root_daemons() {
  [ -x "$root/usr/libexec/root-daemons" ] || return 0
  "$root/usr/libexec/root-daemons" names 2>/dev/null 9>&- | while IFS= read -r daemon; do
    "$root/bin/killall" "$daemon" 2>/dev/null 9>&- || true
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
# The settings of the root's start-kept, which starts the kept daemons.
export BMC_SYSROOT="$root" BMC_CIMOM_PORT="$port" BMC_SNMP_PORT="$snmp_port"

# running NAME: whether the root's daemon NAME runs.
running() { "$root/usr/libexec/root-daemons" pid "$1" > /dev/null 9>&-; }

# start_daemon NAME: starts the daemon NAME that the stack keeps running
# (the root's start-kept: the pipe holder, the mail alert daemon, the SNMP
# agent, cimomd); status 0 once it runs.
start_daemon() { "$root/usr/libexec/start-kept" "$1" 9>&-; }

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

# port_in_use tcp|udp PORT: whether a socket of the machine holds PORT on
# the loopback address or on every address (IPv4 or IPv6); a tcp socket
# only while it listens.
port_in_use() {
  awk -v port="$(printf '%04X' "$2")" -v tcp="$([ "$1" = tcp ] && echo 1 || echo 0)" '
    BEGIN {
      held["0100007F"]; held["00000000"]
      held["00000000000000000000000000000000"]; held["00000000000000000000000001000000"]
    }
    FNR > 1 {
      split($2, local, ":")
      if (local[2] == port && local[1] in held && (!tcp || $4 == "0A")) found = 1
    }
    END { exit !found }' "/proc/net/$1" "/proc/net/${1}6" 2>/dev/null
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
  elif port_in_use udp "$snmp_port"; then
    echo "run.sh: snmpd did not start: udp 127.0.0.1:$snmp_port is in use; choose another port with --snmp-port N" >&2
  else
    echo "run.sh: snmpd did not start (see $root/var/log/snmpd.log)" >&2
  fi
fi

# cimomd, its output stamped line by line into its log, begun afresh; the
# last run's log is kept as cimomd.log.1.
log="$root/var/log/cimomd.log"
[ ! -s "$log" ] || mv -f "$log" "$log.1"
: > "$log"
start_daemon cimomd || true
tries=0
until grep -q "serving CIM-XML" "$log"; do
  if ! running cimomd || [ $tries -ge 100 ]; then
    sleep 0.2  # its last lines reach the log
    cat "$log" >&2
    if port_in_use tcp "$port"; then
      echo "run.sh: cimomd did not start: tcp 127.0.0.1:$port is in use; choose another port with --port N" >&2
    else
      echo "run.sh: cimomd did not start" >&2
    fi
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

# The MIB folder as one shell word, to be pasted whatever the root's name.
mibs="'$(printf '%s' "$root/usr/share/snmp/mibs" | sed "s/'/'\\\\''/g")'"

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
  snmpwalk -v2c -c public -m ZOQ-SENSOR-MIB -M $mibs 127.0.0.1:$snmp_port zoqSensorMIB
  snmpget -v2c -c public -On 127.0.0.1:$snmp_port $objects.1.1.0 $objects.2.1.0
Mail alerts: a text written into $root/tmp/Alert_fifo is mailed by alertmaild
  with the SMTP settings of LAN channel 1 (e-mail destination 1).
Logs: $root/var/log/ (cimomd.log, with the last run's as cimomd.log.1, clpshelld.log,
  alertmaild.log, kvmhostd.log, snmpd.log, pipeholder.log, commands.log: every
  command the stack ran)
Kept running:    ${kept# } (one that ends is started again;
                 5 ends within 60 s stop the stack)
Serving until Ctrl-C.
INFO

tail -n 0 -f "$log" 9>&- &
pids="$pids $!"

# The watch (daemonwatch): every second, a kept daemon that no longer runs
# is started again a second later, one that ends five times within a minute
# stops the stack (its status 1), and the end of one that follows its
# service is said.  Its lines are run.sh's.
# shellcheck disable=SC2086 # one word per kept daemon
"$build/bin/daemonwatch" "$root" $kept 9>&- &
watch=$!
pids="$pids $watch"
status=0
wait "$watch" || status=$?
[ "$status" = 1 ] || echo "run.sh: the daemon watch ended (status $status): stopping the stack" >&2
exit 1
