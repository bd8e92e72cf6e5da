/*
 * Implements the scripting language's math functions and the String, Float and Int conversion
 * methods as native callbacks. A callback reads its arguments from the calling gmThread, picks an
 * int, float or vector form by their types, pushes at most one result and returns GM_OK, or
 * returns GM_EXCEPTION with nothing pushed. Small pure float helpers do the arithmetic, and
 * templates wrap them so that several script names share one argument-checking body. Two tables
 * pair script names with callbacks, and the registration functions at the end hand them to a
 * machine. Nothing is kept here between calls: the random functions draw from and seed a generator
 * reached through the machine.
 */
#include "script/lib/math_lib.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "script/api.h"
#include "script/lib/color.h"

namespace {

// A failure without a message of its own: the machine reports the exception.
// A number argument of another type fails so: after the count, the optional
// reads (gmOpt*) take a passed parameter and give false without a message.
constexpr int FAIL = GM_EXCEPTION;

// Decides whether a callback takes its vector form. In a vector variable m_float holds x, followed
// by m_y and m_z, which is why the vector branches read m_float.
bool IsVector(int a_type) { return a_type == GM_VEC2 || a_type == GM_VEC3; }

// A vector parameter; z is read only for a v3.
struct Vec {
  // For a v2, z must be treated as unset, so code using a Vec tests the kind before touching z.
  float x, y, z;
};

// Parameter a_index as a vector of the kind a_type (GM_VEC2 or GM_VEC3) that
// the first vector argument set: "expecting param %d as vec2" / "as vec3".
bool CheckSameVector(gmThread* a_thread, int a_index, int a_type, Vec* a_out) {
  // False means the parameter did not match, and the callers then return GM_EXCEPTION before
  // pushing anything.
  return a_type == GM_VEC2 ? gmCheckV2(a_thread, a_index, a_out) : gmCheckV3(a_thread, a_index, a_out);
}

// ------------------------------------------------------------ scalar

// The int, float and vector forms follow the type of parameter 0.
int Math_abs(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  const gmVariable& x = a_thread->Param(0);
  switch (x.m_type) {
    case GM_INT:
      // The most negative int has no positive counterpart: it stays as it is.
      a_thread->PushInt(x.m_int < 0 && x.m_int != INT32_MIN ? -x.m_int : x.m_int);
      return GM_OK;
    // A vector is handled component by component, so abs(v2(-1, 2)) gives v2(1, 2), not a length.
    case GM_FLOAT: a_thread->PushFloat(std::fabs(x.m_float)); return GM_OK;
    case GM_VEC2: a_thread->PushV2(std::fabs(x.m_float), std::fabs(x.m_y)); return GM_OK;
    case GM_VEC3: a_thread->PushV3(std::fabs(x.m_float), std::fabs(x.m_y), std::fabs(x.m_z)); return GM_OK;
    default: return FAIL;
  }
}

int Math_sqrt(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  const gmVariable& x = a_thread->Param(0);
  if (x.m_type == GM_INT) {
    // The root of an int is taken in float and turned back into an int, so its fraction is lost.
    // Ints beyond 16777216 may already be rounded when they become a float.
    a_thread->PushInt(gmFloatToIntSaturating(std::sqrt(float(x.m_int))));
  } else if (x.m_type == GM_FLOAT) {
    // A negative float gives NaN rather than an exception.
    a_thread->PushFloat(std::sqrt(x.m_float));
  } else {
    return FAIL;
  }
  return GM_OK;
}

// Two ints give an int, any float a float.
int Math_pow(gmThread* a_thread) {
  float x, y;
  if (!gmCheckNumParams(a_thread, 2)) return GM_EXCEPTION;
  if (!gmOptNumber(a_thread, 0, &x, 0.0f) || !gmOptNumber(a_thread, 1, &y, 0.0f)) return FAIL;
  // Even the int form is computed in float, which holds whole numbers exactly only up to 16777216.
  // Larger int powers can therefore come back rounded.
  const float r = std::pow(x, y);
  if (a_thread->ParamType(0) == GM_INT && a_thread->ParamType(1) == GM_INT) {
    // The fraction is lost here: pow(2, 3) gives the int 8, while pow(2.0, 3) gives the float 8.0.
    a_thread->PushInt(gmFloatToIntSaturating(r));
  } else {
    a_thread->PushFloat(r);
  }
  return GM_OK;
}

// Shared body of floor, ceil and round, with the rounding step F fixed at compile time. The result
// keeps the argument's type, so floor(2.7) is the float 2.0, not an int.
template <float (*F)(float)>
int RoundingFunction(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  const gmVariable& x = a_thread->Param(0);
  if (x.m_type == GM_INT) {
    // An int is already whole and is passed on directly. Sending it through F would round large
    // values to float precision.
    a_thread->PushInt(x.m_int);
  } else if (x.m_type == GM_FLOAT) {
    a_thread->PushFloat(F(x.m_float));
  } else {
    return FAIL;
  }
  return GM_OK;
}
// The std functions are overloaded, so these wrappers give the templates one plain float version
// to name.
float Floor(float a_x) { return std::floor(a_x); }
float Ceil(float a_x) { return std::ceil(a_x); }
// Halves go up, not away from zero: 2.5 gives floor(3.0) = 3, but -2.5 gives floor(-2.0) = -2,
// where std::round would give -3.
float RoundHalfUp(float a_x) { return std::floor(a_x + 0.5f); }

// One number in, one float out.
template <float (*F)(float)>
int FloatFunction(gmThread* a_thread) {
  float x;
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  // An int argument is accepted and converted, but the result stays a float, unlike sqrt or pow.
  if (!gmOptNumber(a_thread, 0, &x, 0.0f)) return FAIL;
  a_thread->PushFloat(F(x));
  return GM_OK;
}
// The factor is pi / 180, so 180 degrees gives about 3.14159. RadToDeg uses the inverse, 180 / pi.
float DegToRad(float a_x) { return a_x * 0.017453292f; }
float RadToDeg(float a_x) { return a_x * 57.295776f; }
// The trigonometric wrappers work in radians; scripts holding degrees must call degtorad first.
// Acos and Asin give NaN outside -1 to 1.
float Cos(float a_x) { return std::cos(a_x); }
float Sin(float a_x) { return std::sin(a_x); }
float Tan(float a_x) { return std::tan(a_x); }
float Acos(float a_x) { return std::acos(a_x); }
float Asin(float a_x) { return std::asin(a_x); }
float Atan(float a_x) { return std::atan(a_x); }

// The first parameter is y, the second x. The signs of both choose the quadrant: atan2(1, -1) is
// about 2.356, while atan(-1) is about -0.785.
int Math_atan2(gmThread* a_thread) {
  float y, x;
  if (!gmCheckNumParams(a_thread, 2)) return GM_EXCEPTION;
  if (!gmOptNumber(a_thread, 0, &y, 0.0f) || !gmOptNumber(a_thread, 1, &x, 0.0f)) return FAIL;
  a_thread->PushFloat(std::atan2(y, x));
  return GM_OK;
}

// log(x) or log(base, x); ints only give an int.
int Math_log(gmThread* a_thread) {
  // The count selects the form, so there is no gmCheckNumParams call; any count but 1 or 2 reaches
  // the final FAIL.
  const int n = a_thread->GetNumParams();
  if (n == 1) {
    float x;
    if (!gmOptNumber(a_thread, 0, &x, 0.0f)) return FAIL;
    // With one argument this is the natural logarithm. For an int the fraction is then dropped:
    // log(10) is about 2.303 and gives 2.
    const float r = std::log(x);
    if (a_thread->ParamType(0) == GM_INT) {
      a_thread->PushInt(gmFloatToIntSaturating(r));
    } else {
      a_thread->PushFloat(r);
    }
    return GM_OK;
  }
  if (n == 2) {
    float base, x;
    if (!gmOptNumber(a_thread, 0, &base, 0.0f) || !gmOptNumber(a_thread, 1, &x, 0.0f)) return FAIL;
    // Change of base: the ratio of two logarithms in the same base is the logarithm in a_base's
    // place, so log(2.0, 8.0) is about 0.903 / 0.301 = 3. The base comes first in the call.
    const float r = std::log10(x) / std::log10(base);
    if (a_thread->ParamType(0) == GM_INT && a_thread->ParamType(1) == GM_INT) {
      a_thread->PushInt(gmFloatToIntSaturating(r));
    } else {
      a_thread->PushFloat(r);
    }
    return GM_OK;
  }
  return FAIL;
}

// ---------------------------------------------------- min, max, clamp

template <bool kMax>
float Pick(float a_a, float a_b) {
  // On a tie, or when either value is NaN, the comparison is false and a_a is returned. The order
  // of the arguments therefore matters for NaN: Pick(NaN, 1) is NaN, Pick(1, NaN) is 1.
  return kMax ? (a_b > a_a ? a_b : a_a) : (a_b < a_a ? a_b : a_a);
}

// A vector form (both of one kind), an int form (both ints) or a float form.
template <bool kMax>
int MinMax(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 2)) return GM_EXCEPTION;
  const gmVariable& a = a_thread->Param(0);
  const gmVariable& b = a_thread->Param(1);
  if (a.IsNull() || b.IsNull()) return FAIL;
  // The first argument alone chooses the vector form; the second must then be the same kind.
  // Components are picked separately, so min(v2(1, 5), v2(3, 2)) gives v2(1, 2), which is neither
  // input.
  if (IsVector(a.m_type)) {
    Vec v;
    if (!CheckSameVector(a_thread, 1, a.m_type, &v)) return GM_EXCEPTION;
    if (a.m_type == GM_VEC2) {
      a_thread->PushV2(Pick<kMax>(a.m_float, v.x), Pick<kMax>(a.m_y, v.y));
    } else {
      a_thread->PushV3(Pick<kMax>(a.m_float, v.x), Pick<kMax>(a.m_y, v.y), Pick<kMax>(a.m_z, v.z));
    }
    return GM_OK;
  }
  // Two ints are compared as ints, which keeps large values exact. One float among them moves both
  // to float, so max(2, 1.5) gives 2.0.
  if (a.m_type == GM_INT && b.m_type == GM_INT) {
    a_thread->PushInt(kMax ? (b.m_int > a.m_int ? b.m_int : a.m_int) : (b.m_int < a.m_int ? b.m_int : a.m_int));
    return GM_OK;
  }
  float fa, fb;
  if (!gmOptNumber(a_thread, 0, &fa, 0.0f) || !gmOptNumber(a_thread, 1, &fb, 0.0f)) return FAIL;
  a_thread->PushFloat(Pick<kMax>(fa, fb));
  return GM_OK;
}

