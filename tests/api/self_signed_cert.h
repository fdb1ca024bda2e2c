// A self-signed certificate for the tests' HTTPS server: EC P-256, for 127.0.0.1 and localhost,
// valid for a day, made with OpenSSL and written as PEM files.
#pragma once

#include <string>

namespace lumetra::api::testing {

bool WriteSelfSignedCertificate(const std::string& certificatePath, const std::string& keyPath);

}  // namespace lumetra::api::testing
