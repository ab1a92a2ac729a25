// Longley-Rice ITM 1.2.2: function attributes of the model's x86-64 vector paths. Internal to
// the model library.
#pragma once

#if defined(__x86_64__)
// The vector code must round every product and sum on its own: the library is compiled with
// -ffp-contract=off (CMakeLists.txt), so GCC never fuses them into multiply-adds, not even where
// a target below has FMA (AVX-512). No optimize("...") attribute here: GCC will not inline a
// function into one whose optimize options differ, which left the small helpers of these paths
// (sums, line fits) as calls.
#define VN_AVX2 __attribute__((target("avx2,popcnt")))
#define VN_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,popcnt")))
#define VN_AVX2_INLINE inline __attribute__((always_inline, target("avx2,popcnt")))
#define VN_AVX512_INLINE \
  inline __attribute__((always_inline, target("avx512f,avx512dq,avx512vl,popcnt")))
#endif
