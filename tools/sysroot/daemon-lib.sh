# Shared by the process stand-ins of a staged root (killall, start-daemon,
# the SNMP agent's starter): which processes are this root's daemons.  The
# rule lives in the root's compiled process tool (usr/libexec/root-daemons,
# the same program as the root's ps): a daemon is named by its pid file,
# /var/run/<name>.pid under the root, and counts only while that pid is a
# live process whose name is <name> and which runs with BMC_SYSROOT set to
# this root.
#
# The tool that sources this file has set root to the root it lies in,
# found from its own place (so a root's tools answer for that root wherever
# it was staged or copied, and no path is pasted into their text).
PATH=/usr/bin:/bin
export PATH
run="$root/var/run"

# daemon_pid NAME: prints the pid of the root's live daemon NAME; fails when
# there is none.
daemon_pid() { "$root/usr/libexec/root-daemons" pid "$1"; }

# alive PID: whether PID is a process that has not ended (a zombie has).
alive() { "$root/usr/libexec/root-daemons" alive "$1"; }

# is_daemon PID NAME: whether PID is the root's live daemon NAME.
is_daemon() { "$root/usr/libexec/root-daemons" is "$1" "$2"; }
