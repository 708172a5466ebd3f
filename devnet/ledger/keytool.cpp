// talvo-keytool: addresses (and keys) of a recovery phrase on either derivation scheme.
//
//   talvo-keytool derive --phrase "word ..." [--path standard|legacy] [--chain 0|1] [--from N]
//                        [--count N] [--with-keys]
//
// Prints one "index address" line per key, or "index address private-key-hex" with --with-keys.
#include "keys.h"

#include <iostream>

using namespace talvo::devnet;

namespace {

// Exits with 2, while a key error in main returns 1. Being noreturn, it lets callers go on as if
// their check had passed.
[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "talvo-keytool: " << problem << "\n"
            << "usage: talvo-keytool derive --phrase \"word ...\" [--path standard|legacy] [--chain 0|1]\n"
               "                            [--from N] [--count N] [--with-keys]\n";
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) != "derive") usage("the only command is derive");
  std::string phrase, path = "standard";
  std::uint32_t chain = 0, from = 0, count = 1;
  bool with_keys = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves the loop's own i forward, so the value is not then parsed as an option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(arg + " needs a value");
      return argv[++i];
    };
    // Reads the option's value as a whole number from 0 to max; whatever does not fit ends in the
    // usage call at the bottom.
    auto number = [&](std::uint32_t max) {
      std::string v = value();
      try {
        std::size_t used = 0;
        auto n = std::stoul(v, &used);
        // stoul stops quietly at the first non-digit, so "12x" reports 2 of 3 characters used and
        // is refused.
        if (used == v.size() && n <= max) return static_cast<std::uint32_t>(n);
      } catch (const std::logic_error&) {
      }
      usage("bad value for " + arg);
    };
    if (arg == "--phrase") phrase = value();
    else if (arg == "--path") path = value();
    else if (arg == "--chain") chain = number(1);
    else if (arg == "--from") from = number(kHardened - 1);
    else if (arg == "--count") count = number(100000);
    else if (arg == "--with-keys") with_keys = true;
    else usage("unknown option " + arg);
  }
  auto scheme = scheme_from_name(path);
  if (!scheme) usage("--path must be standard or legacy");
  // Bounds the last index, from + count - 1: starting at 2147483647, a count of 1 passes and 2
  // does not.
  if (static_cast<std::uint64_t>(from) + count > kHardened) usage("indexes must stay below 2^31");

  try {
    // The slow stretching of the phrase is done once, before the loop.
    const Seed seed = phrase_seed(phrase);
    // A count of 0 prints nothing and still succeeds, provided the phrase is accepted.
    for (std::uint32_t index = from; index < from + count; ++index) {
      Key32 priv = derive_key(seed, *scheme, chain, index);
      std::cout << index << ' ' << address_from_priv(priv);
      if (with_keys) std::cout << ' ' << to_hex(priv);
      std::cout << '\n';
    }
  } catch (const KeyError& e) {
    // Errors go to the error stream, so the standard output holds only key lines.
    std::cerr << "talvo-keytool: " << e.what() << "\n";
    return 1;
  }
}