// Clamps one component of a vector. The upper bound is applied last and so wins if the bounds are
// reversed: x 5, lo 10, hi 0 gives m = 10, then 0. A NaN x gives way to a_lo.
float ClampComponent(float a_x, float a_lo, float a_hi) {
  const float m = a_x > a_lo ? a_x : a_lo;  // max(x, lo)
  return a_hi < m ? a_hi : m;               // min(hi, ...)
}

int Math_clamp(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 3)) return GM_EXCEPTION;
  const gmVariable& x = a_thread->Param(0);
  const gmVariable& lo = a_thread->Param(1);
  const gmVariable& hi = a_thread->Param(2);
  if (x.IsNull() || lo.IsNull() || hi.IsNull()) return FAIL;
  // The bounds must be vectors of the same kind as x, since each component has its own pair of
  // limits; plain numbers are not spread over the components.
  if (IsVector(x.m_type)) {
    Vec l, h;
    if (!CheckSameVector(a_thread, 1, x.m_type, &l) || !CheckSameVector(a_thread, 2, x.m_type, &h)) {
      return GM_EXCEPTION;
    }
    const float cx = ClampComponent(x.m_float, l.x, h.x);
    const float cy = ClampComponent(x.m_y, l.y, h.y);
    if (x.m_type == GM_VEC2) {
      a_thread->PushV2(cx, cy);
    } else {
      a_thread->PushV3(cx, cy, ClampComponent(x.m_z, l.z, h.z));
    }
    return GM_OK;
  }
  // The result is an int only if all three arguments are. The lower bound is tested first, so with
  // reversed bounds an x below lo gives lo, unlike ClampComponent.
  if (x.m_type == GM_INT && lo.m_type == GM_INT && hi.m_type == GM_INT) {
    a_thread->PushInt(x.m_int < lo.m_int ? lo.m_int : x.m_int > hi.m_int ? hi.m_int : x.m_int);
    return GM_OK;
  }
  float fx, flo, fhi;
  if (!gmOptNumber(a_thread, 0, &fx, 0.0f) || !gmOptNumber(a_thread, 1, &flo, 0.0f) ||
      !gmOptNumber(a_thread, 2, &fhi, 0.0f)) {
    return FAIL;
  }
  // A mixed call ends here as a float: clamp(5, 0, 2.5) gives 2.5. A NaN x fails both tests and is
  // returned as NaN.
  a_thread->PushFloat(fx < flo ? flo : fx > fhi ? fhi : fx);
  return GM_OK;
}

