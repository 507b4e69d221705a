#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <climits>
#include <memory>
#include <string>
#include <string_view>

// Owning handles for OpenSSL objects, and the few helpers that every user of them needs.
namespace OpenSsl {

template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* object) const {
    Free(object);
  }
};

template <class T, auto Free>
using Handle = std::unique_ptr<T, Deleter<Free>>;

inline void FreeBorrowedCertificates(STACK_OF(X509) * stack) { sk_X509_free(stack); }
inline void FreeOwnedCertificates(STACK_OF(X509) * stack) { sk_X509_pop_free(stack, X509_free); }

using BignumPtr = Handle<BIGNUM, BN_free>;
using BioPtr = Handle<BIO, BIO_free>;
using BorrowedX509StackPtr = Handle<STACK_OF(X509), FreeBorrowedCertificates>;
using CrlPtr = Handle<X509_CRL, X509_CRL_free>;
using ExtensionPtr = Handle<X509_EXTENSION, X509_EXTENSION_free>;
using GeneralNamesPtr = Handle<GENERAL_NAMES, GENERAL_NAMES_free>;
using KeyContextPtr = Handle<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using KeyPtr = Handle<EVP_PKEY, EVP_PKEY_free>;
using NamePtr = Handle<X509_NAME, X509_NAME_free>;
using Pkcs12Ptr = Handle<PKCS12, PKCS12_free>;
using RequestPtr = Handle<X509_REQ, X509_REQ_free>;
using StoreContextPtr = Handle<X509_STORE_CTX, X509_STORE_CTX_free>;
using StorePtr = Handle<X509_STORE, X509_STORE_free>;
using X509Ptr = Handle<X509, X509_free>;
using X509StackPtr = Handle<STACK_OF(X509), FreeOwnedCertificates>;

// A BIO that reads `bytes`, which must outlive it. Null when there are more than OpenSSL can count.
inline BioPtr ReadingBio(std::string_view bytes) {
  if (bytes.size() > INT_MAX) return nullptr;
  return BioPtr(BIO_new_mem_buf(bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size())));
}

// A BIO that collects what is written to it, for BioText to return.
inline BioPtr WritingBio() { return BioPtr(BIO_new(BIO_s_mem())); }

inline std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

// The password callback for PEM reads. With a null callback OpenSSL prompts on the terminal for any block that claims
// to be encrypted, so a file from a peer could hang the program.
inline int RefusePassword(char* /*buffer*/, int /*size*/, int /*writing*/, void* /*user*/) { return -1; }

}  // namespace OpenSsl
