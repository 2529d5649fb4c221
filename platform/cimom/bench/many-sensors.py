#!/usr/bin/python3
"""many-sensors.py FIXTURE_DIR OUT_DIR COUNT

Copies a fixture folder and grows its sensors.json to COUNT sensors (at
most 255, the sensor numbers of one BMC) by repeating its threshold sensors
under new numbers and names, so that cimbench can measure the sensor classes
on a server with many sensors:

  platform/cimom/bench/many-sensors.py fixtures/default /tmp/fx250 250
  tools/stage-sysroot.sh build/rel /tmp/root250 /tmp/fx250
"""
import copy
import json
import shutil
import sys


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if not 1 <= count <= 255:
        sys.exit("many-sensors.py: COUNT is 1-255")
    shutil.copytree(source, target, dirs_exist_ok=True)
    with open(f"{source}/sensors.json") as f:
        doc = json.load(f)
    sensors = doc["sensors"]
    numeric = [s for s in sensors if "thresholds" in s]
    number = max(s["number"] for s in sensors)
    while len(sensors) < count:
        model = numeric[(len(sensors)) % len(numeric)]
        number += 1
        added = copy.deepcopy(model)
        added["number"] = number
        added["name"] = f"S{number:03d} {model['name']}"[:16]
        sensors.append(added)
    del sensors[count:]
    with open(f"{target}/sensors.json", "w") as f:
        json.dump(doc, f, indent=1)


main()
