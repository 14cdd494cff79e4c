// The Internet client functions (HTTP and HTTPS downloads), under the name Windows code includes
// them by.
#pragma once
#include "windows.h"
#include "w32/wininet.h"
