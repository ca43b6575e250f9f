// The check every uploaded picture passes (member and object photos): its
// size and its first bytes must be those of a JPEG, PNG or WebP file. The
// bytes are stored as they came, so this check is all that stands between
// an upload and the web view that shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarvik {

inline constexpr std::size_t taille_image_max = 1'048'576;

enum class FormatImage { jpeg, png, webp };

// The format the first bytes announce, or nothing.
std::optional<FormatImage> format_image(std::span<const std::uint8_t> octets);

// Refuses an empty picture, one above 1 MiB, and one of another format;
// `etiquette` (French) names the picture in the sentence.
void verifier_image(std::span<const std::uint8_t> octets, const std::string& etiquette);

}  // namespace tarvik
