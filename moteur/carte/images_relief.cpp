// Elevation images of the map: request paths, Terrarium pixels, PNG.
#include "moteur/carte/images_relief.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <new>

namespace tarvik::carte {

namespace {

// Turns the path of a map tile request into an HTTP-style answer carrying a PNG of ground
// elevations. The path is parsed and range-checked first, then the elevation reader is sampled at
// each pixel centre, each sample becomes a colour, and libpng compresses the rows into memory. A
// refused path or a tile without a single elevation ends in the same 404 answer. Failures inside
// libpng come back by longjmp to one function and leave this code as std::bad_alloc.
constexpr std::uint32_t cote_image = 256;
constexpr double degres_par_radian = 57.29577951308232;
constexpr double pi = 3.14159265358979323846;

// The limit is tested after each digit, so valeur is at most 0xFFFFFFFF before the next
// multiplication and the 64-bit sum cannot wrap. "+" alone and an empty part give nothing; "007"
// reads as 7.
std::optional<std::uint32_t> entier(std::string_view texte) {
    if (texte.starts_with('+')) texte.remove_prefix(1);
    if (texte.empty()) return std::nullopt;
    std::uint64_t valeur = 0;
    for (const char c : texte) {
        if (c < '0' || c > '9') return std::nullopt;
        valeur = valeur * 10 + static_cast<std::uint64_t>(c - '0');
        if (valeur > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(valeur);
}

struct SortiePng {
    std::vector<std::uint8_t>* octets;
    bool manque_memoire = false;
};

// libpng calls this from C code, which an exception must not cross: a failed insertion becomes
// png_error, which does not return but jumps to the setjmp in encoder.
void ecrire_png(png_structp png, png_bytep donnees, png_size_t taille) {
    auto* sortie = static_cast<SortiePng*>(png_get_io_ptr(png));
    try {
        sortie->octets->insert(sortie->octets->end(), donnees, donnees + taille);
    } catch (const std::bad_alloc&) {
        sortie->manque_memoire = true;
        png_error(png, "mémoire");
    }
}

// Must exist even though it does nothing: given a null flush function, libpng installs its own,
// which takes the io pointer for a FILE*.
void vider_png(png_structp) {}

// Only trivially destructible objects live here: libpng leaves by longjmp.
bool encoder(SortiePng& sortie, const std::uint8_t* pixels, std::uint32_t largeur, std::uint32_t hauteur) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Later libpng errors resume here with a non-zero value. png and info are not changed after
    // this point, so both still hold what has to be freed; a null info is accepted by the destroy
    // call.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sortie, ecrire_png, vider_png);
    // One image-data chunk: the buffer holds the whole compressed stream.
    png_set_compression_buffer_size(png, static_cast<png_size_t>(largeur) * 3 * hauteur + hauteur + 65536);
    // Elevations change slowly from pixel to pixel: fast deflate with the
    // Sub and Up filters is nearly as small as the slow settings.
    png_set_compression_level(png, 2);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_IHDR(png, info, largeur, hauteur, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (std::uint32_t r = 0; r < hauteur; ++r)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(r) * largeur * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// "/11/1037/704.png" gives z 11, x 1037, y 704. Slashes are trimmed before ".png", so "704.png/"
// is read the same way.
std::optional<TuileCarte> lire_chemin_tuile_relief(std::string_view chemin) {
    while (chemin.starts_with('/')) chemin.remove_prefix(1);
    while (chemin.ends_with('/')) chemin.remove_suffix(1);
    std::string_view parties[3];
    std::size_t n = 0;
    for (std::size_t debut = 0;;) {
        const std::size_t fin = chemin.find('/', debut);
        // Tested before the store, so a fourth part is refused instead of being written past the
        // array. An empty part, as in "11//704", is stored and then refused by entier.
        if (n == 3) return std::nullopt;
        parties[n++] = chemin.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
        if (fin == std::string_view::npos) break;
        debut = fin + 1;
    }
    if (n != 3) return std::nullopt;
    while (parties[2].ends_with(".png")) parties[2].remove_suffix(4);
    const auto z = entier(parties[0]), x = entier(parties[1]), y = entier(parties[2]);
    if (!z || !x || !y || *z < 10 || *z > 12) return std::nullopt;
    // The zoom check above must come first: it bounds the shift, so n_tuiles lies between 1024 and
    // 4096.
    const std::uint32_t n_tuiles = 1u << *z;
    if (*x >= n_tuiles || *y >= n_tuiles) return std::nullopt;
    return TuileCarte{*z, *x, *y};
}

// For 100.5 m, v is 32868.5: red 32868 / 256 = 128, green the remainder 100, blue 0.5 × 256 = 128.
// No elevation gives (128, 0, 0), the same colour as 0 m.
std::array<std::uint8_t, 3> couleur_terrarium(std::optional<double> hauteur) {
    double v = hauteur ? *hauteur + 32768 : 32768;
    // Keeps the whole part within two bytes: at the upper bound red and green are 255 and blue is
    // 253.
    v = std::clamp(v, 0.0, 65535.99);
    const double f = std::floor(v);
    const auto entier_f = static_cast<std::uint32_t>(f);
    return {static_cast<std::uint8_t>(std::min<std::uint32_t>(entier_f / 256, 255)),
            static_cast<std::uint8_t>(std::min<std::uint32_t>(entier_f % 256, 255)),
            static_cast<std::uint8_t>(std::min(std::trunc((v - f) * 256), 255.0))};
}

std::optional<std::vector<std::uint8_t>> pixels_tuile_relief(LecteurRelief& lecteur, const TuileCarte& tuile) {
    const double n = std::ldexp(1.0, static_cast<int>(tuile.z));
    double longitudes[cote_image];
    // Adding 0.5 samples the pixel's centre, not its edge. Longitude depends on the column alone,
    // so the 256 values are computed once for all rows.
    for (std::uint32_t c = 0; c < cote_image; ++c) longitudes[c] = (tuile.x + (c + 0.5) / cote_image) / n * 360 - 180;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(cote_image) * cote_image * 3);
    bool une_hauteur = false;
    std::uint8_t* p = pixels.data();
    for (std::uint32_t r = 0; r < cote_image; ++r) {
        // Inverse Web Mercator: rows are evenly spaced in projected height, not in degrees, so
        // each row needs its own latitude. Row 0 is the northernmost, since y grows southwards.
        const double latitude = std::atan(std::sinh(pi * (1 - 2 * (tuile.y + (r + 0.5) / cote_image) / n))) * degres_par_radian;
        for (std::uint32_t c = 0; c < cote_image; ++c, p += 3) {
            const auto hauteur = lecteur.altitude(latitude, longitudes[c]);
            // Has to be noted here, because once coloured a missing elevation can't be told from
            // sea level.
            une_hauteur = une_hauteur || hauteur.has_value();
            const auto couleur = couleur_terrarium(hauteur);
            p[0] = couleur[0], p[1] = couleur[1], p[2] = couleur[2];
        }
    }
    if (!une_hauteur) return std::nullopt;
    return pixels;
}

// The caller must supply at least 3 × largeur × hauteur bytes; the size is not compared with the
// dimensions.
std::vector<std::uint8_t> encoder_png_rgb(const std::vector<std::uint8_t>& pixels, std::uint32_t largeur,
                                          std::uint32_t hauteur) {
    std::vector<std::uint8_t> octets;
    // A starting guess, not a limit: 99,328 bytes for a 256 × 256 tile, and the vector grows
    // beyond that if needed.
    octets.reserve(pixels.size() / 2 + 1024);
    SortiePng sortie{&octets};
    if (!encoder(sortie, pixels.data(), largeur, hauteur)) throw std::bad_alloc();
    return octets;
}

ReponseRelief reponse_relief_absente() { return {404, {{"Access-Control-Allow-Origin", "*"}}, {}}; }

ReponseRelief tuile_relief_png(std::string_view chemin, Relief& relief) {
    const auto tuile = lire_chemin_tuile_relief(chemin);
    if (!tuile) return reponse_relief_absente();
    LecteurRelief lecteur(relief);
    const auto pixels = pixels_tuile_relief(lecteur, *tuile);
    if (!pixels) return reponse_relief_absente();
    return {200, {{"Access-Control-Allow-Origin", "*"}, {"Content-Type", "image/png"}},
            encoder_png_rgb(*pixels, cote_image, cote_image)};
}

}  // namespace tarvik::carte
