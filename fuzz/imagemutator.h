// A mutator for the fuzzers that knows the layout of a D88 image: it parses an
// input into disks, track tables and sector headers where it can, changes one
// field or one piece of that structure, and writes an image back whose offsets,
// disk sizes and sector counts still agree, except where the change is to break
// one of them. What does not parse is mutated byte by byte, as libFuzzer would.
// Each fuzzer defines libFuzzer's hooks with these, giving how many bytes of its
// input come before the image (control bytes that stay as they are, or are
// mutated apart).
#ifndef FUZZ_IMAGEMUTATOR_H
#define FUZZ_IMAGEMUTATOR_H

#include <cstddef>
#include <cstdint>

// LLVMFuzzerCustomMutator's work: mutates `data` in place, at most `maxsize`
// bytes, and returns its new size.
size_t MutateImage(uint8_t* data, size_t size, size_t maxsize, unsigned int seed,
                   size_t prefix);

// LLVMFuzzerCustomCrossOver's work: disks or tracks of one input spliced into the
// other, written to `out`; 0 when neither parses.
size_t CrossOverImages(const uint8_t* first, size_t firstsize, const uint8_t* second,
                       size_t secondsize, uint8_t* out, size_t maxsize, unsigned int seed,
                       size_t prefix);

// The image parsed and written back with no mutation, to `out` (at least `size`
// bytes): the same bytes, if parsing and writing keep all that they should.
size_t RewriteImage(const uint8_t* data, size_t size, uint8_t* out, size_t prefix);

// Both hooks for a fuzzer whose image starts `prefix` bytes into its input.
#define IMAGE_MUTATOR_HOOKS(prefix)                                                     \
  extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxsize, \
                                            unsigned int seed) {                        \
    return MutateImage(data, size, maxsize, seed, prefix);                              \
  }                                                                                     \
  extern "C" size_t LLVMFuzzerCustomCrossOver(                                          \
      const uint8_t* first, size_t firstsize, const uint8_t* second, size_t secondsize, \
      uint8_t* out, size_t maxsize, unsigned int seed) {                                \
    return CrossOverImages(first, firstsize, second, secondsize, out, maxsize, seed,    \
                           prefix);                                                     \
  }

#endif
