// The common dialogs (open and save, colour, font), under the name Windows code includes them by.
#pragma once
#include "windows.h"
