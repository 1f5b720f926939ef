/*
 * Makes a new P-256 key and a certificate signed with it that lasts a day. If a step that is
 * checked fails, the result comes back without a certificate, so callers have to test for one.
 */
#include "SelfSignedCertificate.h"

#include <openssl/ec.h>
#include <openssl/x509v3.h>

namespace zorvan::emulator {

SelfSignedCertificate SelfSignedCertificate::make() {
  SelfSignedCertificate result;
  result.key.reset(EVP_EC_gen("prime256v1"));
  if (!result.key) return result;
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
  if (!cert) return result;
  // The field counts from zero: 2 stands for version 3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Starts a minute in the past, so a clock slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), result.key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers all the fields set above.
  if (X509_sign(cert.get(), result.key.get(), EVP_sha256()) == 0) return result;
  result.certificate = std::move(cert);
  return result;
}

}  // namespace zorvan::emulator
