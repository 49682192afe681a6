#!/usr/bin/env python3
# A scripted SNMP "agent" for the network manager's tests: binds <address>:<port>, writes <ready file>, and
# answers the first request with damaged datagrams: every file of <corpus folder>, the largest datagram full
# of tags, the request itself and cut copies of it. Then it exits (or after 20 s without a request).
import os
import socket
import sys

address, port, corpus, ready = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((address, port))
s.settimeout(20)
with open(ready, "w") as f:
    f.write(str(os.getpid()))
try:
    request, peer = s.recvfrom(4096)
except socket.timeout:
    sys.exit(1)
junk = [open(os.path.join(corpus, n), "rb").read() for n in sorted(os.listdir(corpus))]
junk.append(b"\x30" * 65000)
junk.append(request)
junk.extend(request[:cut] for cut in range(0, len(request), 7))
for j in junk:
    try:
        s.sendto(j, peer)
    except OSError:
        pass
with open(ready + ".done", "w") as f:
    f.write(str(len(junk)))
