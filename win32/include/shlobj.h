// The shell's folder services, under the name Windows code includes them by.
#pragma once
#include "windows.h"
