// The image help library (the checksum of a PE file), under the name Windows code includes it by.
#pragma once
#include "windows.h"
#include "w32/imagehlp.h"
