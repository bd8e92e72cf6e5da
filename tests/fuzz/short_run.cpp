// A short, repeatable stand-in for a fuzzing session, run by the test suite:
// every seed file, then mutations of them (bit flips, byte changes,
// insertions, deletions, cuts and splices) from a fixed random sequence.
// A crash or abort fails the test; tools/fuzz runs the real fuzzer for long.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

uint32_t g_state = 12345;
uint32_t Next() {
  g_state = g_state * 1664525u + 1013904223u;
  return g_state >> 8;
}

std::vector<uint8_t> Mutate(std::vector<uint8_t> in, const std::vector<std::vector<uint8_t>>& seeds) {
  int steps = 1 + int(Next() % 4);
  for (int s = 0; s < steps; ++s) {
    switch (Next() % 6) {
      case 0:
        if (!in.empty()) in[Next() % in.size()] ^= uint8_t(1u << (Next() % 8));
        break;
      case 1:
        if (!in.empty()) in[Next() % in.size()] = uint8_t(Next());
        break;
      case 2:
        in.insert(in.begin() + (in.empty() ? 0 : Next() % in.size()), uint8_t(Next()));
        break;
      case 3:
        if (!in.empty()) in.erase(in.begin() + Next() % in.size());
        break;
      case 4:
        if (!in.empty()) in.resize(Next() % in.size());
        break;
      case 5: {
        const std::vector<uint8_t>& other = seeds[Next() % seeds.size()];
        if (other.empty()) break;
        size_t from = Next() % other.size();
        size_t len = Next() % (other.size() - from + 1);
        size_t at = in.empty() ? 0 : Next() % in.size();
        in.insert(in.begin() + at, other.begin() + from, other.begin() + from + len);
        break;
      }
    }
  }
  return in;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RUNS SEED_FILE...\n", argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<std::vector<uint8_t>> seeds;
  for (int i = 2; i < argc; ++i) {
    std::ifstream f(argv[i], std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "cannot read seed %s\n", argv[i]);
      return 2;
    }
    seeds.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
  for (int r = 0; r < runs; ++r) {
    std::vector<uint8_t> input = Mutate(seeds[Next() % seeds.size()], seeds);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%zu seeds and %d mutations ran clean\n", seeds.size(), runs);
  return 0;
}
