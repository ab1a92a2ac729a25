#!/bin/sh
# Rebuilds the NMEA logs of this folder from track.gpx (six points across the sample map).
set -e
cd "$(dirname "$0")"
gpsbabel -i gpx -f track.gpx -o nmea -F gp.nmea
for talker in GN GL GA GB BD; do
  python3 retalk.py "$talker" <gp.nmea >"$(echo "$talker" | tr A-Z a-z).nmea"
done
