// WebView2.h includes "EventToken.h" as the Windows SDK spells it; MinGW-w64 ships the same declarations
// as <eventtoken.h>, and Linux file names are case-sensitive. On the include path of the Windows shell only.
#pragma once
#include <eventtoken.h>