int Math_fmod(gmThread* a_thread) {
  float x, y;
  if (!gmCheckNumParams(a_thread, 2) || !gmCheckNumber(a_thread, 0, &x) || !gmCheckNumber(a_thread, 1, &y)) {
    return GM_EXCEPTION;
  }
  // The remainder takes the sign of x: fmod(-5, 3) is -2. Use wrap for a result that stays within
  // a range for negative input.
  a_thread->PushFloat(std::fmod(x, y));
  return GM_OK;
}

// Two vectors of one kind and a number, or three numbers.
int Math_lerp(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 3)) return GM_EXCEPTION;
  const gmVariable& a = a_thread->Param(0);
  float t;
  if (IsVector(a.m_type)) {
    Vec b;
    if (!CheckSameVector(a_thread, 1, a.m_type, &b) || !gmCheckNumber(a_thread, 2, &t)) return GM_EXCEPTION;
    // t is not limited to 0..1, so values outside it extrapolate beyond a or b.
    const float x = a.m_float + (b.x - a.m_float) * t;
    const float y = a.m_y + (b.y - a.m_y) * t;
    if (a.m_type == GM_VEC2) {
      a_thread->PushV2(x, y);
    } else {
      a_thread->PushV3(x, y, a.m_z + (b.z - a.m_z) * t);
    }
    return GM_OK;
  }
  float fa, fb;
  if (!gmCheckNumber(a_thread, 0, &fa) || !gmCheckNumber(a_thread, 1, &fb) || !gmCheckNumber(a_thread, 2, &t)) {
    return GM_EXCEPTION;
  }
  // The scalar form gives a float even for three ints: lerp(0, 10, 2) is 20.0.
  a_thread->PushFloat(fa + (fb - fa) * t);
  return GM_OK;
}

