// Vector code for the instruction sets present, chosen when the program loads.
//
// A function marked QUORVEL_VECTOR_CLONES is compiled once per listed target
// and dispatched through an ifunc resolver; its loops then run in 512- or
// 256-bit lanes where the processor has them. Without contraction into fused
// multiply-adds every clone computes the same IEEE operations, so results do
// not depend on the clone chosen.
#pragma once

#ifndef QUORVEL_VECTOR_CLONES
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QUORVEL_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define QUORVEL_VECTOR_CLONES
#endif
#endif
