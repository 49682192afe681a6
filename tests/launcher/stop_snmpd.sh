#!/bin/sh
# Stops any snmpd that a launcher test started and left running (a crashed test), by the PID it wrote.
for f in "$1"/snmpd/*/snmpd.pid; do
  [ -f "$f" ] || continue
  pid=$(cat "$f")
  if [ -n "$pid" ] && grep -q snmpd "/proc/$pid/cmdline" 2>/dev/null; then kill "$pid"; fi
done
exit 0