// Three numbers c, w, x (or e0, e1, x; x, lo, hi) in, one float out.
template <float (*F)(float, float, float)>
int ThreeNumberFunction(gmThread* a_thread) {
  float a, b, c;
  if (!gmCheckNumParams(a_thread, 3) || !gmCheckNumber(a_thread, 0, &a) || !gmCheckNumber(a_thread, 1, &b) ||
      !gmCheckNumber(a_thread, 2, &c)) {
    return GM_EXCEPTION;
  }
  // The script's argument order is passed straight to F, so each helper's parameter order is also
  // its script signature.
  a_thread->PushFloat(F(a, b, c));
  return GM_OK;
}

// A smooth bump that is 1 at the centre a_c and falls to 0 at distance a_w on either side. With c
// 0, w 2 and x 1, t is 0.5 and the result 1 - 0.25 * 2 = 0.5.
float CubicPulse(float a_c, float a_w, float a_x) {
  const float d = std::fabs(a_x - a_c);
  // Leaving here keeps t from passing 1, beyond which the cubic would no longer follow the bump.
  if (d > a_w) return 0.0f;
  const float t = d / a_w;
  return 1.0f - t * t * (3.0f - 2.0f * t);
}

// Eases from 0 at a_e0 to 1 at a_e1. With edges 2 and 6 and x 3, t is 0.25 and the result 0.0625 *
// 2.5 = 0.15625. Reversed edges give a falling curve.
float SmoothStep(float a_e0, float a_e1, float a_x) {
  const float t = (a_x - a_e0) / (a_e1 - a_e0);
  // Written as a negated test so that NaN also lands here. That covers equal edges with x on them
  // (0 / 0); elsewhere equal edges act as a hard step, since t becomes an infinity.
  if (!(t > 0.0f)) return 0.0f;  // also NaN
  if (t >= 1.0f) return 1.0f;
  return t * t * (3.0f - 2.0f * t);
}

// Moves x by whole multiples of the range until it lies between the bounds. wrap(370, 0, 360)
// subtracts 360 * 1 and gives 10; wrap(-30, 0, 360) has a floor of -1 and gives 330.
float Wrap(float a_x, float a_lo, float a_hi) {
  const float range = a_hi - a_lo;
  // This must come before the division below, which needs a range clearly above zero. Reversed
  // bounds also leave here.
  if (range < 0.0001f) return a_x - a_lo;
  return a_lo + (a_x - a_lo) - range * std::floor((a_x - a_lo) / range);
}

// -------------------------------------------------------------- random

int Math_randint(gmThread* a_thread) {
  int lo, hi;
  if (!gmCheckNumParams(a_thread, 2) || !gmCheckInt(a_thread, 0, &lo) || !gmCheckInt(a_thread, 1, &hi)) {
    return GM_EXCEPTION;
  }
  const int64_t a = lo, b = hi;
  // Equal bounds would make the modulo below divide by zero. This path does not draw, so the
  // generator is not advanced.
  if (a == b) {
    a_thread->PushInt(int(a));
    return GM_OK;
  }
  // The width is taken in 64 bits: b - a of two ints can exceed the int range.
  const int64_t r = gmRand(a_thread->GetMachine());
  // The larger bound is excluded whichever way round the two are given: for a non-negative draw,
  // randint(1, 4) and randint(4, 1) both give 1, 2 or 3. The sum lies between two ints, so
  // narrowing it back is exact.
  a_thread->PushInt(int(a < b ? a + r % (b - a) : b + r % (a - b)));
  return GM_OK;
}

