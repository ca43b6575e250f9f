/*
 * Reads a package manifest into checked data, tells which publisher signed its bytes, and maps a
 * listed path to its destination. These three parts do not call one another: a manifest that
 * parses has neither a verified signature nor accepted paths, so the caller has to run each check.
 * The signature covers the raw bytes, so the buffer that was parsed must be the one verified. A
 * missing signature file comes back as an empty optional, while refusals are thrown as Erreur. The
 * state shared between calls is the list of trusted publishers and the flag that empties it.
 */
#include "app/mises_a_jour/paquet.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

// ---- the manifest ----

Erreur champ_invalide(std::string_view cle, std::string_view attendu_fr, std::string_view attendu_en) {
    return message_bilingue("« " + std::string(cle) + " » : " + std::string(attendu_fr),
                            "`" + std::string(cle) + "`: " + std::string(attendu_en));
}

// The reference points into `objet`, which must outlive its use. A key present with the value null
// is returned like any other, and it is the type check of the caller that refuses it.
const nlohmann::json& requis(const nlohmann::json& objet, std::string_view cle) {
    const auto it = objet.find(cle);
    if (it == objet.end())
        throw message_bilingue("clé « " + std::string(cle) + " » manquante", "missing key `" + std::string(cle) + "`");
    return *it;
}

std::string texte_requis(const nlohmann::json& objet, std::string_view cle) {
    const auto& v = requis(objet, cle);
    if (!v.is_string()) throw champ_invalide(cle, "texte attendu", "text expected");
    return v.get<std::string>();
}

// Absent and null alike give nothing.
std::optional<std::string> texte_facultatif(const nlohmann::json& objet, std::string_view cle) {
    const auto it = objet.find(cle);
    if (it == objet.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw champ_invalide(cle, "texte attendu", "text expected");
    return it->get<std::string>();
}

// Only a JSON integer written without sign, fraction or exponent fits:
// -1, 1.5 and 1e3 are refused, as is anything above `maximum`.
std::uint64_t entier_requis(const nlohmann::json& objet, std::string_view cle, std::uint64_t maximum) {
    const auto& v = requis(objet, cle);
    // The type is tested before the value is converted: a negative number read as unsigned would
    // wrap to a huge one, and -1 would then pass when `maximum` is the largest 64-bit value.
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > maximum)
        throw champ_invalide(cle, "entier de 0 à " + std::to_string(maximum) + " attendu",
                             "integer from 0 to " + std::to_string(maximum) + " expected");
    return v.get<std::uint64_t>();
}

// Only the types are checked here. A forbidden path or a malformed digest still gives a
// FichierPaquet; the path is judged later by politique_chemins_paquet.
FichierPaquet lire_fichier_paquet(const nlohmann::json& v) {
    if (!v.is_object()) throw champ_invalide("fichiers", "liste d'objets attendue", "list of objects expected");
    FichierPaquet f{texte_requis(v, "chemin"), entier_requis(v, "octets", std::numeric_limits<std::uint64_t>::max()),
                    texte_requis(v, "sha256")};
    // Any other value is skipped as an unknown key is: a pack that older
    // programs read must not be refused here.
    if (const auto it = v.find("modele"); it != v.end() && it->is_string() && !it->get<std::string>().empty())
        f.modele = it->get<std::string>();
    return f;
}

// ---- the signature ----

struct LiberePkey {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
// Like the deleter above, lets unique_ptr release the OpenSSL object on every way out of
// verifie_ed25519; unique_ptr does not call it for a null pointer.
struct LibereCtx {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Pure Ed25519 (no prehash, no context) over the exact bytes.
bool verifie_ed25519(const std::array<std::uint8_t, 32>& cle, std::span<const std::uint8_t, 64> signature,
                     std::span<const std::uint8_t> message) {
    // OpenSSL answers null when it cannot build the key; the test of `k` below then turns that
    // into a signature that does not verify.
    std::unique_ptr<EVP_PKEY, LiberePkey> k(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, cle.data(), cle.size()));
    std::unique_ptr<EVP_MD_CTX, LibereCtx> ctx(EVP_MD_CTX_new());
    // An empty span may hold a null pointer, so an empty message is passed as a real address with
    // length 0.
    static const std::uint8_t vide = 0;
    // Ed25519 takes no separate digest, hence the null digest type, and works only through the
    // one-shot EVP_DigestVerify. Both calls must be compared with 1: OpenSSL may report errors as
    // negative values, which a plain truth test would take for success.
    const bool valide = k && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) == 1 &&
                        EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                                         message.empty() ? &vide : message.data(), message.size()) == 1;
    // A refused signature leaves reasons on this thread's queue; nobody reads them.
    ERR_clear_error();
    return valide;
}

