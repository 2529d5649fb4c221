#!/bin/sh
# bootbench: figures of the boot and firmware classes on a freshly staged
# root: cimbench over the seven classes (CIM-XML and in-process), then
# ChangeBootOrder and InstallFromURI through wbemcli against a cimomd and
# an atftpd on 127.0.0.1 (ephemeral ports), both stopped at the end.
# A measuring tool, not a test.
#
#   platform/cimom/bench/bootbench.sh [BUILD_DIR]     (default build/dev)
#
# Environment: BMC_SLEEP_SCALE (default 0: the update's settling waits
# skipped; 1 for the real ones), REQUESTS (cimbench, default 2000), CALLS
# (ChangeBootOrder calls, default 200), UPDATES (InstallFromURI calls,
# default 10), IMAGE_KB (image size, default 1024).
set -eu
cd "$(dirname "$0")/../../.."
build=${1:-build/dev}
work=$(mktemp -d /tmp/bootbench.XXXXXX)
root=$work/root
tools/stage-sysroot.sh "$build" "$root" >/dev/null

free_port() {
  python3 -c 'import socket,sys
s=socket.socket(socket.AF_INET,getattr(socket,sys.argv[1]));s.bind(("127.0.0.1",0))
print(s.getsockname()[1])' "$1"
}
http_port=$(free_port SOCK_STREAM)
tftp_port=$(free_port SOCK_DGRAM)
# The download asks the TFTP port; BMC_TFTP_PORT sends it to the atftpd below.
export BMC_SYSROOT="$root" BMC_SLEEP_SCALE="${BMC_SLEEP_SCALE:-0}" BMC_TFTP_PORT="$tftp_port"

pids=""
stop() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$build/bin/cimomd" --root "$root" --address 127.0.0.1 --port "$http_port" --auth off \
  >"$work/cimomd.log" 2>&1 &
cimomd=$!
pids="$cimomd"

# An image the simulated BMC accepts: header (magic, version, payload size,
# payload checksum) and payload.  atftpd started by root serves as nobody.
mkdir -m 755 "$work/tftp"
python3 - "$work/tftp/bmc.fwx" "${IMAGE_KB:-1024}" <<'EOF'
import struct, sys
payload = bytes([0x5A]) * (int(sys.argv[2]) * 1024)
header = b"BMCFWIMG" + b"2.15.0".ljust(32, b"\0") + struct.pack("<II", len(payload), sum(payload) & 0xFFFFFFFF)
open(sys.argv[1], "wb").write(header + payload)
EOF
chmod 644 "$work/tftp/bmc.fwx"
chmod 755 "$work"
/usr/sbin/atftpd --daemon --no-fork --logfile /dev/null --port "$tftp_port" \
  --bind-address 127.0.0.1 "$work/tftp" &
pids="$pids $!"

base="http://127.0.0.1:$http_port/root/cimv2"
for _ in $(seq 100); do
  wbemcli ein "$base:CIM_BootConfigSetting" >/dev/null 2>&1 && break
  sleep 0.1
done

grep -E '^CIM_(Boot|Software)' "$root/etc/cimom/providers.reg" >"$work/boot.reg"
"$build/bin/cimbench" --root "$root" --url "http://127.0.0.1:$http_port" --pid "$cimomd" \
  --registration "$work/boot.reg" --requests "${REQUESTS:-2000}"

now() { date +%s.%N; }
per_call() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.1f", (b - a) * 1000 / n }'; }

config="$base:CIM_BootConfigSetting.InstanceID=\"HostBootConfigSetting\""
order=""
for id in CDDVD PXE HardDisk USB; do
  order="$order${order:+,}CIM_BootSourceSetting.InstanceID=\"HostBootSource:$id\""
done
order="ChangeBootOrder.Source=$order"
calls=${CALLS:-200}
t0=$(now)
for _ in $(seq "$calls"); do
  wbemcli cm "$config" "$order" | grep -q "ChangeBootOrder: 0"
done
t1=$(now)
for _ in $(seq "$calls"); do wbemcli ein "$base:CIM_BootConfigSetting" >/dev/null; done
t2=$(now)
echo "ChangeBootOrder, 4 host sources: $(per_call "$t0" "$t1" "$calls") ms a call through wbemcli" \
  "($calls calls; a wbemcli ein of CIM_BootConfigSetting: $(per_call "$t1" "$t2" "$calls") ms)"

service="$base:CIM_SoftwareInstallationService.SystemCreationClassName=\"CIM_SPComputerSystem\""
service="$service,SystemName=\"IPMI Controller 32\",CreationClassName=\"CIM_SoftwareInstallationService\""
service="$service,Name=\"SoftwareInstallationService1\""
updates=${UPDATES:-10}
answers=0
t0=$(now)
for _ in $(seq "$updates"); do
  # The method answers once the flasher runs; its job ends when the flash did.
  a0=$(now)
  out=$(wbemcli cm "$service" "InstallFromURI.URI=\"tftp://127.0.0.1/bmc.fwx\",InstallOptions=4")
  a1=$(now)
  answers=$(awk -v s="$answers" -v a="$a0" -v b="$a1" 'BEGIN { print s + b - a }')
  echo "$out" | grep -q "InstallFromURI: 0"
  job=$(echo "$out" | sed -n 's/.*CIM_ConcreteJob.InstanceID="\([^"]*\)".*/\1/p')
  while wbemcli gi "$base:CIM_ConcreteJob.InstanceID=\"$job\"" | grep -q "JobState=4"; do
    sleep 0.02
  done
  wbemcli gi "$base:CIM_ConcreteJob.InstanceID=\"$job\"" | grep -q "JobState=7"
done
t1=$(now)
echo "InstallFromURI, ${IMAGE_KB:-1024} KiB image from loopback TFTP, BMC_SLEEP_SCALE=$BMC_SLEEP_SCALE:" \
  "$(per_call 0 "$answers" "$updates") ms to the answer, $(per_call "$t0" "$t1" "$updates") ms to" \
  "the job's end ($updates calls, job Completed each)"