int Math_randfloat(gmThread* a_thread) {
  float a, b;
  if (!gmCheckNumParams(a_thread, 2) || !gmCheckFloat(a_thread, 0, &a) || !gmCheckFloat(a_thread, 1, &b)) {
    return GM_EXCEPTION;
  }
  // Bounds may come in either order; after the swap b - a is not negative and a is the start of
  // the range.
  if (b < a) {
    const float t = a;
    a = b;
    b = t;
  }
  if (a == b) {
    a_thread->PushFloat(a);
    return GM_OK;
  }
  // The remainder is below GM_RAND_MAX, so a draw equal to GM_RAND_MAX folds back to 0 instead of
  // giving a unit of 1.
  const float unit = float(gmRand(a_thread->GetMachine()) % GM_RAND_MAX) / float(GM_RAND_MAX);
  a_thread->PushFloat(a + (b - a) * unit);
  return GM_OK;
}

int Math_randseed(gmThread* a_thread) {
  int seed;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckInt(a_thread, 0, &seed)) return GM_EXCEPTION;
  // The seed belongs to the machine, so it affects both randint and randfloat for its other
  // threads too. The cast maps negative ints to distinct unsigned seeds, -1 to 4294967295. No
  // result is pushed.
  gmSrand(a_thread->GetMachine(), uint32_t(seed));
  return GM_OK;
}

// select(condition, a, b): a or b, whatever their types.
int Math_select(gmThread* a_thread) {
  int condition;
  if (!gmCheckNumParams(a_thread, 3) || !gmCheckInt(a_thread, 0, &condition)) return GM_EXCEPTION;
  // Both choices are already evaluated when the call runs, so this does not skip the work or side
  // effects of the one not taken.
  a_thread->Push(condition != 0 ? a_thread->Param(1) : a_thread->Param(2));
  return GM_OK;
}

// Zero counts as positive: the result is -1 or 1, never 0, in the type of the argument. NaN also
// gives 1, as its comparison is false.
int Math_sign(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  const gmVariable& x = a_thread->Param(0);
  if (x.m_type == GM_FLOAT) {
    a_thread->PushFloat(x.m_float < 0.0f ? -1.0f : 1.0f);
  } else if (x.m_type == GM_INT) {
    a_thread->PushInt(x.m_int < 0 ? -1 : 1);
  } else {
    return FAIL;
  }
  return GM_OK;
}

// The normal density at x. There is no count check because mean and sigma may be left out, giving
// 0 and 1.
int Math_gaussian(gmThread* a_thread) {
  float x, mean, sigma;
  if (!gmCheckFloat(a_thread, 0, &x)) return GM_EXCEPTION;
  if (!gmOptNumber(a_thread, 1, &mean, 0.0f) || !gmOptNumber(a_thread, 2, &sigma, 1.0f)) return FAIL;
  const float d = x - mean;
  // 6.28318 is 2 * pi, so the factor makes the area under the curve 1. gaussian(0.0) with the
  // defaults gives about 0.399.
  a_thread->PushFloat((1.0f / std::sqrt(6.28318f)) / sigma * std::exp(-(d * d) / (2.0f * sigma * sigma)));
  return GM_OK;
}

// ------------------------------------------------------------- vectors
//
// The kind of parameter 0 (v2 or v3) chooses the form; any other value fails
// without a message, and the other vectors must be of its kind.

float Dot(const gmVariable& a_a, const Vec& a_b) {
  // Needs a_b to have been read with the kind of a_a; the type of a_a alone decides whether z
  // takes part.
  float d = a_a.m_float * a_b.x + a_a.m_y * a_b.y;
  if (a_a.m_type == GM_VEC3) d += a_a.m_z * a_b.z;
  return d;
}
// The dot product of a vector with itself, that is its squared length, on which length, lengthSqr,
// normalize and distance are built.
float Dot(const gmVariable& a_v) {
  float d = a_v.m_float * a_v.m_float + a_v.m_y * a_v.m_y;
  if (a_v.m_type == GM_VEC3) d += a_v.m_z * a_v.m_z;
  return d;
}

int Math_dot(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 2)) return GM_EXCEPTION;
  const gmVariable& a = a_thread->Param(0);
  if (!IsVector(a.m_type)) return FAIL;
  Vec b;
  if (!CheckSameVector(a_thread, 1, a.m_type, &b)) return GM_EXCEPTION;
  a_thread->PushFloat(Dot(a, b));
  return GM_OK;
}

// The result is not a number but a vector of the arguments' kind with the distance in each
// component: between v2(0, 0) and v2(3, 4) it is v2(5, 5).
int Math_distance(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 2)) return GM_EXCEPTION;
  const gmVariable& a = a_thread->Param(0);
  if (!IsVector(a.m_type)) return FAIL;
  Vec b;
  if (!CheckSameVector(a_thread, 1, a.m_type, &b)) return GM_EXCEPTION;
  // Copying a brings its type along, which Dot needs to decide whether to include z.
  gmVariable d = a;
  d.m_float = a.m_float - b.x;
  d.m_y = a.m_y - b.y;
  if (a.m_type == GM_VEC3) d.m_z = a.m_z - b.z;
  const float len = std::sqrt(Dot(d));
  if (a.m_type == GM_VEC2) {
    a_thread->PushV2(len, len);
  } else {
    a_thread->PushV3(len, len, len);
  }
  return GM_OK;
}

