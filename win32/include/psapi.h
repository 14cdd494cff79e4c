// The process status functions, under the name Windows code includes them by.
#pragma once
#include "windows.h"
#include "w32/psapi.h"
