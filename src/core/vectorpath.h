// Attributes and diagnostics shared by the hand-written vector paths (AVX2, AVX-512), which must
// give the bits of their scalar paths on every compiler.
#pragma once

// No fused multiply-add in a vector path: its multiplies and adds stay apart as in the scalar
// path. GCC takes it as a function attribute (a target with FMA would otherwise contract); clang
// has no such attribute, and the whole build is compiled with -ffp-contract=off there
// (CMakeLists.txt).
#if defined(__clang__)
#define VN_NO_CONTRACT
#else
#define VN_NO_CONTRACT __attribute__((optimize("fp-contract=off")))
#endif

// GCC 12 reports the AVX-512 intrinsics' undefined pass-through operands (_mm512_undefined_*)
// as maybe uninitialized wherever they are inlined; the region between these two holds such
// code. clang has no such warning.
#if defined(__GNUC__) && !defined(__clang__)
#define VN_AVX512_REGION_BEGIN \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define VN_AVX512_REGION_END _Pragma("GCC diagnostic pop")
#else
#define VN_AVX512_REGION_BEGIN
#define VN_AVX512_REGION_END
#endif
