// The framed upload of a paper's page: a JSON header naming the paper and
// the page's length, then the page, then its thumbnail.
#pragma once

#include <cstdint>
#include <span>

#include "app/commandes/appel.h"

namespace tarvik::app {

struct EnvoiPage {
    std::int64_t papier_id = 0;
    std::span<const std::uint8_t> page;       // views into the body
    std::span<const std::uint8_t> miniature;
};

// Refuses a body shorter than its length fields announce, and a header
// that is not a JSON object with `papier_id` and `contenu`.
EnvoiPage lire_envoi_page(const Octets& corps);

}  // namespace tarvik::app
