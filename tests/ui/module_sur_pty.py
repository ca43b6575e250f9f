#!/usr/bin/python3
# A fake radio module at the far end of a fresh pseudo-terminal, for the
# browser tests: the slave's path is linked at LINK (replacing the link of
# an earlier line, as a module plugged back in), the master is fd 3 of
# the Node fake (tests/fakes/module-meshtastic/serie.mjs), whose standard
# input and output are this script's. It ends when the fake ends: its
# "debrancher" command is the cable pulled out.
#
#   module_sur_pty.py LINK NODE SERIE_MJS NODE_NUMBER
import os
import subprocess
import sys

from pty_lie import ouvrir_pty_lie

lien, node, serie, noeud = sys.argv[1:5]
maitre, esclave = ouvrir_pty_lie(lien)
# openpty may already have given the master fd 3.
if maitre != 3:
    os.dup2(maitre, 3, inheritable=True)
    os.close(maitre)
enfant = subprocess.Popen([node, serie, noeud], pass_fds=(3,))
# The fake alone holds the master: its end is the unplug. The slave stays
# open here until then, so the line lives before the station opens it.
os.close(3)
sys.exit(enfant.wait())
