// (declarations to come)
#pragma once
#include "types.h"
#include "user.h"
