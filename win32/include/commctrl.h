// The common controls (initialisation, the up-down control), under the name Windows code
// includes them by.
#pragma once
#include "windows.h"
#include "w32/comctl.h"
