// Placeholder until the real generator lands: writes empty character sets.
#include <cstdio>
#include <cstring>
int main(int argc, char** argv) {
  const char* out = nullptr;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
  if (out == nullptr) return 2;
  FILE* f = std::fopen(out, "w");
  if (f == nullptr) return 1;
  std::fputs("#include \"platform/fonts.hpp\"\nnamespace wtp1::platform {\n"
             "const std::array<std::uint8_t, kGlyphCount * 16> kFont8x16{};\n"
             "const std::array<std::uint8_t, kGlyphCount * 14> kFont8x14{};\n}\n", f);
  return std::fclose(f) == 0 ? 0 : 1;
}
