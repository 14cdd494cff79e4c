// OLE: starting and ending it on a thread (w32/ole.h).
#pragma once
#include <windows.h>
#include "w32/ole.h"
