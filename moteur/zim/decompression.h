// Cluster decoders of the ZIM reader (private to moteur/zim): XZ through
// liblzma's stream decoder, Zstandard through libzstd's streaming decoder
// over concatenated frames. Both stop at `limite` output bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "moteur/zim/zim.h"

namespace tarvik::zim::detail {

// Thrown by the decoders when the output would pass the limit; the reader
// turns it into its own message.
struct TropGrand {};

// The whole data as one XZ stream. Failure: "décompression xz : {}".
OctetsCluster decompresser_xz(std::string_view donnees, std::uint64_t limite);

// Zstandard frames one after another while the next 4 bytes are the frame
// magic; what follows the last frame is ignored. Failure: "décompression
// zstd : {}", or "cluster zstd vide ou illisible" for no frame or no output.
OctetsCluster decompresser_zstd(std::string_view donnees, std::uint64_t limite);

}  // namespace tarvik::zim::detail
