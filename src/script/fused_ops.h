// fused_ops.h - instructions the machine makes for itself when code is
// stored: a common run of instructions gets its first opcode word replaced
// by one that does the whole run at once. The run's other words stay as they
// were, so a branch into the middle of it still finds the original
// instructions, and every operand is read from where it always was.
#pragma once

#include <cstdint>

#include "script/bytecode/opcodes.h"

enum gmFusedOp : uint32_t {
  // get_local a, get_local b
  GM_FUSED_GET_LOCAL2 = velm::bytecode::OP_COUNT,
  // get_local x, push_int1, add, set_local x
  GM_FUSED_INC_LOCAL,
  // lt|gt|lte|gte|eq|neq, branch_if_zero target
  GM_FUSED_LT_BZ,
  GM_FUSED_GT_BZ,
  GM_FUSED_LTE_BZ,
  GM_FUSED_GTE_BZ,
  GM_FUSED_EQ_BZ,
  GM_FUSED_NEQ_BZ,
  GM_FUSED_END
};

// Rewrites the first words of fusable runs in place (code already checked).
void gmFuseCode(uint32_t* a_code, uint32_t a_words);
