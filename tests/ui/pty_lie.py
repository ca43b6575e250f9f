# A fresh pseudo-terminal pair, raw at both ends, whose slave is linked at a
# given path; an earlier link there is replaced at once, as a device
# plugged back in under its stable name.
import os
import pty
import tty


def ouvrir_pty_lie(lien):
    maitre, esclave = pty.openpty()
    # Raw on both ends, or the line would echo the program's own bytes.
    tty.setraw(maitre)
    tty.setraw(esclave)
    nouveau = lien + ".nouveau"
    if os.path.lexists(nouveau):
        os.unlink(nouveau)
    os.symlink(os.ttyname(esclave), nouveau)
    os.rename(nouveau, lien)
    return maitre, esclave
