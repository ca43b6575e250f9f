// Reading the pack catalogue, finding a pack, and the pack server's address.
#include "app/packs/catalogue.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/ressources.h"
#include "moteur/commun/texte.h"

namespace tarvik::ressources {
std::span<const Ressource> catalogue_packs_embarque();
}

namespace tarvik::app {

namespace {

using Json = nlohmann::json;

// One record's object, named for the messages ("pack « carte-fr »").
class Champs {
public:
    Champs(const Json& objet, std::string nom) : objet_(objet), nom_(std::move(nom)) {
        if (!objet_.is_object()) throw Erreur(nom_ + " : objet attendu");
    }

    // Null means that the key is absent. A key holding JSON null gives a valid pointer, so each
    // reader below decides for itself whether null is accepted.
    const Json* trouver(const char* cle) const {
        const auto it = objet_.find(cle);
        return it == objet_.end() ? nullptr : &*it;
    }
    const Json& requis(const char* cle) const {
        const Json* v = trouver(cle);
        if (!v) throw Erreur(nom_ + " : clé « " + cle + " » absente");
        return *v;
    }
    Erreur mauvais(const char* cle, const char* attendu) const {
        return Erreur(nom_ + " : « " + cle + " » doit être " + attendu);
    }

    std::string texte(const Json& v, const char* cle) const {
        if (!v.is_string()) throw mauvais(cle, "un texte");
        return v.get<std::string>();
    }
    std::string texte_requis(const char* cle) const { return texte(requis(cle), cle); }
    std::optional<std::string> texte_ou_nul(const char* cle) const {
        const Json* v = trouver(cle);
        if (!v || v->is_null()) return std::nullopt;
        if (!v->is_string()) throw mauvais(cle, "un texte ou null");
        return v->get<std::string>();
    }
    std::vector<std::string> textes(const Json& v, const char* cle) const {
        if (!v.is_array()) throw mauvais(cle, "une liste de textes");
        std::vector<std::string> liste;
        for (const Json& e : v) {
            if (!e.is_string()) throw mauvais(cle, "une liste de textes");
            liste.push_back(e.get<std::string>());
        }
        return liste;
    }
    std::vector<std::string> textes_requis(const char* cle) const { return textes(requis(cle), cle); }
    // A missing key gives an empty list, but null is refused, since textes wants an array.
    std::vector<std::string> textes_optionnels(const char* cle) const {
        const Json* v = trouver(cle);
        return v ? textes(*v, cle) : std::vector<std::string>{};
    }
    // A missing key reads as false; null, 0 or the text "true" are errors.
    bool booleen(const char* cle) const {
        const Json* v = trouver(cle);
        if (!v) return false;
        if (!v->is_boolean()) throw mauvais(cle, "vrai ou faux");
        return v->get<bool>();
    }
    // nlohmann::json stores a parsed whole number without sign as unsigned, so -1 and 3.0 both
    // fail the type test. That test comes first because get would convert them silently. A null is
    // an error too unless `nul_permis`.
    std::optional<std::uint64_t> naturel(const char* cle, std::uint64_t maximum, bool nul_permis) const {
        const Json* v = trouver(cle);
        if (!v || (nul_permis && v->is_null())) return std::nullopt;
        // A negative or fractional number, or one past the bound, is the wrong type.
        if (!v->is_number_unsigned() || v->get<std::uint64_t>() > maximum)
            throw mauvais(cle, ("un entier de 0 à " + std::to_string(maximum) + (nul_permis ? " ou null" : "")).c_str());
        return v->get<std::uint64_t>();
    }

private:
    const Json& objet_;
    std::string nom_;
};

// "pack « id »" once the id reads, else its rank.
std::string nom_element(const char* genre, const Json& objet, std::size_t rang) {
    // Runs before Champs has checked anything, so the element may be of any type, and so may its
    // id. Ranks start at 0 in the code and at 1 in the message: a first pack without a readable id
    // is "pack n° 1".
    if (objet.is_object())
        if (const auto it = objet.find("id"); it != objet.end() && it->is_string())
            return std::string(genre) + " « " + extrait_pour_message(it->get<std::string>()) + " »";
    return std::string(genre) + " n° " + std::to_string(rang + 1);
}

const Json& liste_requise(const Champs& racine, const char* cle) {
    const Json& v = racine.requis(cle);
    if (!v.is_array()) throw racine.mauvais(cle, "une liste");
    return v;
}

// Fields are read in order and the first bad one throws, so no half-filled pack is returned. Keys
// that are not read here pass unnoticed.
Pack lire_pack(const Json& objet, std::size_t rang) {
    const Champs c(objet, nom_element("pack", objet, rang));
    Pack p;
    p.id = c.texte_requis("id");
    p.nom = c.texte_requis("nom");
    p.categorie = c.texte_requis("categorie");
    p.resume = c.texte_requis("resume");
    p.contenu = c.textes_optionnels("contenu");
    p.octets = c.naturel("octets", std::numeric_limits<std::uint64_t>::max(), false).value_or(0);
    p.gratuit = c.booleen("gratuit");
    p.temoins = c.textes_optionnels("temoins");
    p.complements = c.textes_optionnels("complements");
    p.inclut = c.textes_optionnels("inclut");
    p.avec = c.textes_optionnels("avec");
    p.fonction = c.booleen("fonction");
    // The bound of 4,294,967,295 makes the cast below exact. Missing and null both leave the field
    // at its default.
    if (const auto m = c.naturel("memoire_min_go", std::numeric_limits<std::uint32_t>::max(), true))
        p.memoire_min_go = static_cast<std::uint32_t>(*m);
    p.bientot = c.booleen("bientot");
    p.composant = c.booleen("composant");
    p.retire = c.booleen("retire");
    p.themes = c.textes_optionnels("themes");
    p.territoire = c.texte_ou_nul("territoire");
    p.aussi = c.textes_optionnels("aussi");
    return p;
}

Terminal lire_terminal(const Json& objet, std::size_t rang) {
    const Champs c(objet, nom_element("terminal", objet, rang));
    Terminal t;
    t.id = c.texte_requis("id");
    t.nom = c.texte_requis("nom");
    t.resume = c.texte_requis("resume");
    t.contenu = c.textes_requis("contenu");
    if (const Json* liens = c.trouver("liens")) {
        if (!liens->is_array()) throw c.mauvais("liens", "une liste");
        for (std::size_t i = 0; i < liens->size(); ++i) {
            // The link's rank is added to the terminal's name, so that a message reads "terminal «
            // x », lien n° 2 : clé « adresse » absente".
            const Champs l((*liens)[i], nom_element("terminal", objet, rang) + ", lien n° " + std::to_string(i + 1));
            t.liens.push_back({l.texte_requis("libelle"), l.texte_requis("adresse")});
        }
    }
    t.territoire = c.texte_ou_nul("territoire");
    return t;
}

// Takes off all of them: "hote//" gives "hote" and "/" gives nothing, so a path can be joined with
// a single '/'.
std::string_view sans_barres_finales(std::string_view adresse) {
    while (!adresse.empty() && adresse.back() == '/') adresse.remove_suffix(1);
    return adresse;
}

// The trimmed `serveurs` entry for `code`, when there is one and it is not blank.
std::optional<std::string_view> entree_serveur(const Catalogue& catalogue, std::string_view code) {
    const auto it = catalogue.serveurs.find(std::string(code));
    if (it == catalogue.serveurs.end()) return std::nullopt;
    const std::string_view adresse = rogner_blancs_vue(it->second);
    // A blank entry counts as none, so the callers go on to their next choice.
    if (adresse.empty()) return std::nullopt;
    return adresse;
}

}  // namespace

Catalogue lire_catalogue(std::string_view texte) {
    // `json` must stay alive as long as `c`, which only refers to it.
    const Json json = lire_json_strict_sauf(texte, "serveurs");
    const Champs c(json, "catalogue");
    Catalogue catalogue;
    catalogue.adresse = c.texte_requis("adresse");
    if (const Json* serveurs = c.trouver("serveurs")) {
        if (!serveurs->is_object()) throw c.mauvais("serveurs", "un objet de textes");
        for (const auto& [code, adresse] : serveurs->items()) {
            if (!adresse.is_string()) throw c.mauvais("serveurs", "un objet de textes");
            catalogue.serveurs[code] = adresse.get<std::string>();
        }
    }
    catalogue.exclus_diffusion_commerciale = c.textes_requis("exclus_diffusion_commerciale");
    const Json& packs = liste_requise(c, "packs");
    // The order of the text is kept, and this loop stores two packs with the same id side by side;
    // chercher_pack then finds the first.
    for (std::size_t i = 0; i < packs.size(); ++i) catalogue.packs.push_back(lire_pack(packs[i], i));
    const Json& terminaux = liste_requise(c, "terminaux");
    for (std::size_t i = 0; i < terminaux.size(); ++i) catalogue.terminaux.push_back(lire_terminal(terminaux[i], i));
    return catalogue;
}

std::string_view texte_catalogue_integre() {
    const Ressource* r = trouver_ressource(ressources::catalogue_packs_embarque(), "packs.json");
    return r ? r->texte() : std::string_view{};
}

Catalogue lire_catalogue_integre() {
    try {
        const std::string_view texte = texte_catalogue_integre();
        // Thrown inside the try so that it gets the same context as a reading error. A missing
        // resource and an empty one both arrive here as an empty text.
        if (texte.empty()) throw Erreur("texte absent du programme");
        Catalogue catalogue = lire_catalogue(texte);
        // The default server is a setting of the build, not of the text.
        if (const std::string_view adresse = TARVIK_PACKS_ADRESSE; !adresse.empty()) catalogue.adresse = adresse;
        return catalogue;
    } catch (const Erreur& e) {
        throw e.avec_contexte("catalogue des packs (packs.json)");
    }
}

// The pointer leads into `packs` and holds only while the vector is neither changed nor destroyed;
// it is null for an unknown id.
const Pack* chercher_pack(const std::vector<Pack>& packs, std::string_view id) {
    for (const Pack& p : packs)
        if (p.id == id) return &p;
    return nullptr;
}

const Pack& trouver_pack(const std::vector<Pack>& packs, std::string_view id) {
    if (const Pack* p = chercher_pack(packs, id)) return *p;
    throw Erreur("pack inconnu : " + extrait_pour_message(id));
}

// A pack without a territory belongs to "fr". With none and `aussi` holding "be", the answer is
// true for "fr" and "be", false for "ch".
bool pack_du_territoire(const Pack& pack, std::string_view code) {
    if (pack.territoire.value_or("fr") == code) return true;
    for (const std::string& autre : pack.aussi)
        if (autre == code) return true;
    return false;
}

// The first choice that is not blank wins: the supplied address, the entry for `territoire`, the
// entry for the pack's own territory, the catalogue's default. For "be" and a pack of "fr", with
// an entry for "fr" alone, that entry is used. A pack without a territory skips the third step:
// "fr" is not assumed as in pack_du_territoire. The result is empty when the default is blank too.
std::string url_serveur_packs(const Catalogue& catalogue, std::string_view adresse_fournie,
                              std::string_view territoire, const Pack& pack) {
    std::string_view choisie = rogner_blancs_vue(adresse_fournie);
    if (choisie.empty()) {
        std::optional<std::string_view> entree = entree_serveur(catalogue, territoire);
        if (!entree && pack.territoire) entree = entree_serveur(catalogue, *pack.territoire);
        choisie = entree ? *entree : rogner_blancs_vue(catalogue.adresse);
    }
    return std::string(sans_barres_finales(choisie));
}

// Follows url_serveur_packs without the supplied address and the pack's territory, so false does
// not rule out an address for a given pack. An address made of slashes alone counts as none.
bool serveur_pour_territoire(const Catalogue& catalogue, std::string_view territoire) {
    const std::optional<std::string_view> entree = entree_serveur(catalogue, territoire);
    return !sans_barres_finales(entree ? *entree : rogner_blancs_vue(catalogue.adresse)).empty();
}

}  // namespace tarvik::app
