// Asks a process's window to close the way a window manager's close button does (WM_DELETE_WINDOW),
// or with --quit-key by pressing Ctrl+Q on it through the X server's input path (XTest), as a person's
// keyboard would: WebDriver can only destroy the window, and its keys reach the page, not the window.
// Usage: close-request [--quit-key] PID. Exit status 0 once asked, 1 when no such window is shown.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Gives 0 when the property is absent or does not have the expected type, format and count.
unsigned long window_pid(Display* display, Window window, Atom pid_atom) {
  Atom type;
  int format;
  unsigned long count, left;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  // Asks for a single 32-bit item. Xlib hands format 32 data back as an array of long, even where
  // long has 64 bits, hence the unsigned long read below.
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &left, &data) ==
          Success &&
      data && format == 32 && count == 1)
    pid = *reinterpret_cast<unsigned long*>(data);
  // Xlib can allocate a buffer even when the type does not match, so freeing does not depend on
  // the test above.
  if (data) XFree(data);
  return pid;
}

// A window that does not list WM_DELETE_WINDOW in its WM_PROTOCOLS has not agreed to handle the
// message, so main passes over it.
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

void press_quit_key(Display* display, Window window) {
  XRaiseWindow(display, window);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  // XTest keys go to whichever window holds the focus, so the server must have handled the focus
  // change before the first key is sent.
  XSync(display, False);
  const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  const KeyCode q = XKeysymToKeycode(display, XK_q);
  // Control goes down first and up last, so that q arrives with the modifier held; without the
  // releases the server would go on treating both keys as pressed.
  XTestFakeKeyEvent(display, control, True, CurrentTime);
  XTestFakeKeyEvent(display, q, True, CurrentTime);
  XTestFakeKeyEvent(display, q, False, CurrentTime);
  XTestFakeKeyEvent(display, control, False, CurrentTime);
  XSync(display, False);
}

void send_delete_request(Display* display, Window window, Atom protocols_atom, Atom delete_atom) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols_atom;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(delete_atom);
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quit_key = argc == 3 && std::strcmp(argv[1], "--quit-key") == 0;
  if (argc != 2 && !quit_key) {
    std::fprintf(stderr, "usage: close-request [--quit-key] PID\n");
    return 2;
  }
  // The PID is the last argument in both accepted forms.
  const unsigned long pid = std::strtoul(argv[argc - 1], nullptr, 10);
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
  // Looks only at direct children of the root window, so a window placed inside a window manager's
  // frame is not found.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      if (window_pid(display, children[i], pid_atom) != pid) continue;
      if (!takes_delete_requests(display, children[i], delete_atom)) continue;
      if (quit_key)
        press_quit_key(display, children[i]);
      else
        send_delete_request(display, children[i], protocols_atom, delete_atom);
      // The loop goes on after a match: each fitting window of the process is asked.
      ++asked;
    }
    if (children) XFree(children);
  }
  // Closing the display also flushes the requests still queued, which send_delete_request relies
  // on, as it does not flush.
  XCloseDisplay(display);
  return asked ? 0 : 1;
}
