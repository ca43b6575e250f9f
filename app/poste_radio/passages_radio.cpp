/*
 * Looks up the passages cited by a base station in this device's own index and sorts the requested
 * ids into found and missing. The index file is checked first, then opened, and its fingerprint is
 * compared before any id is looked up. Each id then gets its own query. An error raised on the way
 * leaves through the public function, which rewrites its messages if they are not fit for the
 * interface.
 */
#include "app/poste_radio/passages_radio.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "moteur/assistant/empreinte_bibliotheque.h"
#include "moteur/bibliotheque/index_passages.h"
#include "moteur/bibliotheque/recherche.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

using nlohmann::ordered_json;

// The inner join means a passage whose document row is absent yields no row, so its id counts as
// missing. Columns are read by position further down, so their order here must match those reads.
constexpr const char* requete_passage =
    "SELECT p.id, p.document_id, d.titre, d.annee, d.langue, p.page, p.repere, p.texte\n"
    "             FROM passages p JOIN documents d ON d.id = p.document_id WHERE p.id = ?1";

bool document_personnel(const std::string& id) { return id.size() > 5 && id.starts_with("perso-"); }

// The database holds 64-bit integers. A year such as 2147483648 throws instead of wrapping to a
// negative one, and that stops the whole reading.
std::optional<std::int32_t> annee_de(const std::optional<std::int64_t>& annee) {
    if (!annee) return std::nullopt;
    if (*annee < std::numeric_limits<std::int32_t>::min() || *annee > std::numeric_limits<std::int32_t>::max())
        throw Erreur("année de document hors limites : " + std::to_string(*annee));
    return static_cast<std::int32_t>(*annee);
}

// A damaged index's own bytes (names in its schema) reach the database's
// error texts: a sentence for the interface is one line of valid UTF-8.
bool bien_forme(const std::string& t) {
    // The cast matters where char is signed: the bytes of an accented letter would be negative,
    // hence below 0x20, and valid French text would be rejected.
    return est_utf8_valide(t) && std::none_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The same error with every message made one line of valid UTF-8.
Erreur en_utf8(const Erreur& e) {
    const auto& m = e.messages();
    const auto propre = [](const std::string& t) { return extrait_pour_message(t, 1000); };
    const auto une = [&](const Erreur::Message& x) {
        return x.anglais ? Erreur(propre(x.francais), propre(*x.anglais)) : Erreur(propre(x.francais));
    };
    // Rebuilt from the last message outwards: with three messages, the third seeds the error, then
    // the second and the first are added as contexts. The list must hold at least one message.
    Erreur r = une(m.back());
    for (auto it = m.rbegin() + 1; it != m.rend(); ++it)
        r = it->anglais ? r.avec_contexte(propre(it->francais), propre(*it->anglais)) : r.avec_contexte(propre(it->francais));
    return r;
}

ordered_json lire_passages(const fs::path& chemin, const std::vector<std::uint32_t>& passages, std::uint32_t empreinte);

}  // namespace

ordered_json passages_radio(const fs::path& donnees, const std::vector<std::uint32_t>& passages,
                            std::uint32_t empreinte) {
    const fs::path chemin = donnees / "index/pelmun.sqlite";
    std::error_code ec;
    const fs::file_status etat = fs::status(chemin, ec);
    // Tested before opening, so that an absent index gives this fixed sentence and not a database
    // error. A failed status query gives the same sentence.
    if (ec || !fs::exists(etat)) throw Erreur(bibliotheque_non_indexee);
    try {
        return lire_passages(chemin, passages, empreinte);
    } catch (const Erreur& e) {
        // Both languages must be well formed for the original exception to go on unchanged; one
        // bad text is enough to rebuild all messages.
        if (bien_forme(e.texte(Langue::francais)) && bien_forme(e.texte(Langue::anglais))) throw;
        throw en_utf8(e);
    }
}

namespace {

ordered_json lire_passages(const fs::path& chemin, const std::vector<std::uint32_t>& passages, std::uint32_t empreinte) {
    // A connection of its own, for this call only: no lock shared with the
    // station or the assistant.
    base::Connexion index = bibliotheque::ouvrir_index_passages(chemin);
    ordered_json resultat;
    ordered_json trouves = ordered_json::array();
    ordered_json manquants = ordered_json::array();
    if (assistant::empreinte_bibliotheque(index) != empreinte) {
        // Another library: the same ids may name other passages here.
        for (const std::uint32_t id : passages) manquants.push_back(id);
        resultat["conforme"] = false;
        resultat["passages"] = std::move(trouves);
        resultat["manquants"] = std::move(manquants);
        return resultat;
    }
    // Results follow the order of the request, and an id asked twice is answered twice.
    for (const std::uint32_t id : passages) {
        auto r = index.preparer(requete_passage);
        r.lier(1, static_cast<std::int64_t>(id));
        if (!r.pas()) {
            manquants.push_back(id);
            continue;
        }
        bibliotheque::Passage p;
        p.id = r.entier(0);
        p.document_id = r.texte(1);
        // A personal passage is reported exactly like an unknown id, and its title and text are
        // not read.
        if (document_personnel(p.document_id)) {
            manquants.push_back(id);
            continue;
        }
        p.titre = r.texte(2);
        p.annee = annee_de(r.entier_ou_rien(3));
        p.langue = r.texte_ou_rien(4).value_or("");
        p.page = r.entier_ou_rien(5);
        p.repere = r.texte_ou_rien(6);
        p.texte = r.texte(7);
        ordered_json cite;
        cite["id"] = id;
        // The reference is built from the whole passage, which is why the year, language, page and
        // mark are filled in although they are not output on their own.
        cite["reference"] = bibliotheque::reference_source(p);
        cite["document_id"] = p.document_id;
        cite["texte"] = p.texte;
        trouves.push_back(std::move(cite));
    }
    resultat["conforme"] = true;
    resultat["passages"] = std::move(trouves);
    resultat["manquants"] = std::move(manquants);
    return resultat;
}

}  // namespace

}  // namespace tarvik::app
