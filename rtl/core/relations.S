// The nondeterministic routines of relation variables (relations.cpp).
#include "relations.h"
#include "skeleton.h"

        RTL_NONDET rtlRelationElim, rtlRelationElimStep, 8, RTL_RELATION_STEP_STATE_BYTES
        RTL_NONDET rtlRelationForce, rtlRelationForceStep, 8, RTL_RELATION_STEP_STATE_BYTES

        .section .note.GNU-stack,"",@progbits