// Compares character ranges directly, so the locale plays no part; -1 marks anything that is not a
// digit.
int valeur_hexadecimale(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads two digits per byte, the high half first: "0aF3" gives 0 << 4 | 10 = 10, then 15 << 4 | 3
// = 243. Empty text, an odd length or a single bad character refuses the whole text, so no partial
// result comes out.
std::optional<std::vector<std::uint8_t>> depuis_hexadecimal(std::string_view texte) {
    if (texte.empty() || texte.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> octets;
    octets.reserve(texte.size() / 2);
    for (std::size_t i = 0; i < texte.size(); i += 2) {
        const int fort = valeur_hexadecimale(texte[i]);
        const int faible = valeur_hexadecimale(texte[i + 1]);
        if (fort < 0 || faible < 0) return std::nullopt;
        octets.push_back(static_cast<std::uint8_t>(fort << 4 | faible));
    }
    return octets;
}

// A signature file is 64 bytes or 128 digits with some white space: one
// far larger is no signature, and is not read whole.
constexpr std::uint64_t taille_max_signature = 64 * 1024;

// ---- the path policy ----

// Lower-case element lists, each covering itself and everything below it.
const std::vector<std::vector<std::string_view>>& chemins_proteges() {
    // Entries are compared with lowered elements, so one written here with a capital would never
    // match. Each folder level is its own string; "index/journaux" as one string would match
    // nothing.
    static const std::vector<std::vector<std::string_view>> liste{
        {"donnees", "foyer"},
        {"donnees", "import-personnel"},
        {"donnees", "radio"},
        {"donnees", "parametres.json"},
        {"donnees", "appareil.json"},
        {"donnees", "verrou.json"},
        {"donnees", "coffre.json"},
        {"donnees", "coffre.cle"},
        {"donnees", "mises-a-jour.jsonl"},
        {"donnees", "telechargements"},
        {"donnees", "parametres-personnels.json"},
        {"donnees", "mesure.json"},
        {"donnees", "partage-catalogue.json"},
        {"donnees", "support-attente.json"},
        // Settings and state files of the other subsystems, the transfers
        // between devices, the kept manifests, and the pid files whose
        // processes the start-up kills.
        {"donnees", "reglages.json"},
        {"donnees", "stockage.json"},
        {"donnees", "dotation.json"},
        {"donnees", "dotation-resultat.json"},
        {"donnees", "voix-sondes.json"},
        {"donnees", "partage"},
        {"donnees", "paquets-installes"},
        {"donnees", "index", "journaux"},
    };
    return liste;
}

// Compares whole elements from the start of the path: "donnees/foyer/a.json" is covered by
// {"donnees", "foyer"}, while "donnees/foyers" is not. A path shorter than an entry does not match
// it, so {"donnees", "index", "journaux"} leaves the rest of donnees/index open to packages.
bool chemin_protege(const std::vector<std::string>& minuscules) {
    return std::ranges::any_of(chemins_proteges(), [&](const auto& protege) {
        // The length test has to come first, because std::equal reads as many elements from
        // `minuscules` as `protege` holds.
        return minuscules.size() >= protege.size() && std::equal(protege.begin(), protege.end(), minuscules.begin());
    });
}

Erreur chemin_refuse(std::string_view chemin) { return Erreur("chemin refusé dans le manifeste : " + citer_chemin(chemin)); }

}  // namespace

// The first fault found throws, so a caller never gets a half-filled manifest. The value of
// `format` is not compared with a supported one here, and an empty list of files is accepted.
Manifeste lire_manifeste(std::span<const std::uint8_t> octets) {
    const nlohmann::json v =
        lire_json_strict(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
    if (!v.is_object()) throw message_bilingue("objet JSON attendu", "JSON object expected");
    Manifeste m;
    // The bound passed to entier_requis makes the cast lossless: 4294967295 passes and 4294967296
    // throws.
    m.format = static_cast<std::uint32_t>(entier_requis(v, "format", std::numeric_limits<std::uint32_t>::max()));
    m.nom = texte_requis(v, "nom");
    m.version = texte_requis(v, "version");
    m.publie_le = texte_facultatif(v, "publie_le");
    m.notes = texte_facultatif(v, "notes");
    const auto& fichiers = requis(v, "fichiers");
    if (!fichiers.is_array()) throw champ_invalide("fichiers", "liste attendue", "list expected");
    for (const auto& f : fichiers) m.fichiers.push_back(lire_fichier_paquet(f));
    return m;
}

// For records and display, not for checking again: unknown keys, `modele` and the original spacing
// are gone, so a signature must be checked against the original bytes.
nlohmann::ordered_json manifeste_en_json(const Manifeste& m) {
    const auto texte = [](const std::optional<std::string>& t) { return t ? nlohmann::ordered_json(*t) : nullptr; };
    nlohmann::ordered_json fichiers = nlohmann::ordered_json::array();
    for (const auto& f : m.fichiers)
        fichiers.push_back({{"chemin", f.chemin}, {"octets", f.octets}, {"sha256", f.sha256}});
    // nlohmann makes an object of a braced list whose entries are all pairs starting with a
    // string; ordered_json then keeps the keys in the order written here.
    return {{"format", m.format},          {"nom", m.nom},           {"version", m.version},
            {"publie_le", texte(m.publie_le)}, {"notes", texte(m.notes)}, {"fichiers", std::move(fichiers)}};
}

// 64 digits decode to the 32 bytes wanted. Nothing is trimmed, so a space or line break around the
// digits makes the key unreadable.
std::optional<std::array<std::uint8_t, 32>> cle_depuis_hexadecimal(std::string_view texte) {
    const auto octets = depuis_hexadecimal(texte);
    if (!octets || octets->size() != 32) return std::nullopt;
    std::array<std::uint8_t, 32> cle{};
    std::ranges::copy(*octets, cle.begin());
    return cle;
}

namespace {
// Goes from false to true and is never set back, so trust once withdrawn stays withdrawn for the
// life of the process.
std::atomic<bool> editeurs_oublies{false};
}  // namespace

const EditeursDeConfiance& editeurs_de_confiance() {
    // Built once, on the first call, even when several threads arrive together. Both lists are
    // static so that the returned reference stays valid; a caller that kept one from before the
    // flag was set still sees the publishers.
    static const EditeursDeConfiance editeurs = [] {
        EditeursDeConfiance e;
        // A build key that does not decode to 32 bytes adds no publisher, and verification then
        // ends in sans_editeur_de_confiance() instead of trying a broken key.
        if (const auto cle = cle_depuis_hexadecimal(TARVIK_CLE_EDITEUR)) e.push_back({"Équipe Tarvik (2026)", *cle});
        return e;
    }();
    static const EditeursDeConfiance aucun;
    return editeurs_oublies.load(std::memory_order_acquire) ? aucun : editeurs;
}

nlohmann::ordered_json noms_editeurs_de_confiance() {
    nlohmann::ordered_json noms = nlohmann::ordered_json::array();
    for (const auto& e : editeurs_de_confiance()) noms.push_back(e.nom);
    return noms;
}

void oublier_editeurs_de_confiance() { editeurs_oublies.store(true, std::memory_order_release); }

Erreur sans_editeur_de_confiance() {
    return Erreur("Cette version de Tarvik ne fait confiance à aucun éditeur : elle n'installe aucun paquet ni pack "
                  "signé. Une version construite avec la clé publique d'un éditeur (option -DTARVIK_CLE_EDITEUR) le "
                  "peut ; le README dit comment.",
                  "This build of Tarvik trusts no publisher: it installs no signed package or pack. A build given a "
                  "publisher's public key (option -DTARVIK_CLE_EDITEUR) does; the README says how.");
}

std::optional<Octets> lire_signature_paquet(const fs::path& dossier) {
    // The catch below sees the same Erreur type for every failure, so this flag, set before the
    // throw, is what tells an oversized file from an absent one.
    bool trop_grand = false;
    try {
        return lire_fichier_controle(dossier / nom_signature, [&](const struct stat& info) {
            if (!S_ISREG(info.st_mode)) throw Erreur("pas un fichier ordinaire");
            // The limit itself is allowed: 65536 bytes pass, 65537 do not.
            trop_grand = static_cast<std::uint64_t>(info.st_size) > taille_max_signature;
            if (trop_grand) throw Erreur("signature trop grande");
        }, {}, taille_max_signature);
    } catch (const Erreur&) {
        // No file, a folder, no permission: unsigned. One too large to be a signature is not.
        if (!trop_grand) return std::nullopt;
        // Returning nothing here would make an oversized file count as no signature at all.
        throw Erreur("signature illisible");
    }
}

std::string verifier_octets_signature(std::span<const std::uint8_t> contenu, std::span<const std::uint8_t> manifeste,
                                      const EditeursDeConfiance& editeurs) {
    if (editeurs.empty()) throw sans_editeur_de_confiance();
    std::vector<std::uint8_t> signature;
    // The raw form and the text form cannot be confused: 64 bytes written in hexadecimal take 128
    // characters at least.
    if (contenu.size() == 64) {
        signature.assign(contenu.begin(), contenu.end());
    } else {
        const std::string texte =
            utf8_avec_remplacement(std::string_view(reinterpret_cast<const char*>(contenu.data()), contenu.size()));
        auto decodee = depuis_hexadecimal(rogner_blancs_vue(texte));
        if (!decodee || decodee->size() != 64) throw Erreur("signature illisible");
        signature = std::move(*decodee);
    }
    // A fixed-size span does not check its length, so both branches above must leave exactly 64
    // bytes.
    const std::span<const std::uint8_t, 64> s(signature.data(), 64);
    // The order of `editeurs` decides which name is returned if the same key is listed twice.
    for (const auto& editeur : editeurs)
        if (verifie_ed25519(editeur.cle, s, manifeste)) return editeur.nom;
    throw Erreur("signature invalide");
}

// The three outcomes differ: a name means verified, nothing means unsigned, and an exception means
// a signature that was present but not accepted. Without a signature file it returns before the
// list of publishers is looked at, so an empty list is not reported.
std::optional<std::string> verifier_signature_paquet(const fs::path& dossier, std::span<const std::uint8_t> manifeste,
                                                     const EditeursDeConfiance& editeurs) {
    const auto contenu = lire_signature_paquet(dossier);
    if (!contenu) return std::nullopt;
    return verifier_octets_signature(*contenu, manifeste, editeurs);
}

std::string citer_chemin(std::string_view chemin) { return extrait_pour_message(chemin, chemin.size() + 1); }

std::vector<std::string> elements_chemin_paquet(std::string_view chemin) {
    // Every rule works on the elements, so that "donnees/./foyer" and
    // "donnees//foyer" are "donnees/foyer".
    if (chemin.starts_with('/')) throw chemin_refuse(chemin);
    // A NUL cuts the path at the system call; other control characters and
    // letters beyond ASCII may alias a protected name on a folding file system.
    if (std::ranges::any_of(chemin, [](char c) {
            // As unsigned, bytes from 0x80 up compare above 0x7F whether or not char is signed.
            // Space (0x20) is allowed, DEL (0x7F) is not.
            const auto o = static_cast<unsigned char>(c);
            return o < 0x20 || o >= 0x7F;
        }))
        throw chemin_refuse(chemin);
    std::vector<std::string> elements;
    bool premier = true;
    // Each turn takes the text up to the next '/' or the end. "donnees//a/./b" yields "donnees",
    // "", "a", "." and "b", of which "donnees", "a" and "b" are kept. An empty path yields one
    // empty element and so an empty list, which the caller must expect.
    for (std::size_t debut = 0;;) {
        const std::size_t fin = std::min(chemin.find('/', debut), chemin.size());
        const std::string_view element = chemin.substr(debut, fin - debut);
        // A "." is refused only in first place: "./donnees/a" throws, "donnees/./a" does not.
        if (premier && element == ".") throw chemin_refuse(chemin);
        if (element == "..") throw chemin_refuse(chemin);
        if (!element.empty() && element != ".") elements.emplace_back(element);
        premier = false;
        if (fin == chemin.size()) break;
        debut = fin + 1;
    }
    return elements;
}

// With racine /r and donnees /carte/donnees, "donnees/cartes/a" goes to /carte/donnees/cartes/a
// and "outils/b" to /r/outils/b. The disk is not consulted, so links already there are not seen.
fs::path politique_chemins_paquet(const RacinesPaquet& racines, std::string_view chemin) {
    const std::vector<std::string> elements = elements_chemin_paquet(chemin);

    // A lowered copy serves the protection check alone, so "donnees/Foyer/a" is refused on file
    // systems of either kind. The destination is built from `elements`, which keep their case.
    std::vector<std::string> minuscules = elements;
    // Lowering ASCII letters is enough, since elements_chemin_paquet has already refused bytes
    // beyond ASCII.
    for (auto& e : minuscules) std::ranges::transform(e, e.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    if (chemin_protege(minuscules))
        throw Erreur("le paquet veut remplacer des données personnelles (" + citer_chemin(chemin) + ") : refusé");

    const auto joindre_depuis = [&](fs::path base, std::size_t premier_element) {
        // Appending an absolute path would replace `base`; no element can be one, since they were
        // split at every '/'.
        for (std::size_t i = premier_element; i < elements.size(); ++i) base /= elements[i];
        return base;
    };
    if (!elements.empty() && elements[0] == "donnees") {
        if (elements.size() == 1) throw chemin_refuse(chemin);
        // Starting at 1 drops "donnees", because racines.donnees already is that folder and may
        // lie outside racines.racine.
        return joindre_depuis(racines.donnees, 1);
    }
    // Starting at 0 keeps "outils" in the destination. "outils" alone, an empty path and a first
    // element in another case, such as "Donnees", fall through to the refusal.
    if (elements.size() >= 2 && elements[0] == "outils") return joindre_depuis(racines.racine, 0);
    throw Erreur("seuls les dossiers donnees/ et outils/ peuvent être mis à jour : " + citer_chemin(chemin));
}

}  // namespace tarvik::app
