// The link's encipher path against raw EVP on the same buffers.
#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "bench/metrics.h"
#include "link/cipher.h"
#include "link/log.h"

namespace {

std::vector<uint8_t> Plaintext(size_t n) {
  std::vector<uint8_t> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 31);
  return p;
}

void LinkEncrypt(benchmark::State& state) {
  const auto plain = Plaintext(static_cast<size_t>(state.range(0)));
  std::vector<uint8_t> cipher;
  for (auto _ : state) {
    lumetra::AesEncrypt(plain, cipher);
    benchmark::DoNotOptimize(cipher.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void RawEvpEncrypt(benchmark::State& state) {
  const auto plain = Plaintext(static_cast<size_t>(state.range(0)));
  const auto& s = lumetra::ActiveCipherSettings();
  std::vector<uint8_t> cipher(plain.size() + 16);
  for (auto _ : state) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    int len = 0, tail = 0;
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, s.key.data(), s.iv.data());
    EVP_EncryptUpdate(ctx.get(), cipher.data(), &len, plain.data(), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx.get(), cipher.data() + len, &tail);
    benchmark::DoNotOptimize(cipher.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(LinkEncrypt)->Arg(31)->Arg(8226);
BENCHMARK(RawEvpEncrypt)->Arg(31)->Arg(8226);

}  // namespace

int main(int argc, char** argv) {
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  benchmark::Initialize(&argc, argv);
  lumetra::bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  auto& t = collector.nsPerIteration;
  for (const char* size : {"31", "8226"}) {
    const double link = t["LinkEncrypt/" + std::string(size)];
    const double raw = t["RawEvpEncrypt/" + std::string(size)];
    const std::string name = std::string("cipher_throughput_ratio_") + size + "B";
    lumetra::bench::Metric(name.c_str(), raw / link, "ratio");
  }
  const double mbps = 8226.0 / t["LinkEncrypt/8226"] * 1e3;
  lumetra::bench::Metric("cipher_throughput_8226B", mbps, "MB/s");
  return 0;
}
