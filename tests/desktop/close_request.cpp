// Asks a process's window to close the way a window manager's close button does (WM_DELETE_WINDOW),
// for the window tests; WebDriver can only destroy the window. Usage: close-request PID. Exit status 0
// once asked, 1 when no such window is shown.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

unsigned long window_pid(Display* display, Window window, Atom pid_atom) {
  Atom type;
  int format;
  unsigned long count, left;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &left, &data) ==
          Success &&
      data && format == 32 && count == 1)
    pid = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return pid;
}

bool takes_delete_requests(Display* display, Window window, Atom delete_atom) {
  Atom* protocols = nullptr;
  int count = 0;
  bool found = false;
  if (XGetWMProtocols(display, window, &protocols, &count)) {
    for (int i = 0; i < count; ++i) found = found || protocols[i] == delete_atom;
    XFree(protocols);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close-request PID\n");
    return 2;
  }
  const unsigned long pid = std::strtoul(argv[1], nullptr, 10);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "close-request: no display\n");
    return 2;
  }
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom delete_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  int asked = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      if (window_pid(display, children[i], pid_atom) != pid) continue;
      if (!takes_delete_requests(display, children[i], delete_atom)) continue;
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = children[i];
      event.xclient.message_type = protocols_atom;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(delete_atom);
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, children[i], False, NoEventMask, &event);
      ++asked;
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return asked ? 0 : 1;
}
