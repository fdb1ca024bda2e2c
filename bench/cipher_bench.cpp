// The link's encipher path against raw EVP on the same buffers, in interleaved pairs of
// short batches (link, raw, link, raw, ...):
//   cipher_throughput_ratio_NB  link throughput / raw throughput: the median of the per-pair
//                               ratios, with its interquartile range as ..._iqr
//   cipher_throughput_8226B     the link's throughput, median over the pairs
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/metrics.h"
#include "bench/paired.h"
#include "link/cipher.h"
#include "link/log.h"

namespace {

constexpr int kPairs = 400;

std::vector<uint8_t> Plaintext(size_t n) {
  std::vector<uint8_t> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 31);
  return p;
}

bool RawEvpEncrypt(const std::vector<uint8_t>& plain, std::vector<uint8_t>& cipher) {
  const auto& s = lumetra::ActiveCipherSettings();
  cipher.resize(plain.size() + 16);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  int len = 0, tail = 0;
  return EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, s.key.data(), s.iv.data()) ==
             1 &&
         EVP_EncryptUpdate(ctx.get(), cipher.data(), &len, plain.data(),
                           static_cast<int>(plain.size())) == 1 &&
         EVP_EncryptFinal_ex(ctx.get(), cipher.data() + len, &tail) == 1;
}

}  // namespace

int main() {
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  for (const size_t size : {size_t{31}, size_t{8226}}) {
    const auto plain = Plaintext(size);
    // About 0.2 ms a batch on either side.
    const int batch = size < 1000 ? 200 : 10;
    std::vector<uint8_t> linkOut, rawOut;
    const auto link = [&] {
      bool ok = true;
      for (int i = 0; i < batch; ++i) ok = lumetra::AesEncrypt(plain, linkOut) && ok;
      return ok;
    };
    const auto raw = [&] {
      bool ok = true;
      for (int i = 0; i < batch; ++i) ok = RawEvpEncrypt(plain, rawOut) && ok;
      return ok;
    };
    lumetra::bench::PairTimes times;
    if (!lumetra::bench::RunPairs(20, link, raw, &times) ||
        !lumetra::bench::RunPairs(kPairs, link, raw, &times)) {
      std::fprintf(stderr, "cipher_bench: enciphering failed\n");
      return 1;
    }
    // Same work on both sides: the throughput ratio is raw time / link time.
    lumetra::bench::RatioMetric("cipher_throughput_ratio_" + std::to_string(size) + "B",
                                times.RatiosBOverA());
    if (size == 8226) {
      const double seconds = lumetra::bench::MedianAndIqr(times.a).median / batch;
      lumetra::bench::Metric("cipher_throughput_8226B", 8226.0 / seconds / 1e6, "MB/s");
    }
  }
  return 0;
}
