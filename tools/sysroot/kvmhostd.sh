#!/bin/sh
# /etc/init.d/kvmhostd.sh start|stop|restart|status of a staged root: the
# KVM server's init script, acting only on this root's kvmhostd (the
# redirection daemons' stand-in, run through start-daemon and killall).
# Exit status 0 when done: start when it runs (or already ran), stop when
# it no longer runs, status when it runs.
root=$(CDPATH='' cd -- "${0%/*}/../.." && pwd -P) || exit 2
. "$root/usr/libexec/daemon-lib.sh"
running() { daemon_pid kvmhostd > /dev/null; }
start() { running || "$root/sbin/start-daemon" kvmhostd "$root/usr/local/sbin/kvmhostd"; }
stop() { ! running || "$root/bin/killall" kvmhostd; }
case ${1:-} in
  start) start ;;
  stop) stop ;;
  restart) stop && start ;;
  status) running ;;
  *) echo "usage: kvmhostd.sh start|stop|restart|status" >&2; exit 2 ;;
esac