int Math_length(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  const gmVariable& v = a_thread->Param(0);
  if (!IsVector(v.m_type)) return FAIL;
  a_thread->PushFloat(std::sqrt(Dot(v)));
  return GM_OK;
}

// Leaves out the square root, which is enough for comparing lengths: v2(3, 4) gives 25 where
// length gives 5.
int Math_lengthSqr(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  const gmVariable& v = a_thread->Param(0);
  if (!IsVector(v.m_type)) return FAIL;
  a_thread->PushFloat(Dot(v));
  return GM_OK;
}

int Math_normalize(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  const gmVariable& v = a_thread->Param(0);
  if (!IsVector(v.m_type)) return FAIL;
  // The reciprocal is computed once and applied to each component: v2(3, 4) has inv 0.2 and
  // becomes v2(0.6, 0.8).
  const float inv = 1.0f / std::sqrt(Dot(v));
  if (v.m_type == GM_VEC2) {
    a_thread->PushV2(v.m_float * inv, v.m_y * inv);
  } else {
    a_thread->PushV3(v.m_float * inv, v.m_y * inv, v.m_z * inv);
  }
  return GM_OK;
}

float Saturate(float a_x) { return a_x > 0.0f ? (a_x < 1.0f ? a_x : 1.0f) : 0.0f; }  // NaN gives 0

// Limits a float or each component of a vector to 0..1. An int is not accepted, unlike in abs or
// clamp.
int Math_saturate(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  const gmVariable& x = a_thread->Param(0);
  switch (x.m_type) {
    case GM_FLOAT: a_thread->PushFloat(Saturate(x.m_float)); return GM_OK;
    case GM_VEC2: a_thread->PushV2(Saturate(x.m_float), Saturate(x.m_y)); return GM_OK;
    case GM_VEC3: a_thread->PushV3(Saturate(x.m_float), Saturate(x.m_y), Saturate(x.m_z)); return GM_OK;
    default: return FAIL;
  }
}

// Defined for v3 only, so there is no choice by kind. The order matters: v3(1, 0, 0) with v3(0, 1,
// 0) gives v3(0, 0, 1), and swapping them negates it.
int Math_cross(gmThread* a_thread) {
  Vec a, b;
  if (!gmCheckNumParams(a_thread, 2) || !gmCheckV3(a_thread, 0, &a) || !gmCheckV3(a_thread, 1, &b)) {
    return GM_EXCEPTION;
  }
  a_thread->PushV3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  return GM_OK;
}

// hermite(p0, m0, p1, m1, t): four vectors of the kind of p0 and a float.
int Math_hermite(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 5)) return GM_EXCEPTION;
  const gmVariable& p0 = a_thread->Param(0);
  const int type = p0.m_type;
  if (!IsVector(type)) return FAIL;
  Vec m0, p1, m1;
  float t;
  if (!CheckSameVector(a_thread, 1, type, &m0) || !CheckSameVector(a_thread, 2, type, &p1) ||
      !CheckSameVector(a_thread, 3, type, &m1) || !gmCheckFloat(a_thread, 4, &t)) {
    return GM_EXCEPTION;
  }
  // The four cubic weights for start point, start tangent, end point and end tangent. At t 0 only
  // h00 is 1 and the curve is at p0; at t 1 only h01 is 1 and it is at p1. At t 0.5 they are 0.5,
  // 0.125, 0.5 and -0.125.
  const float t2 = t * t, t3 = t2 * t;
  const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
  const float h10 = t3 - 2.0f * t2 + t;
  const float h01 = -2.0f * t3 + 3.0f * t2;
  const float h11 = t3 - t2;
  const float x = h00 * p0.m_float + h10 * m0.x + h01 * p1.x + h11 * m1.x;
  const float y = h00 * p0.m_y + h10 * m0.y + h01 * p1.y + h11 * m1.y;
  if (type == GM_VEC2) {
    a_thread->PushV2(x, y);
  } else {
    a_thread->PushV3(x, y, h00 * p0.m_z + h10 * m0.z + h01 * p1.z + h11 * m1.z);
  }
  return GM_OK;
}

int Math_HSVtoRGB(gmThread* a_thread) {
  Vec v;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckV3(a_thread, 0, &v)) return GM_EXCEPTION;
  // The colour helpers work on arrays of three floats, so the vector is unpacked in h, s, v order
  // and the result packed again.
  const float hsv[3] = {v.x, v.y, v.z};
  float rgb[3];
  gmHSVtoRGB(hsv, rgb);
  a_thread->PushV3(rgb[0], rgb[1], rgb[2]);
  return GM_OK;
}

