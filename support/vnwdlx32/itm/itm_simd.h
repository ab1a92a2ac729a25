// Longley-Rice ITM 1.2.2: function attributes of the model's x86-64 vector paths. Internal to
// the model library.
#pragma once

#if defined(__x86_64__)
// The vector code must round every product and sum on its own (GCC would otherwise fuse them
// into multiply-adds where the target has FMA, as AVX-512 processors do).
#define VN_AVX2 __attribute__((target("avx2,popcnt"), optimize("fp-contract=off")))
#define VN_AVX512 \
  __attribute__((target("avx512f,avx512dq,avx512vl,popcnt"), optimize("fp-contract=off")))
#define VN_AVX2_INLINE \
  inline __attribute__((always_inline, target("avx2,popcnt"), optimize("fp-contract=off")))
#define VN_AVX512_INLINE                                                          \
  inline __attribute__((always_inline, target("avx512f,avx512dq,avx512vl,popcnt"), \
                        optimize("fp-contract=off")))
#endif
