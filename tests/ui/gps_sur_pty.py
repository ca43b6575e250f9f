#!/usr/bin/python3
# A GPS receiver at the far end of a fresh pseudo-terminal, for the browser
# tests: the slave's path is linked at LINK (replacing an earlier link, as
# a receiver plugged back in), and a GGA and an RMC of the given position go
# out every half second until SIGTERM, when the link goes and the master
# closes: the receiver pulled out. "pret" on standard output once linked.
#
#   gps_sur_pty.py LINK LATITUDE LONGITUDE
import os
import signal
import sys
import time

from pty_lie import ouvrir_pty_lie

lien, latitude, longitude = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
maitre, esclave = ouvrir_pty_lie(lien)


def fin(*_):
    if os.path.lexists(lien):
        os.unlink(lien)
    os.close(maitre)
    sys.exit(0)


signal.signal(signal.SIGTERM, fin)


def nmea(corps):
    somme = 0
    for octet in corps.encode("ascii"):
        somme ^= octet
    return f"${corps}*{somme:02X}\r\n".encode("ascii")


def angle(valeur, chiffres, positif, negatif):
    a = abs(valeur)
    degres = int(a)
    return f"{degres:0{chiffres}d}{(a - degres) * 60:07.4f}", positif if valeur >= 0 else negatif


lat, ns = angle(latitude, 2, "N", "S")
lon, ew = angle(longitude, 3, "E", "W")
print("pret", flush=True)
while True:
    heure = time.strftime("%H%M%S", time.gmtime())
    date = time.strftime("%d%m%y", time.gmtime())
    try:
        os.write(maitre, nmea(f"GPGGA,{heure},{lat},{ns},{lon},{ew},1,08,0.9,35.0,M,46.9,M,,"))
        os.write(maitre, nmea(f"GPRMC,{heure},A,{lat},{ns},{lon},{ew},000.0,000.0,{date},,"))
    except OSError:
        pass
    time.sleep(0.5)
