#include "tools/halldev/dev_certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace halldev {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Certificate = std::unique_ptr<X509, X509Free>;

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("cannot make a development certificate: ") + what);
}

Pkey NewKey() {
  Pkey key(EVP_EC_gen("P-256"));
  Require(key != nullptr, "no key");
  return key;
}

// The callback gets a memory BIO and returns 1 on success, as OpenSSL's PEM writers do.
template <class Write>
std::string Pem(Write write) {
  std::unique_ptr<BIO, int (*)(BIO*)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  Require(write(bio.get()) == 1, "PEM output");
  char* data = nullptr;
  // data points into the BIO's own buffer, so the text is copied out before the BIO is freed on
  // return.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string CertificatePem(X509* certificate) {
  return Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
}

std::string KeyPem(EVP_PKEY* key) {
  return Pem([&](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  });
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  Require(extension != nullptr, "extension");
  // X509_add_ext stores a copy, so the extension is still ours to free.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

bool IsAddress(const std::string& name) {
  return name.find(':') != std::string::npos ||
         name.find_first_not_of("0123456789.") == std::string::npos;
}

// A certificate for `subject` with `key`, signed by `signer` (itself when null).
Certificate Make(const std::string& subject, EVP_PKEY* key, X509* issuer, EVP_PKEY* signer_key,
                 std::chrono::seconds from, std::chrono::seconds until, bool authority,
                 const std::vector<std::string>& names) {
  // Starts from the current time and is raised before each use, so certificates made in one
  // process get different serials, even from several threads.
  static std::atomic<long> serial{static_cast<long>(std::time(nullptr))};
  Certificate certificate(X509_new());
  // Version numbers count from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), ++serial);
  // Both times are offsets in seconds from now; a negative one lies in the past.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), static_cast<long>(from.count()));
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), static_cast<long>(until.count()));
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(subject.c_str()), -1, -1, 0);
  X509* signer = issuer ? issuer : certificate.get();
  X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
  if (authority) {
    AddExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(certificate.get(), signer, NID_basic_constraints, "CA:FALSE");
    std::string alternatives;
    for (const std::string& entry : names)
      alternatives += (alternatives.empty() ? "" : ",") +
                      std::string(IsAddress(entry) ? "IP:" : "DNS:") + entry;
    if (!alternatives.empty())
      AddExtension(certificate.get(), signer, NID_subject_alt_name, alternatives);
    AddExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  // Hashes the public key, so it must follow X509_set_pubkey. The next line takes the issuer's
  // identifier, which exists because Make adds one to each certificate.
  AddExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash");
  if (issuer) AddExtension(certificate.get(), issuer, NID_authority_key_identifier, "keyid:always");
  // Signing comes last because the signature covers the fields and extensions set above.
  Require(X509_sign(certificate.get(), signer_key, EVP_sha256()) > 0, "signature");
  return certificate;
}

std::string SubjectOf(const ServerIdentity& identity) {
  return identity.names.empty() ? "halldev server" : identity.names.front();
}

}  // namespace

// Kept out of the header so that its users need no OpenSSL types. The destructor is defaulted
// below, where Keys is complete, since unique_ptr needs that to delete it.
struct DevelopmentAuthority::Keys {
  Pkey key;
  Certificate certificate;
};

std::pair<std::filesystem::path, std::filesystem::path> CertifiedKey::Write(
    const std::filesystem::path& folder, const std::string& stem) const {
  std::filesystem::create_directories(folder);
  const auto certificate = folder / (stem + ".pem");
  const auto key = folder / (stem + ".key");
  std::ofstream(certificate, std::ios::binary | std::ios::trunc) << certificate_pem;
  {
    // The file must exist before its permissions can be set, and they are narrowed before the key
    // text goes in. The block closes the stream, so the size check below sees the written bytes.
    std::ofstream out(key, std::ios::binary | std::ios::trunc);
    std::filesystem::permissions(
        key, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    out << key_pem;
  }
  if (!std::filesystem::is_regular_file(certificate) || std::filesystem::file_size(key) == 0)
    throw std::runtime_error("cannot write the certificate " + stem + " into " + folder.string());
  return {certificate, key};
}

DevelopmentAuthority::DevelopmentAuthority(const std::string& name)
    : keys_(std::make_unique<Keys>()) {
  keys_->key = NewKey();
  // A null issuer and its own key make the certificate sign itself. Starting a minute ago
  // tolerates a client clock that runs slightly behind.
  keys_->certificate = Make(name, keys_->key.get(), nullptr, keys_->key.get(),
                            std::chrono::seconds(-60), std::chrono::hours(24 * 365), true, {});
  authority_ = {CertificatePem(keys_->certificate.get()), KeyPem(keys_->key.get())};
}

DevelopmentAuthority::~DevelopmentAuthority() = default;

CertifiedKey DevelopmentAuthority::Issue(const ServerIdentity& identity) const {
  Pkey key = NewKey();
  Certificate certificate =
      Make(SubjectOf(identity), key.get(), keys_->certificate.get(), keys_->key.get(),
           identity.valid_from, identity.valid_until, false, identity.names);
  return {CertificatePem(certificate.get()), KeyPem(key.get())};
}

CertifiedKey DevelopmentAuthority::SelfSigned(const ServerIdentity& identity) {
  Pkey key = NewKey();
  Certificate certificate = Make(SubjectOf(identity), key.get(), nullptr, key.get(),
                                 identity.valid_from, identity.valid_until, false, identity.names);
  return {CertificatePem(certificate.get()), KeyPem(key.get())};
}

DevelopmentTls WriteDevelopmentTls(const std::filesystem::path& folder, const std::string& host) {
  ServerIdentity identity;
  if (std::find(identity.names.begin(), identity.names.end(), host) == identity.names.end())
    identity.names.insert(identity.names.begin(), host);
  const DevelopmentAuthority authority;
  const auto [certificate, key] = authority.Issue(identity).Write(folder, "halldev-server");
  const auto authority_file = folder / "halldev-ca.pem";
  std::ofstream(authority_file, std::ios::binary | std::ios::trunc)
      << authority.authority().certificate_pem;
  if (!std::filesystem::is_regular_file(authority_file))
    throw std::runtime_error("cannot write the development authority into " + folder.string());
  return {certificate, key, authority_file};
}

}  // namespace halldev
