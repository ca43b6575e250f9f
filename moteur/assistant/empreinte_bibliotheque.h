// A 32-bit fingerprint of the shared part of the library index: two devices
// with the same number hold the same documents under the same passage row
// ids, so a passage id sent over the radio names the same passage on both.
#pragma once

#include <cstdint>

#include "moteur/base/sqlite.h"

namespace tarvik::assistant {

// SHA-256 over each shared document (every one but the "perso-" ones) in
// document id order: its id, a zero byte, then its passage count and its
// lowest and highest passage ids as 8-byte little-endian integers. The
// digest's first four bytes, big-endian; never 0. Database errors are
// thrown as the connection throws them.
std::uint32_t empreinte_bibliotheque(base::Connexion& index);

}  // namespace tarvik::assistant
