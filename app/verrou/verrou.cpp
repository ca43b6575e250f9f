// The lock record, its file, code hashes and the wait rule.
#include "app/verrou/verrou.h"

#include <argon2.h>

#include <algorithm>
#include <array>
#include <charconv>

#include <nlohmann/json.hpp>

#include "moteur/chiffrement/argon2.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

using nlohmann::json;

namespace {

constexpr std::uint32_t memoire_code = 19456;
constexpr std::uint32_t passes_code = 2;

std::uint64_t maintenant(const Horloge& horloge) {
    const std::int64_t ms = horloge.maintenant_ms();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::uint64_t attente_restante_s(const EnregistrementVerrou& e, std::uint64_t maintenant_ms) {
    const std::uint64_t reste =
        std::min<std::uint64_t>(e.prochain_essai_ms > maintenant_ms ? e.prochain_essai_ms - maintenant_ms : 0, 3'600'000);
    return (reste + 999) / 1000;
}

// The m= and t= costs of a PHC string, when they can be read.
bool couts_acceptables(const std::string& phc) {
    auto valeur = [&](std::string_view cle) -> std::optional<std::uint64_t> {
        const auto p = phc.find(cle);
        if (p == std::string::npos) return std::nullopt;
        std::uint64_t v = 0;
        const char* debut = phc.data() + p + cle.size();
        const auto [fin, ec] = std::from_chars(debut, phc.data() + phc.size(), v);
        if (ec != std::errc() || fin == debut) return std::nullopt;
        return v;
    };
    const auto m = valeur("$m=");
    const auto t = valeur(",t=");
    return m && t && *m <= chiffrement::memoire_max_kib && *t <= chiffrement::passes_max;
}

}  // namespace

EtatVerrou lire_etat_verrou(Verrou& verrou, const Horloge& horloge) {
    std::lock_guard garde(verrou.mutex);
    const EnregistrementVerrou& e = verrou.enregistrement;
    EtatVerrou etat{verrou.code_exige(), e.contrainte.has_value(), attente_restante_s(e, maintenant(horloge)), {}};
    if (verrou.garant == Garant::aucun_code) etat.probleme = "verrou_endommage";
    if (verrou.garant == Garant::aucun) etat.probleme = "verrou_sans_garant";
    return etat;
}

LectureVerrou lire_verrou(const fs::path& chemin) {
    std::optional<Octets> octets;
    try {
        octets = lire_fichier_si_present(chemin, taille_max_reglages);
    } catch (const Erreur&) {
        return {{}, true};
    }
    if (!octets) return {};
    const json j = json::parse(octets->begin(), octets->end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return {{}, true};
    EnregistrementVerrou e;
    auto texte = [&](const char* cle, std::optional<std::string>& champ) {
        auto it = j.find(cle);
        if (it == j.end() || it->is_null()) return true;
        if (!it->is_string()) return false;
        champ = it->get<std::string>();
        return true;
    };
    auto nombre = [&](const char* cle, auto& champ, std::uint64_t max) {
        auto it = j.find(cle);
        if (it == j.end()) return true;
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() > max) return false;
        champ = static_cast<std::remove_reference_t<decltype(champ)>>(it->get<std::uint64_t>());
        return true;
    };
    const bool ok = texte("code", e.code) && texte("contrainte", e.contrainte) &&
                    nombre("erreurs", e.erreurs, 0xFFFFFFFFu) &&
                    nombre("prochain_essai_ms", e.prochain_essai_ms, ~std::uint64_t{0}) &&
                    nombre("echecs_biometrie", e.echecs_biometrie, 0xFFFFFFFFu);
    if (!ok) return {{}, true};
    return {e, false};
}

std::string texte_verrou(const EnregistrementVerrou& e) {
    nlohmann::ordered_json j;
    j["code"] = e.code ? json(*e.code) : json(nullptr);
    j["contrainte"] = e.contrainte ? json(*e.contrainte) : json(nullptr);
    j["erreurs"] = e.erreurs;
    j["prochain_essai_ms"] = e.prochain_essai_ms;
    j["echecs_biometrie"] = e.echecs_biometrie;
    return j.dump();
}

void ecrire_verrou(const fs::path& chemin, const EnregistrementVerrou& e) {
    try {
        if (e.vide()) {
            supprimer_fichier(chemin);
            return;
        }
        ecrire_fichier_protege(chemin, octets_de(texte_verrou(e)));
    } catch (const Erreur& x) {
        throw Erreur(x.messages().back().francais).avec_contexte("écriture du verrou");
    }
}

std::string hacher_code(const std::string& code) {
    const std::string t = rogner_blancs(code);
    std::array<std::uint8_t, 16> sel{};
    chiffrement::octets_aleatoires(sel);
    std::array<char, 128> phc{};
    const int r = argon2id_hash_encoded(passes_code, memoire_code, 1, t.data(), t.size(), sel.data(), sel.size(), 32,
                                        phc.data(), phc.size());
    if (r != ARGON2_OK) throw Erreur(std::string("hachage du code : ") + argon2_error_message(r));
    return phc.data();
}

bool verifier_code(const std::string& code, const std::optional<std::string>& phc) {
    if (!phc || phc->empty() || !phc->starts_with("$argon2id$") || !couts_acceptables(*phc)) return false;
    const std::string t = rogner_blancs(code);
    return argon2id_verify(phc->c_str(), t.data(), t.size()) == ARGON2_OK;
}

std::uint64_t delai_apres_echecs(std::uint32_t n) {
    if (n <= 2) return 0;
    const std::uint64_t d = 30ull << std::min<std::uint32_t>(n - 3, 16);
    return std::min<std::uint64_t>(d, 3600);
}

std::string code_incorrect(std::uint64_t attente_s) {
    if (attente_s == 0) return "Code incorrect.";
    return "Code incorrect. Nouvel essai possible dans " + std::to_string(attente_s) + " s.";
}

Essai tenter_code(Verrou& verrou, const std::string& code_rogne,
                  const std::function<bool(const std::string&)>& ouvre_le_coffre) {
    if (verrou.garant == Garant::aucun) throw Erreur(message_sans_garant, message_sans_garant_en);
    EnregistrementVerrou& e = verrou.enregistrement;
    const std::uint64_t t = maintenant(verrou.horloge);
    if (t < e.prochain_essai_ms) return {false, attente_restante_s(e, t)};
    const bool par_le_coffre = verrou.garant == Garant::coffre;
    const bool bon = par_le_coffre ? (ouvre_le_coffre && ouvre_le_coffre(code_rogne))
                                   : verifier_code(code_rogne, e.code);
    if (bon) {
        e.erreurs = 0;
        e.echecs_biometrie = 0;
        e.prochain_essai_ms = 0;
        if (par_le_coffre) {
            // The vault vouched for the code: the record is whole again.
            e.code = hacher_code(code_rogne);
            verrou.garant = Garant::enregistrement;
        }
        return {true, 0};
    }
    if (e.erreurs < 0xFFFFFFFFu) ++e.erreurs;
    const std::uint64_t w = delai_apres_echecs(e.erreurs);
    e.prochain_essai_ms = t + w * 1000;
    return {false, w};
}

bool noter_biometrie(Verrou& verrou, bool reussie) {
    std::lock_guard garde(verrou.mutex);
    EnregistrementVerrou& e = verrou.enregistrement;
    if (reussie) e.echecs_biometrie = 0;
    else if (e.echecs_biometrie < 0xFFFFFFFFu) ++e.echecs_biometrie;
    try {
        ecrire_verrou(verrou.chemin, e);
    } catch (const Erreur&) {
    }
    return e.echecs_biometrie < 3;
}

}  // namespace tarvik::app
