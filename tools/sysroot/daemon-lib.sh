# Shared by the process stand-ins of a staged root (ps, killall,
# start-daemon): which processes are this root's daemons.
#
# A daemon of the root is named by its pid file, /var/run/<name>.pid under
# the root, and counts only while that pid is a live process (not a zombie)
# whose name is <name> and which runs with BMC_SYSROOT set to this root, so
# a stale pid file never reaches a process that took the number over, nor a
# daemon of another root.
PATH=/usr/bin:/bin
export PATH
root='@ROOT@'
run="$root/var/run"

# daemon_pid NAME: prints the pid of the root's live daemon NAME; fails when
# there is none.
daemon_pid() {
  pidfile="$run/$1.pid"
  [ -f "$pidfile" ] || return 1
  pid=$(head -n 1 "$pidfile" 2>/dev/null) || return 1
  case $pid in '' | *[!0-9]*) return 1 ;; esac
  is_daemon "$pid" "$1" && echo "$pid"
}

# alive PID: whether PID is a process that has not ended (a zombie has).
alive() {
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
  [ -n "$state" ] && [ "$state" != Z ]
}

# is_daemon PID NAME: whether PID is the root's live daemon NAME.
is_daemon() {
  alive "$1" || return 1
  [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$(printf '%.15s' "$2")" ] || return 1
  tr '\0' '\n' 2>/dev/null < "/proc/$1/environ" | grep -qxF "BMC_SYSROOT=$root"
}

# daemon_names: the names of the root's pid files.
daemon_names() {
  for pidfile in "$run"/*.pid; do
    [ -f "$pidfile" ] && basename "$pidfile" .pid
  done
}
