#!/bin/sh
# Installs every Debian package the project, its stack and its tests need.
# Idempotent: packages already present are left alone, and nothing is
# fetched when all are there.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config binutils lld
  libgtest-dev libgmock-dev
  libsqlite3-dev sqlite3
  libiniparser-dev
  libsnmp-dev snmpd snmp smitools
  libcurl4-openssl-dev
  libxml2-dev
  libmicrohttpd-dev
  nettle-dev
  nlohmann-json3-dev
  sblim-wbemcli
  atftp atftpd
  python3 python3-aiosmtpd
  psmisc procps iproute2
  clang-format clang-tidy-16
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  echo "setup: installing$missing"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
fi
