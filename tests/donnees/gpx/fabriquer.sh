#!/bin/sh
# Rebuilds the GPX files of this folder from the inputs in entrees/ with the
# tools other navigation programs are made with (gpsbabel, GDAL's ogr2ogr,
# iconv). The tests read these files and compare what they import with what
# `gpsbabel -i gpx -f <file> -o unicsv -F -` lists for the same file.
set -eu
cd "$(dirname "$0")"
e=entrees
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT

# Waypoints with names, descriptions and elevations, GPX 1.0.
gpsbabel -i unicsv -f $e/points.csv -o gpx,gpxver=1.0 -F gpsbabel-1.0.gpx
# The same waypoints, a route and a track of two segments, GPX 1.1.
gpsbabel -i unicsv -f $e/route.csv -x transform,rte=wpt,del -o gpx -F "$t/route.gpx"
gpsbabel -t -i unicsv -f $e/trace-matin.csv -f $e/trace-soir.csv -x track,trk2seg,title="Crête du Pic" -o gpx -F "$t/trace.gpx"
gpsbabel -i gpx -f gpsbabel-1.0.gpx -f "$t/route.gpx" -f "$t/trace.gpx" -o gpx,gpxver=1.1 -F gpsbabel-1.1.gpx
# GDAL: extra namespaces and an extensions element per waypoint.
rm -f ogr2ogr.gpx
ogr2ogr -f GPX -dsco GPX_USE_EXTENSIONS=YES ogr2ogr.gpx $e/lieux.geojson
# The 1.0 file in ISO-8859-1 with a matching declaration, and in UTF-16LE with its mark.
sed 's/encoding="UTF-8"/encoding="ISO-8859-1"/' gpsbabel-1.0.gpx | iconv -f UTF-8 -t ISO-8859-1 > iso-8859-1.gpx
{ printf '\377\376'; sed 's/encoding="UTF-8"/encoding="UTF-16"/' gpsbabel-1.0.gpx | iconv -f UTF-8 -t UTF-16LE; } > utf-16le.gpx
