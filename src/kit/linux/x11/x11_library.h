// The Xlib and Xss calls the X11 window makes, loaded when it opens (x11_library.cpp): a Wayland
// run maps no X11 library. Every X11 file includes this header; after it, each name below calls
// through the table, whatever order the file includes its headers in.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include "kit/platform.h"

// Every call the kit makes into libX11, each declared by its real declaration.
#define X11_XLIB_CALLS(X)       \
  X(XAllocColor)                \
  X(XAllocSizeHints)            \
  X(XChangeProperty)            \
  X(XClearWindow)               \
  X(XCloseDisplay)              \
  X(XCreateColormap)            \
  X(XCreateGC)                  \
  X(XCreateImage)               \
  X(XCreateSimpleWindow)        \
  X(XCreateWindow)              \
  X(XDestroyWindow)             \
  X(XEventsQueued)              \
  X(XFlush)                     \
  X(XFree)                      \
  X(XFreeColormap)              \
  X(XFreeGC)                    \
  X(XGetErrorText)              \
  X(XGetSelectionOwner)         \
  X(XGetVisualInfo)             \
  X(XGetWindowAttributes)       \
  X(XGetWindowProperty)         \
  X(XInitImage)                 \
  X(XInternAtom)                \
  X(XInternAtoms)               \
  X(XMapWindow)                 \
  X(XMoveResizeWindow)          \
  X(XNextEvent)                 \
  X(XOpenDisplay)               \
  X(XPutImage)                  \
  X(XQueryKeymap)               \
  X(XResourceManagerString)     \
  X(XSelectInput)               \
  X(XSendEvent)                 \
  X(XSetErrorHandler)           \
  X(XSetIOErrorHandler)         \
  X(XSetInputFocus)             \
  X(XSetWMName)                 \
  X(XSetWMNormalHints)          \
  X(XSetWMProperties)           \
  X(XSetWMProtocols)            \
  X(XSetWindowBackground)       \
  X(XSetWindowColormap)         \
  X(XStoreColors)               \
  X(XSync)                      \
  X(XVisualIDFromVisual)        \
  X(XkbFreeKeyboard)            \
  X(XkbGetMap)                  \
  X(XkbGetNames)                \
  X(XkbKeycodeToKeysym)         \
  X(XkbSetDetectableAutoRepeat) \
  X(XrmDestroyDatabase)         \
  X(XrmGetResource)             \
  X(XrmGetStringDatabase)       \
  X(XrmInitialize)              \
  X(Xutf8TextListToTextProperty)

// The MIT-SCREEN-SAVER calls, in libXss: null where it could not be loaded.
#define X11_XSS_CALLS(X)        \
  X(XScreenSaverQueryExtension) \
  X(XScreenSaverQueryVersion)   \
  X(XScreenSaverSuspend)

// The loaded calls, each typed as its declaration says.
struct X11Library {
#define X11_LIBRARY_ENTRY(name) decltype(&::name) name = nullptr;
  X11_XLIB_CALLS(X11_LIBRARY_ENTRY)
  X11_XSS_CALLS(X11_LIBRARY_ENTRY)
#undef X11_LIBRARY_ENTRY
};
extern X11Library g_x11_library;

// Loads libX11 and every call above from it, once a process (they stay loaded): empty when it
// worked, else the line that says why the window cannot open. libXss is loaded with it where it
// can be; without it the window runs with no screen saver suspended (the log says why).
StartError X11LoadLibrary();
// Whether libXss and its calls were loaded.
bool X11HasSaverLibrary();

// Each name calls through the table from here on (the declarations above are all read first).
#define XAllocColor g_x11_library.XAllocColor
#define XAllocSizeHints g_x11_library.XAllocSizeHints
#define XChangeProperty g_x11_library.XChangeProperty
#define XClearWindow g_x11_library.XClearWindow
#define XCloseDisplay g_x11_library.XCloseDisplay
#define XCreateColormap g_x11_library.XCreateColormap
#define XCreateGC g_x11_library.XCreateGC
#define XCreateImage g_x11_library.XCreateImage
#define XCreateSimpleWindow g_x11_library.XCreateSimpleWindow
#define XCreateWindow g_x11_library.XCreateWindow
#define XDestroyWindow g_x11_library.XDestroyWindow
#define XEventsQueued g_x11_library.XEventsQueued
#define XFlush g_x11_library.XFlush
#define XFree g_x11_library.XFree
#define XFreeColormap g_x11_library.XFreeColormap
#define XFreeGC g_x11_library.XFreeGC
#define XGetErrorText g_x11_library.XGetErrorText
#define XGetSelectionOwner g_x11_library.XGetSelectionOwner
#define XGetVisualInfo g_x11_library.XGetVisualInfo
#define XGetWindowAttributes g_x11_library.XGetWindowAttributes
#define XGetWindowProperty g_x11_library.XGetWindowProperty
#define XInitImage g_x11_library.XInitImage
#define XInternAtom g_x11_library.XInternAtom
#define XInternAtoms g_x11_library.XInternAtoms
#define XMapWindow g_x11_library.XMapWindow
#define XMoveResizeWindow g_x11_library.XMoveResizeWindow
#define XNextEvent g_x11_library.XNextEvent
#define XOpenDisplay g_x11_library.XOpenDisplay
#define XPutImage g_x11_library.XPutImage
#define XQueryKeymap g_x11_library.XQueryKeymap
#define XResourceManagerString g_x11_library.XResourceManagerString
#define XSelectInput g_x11_library.XSelectInput
#define XSendEvent g_x11_library.XSendEvent
#define XSetErrorHandler g_x11_library.XSetErrorHandler
#define XSetIOErrorHandler g_x11_library.XSetIOErrorHandler
#define XSetInputFocus g_x11_library.XSetInputFocus
#define XSetWMName g_x11_library.XSetWMName
#define XSetWMNormalHints g_x11_library.XSetWMNormalHints
#define XSetWMProperties g_x11_library.XSetWMProperties
#define XSetWMProtocols g_x11_library.XSetWMProtocols
#define XSetWindowBackground g_x11_library.XSetWindowBackground
#define XSetWindowColormap g_x11_library.XSetWindowColormap
#define XStoreColors g_x11_library.XStoreColors
#define XSync g_x11_library.XSync
#define XVisualIDFromVisual g_x11_library.XVisualIDFromVisual
#define XkbFreeKeyboard g_x11_library.XkbFreeKeyboard
#define XkbGetMap g_x11_library.XkbGetMap
#define XkbGetNames g_x11_library.XkbGetNames
#define XkbKeycodeToKeysym g_x11_library.XkbKeycodeToKeysym
#define XkbSetDetectableAutoRepeat g_x11_library.XkbSetDetectableAutoRepeat
#define XrmDestroyDatabase g_x11_library.XrmDestroyDatabase
#define XrmGetResource g_x11_library.XrmGetResource
#define XrmGetStringDatabase g_x11_library.XrmGetStringDatabase
#define XrmInitialize g_x11_library.XrmInitialize
#define Xutf8TextListToTextProperty g_x11_library.Xutf8TextListToTextProperty
#define XScreenSaverQueryExtension g_x11_library.XScreenSaverQueryExtension
#define XScreenSaverQueryVersion g_x11_library.XScreenSaverQueryVersion
#define XScreenSaverSuspend g_x11_library.XScreenSaverSuspend
