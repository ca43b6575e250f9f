/*
 * Keeps the local versions of rows that a merge overwrites, and lets the user put them back or
 * dismiss them. version_a_garder has to run while the local row is still in place, since it reads
 * that row and its stamp; garder_version_remplacee then stores what it returned. The test rests on
 * the clock value that noter_session_terminee saves per peer. A stored version is listed while its
 * etat is 'a_voir', and retablir_version_remplacee or ecarter_version_remplacee moves it out of
 * that state.
 */
#include "moteur/synchro_foyer/remplacees.h"

#include <array>
#include <charconv>

#include "moteur/commun/erreur.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/synchro_foyer/fusion.h"

namespace tarvik::synchro_foyer {

namespace {

// Dispatches on the variant's position, so reordering the alternatives of ValeurSynchro would
// change the texts. A real takes the shortest form that reads back the same (0.1 gives "0.1"), and
// a blob shows only its size, as in "2048 o".
std::string texte_valeur(const ValeurSynchro& v) {
    switch (v.index()) {
        case 1: return std::to_string(std::get<1>(v));
        case 2: {
            std::array<char, 32> tampon{};
            const auto fin = std::to_chars(tampon.data(), tampon.data() + tampon.size(), std::get<2>(v)).ptr;
            return std::string(tampon.data(), fin);
        }
        case 3: return std::get<3>(v);
        case 4: return std::to_string(std::get<4>(v).octets.size()) + " o";
        default: return "—";
    }
}

// Null both for a deletion, which has no values, and for a column the row does not carry. The
// pointer leads into `l` and is valid no longer than it.
const ValeurSynchro* valeur_de(const LigneSynchro& l, std::string_view colonne) {
    if (!l.valeurs) return nullptr;
    for (const auto& [nom, v] : *l.valeurs)
        if (nom == colonne) return &v;
    return nullptr;
}

// The row's name, as the journal's page picks it.
std::string sujet_de(const LigneSynchro& l) {
    // The order is the priority: an empty or non-text prenom falls through to nom, and so on.
    for (const char* colonne : {"prenom", "nom", "intitule", "texte", "titre"})
        if (const auto* v = valeur_de(l, colonne); v && v->index() == 3 && !std::get<3>(*v).empty())
            return std::get<3>(*v);
    return "";
}

// The values of `l` that `autre` holds otherwise (all but the empty ones
// without `autre`); references and the name left out, the name being said apart.
std::string resume(const LigneSynchro& l, const LigneSynchro* autre, const std::string& sujet) {
    std::string texte;
    if (!l.valeurs) return texte;
    for (const auto& [nom, v] : *l.valeurs) {
        // Index 5 is a reference, which would mean nothing to a reader of the list.
        if (nom == "id" || v.index() == 5) continue;
        // The comparison is on the value, so a text equal to the name is dropped whichever column
        // holds it.
        if (v.index() == 3 && std::get<3>(v) == sujet) continue;
        if (autre && autre->valeurs) {
            // A column the other side does not send is no difference.
            const auto* w = valeur_de(*autre, nom);
            // With quantite 2 here and 3 there, "2" is listed; a null here against 3 there is
            // listed as a dash, because the difference itself matters.
            if (!w || *w == v) continue;
        } else if (v.index() == 0) {
            // Reached when the other side is a deletion: every value is then lost, but nulls tell
            // nothing.
            continue;
        }
        texte += (texte.empty() ? "" : ", ") + texte_valeur(v);
    }
    return texte;
}

}  // namespace

std::optional<LigneSynchro> version_a_garder(base::Connexion& connexion, const LigneSynchro& recue,
                                             std::int64_t pair) {
    // Yields 1 only for a live row last edited here, beaten by the received stamp, and edited
    // after the last session with the peer. With that session at clock 40, a local edit at 42 and
    // a received stamp of 45, the row is kept; an edit at 40 is not, as the peer already knew it.
    // The -1 makes a peer without a completed session count as knowing nothing.
    auto r = connexion.preparer(
        "SELECT s.rid IS NOT NULL AND s.appareil = h.appareil AND (?2, ?3) > (s.lamport, s.appareil) AND "
        "s.lamport > coalesce((SELECT p.lamport FROM synchro_pairs p WHERE p.appareil = ?4), -1) "
        "FROM synchro_lignes s, synchro_horloge h WHERE s.uid = ?1 AND h.id = 1");
    r.lier(1, recue.uid).lier(2, recue.lamport).lier(3, recue.appareil).lier(4, pair);
    // No result row means the uid is not in the log, so nothing local is being replaced.
    if (!r.pas() || r.entier(0) == 0) return std::nullopt;
    CacheColonnes cache;
    auto locale = ligne_a_envoyer(connexion, recue.uid, cache);
    if (!locale || !locale->valeurs) return std::nullopt;
    return locale;
}

void garder_version_remplacee(base::Connexion& connexion, const LigneSynchro& locale, const LigneSynchro& recue,
                              std::int64_t pair) {
    std::string sujet = sujet_de(locale);
    // A local row without a name borrows that of the received one, so the list can still say what
    // it is about.
    if (sujet.empty()) sujet = sujet_de(recue);
    std::vector<std::uint8_t> avant;
    // The whole row is stored, not just the differences, because retablir_version_remplacee
    // decodes these bytes to write it back.
    encoder_ligne_synchro(locale, avant);
    auto r = connexion.preparer(
        "INSERT INTO synchro_remplacees (uid, tab, version, sujet, avant, apres, de, le_ms) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER))");
    r.lier(1, locale.uid).lier(2, locale.tab).lier(3, std::span<const std::uint8_t>(avant)).lier(4, sujet);
    r.lier(5, resume(locale, &recue, sujet));
    // Null marks a deletion, which an empty text would confuse with a row that has no difference
    // to show.
    recue.valeurs ? r.lier(6, resume(recue, &locale, sujet)) : r.lier_nul(6);
    r.lier(7, pair);
    r.pas();
}

void noter_session_terminee(base::Connexion& connexion, std::int64_t pair) {
    // Inserts or moves forward the mark that version_a_garder compares edits with. The WHERE also
    // keeps SQLite from parsing ON CONFLICT as a join constraint.
    connexion.preparer(
                 "INSERT INTO synchro_pairs (appareil, lamport) SELECT ?1, lamport FROM synchro_horloge WHERE id = 1 "
                 "ON CONFLICT (appareil) DO UPDATE SET lamport = excluded.lamport")
        .lier(1, pair)
        .pas();
}

void nommer_pair_remplacant(base::Connexion& connexion, std::int64_t pair, const std::string& nom) {
    // An empty name would fill de_nom and stop a later session from giving the real one.
    if (nom.empty()) return;
    connexion.preparer("UPDATE synchro_remplacees SET de_nom = ?2 WHERE de = ?1 AND de_nom IS NULL")
        .lier(1, pair)
        .lier(2, nom)
        .pas();
}

std::vector<VersionRemplacee> versions_remplacees(base::Connexion& connexion) {
    std::vector<VersionRemplacee> liste;
    for (auto r = connexion.preparer("SELECT id, tab, sujet, avant, apres, de, de_nom, le_ms FROM synchro_remplacees "
                                     "WHERE etat = 'a_voir' ORDER BY le_ms DESC, id DESC");
         r.pas();)
        liste.push_back({r.entier(0), r.texte(1), r.texte(2), r.texte(3), r.texte_ou_rien(4), r.entier(5),
                         r.texte_ou_rien(6), r.entier(7)});
    return liste;
}

nlohmann::ordered_json version_remplacee_en_json(const VersionRemplacee& v) {
    nlohmann::ordered_json j;
    j["id"] = v.id;
    j["tab"] = v.tab;
    j["sujet"] = v.sujet;
    j["avant"] = v.avant;
    j["apres"] = v.apres ? nlohmann::ordered_json(*v.apres) : nlohmann::ordered_json(nullptr);
    j["de"] = v.de;
    j["de_nom"] = v.de_nom ? nlohmann::ordered_json(*v.de_nom) : nlohmann::ordered_json(nullptr);
    j["le_ms"] = v.le_ms;
    return j;
}

namespace {

// Both ways out of the list pass through here, so a version already put back or dismissed is
// refused instead of being handled twice.
std::vector<std::uint8_t> version_a_voir(base::Connexion& connexion, std::int64_t id) {
    auto r = connexion.preparer("SELECT version, etat FROM synchro_remplacees WHERE id = ?1");
    r.lier(1, id);
    if (!r.pas()) throw Erreur("Version remplacée introuvable : " + std::to_string(id) + ".");
    if (r.texte(1) != "a_voir") throw Erreur("Cette version a déjà été remise ou écartée.");
    return r.octets(0);
}

void marquer(base::Connexion& connexion, std::int64_t id, std::string_view etat) {
    connexion.preparer("UPDATE synchro_remplacees SET etat = ?2 WHERE id = ?1").lier(1, id).lier(2, etat).pas();
}

}  // namespace

void retablir_version_remplacee(base::Connexion& connexion, std::int64_t id) {
    const auto octets = version_a_voir(connexion, id);
    auto lignes = decoder_lot_synchro(octets);
    // One encoded row reads as a batch of one; any other count means the stored bytes are not what
    // was kept.
    if (lignes.size() != 1) throw Erreur("Version remplacée illisible : " + std::to_string(id) + ".");
    base::Transaction transaction(connexion);
    // A new edit of this device: the next clock value, above all it received.
    {
        auto r = connexion.preparer("SELECT lamport + 1, appareil FROM synchro_horloge WHERE id = 1");
        if (!r.pas()) throw Erreur("horloge de synchronisation absente");
        // With its old stamp the row would lose again to the version that replaced it: kept at 42
        // and beaten by 45, it returns at 46 if the clock stands at 45.
        lignes[0].lamport = r.entier(0);
        lignes[0].appareil = r.entier(1);
    }
    CacheColonnes cache;
    const auto bilan = appliquer_lignes_synchro(connexion, lignes, cache);
    // The merge can decline a row without throwing, hence the count. The throw comes before
    // marquer and valider, so the version is not marked as put back.
    if (bilan.appliquees != 1) {
        auto r = connexion.preparer("SELECT raison FROM synchro_rejets WHERE uid = ?1");
        r.lier(1, lignes[0].uid);
        throw Erreur("La version ne peut pas être remise" + (r.pas() ? " : " + r.texte(0) : std::string(".")));
    }
    // Marked in the same transaction as the row, so that neither is committed without the other.
    marquer(connexion, id, "retablie");
    transaction.valider();
}

void ecarter_version_remplacee(base::Connexion& connexion, std::int64_t id) {
    // Called for its checks alone; the bytes are not needed.
    version_a_voir(connexion, id);
    marquer(connexion, id, "ecartee");
}

}  // namespace tarvik::synchro_foyer