int Math_RGBtoHSV(gmThread* a_thread) {
  Vec v;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckV3(a_thread, 0, &v)) return GM_EXCEPTION;
  const float rgb[3] = {v.x, v.y, v.z};
  float hsv[3];
  gmRGBtoHSV(rgb, hsv);
  a_thread->PushV3(hsv[0], hsv[1], hsv[2]);
  return GM_OK;
}

// v2(), v2(v2), v2(s) or v2(x, y).
int Math_v2(gmThread* a_thread) {
  const int n = a_thread->GetNumParams();
  if (n > 2) return FAIL;
  if (n == 0) {
    a_thread->PushV2(0.0f, 0.0f);
    return GM_OK;
  }
  // One number fills both components, so v2(3) equals v2(3, 3); an existing v2 is simply copied.
  if (n == 1) {
    const gmVariable& a = a_thread->Param(0);
    if (a.m_type == GM_VEC2) {
      a_thread->PushV2(a.m_float, a.m_y);
      return GM_OK;
    }
    float s;
    if (!gmCheckNumber(a_thread, 0, &s)) return GM_EXCEPTION;
    a_thread->PushV2(s, s);
    return GM_OK;
  }
  float x, y;
  if (!gmCheckNumber(a_thread, 0, &x) || !gmCheckNumber(a_thread, 1, &y)) return GM_EXCEPTION;
  a_thread->PushV2(x, y);
  return GM_OK;
}

// v3(), v3(v2) (z 0), v3(v3), v3(s), v3(x, y) (z 0) or v3(x, y, z).
int Math_v3(gmThread* a_thread) {
  const int n = a_thread->GetNumParams();
  if (n > 3) return FAIL;
  if (n == 0) {
    a_thread->PushV3(0.0f, 0.0f, 0.0f);
    return GM_OK;
  }
  if (n == 1) {
    const gmVariable& a = a_thread->Param(0);
    if (a.m_type == GM_VEC2) {
      a_thread->PushV3(a.m_float, a.m_y, 0.0f);
      return GM_OK;
    }
    if (a.m_type == GM_VEC3) {
      a_thread->PushV3(a.m_float, a.m_y, a.m_z);
      return GM_OK;
    }
    float s;
    if (!gmCheckNumber(a_thread, 0, &s)) return GM_EXCEPTION;
    a_thread->PushV3(s, s, s);
    return GM_OK;
  }
  float x, y, z = 0.0f;
  // The third parameter is read only if it was passed; otherwise z keeps its initial 0. Two
  // arguments must both be numbers, so a v2 followed by a z is not a form.
  if (!gmCheckNumber(a_thread, 0, &x) || !gmCheckNumber(a_thread, 1, &y) ||
      (n == 3 && !gmCheckNumber(a_thread, 2, &z))) {
    return GM_EXCEPTION;
  }
  a_thread->PushV3(x, y, z);
  return GM_OK;
}

// The strings are the names scripts use, so renaming one breaks scripts that call it. Entries
// sharing a template differ only in the template argument.
const gmFunctionEntry kMathLibrary[] = {
    {"abs", Math_abs, nullptr},
    {"sqrt", Math_sqrt, nullptr},
    {"pow", Math_pow, nullptr},
    {"floor", RoundingFunction<Floor>, nullptr},
    {"ceil", RoundingFunction<Ceil>, nullptr},
    {"round", RoundingFunction<RoundHalfUp>, nullptr},
    {"degtorad", FloatFunction<DegToRad>, nullptr},
    {"radtodeg", FloatFunction<RadToDeg>, nullptr},
    {"cos", FloatFunction<Cos>, nullptr},
    {"sin", FloatFunction<Sin>, nullptr},
    {"tan", FloatFunction<Tan>, nullptr},
    {"acos", FloatFunction<Acos>, nullptr},
    {"asin", FloatFunction<Asin>, nullptr},
    {"atan", FloatFunction<Atan>, nullptr},
    {"atan2", Math_atan2, nullptr},
    {"log", Math_log, nullptr},
    {"min", MinMax<false>, nullptr},
    {"max", MinMax<true>, nullptr},
    {"fmod", Math_fmod, nullptr},
    {"lerp", Math_lerp, nullptr},
    {"clamp", Math_clamp, nullptr},
    {"cubicPulse", ThreeNumberFunction<CubicPulse>, nullptr},
    {"randint", Math_randint, nullptr},
    {"randfloat", Math_randfloat, nullptr},
    {"randseed", Math_randseed, nullptr},
    {"select", Math_select, nullptr},
    {"wrap", ThreeNumberFunction<Wrap>, nullptr},
    {"smoothstep", ThreeNumberFunction<SmoothStep>, nullptr},
    {"dot", Math_dot, nullptr},
    {"distance", Math_distance, nullptr},
    {"length", Math_length, nullptr},
    {"lengthSqr", Math_lengthSqr, nullptr},
    {"normalize", Math_normalize, nullptr},
    {"saturate", Math_saturate, nullptr},
    {"cross", Math_cross, nullptr},
    {"hermite", Math_hermite, nullptr},
    {"gaussian", Math_gaussian, nullptr},
    {"sign", Math_sign, nullptr},
    {"HSVtoRGB", Math_HSVtoRGB, nullptr},
    {"RGBtoHSV", Math_RGBtoHSV, nullptr},
    {"v2", Math_v2, nullptr},
    {"v3", Math_v3, nullptr},
};
// Adding or removing an entry stops the build until the number here is changed as well.
static_assert(sizeof(kMathLibrary) / sizeof(kMathLibrary[0]) == 42, "the math library has 42 functions");

