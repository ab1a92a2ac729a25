# Copies NMEA sentences from stdin to stdout with another talker, each checksum recomputed.
import sys

talker = sys.argv[1]
for line in sys.stdin.read().splitlines():
    body = talker + line[3:line.index("*")]
    check = 0
    for c in body.encode():
        check ^= c
    sys.stdout.write("$%s*%02X\r\n" % (body, check))
