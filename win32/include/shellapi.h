// The shell's services (the notification area, opening documents), under the name Windows
// code includes them by.
#pragma once
#include "windows.h"
