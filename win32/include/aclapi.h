// The access-list functions, under the name Windows code includes them by.
#pragma once
#include "windows.h"
