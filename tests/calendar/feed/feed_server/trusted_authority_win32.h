// Trusts a test certificate authority in this Wine prefix's current-user "Root" store while the
// object lives, and removes it again afterwards. The store is closed after each change, which is
// what writes it where the certificate chain engine (also of other processes) reads it.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "os/os.h"

namespace velmot::test_support {

class TrustedAuthority {
 public:
  explicit TrustedAuthority(const std::string& der_path) {
    Result<std::string> der = os::read_file(der_path);
    if (!der) return;
    der_ = std::move(der).value();
    ok_ = change_root_store([this](HCERTSTORE store) {
      return ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, bytes(), size(),
                                                CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
    });
  }
  TrustedAuthority(const TrustedAuthority&) = delete;
  TrustedAuthority& operator=(const TrustedAuthority&) = delete;
  ~TrustedAuthority() {
    if (!ok_) return;
    change_root_store([this](HCERTSTORE store) {
      const PCCERT_CONTEXT wanted = ::CertCreateCertificateContext(X509_ASN_ENCODING, bytes(), size());
      if (!wanted) return false;
      const PCCERT_CONTEXT found =
          ::CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr);
      ::CertFreeCertificateContext(wanted);
      return found && ::CertDeleteCertificateFromStore(found);  // also frees `found`
    });
  }
  bool ok() const { return ok_; }

 private:
  const BYTE* bytes() const { return reinterpret_cast<const BYTE*>(der_.data()); }
  DWORD size() const { return static_cast<DWORD>(der_.size()); }

  template <class Change>
  static bool change_root_store(Change change) {
    const HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!store) return false;
    const bool changed = change(store);
    return ::CertCloseStore(store, 0) && changed;
  }

  std::string der_;
  bool ok_ = false;
};

}  // namespace velmot::test_support
