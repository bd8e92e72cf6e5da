// lib_util.h - helpers shared by the math, string, array and system libraries:
// reading numbers, the "float or int" argument check, float to int without
// undefined behaviour.
#pragma once

#include <climits>
#include <cmath>

#include "script/lib/core_lib.h"
#include "script/machine.h"
#include "script/thread.h"

inline bool gmIsNumber(const gmVariable& a_v) { return a_v.m_type == GM_INT || a_v.m_type == GM_FLOAT; }
inline float gmToFloat(const gmVariable& a_v) { return a_v.m_type == GM_INT ? float(a_v.m_int) : a_v.m_float; }

// Truncates toward zero. NaN gives 0 and values beyond the int range saturate,
// so a conversion never traps or yields an undefined value.
inline int gmFloatToInt(double a_f) {
  if (std::isnan(a_f)) return 0;
  if (a_f >= 2147483647.0) return INT_MAX;
  if (a_f <= -2147483648.0) return INT_MIN;
  return int(a_f);
}

#define GM_LIB_CHECK_NUM(n) \
  if (!gmCheckNumParams(a_thread, (n))) return GM_EXCEPTION
#define GM_LIB_CHECK_TYPE(i, t) \
  if (!gmCheckParamType(a_thread, (i), (t))) return GM_EXCEPTION
#define GM_LIB_CHECK_NUMBER(i) \
  if (!gmCheckFloatOrIntParam(a_thread, (i))) return GM_EXCEPTION
