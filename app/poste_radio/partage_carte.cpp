/*
 * Publishes the user's points and contributions through the station, records contributions to
 * local spots in the household database, and lists the household sheets held in the station's
 * store. The radio requests are checked and cut to their limits first, then all end in
 * confier_sous_verrous, which stores the object, marks it as waiting, queues it when the station
 * runs, and saves the state. That function needs both station locks, taken in the order
 * verrou_poste, then verrou. Database contributions use neither of them, only the household's own
 * lock.
 */
#include "app/poste_radio/partage_carte.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <variant>

#include "app/parametres/etat_parametres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/ouverture.h"
#include "radio/poste/fichiers_poste.h"

namespace tarvik::app {

namespace {

constexpr std::uint32_t tout_le_groupe_partage = 0xFFFFFFFF;
const char* const contribution_vide = "Ajoutez un commentaire ou précisez un changement d'état.";

// A clock before 1970 gives 0; cast directly, a negative value would become an enormous date.
std::uint64_t ms_depuis_1970(const Horloge& horloge) {
    const std::int64_t ms = horloge.maintenant_ms();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// None when missing or blank, else the trimmed text.
std::optional<std::string> rogne_ou_rien(const std::optional<std::string>& texte) {
    if (!texte) return std::nullopt;
    std::string t = rogner_blancs(*texte);
    if (t.empty()) return std::nullopt;
    return t;
}

// Decides whether a contribution is worth keeping. "confirmation" and "resolu" carry meaning
// alone; with any other genre a state, a severity or a text is needed.
bool dit_quelque_chose(std::string_view genre, bool etat, bool gravite, std::string_view texte) {
    return etat || gravite || !texte.empty() || genre == "confirmation" || genre == "resolu";
}

}  // namespace

// The caller holds both locks and must use the returned identifier, which differs from `remplace`
// when no new version could be published.
std::uint64_t confier_sous_verrous(EtatRadio& etat, radio::CorpsObjet objet, std::optional<std::uint64_t> remplace,
                                   const Horloge& horloge) {
    StatutPoste& s = etat.statut;
    // The object is passed here without being moved, because publier needs it intact when
    // publier_version returns null. It is then published as a new object.
    const radio::ObjetPartage* entree = remplace ? s.objets.publier_version(*remplace, objet) : nullptr;
    if (!entree) entree = &s.objets.publier(std::move(objet));
    const std::uint64_t id = entree->id;
    // Node 0 stands for this station, and `true` marks the object as still to be broadcast. An
    // earlier reception entry under the same identifier is overwritten.
    s.registre[id] = ReceptionObjet{ms_depuis_1970(horloge), 0, true};
    // With no station running nothing is queued, but the object keeps its waiting mark. The result
    // of the order is ignored because the object is already in the store.
    if (etat.poste && !*etat.poste->fini)
        (void)etat.poste->ordres.envoyer(radio::poste::Envoyer{0, tout_le_groupe_partage, radio::MessageAir(*entree)});
    // Saved with the locks still held, so the file matches the store and register as just changed.
    radio::enregistrer_etat_radio(etat.dossier_radio, s);
    return id;
}

std::uint64_t confier_au_poste(EtatRadio& etat, radio::CorpsObjet objet, std::optional<std::uint64_t> remplace,
                               const Horloge& horloge) {
    // contribuer_objet_carte takes the two locks in this same order; reversing it in one place
    // could deadlock the two.
    std::lock_guard slot(etat.verrou_poste);
    std::lock_guard verrou(etat.verrou);
    return confier_sous_verrous(etat, std::move(objet), remplace, horloge);
}

// The limits themselves pass: a latitude of 90 and a longitude of 180 are accepted. All refusals
// come before the locks, so a refused point leaves the store untouched.
std::uint64_t preparer_objet_carte_radio(EtatRadio& etat, std::string_view nom, std::string_view notes,
                                         std::string_view categorie, double latitude, double longitude,
                                         const std::optional<InfosSpotVue>& infos,
                                         std::optional<std::uint64_t> remplace, const Horloge& horloge) {
    // A NaN fails both comparisons: it is refused here too.
    if (!(std::fabs(latitude) <= 90.0) || !(std::fabs(longitude) <= 180.0))
        throw Erreur("Coordonnées hors limites : " + nombre_pour_message(latitude) + ", " +
                     nombre_pour_message(longitude));
    radio::PointPartage point;
    point.nom = texte_limite(nom, nom_partage_max);
    // Tested after trimming, so a name made only of blanks is refused too.
    if (point.nom.empty()) throw Erreur("Donnez un nom au point ou à la zone.");
    point.notes = texte_limite(notes, notes_partage_max);
    point.minutes = minutes_depuis_1970(horloge.maintenant_ms());
    if (infos) appliquer_infos_spot(*infos, point);
    point.categorie = code_categorie_point(categorie);
    // Relies on the range check above: 180 degrees become 1800000000 units, which still fit in 32
    // signed bits.
    point.latitude = en_unites_air(latitude);
    point.longitude = en_unites_air(longitude);
    // Computed from the finished point, so it must stay after the other fields are set.
    point.genre = radio::genre_du_point(point);  // as the files will read it back
    return confier_au_poste(etat, std::move(point), remplace, horloge);
}

std::string preparer_point_radio(EtatRadio& etat, std::string_view nom, std::string_view notes,
                                 std::string_view categorie, double latitude, double longitude,
                                 const std::optional<InfosSpotVue>& infos, const std::optional<std::string>& remplace,
                                 const Horloge& horloge) {
    // An unreadable identifier throws here, before anything is built or published; an absent one
    // means a new point.
    const std::optional<std::uint64_t> cible =
        remplace ? std::optional<std::uint64_t>(lire_identifiant_objet(*remplace)) : std::nullopt;
    return std::to_string(
        preparer_objet_carte_radio(etat, nom, notes, categorie, latitude, longitude, infos, cible, horloge));
}

std::string contribuer_objet_carte(EtatRadio& etat, std::string_view id, std::string_view genre,
                                   const std::optional<std::string>& etat_texte,
                                   const std::optional<std::string>& gravite, std::string_view texte,
                                   const Horloge& horloge) {
    const std::uint64_t cible = lire_identifiant_objet(id);
    radio::Contribution c;
    c.cible = cible;
    c.nature = code_genre_contribution(genre);
    // A word that is given but unknown yields code 0, which is not the same as no state: it counts
    // as a change and passes the check below.
    if (const auto e = rogne_ou_rien(etat_texte)) c.etat = code_etat_detail(*e);
    if (const auto g = rogne_ou_rien(gravite)) c.gravite = code_gravite_detail(*g);
    c.commentaire = texte_limite(texte, texte_contribution_max);
    if (!dit_quelque_chose(genre, c.etat.has_value(), c.gravite.has_value(), c.commentaire))
        throw Erreur(contribution_vide);

    // The locks cover both the lookup and the publication, so the target cannot be withdrawn in
    // between. That is why confier_sous_verrous is called directly: confier_au_poste would take
    // the same locks again.
    std::lock_guard slot(etat.verrou_poste);
    std::lock_guard verrou(etat.verrou);
    const radio::ObjetPartage* visee = etat.statut.objets.trouver(cible);
    // A withdrawn object remains in the store as a Retrait, and is refused like an identifier that
    // was never known.
    if (!visee || std::holds_alternative<radio::Retrait>(visee->corps)) throw Erreur("Point ou zone introuvable.");
    c.minutes = minutes_depuis_1970(horloge.maintenant_ms());
    // Nothing is replaced: each contribution becomes an object of its own, linked by `cible`.
    return std::to_string(confier_sous_verrous(etat, std::move(c), std::nullopt, horloge));
}

// The local counterpart of contribuer_objet_carte: it writes a database row and sends nothing.
// State and severity are kept as the trimmed words rather than codes, and the text is not cut to a
// length.
std::int64_t enregistrer_contribution_spot(foyer::EtatFoyer& foyer, EtatParametres& parametres,
                                           std::string_view cle_spot, std::string_view genre,
                                           const std::optional<std::string>& etat_texte,
                                           const std::optional<std::string>& gravite, std::string_view texte,
                                           const Horloge& horloge) {
    const std::string commentaire = rogner_blancs(texte);
    const std::optional<std::string> etat = rogne_ou_rien(etat_texte);
    const std::optional<std::string> severite = rogne_ou_rien(gravite);
    if (!dit_quelque_chose(genre, etat.has_value(), severite.has_value(), commentaire)) throw Erreur(contribution_vide);
    // The call sign and the time are read before the database lock, so it is held only for the
    // insertion.
    const std::string auteur = rogner_blancs(parametres_courants(parametres).messagerie.indicatif);
    const auto le_ms = static_cast<std::int64_t>(ms_depuis_1970(horloge));

    std::lock_guard verrou(foyer.verrou);
    foyer::exiger_base_ecrivable(foyer);
    auto insertion = foyer.connexion.preparer(
        "INSERT INTO spot_contributions (cle_spot, auteur, genre, etat, gravite, texte, le_ms) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insertion.lier(1, cle_spot).lier(2, std::string_view(auteur)).lier(3, genre);
    // A missing state or severity is stored as NULL, which keeps it distinct from an empty text.
    if (etat) insertion.lier(4, std::string_view(*etat));
    else insertion.lier_nul(4);
    if (severite) insertion.lier(5, std::string_view(*severite));
    else insertion.lier_nul(5);
    insertion.lier(6, std::string_view(commentaire)).lier(7, le_ms);
    insertion.pas();
    // Read under the same lock as the insertion; once released, another insertion on this
    // connection could change the answer.
    return foyer.connexion.dernier_id();
}

// Takes no lock, so the caller must keep the status from changing during the call. The records
// returned are copies and can be sorted and written afterwards.
std::vector<FoyerRecuVue> lister_foyers_recus(const radio::StatutPoste& statut) {
    std::vector<FoyerRecuVue> vues;
    for (const auto& [id, objet] : statut.objets.objets()) {
        const auto* fiche = std::get_if<radio::FicheFoyer>(&objet.corps);
        if (!fiche) continue;
        const auto origine = statut.registre.find(id);
        // A sheet without a register entry is still listed, with node 0 and not waiting.
        const bool connue = origine != statut.registre.end();
        FoyerRecuVue v;
        v.id = id;
        v.nom = fiche->nom;
        if (fiche->position)
            v.position = std::array<double, 2>{fiche->position->latitude / 10'000'000.0,
                                               fiche->position->longitude / 10'000'000.0};
        v.membres = fiche->membres;
        v.ressources = fiche->ressources;
        // The sheet's own time comes first, then the time of reception, then 0 when neither is
        // known.
        v.le_ms = fiche->minutes != 0 ? std::uint64_t{fiche->minutes} * 60'000 : (connue ? origine->second.le_ms : 0);
        v.de = connue ? origine->second.de : 0;
        v.en_attente = connue && origine->second.a_diffuser;
        vues.push_back(std::move(v));
    }
    return vues;
}

// Sheets from node 0 come first whatever their age, then the most recent: node 0 at time 5 stands
// before node 7 at time 9. Full ties keep their order.
void trier_foyers_recus(std::vector<FoyerRecuVue>& vues) {
    std::stable_sort(vues.begin(), vues.end(), [](const FoyerRecuVue& a, const FoyerRecuVue& b) {
        if ((a.de == 0) != (b.de == 0)) return a.de == 0;
        return a.le_ms > b.le_ms;
    });
}

nlohmann::ordered_json foyer_recu_en_json(const FoyerRecuVue& v) {
    using nlohmann::ordered_json;
    ordered_json j;
    j["id"] = std::to_string(v.id);
    j["nom"] = v.nom;
    j["position"] = v.position ? ordered_json::array({(*v.position)[0], (*v.position)[1]}) : ordered_json(nullptr);
    j["membres"] = ordered_json::array();
    for (const radio::MembreFiche& m : v.membres) {
        ordered_json jm;
        jm["prenom"] = m.prenom;
        jm["categorie"] = nom_categorie_membre(m.categorie);
        // Year 0 means that none was given and is written as null.
        jm["annee_naissance"] = m.annee_naissance != 0 ? ordered_json(m.annee_naissance) : ordered_json(nullptr);
        j["membres"].push_back(std::move(jm));
    }
    j["ressources"] = ordered_json::array();
    // Each inner pair starts with a text, so the braces build an object with two members, not an
    // array.
    for (const radio::RessourceFiche& r : v.ressources)
        j["ressources"].push_back(ordered_json{{"code", nom_ressource_foyer(r.code)}, {"valeur", r.valeur}});
    j["le_ms"] = v.le_ms;
    j["de"] = v.de;
    j["en_attente"] = v.en_attente;
    return j;
}

}  // namespace tarvik::app
