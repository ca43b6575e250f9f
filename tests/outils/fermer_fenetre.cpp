// Asks an X11 window to close the way a window manager's close button does:
// a WM_DELETE_WINDOW message. Used by the start-up test to quit the program
// as a user would (the test display runs no window manager).
//
//   fermer-fenetre <window id>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fermer-fenetre <window id>\n");
        return 2;
    }
    char* fin = nullptr;
    const unsigned long fenetre = std::strtoul(argv[1], &fin, 0);
    if (!fin || *fin != '\0' || fenetre == 0) {
        std::fprintf(stderr, "fermer-fenetre: not a window id: %s\n", argv[1]);
        return 2;
    }
    Display* ecran = XOpenDisplay(nullptr);
    if (!ecran) {
        std::fprintf(stderr, "fermer-fenetre: cannot open the display\n");
        return 1;
    }
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = fenetre;
    message.xclient.message_type = XInternAtom(ecran, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(ecran, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    const Status envoye = XSendEvent(ecran, fenetre, False, NoEventMask, &message);
    XSync(ecran, False);
    XCloseDisplay(ecran);
    return envoye ? 0 : 1;
}