// ----------------------------------------------------- conversion methods

int Conv_String(gmThread* a_thread) {
  const gmVariable& v = *a_thread->GetThis();
  char buffer[512];  // "v3(%f, %f, %f)" of the largest floats fits
  switch (v.m_type) {
    case GM_INT: std::snprintf(buffer, sizeof buffer, "%d", v.m_int); break;
    case GM_FLOAT: std::snprintf(buffer, sizeof buffer, "%f", double(v.m_float)); break;
    case GM_VEC2: std::snprintf(buffer, sizeof buffer, "v2(%f, %f)", double(v.m_float), double(v.m_y)); break;
    case GM_VEC3:
      std::snprintf(buffer, sizeof buffer, "v3(%f, %f, %f)", double(v.m_float), double(v.m_y), double(v.m_z));
      break;
    // A string is pushed as it is, bypassing the buffer, so its length is not limited by it.
    case GM_STRING: a_thread->Push(v); return GM_OK;
    default: return FAIL;
  }
  a_thread->PushNewString(buffer);
  return GM_OK;
}

int Conv_Float(gmThread* a_thread) {
  const gmVariable& v = *a_thread->GetThis();
  switch (v.m_type) {
    case GM_INT: a_thread->PushFloat(float(v.m_int)); return GM_OK;
    case GM_FLOAT: a_thread->PushFloat(v.m_float); return GM_OK;
    // atof reads a leading number and ignores the rest: "3.5abc" gives 3.5, and text without a
    // number gives 0 rather than failing.
    case GM_STRING: a_thread->PushFloat(float(std::atof(v.GetStringObject()->GetString()))); return GM_OK;
    default: return FAIL;
  }
}

int Conv_Int(gmThread* a_thread) {
  const gmVariable& v = *a_thread->GetThis();
  switch (v.m_type) {
    case GM_INT: a_thread->PushInt(v.m_int); return GM_OK;
    case GM_FLOAT: a_thread->PushInt(gmFloatToIntSaturating(v.m_float)); return GM_OK;
    case GM_STRING: {
      // Decimal prefix as atoi reads it, but saturating instead of overflowing.
      const long long n = std::strtoll(v.GetStringObject()->GetString(), nullptr, 10);
      // The limits are tested in the wider type before narrowing. "3000000000" gives 2147483647,
      // "12.9" gives 12 and "abc" gives 0; strtoll itself saturates for still longer numbers.
      a_thread->PushInt(n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int(n));
      return GM_OK;
    }
    default: return FAIL;
  }
}

// One table serves each type it is registered for; the callbacks sort out the type at run time, so
// Float or Int on a vector fails although String works.
const gmFunctionEntry kConversionMethods[] = {
    {"String", Conv_String, nullptr},
    {"Float", Conv_Float, nullptr},
    {"Int", Conv_Int, nullptr},
};

}  // namespace

void gmRegisterMathLibrary(gmMachine* a_machine) { gmAddLibrary(a_machine, nullptr, kMathLibrary); }

// Adds the methods to a single type, so it has to be called once for each type that should have
// them.
void gmRegisterNumberConversionMethods(gmMachine* a_machine, int a_type) {
  gmAddTypeMethods(a_machine, a_type, kConversionMethods);
}

// These give code outside this file access to the conversions, which have internal linkage. The
// value still comes from GetThis, so the thread must have it set to the value to convert.
int gmConvertToString(gmThread* a_thread) { return Conv_String(a_thread); }
int gmConvertToFloat(gmThread* a_thread) { return Conv_Float(a_thread); }
int gmConvertToInt(gmThread* a_thread) { return Conv_Int(a_thread); }
