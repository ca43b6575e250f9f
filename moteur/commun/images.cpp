// Picture uploads: size and signature check.
#include "moteur/commun/images.h"

#include <algorithm>
#include <array>

#include "moteur/commun/erreur.h"

namespace tarvik {

namespace {

template <std::size_t N>
bool commence_par(std::span<const std::uint8_t> octets, std::size_t position, const std::array<std::uint8_t, N>& attendu) {
    return octets.size() >= position + N && std::equal(attendu.begin(), attendu.end(), octets.begin() + position);
}

}  // namespace

std::optional<FormatImage> format_image(std::span<const std::uint8_t> octets) {
    if (commence_par(octets, 0, std::array<std::uint8_t, 3>{0xFF, 0xD8, 0xFF})) return FormatImage::jpeg;
    if (commence_par(octets, 0, std::array<std::uint8_t, 8>{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}))
        return FormatImage::png;
    if (commence_par(octets, 0, std::array<std::uint8_t, 4>{'R', 'I', 'F', 'F'}) &&
        commence_par(octets, 8, std::array<std::uint8_t, 4>{'W', 'E', 'B', 'P'}))
        return FormatImage::webp;
    return std::nullopt;
}

void verifier_image(std::span<const std::uint8_t> octets, const std::string& etiquette) {
    // Only the thumbnails of scanned papers have an English name of their own.
    const std::string anglais = etiquette == "Miniature" ? "Thumbnail" : etiquette;
    if (octets.empty()) throw message_bilingue(etiquette + " vide.", anglais + " is empty.");
    if (octets.size() > taille_image_max)
        throw message_bilingue(etiquette + " trop lourde (1 Mo au plus).", anglais + " too large (1 MB at most).");
    if (!format_image(octets))
        throw message_bilingue(etiquette + " : format non reconnu (JPEG, PNG ou WebP).",
                               anglais + ": unrecognized format (JPEG, PNG, or WebP).");
}

}  // namespace tarvik
