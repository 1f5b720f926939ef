#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace zorvan::emulator {

// A fresh key and a certificate for "127.0.0.1" signed by that key: no client trusts it.
struct SelfSignedCertificate {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
  std::unique_ptr<X509, decltype(&X509_free)> certificate{nullptr, &X509_free};

  static SelfSignedCertificate make();
};

}  // namespace zorvan::emulator
