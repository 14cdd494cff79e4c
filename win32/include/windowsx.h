// The message helpers Windows declares in windowsx.h (the layer's windows.h has them already).
#pragma once
#include <windows.h>
