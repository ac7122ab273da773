// The resource id under which a Windows program gives the kit's window its icon: the program's
// resource script and the Windows platform both include this, so it is a macro windres can read.
#pragma once

#define KIT_WINDOW_ICON_ID 1
