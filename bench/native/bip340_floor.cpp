// Native floor for the wallet's signing: 800 BIP340 signatures, each verified, with libsecp256k1.
// Prints the median of five runs in milliseconds.
#include <secp256k1.h>
#include <secp256k1_extrakeys.h>
#include <secp256k1_schnorrsig.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

int main() {
  constexpr int kInputs = 800;
  secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  std::array<unsigned char, 32> key{};
  key.fill(0x4c);
  secp256k1_keypair keypair;
  secp256k1_xonly_pubkey pub;
  // The keypair is built once, outside the timed loop, so the figures cover only signing and
  // verifying.
  if (!secp256k1_keypair_create(ctx, &keypair, key.data()) || !secp256k1_keypair_xonly_pub(ctx, &pub, nullptr, &keypair)) return 1;

  std::vector<double> runs;
  // Run 0 only warms things up and is never stored, so six passes give five samples.
  for (int run = 0; run < 6; ++run) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kInputs; ++i) {
      std::array<unsigned char, 32> msg{}, aux{};
      // The input number goes in little-endian, so all 800 messages of a run differ: i = 300 gives
      // bytes 44 and 1.
      msg[0] = static_cast<unsigned char>(i);
      msg[1] = static_cast<unsigned char>(i >> 8);
      // The auxiliary bytes follow the run number, so repeated messages do not meet identical
      // signing inputs in another run.
      aux[0] = static_cast<unsigned char>(run);
      unsigned char sig[64];
      if (!secp256k1_schnorrsig_sign32(ctx, sig, msg.data(), &keypair, aux.data()) ||
          !secp256k1_schnorrsig_verify(ctx, sig, msg.data(), msg.size(), &pub)) return 1;
    }
    if (run > 0) runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  // With five sorted samples, index 5 / 2 = 2 is the middle one.
  std::printf("%.1f\n", runs[runs.size() / 2]);
  secp256k1_context_destroy(ctx);
  return 0;
}
