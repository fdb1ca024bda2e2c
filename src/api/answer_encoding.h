// How a large answer goes out. The HTTP library compresses a JSON or text body itself, with
// brotli at its best quality whenever the client names "br" (every browser does): about 1 MB/s,
// so a listing of 10,000 devices would wait more than a second for its first byte. A large body
// goes out gzip-compressed instead (the listings keep that form, made once per snapshot), or as
// it is to a client that takes no gzip.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lumetra::api {

// Bodies from this size on are never left to the library's brotli.
inline constexpr size_t kLargeAnswerBytes = 16 * 1024;

// `text` in the gzip format (zlib's default level); empty when zlib fails.
std::string Gzipped(std::string_view text);

// Whether an Accept-Encoding value takes `coding` (names compared without case; ";q=0" refuses).
bool AcceptsCoding(std::string_view acceptEncoding, std::string_view coding);

// `text` as the JSON body of `res`; `gzipped` (may be null, or give null) makes its gzip form,
// sent with Content-Encoding: gzip to a client that takes gzip.
void SetJsonText(const httplib::Request& req, httplib::Response& res,
                 std::shared_ptr<const std::string> text,
                 const std::function<std::shared_ptr<const std::string>()>& gzipped);

// After a handler: a successful answer of at least kLargeAnswerBytes that the library would
// compress with brotli goes gzip-compressed (or as it is, to a client that takes no gzip).
void KeepLargeAnswerFast(const httplib::Request& req, httplib::Response& res);

}  // namespace lumetra::api
