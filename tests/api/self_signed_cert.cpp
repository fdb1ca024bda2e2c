/*
 * Makes an EC key and a certificate signed with that same key in memory, then writes each to its
 * own PEM file, the key without encryption. The fields and the extension go in before the
 * signature, since the signature covers them and a later change would invalidate it. A failed step
 * gives false, and a failure while writing can leave one or both files behind.
 */
#include "self_signed_cert.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace lumetra::api::testing {
namespace {

constexpr long kValidSeconds = 24 * 60 * 60;

// Makes an OpenSSL free function part of the deleter's type, so the owners below need no function
// pointer when they are built.
template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using File = std::unique_ptr<BIO, Deleter<BIO_free_all>>;

}  // namespace

bool WriteSelfSignedCertificate(const std::string& certificatePath, const std::string& keyPath) {
  const Key key(EVP_EC_gen("P-256"));
  const Certificate cert(X509_new());
  if (!key || !cert) return false;
  X509_set_version(cert.get(), 2);  // version 3
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // The start lies a minute back, so a clock slightly behind still finds the certificate valid.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // Issuer and subject must be equal for the certificate to count as self-signed.
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
  const Extension names(
      X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"));
  // X509_add_ext stores a copy, so `names` still frees its own.
  if (!names || X509_add_ext(cert.get(), names.get(), -1) != 1) return false;
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return false;

  const File certificateFile(BIO_new_file(certificatePath.c_str(), "w"));
  const File keyFile(BIO_new_file(keyPath.c_str(), "w"));
  return certificateFile && keyFile && PEM_write_bio_X509(certificateFile.get(), cert.get()) == 1 &&
         PEM_write_bio_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                  nullptr) == 1;
}

}  // namespace lumetra::api::testing
