#pragma once

#include "hub/certs/inspect/HubTrust.h"
#include "hub/certs/inspect/Item.h"

namespace CertInspect {

// Whether the item holds a certificate, and that is a CA's.
bool IsCa(const Item& item);

// Judges an item's certificate as a CA's, a device's or (with `asHub`) the hub's: chain, revocation, dates, usages,
// key.
void AddCertificateChecks(Item& item, STACK_OF(X509) * otherCertificates, const HubTrust& trust, bool asHub);

// Once every check of the item is in: says of a certificate that chains to the hub's issuer that the hub's TLS check
// will accept it, and of an installed issuer that the hub trusts the devices it signed, unless another check of the
// item refutes that (revoked, out of its dates, a usage or a key the hub refuses).
void PromiseAcceptance(Item& item);

}  // namespace CertInspect
