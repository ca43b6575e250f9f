/*
 * Answers the plugin's commands: the name is matched, the arguments are read, then the desktop is
 * called, a fixed value is returned or an Erreur is thrown. An argument a command takes is read
 * before its refusal, so a malformed call fails on the argument first. est_commande_terrain is the
 * gate that the plugin consults before it hands a name to executer_commande_terrain. Links pass
 * through the UTF-8 decoder and the white space test before they reach the browser. No state is
 * kept here; the reachable desktop objects come in with BureauTerrain.
 */
#include "plugins/terrain/terrain.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "moteur/commun/erreur.h"

namespace tarvik::app {

namespace {

// Each name needs its branch in executer_commande_terrain: a name without one ends in its last
// throw. The array size must equal the count of names, since spare slots would be empty views and
// match an empty command.
constexpr std::array<std::string_view, 12> noms_terrain{
    "configurer",   "apprendre",       "luminosite",  "vibrer",        "raccourcis_dictee", "ecran_allume",
    "composer",     "ouvrir_lien",     "taille_texte", "regler_mode_dedie", "prendre_dictee", "reseau_telephone"};

// A list of signed 32-bit integers, required; anything else names the argument.
std::vector<std::int32_t> liste_i32(const Arguments& arguments, std::string_view cle) {
    const auto valeur = arguments.requis<nlohmann::json>(cle);
    const auto refus = [&] { return arguments.invalide(cle, "liste d'entiers attendue", "list of integers expected"); };
    if (!valeur.is_array()) throw refus();
    std::vector<std::int32_t> liste;
    for (const auto& v : valeur) {
        const char* fr = "";
        const char* en = "";
        // The converter's two reasons are dropped, because the refusal is about the argument as a
        // whole and not about one element.
        const auto n = detail::convertir<std::int32_t>(v, fr, en);
        if (!n) throw refus();
        liste.push_back(*n);
    }
    return liste;
}

// The next code point of valid UTF-8 at `i`, or nothing.
std::optional<char32_t> point_suivant(std::string_view s, std::size_t& i) {
    // The caller guarantees i < s.size(). The index moves only on success, so after a refusal it
    // still points at the lead byte.
    const auto o = static_cast<unsigned char>(s[i]);
    std::size_t n;
    char32_t c;
    // The lead byte gives the length and the top bits: for C3 A9, n is 2 and c starts at 3, then
    // (3 << 6) | 0x29 gives 0xE9.
    if (o < 0x80) n = 1, c = o;
    else if ((o & 0xE0) == 0xC0) n = 2, c = o & 0x1F;
    else if ((o & 0xF0) == 0xE0) n = 3, c = o & 0x0F;
    else if ((o & 0xF8) == 0xF0) n = 4, c = o & 0x07;
    else return std::nullopt;
    // Must come before the loop, which reads up to s[i + n - 1].
    if (i + n > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
        const auto suite = static_cast<unsigned char>(s[i + k]);
        if ((suite & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (suite & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by n; slot 0 is never used. C0 AF
    // decodes to 0x2F, below 0x80, and is refused as an overlong form. Surrogates are refused too.
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < minimum[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += n;
    return c;
}

bool espace_ou_controle(char32_t c) {
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // controls, and U+0020
    if (c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)) return true;
    return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool numero_composable(std::string_view numero) {
    // The empty case needs its own test, since all_of is true on an empty range.
    if (numero.empty() || numero.size() > 20) return false;
    return std::all_of(numero.begin(), numero.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#'; });
}

bool adresse_https_acceptee(std::string_view adresse) {
    if (!adresse.starts_with("https://")) return false;
    for (std::size_t i = 0; i < adresse.size();) {
        // point_suivant advances i, which is why the loop header has no increment; a failed decode
        // leaves i in place but returns at once.
        const auto c = point_suivant(adresse, i);
        if (!c || espace_ou_controle(*c)) return false;
    }
    return true;
}

double facteur_zoom(std::uint16_t pourcent) {
    // Out-of-range values are brought to the nearest bound, not refused: 50 gives 0.8, 125 gives
    // 1.25 and 300 gives 2.0.
    return static_cast<double>(std::clamp<std::uint16_t>(pourcent, 80, 200)) / 100.0;
}

bool est_commande_terrain(std::string_view commande) {
    return std::find(noms_terrain.begin(), noms_terrain.end(), commande) != noms_terrain.end();
}

Resultat executer_commande_terrain(std::string_view commande, const Arguments& a, const std::string& vue,
                                   const BureauTerrain& bureau) {
    using nlohmann::json;
    // The four that a phone's native side carries: the desktop has none.
    if (commande == "configurer") {
        // The lists are read only for the error a bad one throws; their values are not used.
        liste_i32(a, "codes");
        liste_i32(a, "assistant");
        liste_i32(a, "radio");
        throw Erreur(refus_pont_appareil);
    }
    if (commande == "apprendre") throw Erreur(refus_pont_appareil);
    if (commande == "luminosite") {
        a.requis<double>("valeur");  // any number: a phone's side takes it as a float
        throw Erreur(refus_pont_appareil);
    }
    if (commande == "vibrer") {
        a.requis<std::string>("effet");
        throw Erreur(refus_pont_appareil);
    }
    if (commande == "raccourcis_dictee") {
        a.requis<bool>("actif");
        throw Erreur(refus_raccourcis_dictee);
    }
    if (commande == "ecran_allume") {
        a.requis<bool>("actif");
        // Succeeds with null where the neighbouring commands refuse, so the caller sees no error.
        return json(nullptr);
    }
    if (commande == "composer") {
        // Both outcomes throw; the check only selects which sentence the caller gets.
        throw Erreur(numero_composable(a.requis<std::string>("numero")) ? refus_composer : refus_numero);
    }
    if (commande == "ouvrir_lien") {
        const auto adresse = a.requis<std::string>("adresse");
        if (!adresse_https_acceptee(adresse)) throw Erreur(refus_adresse);
        // Only an Erreur gets the browser prefix; another exception type passes through unchanged.
        try {
            bureau.ouverture->ouvrir_adresse(adresse);
        } catch (const Erreur& e) {
            throw Erreur("Navigateur introuvable : " + std::string(e.what()));
        }
        return json(nullptr);
    }
    if (commande == "taille_texte") {
        // Read before the null test on the views, so a bad percentage is reported even in a core
        // without a window.
        const double facteur = facteur_zoom(a.requis<std::uint16_t>("pourcent"));
        if (!bureau.vues) throw Erreur("aucune vue web dans ce programme", "no web view in this program");
        bureau.vues->regler_zoom(vue, facteur);
        return json(nullptr);
    }
    if (commande == "regler_mode_dedie") {
        a.requis<std::string>("action");
        throw Erreur(refus_mode_dedie);
    }
    // This command and the next answer an object whose field is null, which a caller must tell
    // apart from a refusal.
    if (commande == "prendre_dictee") return json{{"cible", nullptr}};
    if (commande == "reseau_telephone") return json{{"reseau", nullptr}};
    throw Erreur("commande inconnue : " + std::string(commande));
}

}  // namespace tarvik::app
