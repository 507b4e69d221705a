/*
 * Works out what a run of octets is and adds the matching items to Findings. InspectBytes is the
 * way in, for a single file and for each .pem in a CARI zip. Text with a BEGIN line is split into
 * PEM blocks, each handed on by its name; anything else is tried as one DER type after another
 * until one parses. Findings is asked for room before the file and again before each block.
 */
#include "hub/certs/inspect/Recognition.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>

#include "hub/certs/inspect/BlockItems.h"
#include "hub/certs/inspect/Pkcs12.h"

namespace CertInspect {
namespace {

struct PemBlock {
  std::string name;  // Ends in " (ENCRYPTED)" when its headers say so.
  std::string der;
};

// Lenient, unlike the store's: text between blocks is skipped. A block that cannot be read stands in the list with no
// name, and the blocks after it follow, since the hub reads them too.
std::vector<PemBlock> SplitPemBlocks(std::string_view text) {
  std::vector<PemBlock> blocks;
  const OpenSsl::BioPtr bio = OpenSsl::ReadingBio(text);
  char* name = nullptr;
  char* headers = nullptr;
  unsigned char* data = nullptr;
  long size = 0;
  // Goes on only while the last read used up input. With 900 octets pending and a first block of
  // 500, 400 is less than 900 and another round runs; a read that takes nothing leaves the number
  // equal and ends the loop.
  for (size_t unread = SIZE_MAX; bio && BIO_ctrl_pending(bio.get()) < unread;) {
    unread = BIO_ctrl_pending(bio.get());
    if (PEM_read_bio(bio.get(), &name, &headers, &data, &size) != 1) {
      // No start line means that only other text or the end was left, which is no damaged block.
      // The queue is cleared so that the next round sees its own error.
      if (ERR_GET_REASON(ERR_peek_last_error()) != PEM_R_NO_START_LINE) blocks.push_back({});
      ERR_clear_error();
      continue;
    }
    // Older encrypted keys say so only in their headers: RSA PRIVATE KEY with "Proc-Type:
    // 4,ENCRYPTED" is listed as "RSA PRIVATE KEY (ENCRYPTED)".
    const bool isEncrypted = std::string_view(headers).find("ENCRYPTED") != std::string_view::npos;
    blocks.push_back({std::string(name) + (isEncrypted ? " (ENCRYPTED)" : ""), std::string(data, data + size)});
    OPENSSL_free(name);
    OPENSSL_free(headers);
    OPENSSL_free(data);
  }
  return blocks;
}

void InspectPem(Findings& findings, std::string_view text, const std::string& name) {
  const std::vector<PemBlock> blocks = SplitPemBlocks(text);
  // Also true for an empty list, so a BEGIN line that yields no block gets this one item too.
  if (std::ranges::all_of(blocks, [](const PemBlock& block) { return block.name.empty(); })) {
    return findings.Add(Kind::unknown, name)
        .Fail("Parses", "it has a -----BEGIN line but no PEM block OpenSSL can read",
              "The file is damaged or was edited - get a fresh copy.");
  }
  for (size_t index = 0; index < blocks.size() && findings.AllowItems(); ++index) {
    const PemBlock& block = blocks[index];
    // Damaged blocks keep their number, so the second of three reads "(block 2: damaged)" and the
    // third is still block 3.
    const std::string place =
        " (block " + std::to_string(index + 1) + ": " + (block.name.empty() ? "damaged" : block.name) + ")";
    AddPemBlock(findings, block.name, block.der, blocks.size() == 1 ? name : name + place);
  }
}

void AddUnrecognised(Findings& findings, std::string_view octets, const std::string& name) {
  constexpr std::string_view kUtf16Mark = "\xFF\xFE";
  std::string detail = "not a certificate, CSR, private key, CRL, .pfx or CARI zip";
  if (octets.starts_with(kUtf16Mark)) detail += " (it looks like UTF-16 text - save it as UTF-8 or ANSI)";
  findings.Add(Kind::unknown, name)
      .Fail("Recognised", detail + " (" + std::to_string(octets.size()) + " bytes)",
            "Certificates, CSRs and CRLs are PEM (text starting with -----BEGIN) or DER (binary). A CARI file is a "
            ".zip with "
            "a cert1/ folder.");
}

void InspectDer(Findings& findings, std::string_view der, const std::string& name) {
  const std::string label = name + " (DER)";
  if (auto certificate = ParseDer<OpenSsl::X509Ptr>(d2i_X509, der)) {
    AddCertificate(findings, std::move(certificate), label);
  } else if (auto request = ParseDer<OpenSsl::RequestPtr>(d2i_X509_REQ, der)) {
    AddRequest(findings, std::move(request), label);
  } else if (auto list = ParseDer<OpenSsl::CrlPtr>(d2i_X509_CRL, der)) {
    AddCrl(findings, std::move(list), label);
  } else if (const auto pkcs12 = ParseDer<OpenSsl::Pkcs12Ptr>(d2i_PKCS12, der)) {
    // Takes the plain name: AddPkcs12 adds its own suffix, and with " (DER)" at the end it would
    // no longer find the .pfx ending that its openssl advice depends on.
    AddPkcs12(findings, pkcs12.get(), name);
  } else if (!AddDerPrivateKey(findings, der, label) && !AddDerBundle(findings, der, label)) {
    AddUnrecognised(findings, der, name);
  }
}

}  // namespace

void InspectBytes(Findings& findings, std::string_view octets, const std::string& name) {
  if (!findings.AllowItems()) return;
  // Searched for anywhere, since a PEM file may carry text ahead of its first block.
  if (octets.find("-----BEGIN") == std::string_view::npos) return InspectDer(findings, octets, name);
  InspectPem(findings, octets, name);
}

}  // namespace CertInspect
