/*
 * Chooses the form in which an answer's body leaves the server: gzip, unchanged, or left to the
 * HTTP library. SetJsonText serves a text whose gzip form the caller can supply, while
 * KeepLargeAnswerFast looks at a finished response and compresses it itself. Both read the
 * client's wishes through AcceptsCoding and hand large bodies over through SetBytes, which
 * bypasses the library's own compression. When gzip fails, the plain text is sent instead.
 */
#include "api/answer_encoding.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

namespace lumetra::api {
namespace {

constexpr char kAcceptEncoding[] = "Accept-Encoding";
constexpr int kGzipWindowBits = 15 + 16;  // the largest window, with the gzip header
constexpr int kMemoryLevel = 8;           // zlib's default

// A z_stream set up for gzip output; ended with the object.
class Deflater {
 public:
  Deflater() {
    // z_ is zeroed by its initializer before this runs; the null allocator pointers make zlib use
    // its own allocation functions.
    ok_ = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                       Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  // zlib's inner state belongs to this one z_stream; a copy would end the same state twice.
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool ok() const { return ok_; }
  z_stream& stream() { return z_; }

 private:
  z_stream z_{};
  bool ok_ = false;
};

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Whether the parameters of one coding (";q=0.5") leave it acceptable.
bool QualityAboveZero(std::string_view params) {
  while (!params.empty()) {
    const size_t semi = params.find(';');
    const std::string_view p = Trimmed(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
    if (p.size() >= 2 && (p[0] == 'q' || p[0] == 'Q') && p[1] == '=') {
      // The first q parameter decides: "q=0.5" accepts, "q=0" and "q=0.000" refuse, and so does a
      // value that is not a number, which strtod reads as 0. The copy gives strtod the terminating
      // zero that a view lacks.
      return std::strtod(std::string(p.substr(2)).c_str(), nullptr) > 0;
    }
  }
  return true;
}

// The body of `res` as `bytes`, handed to the library as content it sends as it is.
void SetBytes(httplib::Response& res, std::shared_ptr<const std::string> bytes,
              const std::string& contentType) {
  res.body.clear();
  res.headers.erase("Content-Type");  // the provider sets it again
  // Taken before the lambda's capture moves `bytes` away. The capture then keeps the text alive
  // for as long as the library holds the provider.
  const size_t size = bytes->size();
  res.set_content_provider(
      size, contentType,
      [bytes = std::move(bytes)](size_t offset, size_t length, httplib::DataSink& sink) {
        return sink.write(bytes->data() + offset, length);
      });
}

void SendGzipped(httplib::Response& res, std::shared_ptr<const std::string> gzipped,
                 const std::string& contentType) {
  res.set_header("Content-Encoding", "gzip");
  SetBytes(res, std::move(gzipped), contentType);
}

}  // namespace

std::string Gzipped(std::string_view text) {
  Deflater deflater;
  if (!deflater.ok()) return {};
  z_stream& z = deflater.stream();
  // deflateBound gives the worst-case size for these settings, so a single deflate call with
  // Z_FINISH has room to complete; the string is cut to the real length afterwards.
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) return {};
  out.resize(z.total_out);
  return out;
}

bool AcceptsCoding(std::string_view acceptEncoding, std::string_view coding) {
  while (!acceptEncoding.empty()) {
    const size_t comma = acceptEncoding.find(',');
    const std::string_view item = acceptEncoding.substr(0, comma);
    acceptEncoding =
        comma == std::string_view::npos ? std::string_view{} : acceptEncoding.substr(comma + 1);
    const size_t semi = item.find(';');
    // The first item with the coding's name decides. For "br, gzip;q=0" and "gzip", the item "br"
    // is passed over and "gzip" then refuses. A "*" is compared like any other name and so does
    // not match "gzip".
    if (!SameName(Trimmed(item.substr(0, semi)), coding)) continue;
    return semi == std::string_view::npos || QualityAboveZero(item.substr(semi + 1));
  }
  return false;
}

void SetJsonText(const httplib::Request& req, httplib::Response& res,
                 std::shared_ptr<const std::string> text,
                 const std::function<std::shared_ptr<const std::string>()>& gzipped) {
  constexpr char kJson[] = "application/json";
  // Set whichever form is sent, so that a cache keeps the answers for different Accept-Encoding
  // values apart.
  res.set_header("Vary", kAcceptEncoding);
  if (gzipped && AcceptsCoding(req.get_header_value(kAcceptEncoding), "gzip")) {
    if (std::shared_ptr<const std::string> packed = gzipped(); packed && !packed->empty()) {
      SendGzipped(res, std::move(packed), kJson);
      return;
    }
  }
  if (text->size() >= kLargeAnswerBytes) {
    SetBytes(res, std::move(text), kJson);  // not left to the library's brotli
  } else {
    res.set_content(*text, kJson);
  }
}

void KeepLargeAnswerFast(const httplib::Request& req, httplib::Response& res) {
  // A body that went out through SetBytes is empty here, so an answer SetJsonText has already
  // dealt with is not handled again.
  if (res.status >= 300 || res.body.size() < kLargeAnswerBytes) return;
  const std::string accepted = req.get_header_value(kAcceptEncoding);
  // The library's own test for brotli: the two letters anywhere in the header.
  if (accepted.find("br") == std::string::npos) return;
  // Copied now, because SetBytes erases the header before it sets the type again.
  const std::string contentType = res.get_header_value("Content-Type");
  res.set_header("Vary", kAcceptEncoding);
  if (AcceptsCoding(accepted, "gzip")) {
    // Gzipped only reads the body, so it is still whole for the plain fallback below.
    if (std::string packed = Gzipped(res.body); !packed.empty()) {
      SendGzipped(res, std::make_shared<const std::string>(std::move(packed)), contentType);
      return;
    }
  }
  SetBytes(res, std::make_shared<const std::string>(std::move(res.body)), contentType);
}

}  // namespace lumetra::api
