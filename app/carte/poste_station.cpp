/*
 * Carries map requests to the running station and brings back views of its store, over one shared
 * EtatRadio. Work that must look in the store before publishing holds both radio locks from the
 * lookup through confier_sous_verrous, so the object found cannot change in between. Other
 * publishing calls go to helpers with no lock taken here. PublicationParPoste sits above, turning
 * map-element requests into calls on a PosteCarte.
 */
#include "app/carte/poste_station.h"

#include <mutex>
#include <variant>

#include "app/carte/carte_radio.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/horloge.h"

namespace tarvik::app {

namespace {

Erreur introuvable() { return Erreur("Point ou zone introuvable."); }

}  // namespace

std::uint64_t PosteStation::confier_point(const PointCarte& p, std::optional<std::uint64_t> remplace) {
    return preparer_objet_carte_radio(*radio_, p.nom, p.note, p.categorie, p.latitude, p.longitude, p.attributs,
                                      remplace);
}

std::uint64_t PosteStation::confier(radio::CorpsObjet objet, std::optional<std::uint64_t> remplace) {
    return confier_au_poste(*radio_, std::move(objet), remplace);
}

void PosteStation::retirer(std::uint64_t id) {
    // Wherever both locks are needed they are taken in this order, `verrou_poste` then `verrou`;
    // reversing it in one place could deadlock.
    std::lock_guard slot(radio_->verrou_poste);
    std::lock_guard verrou(radio_->verrou);
    if (!radio_->statut.objets.trouver(id)) throw introuvable();
    confier_sous_verrous(*radio_, radio::Retrait{}, id);
}

void PosteStation::confirmer(std::uint64_t id) {
    std::lock_guard slot(radio_->verrou_poste);
    std::lock_guard verrou(radio_->verrou);
    const auto* objet = radio_->statut.objets.trouver(id);
    const auto* point = objet ? std::get_if<radio::PointPartage>(&objet->corps) : nullptr;
    if (!point) throw introuvable();
    // `point` refers into the store and is only good under the lock, so the edits go to a copy
    // that is then published in place of `id`.
    radio::PointPartage copie = *point;
    copie.minutes = minutes_depuis_1970(horloge_systeme().maintenant_ms());
    copie.genre = radio::genre_du_point(copie);
    confier_sous_verrous(*radio_, std::move(copie), id);
}

std::uint64_t PosteStation::contribuer(const ContributionCarte& c) {
    return std::stoull(contribuer_objet_carte(*radio_, std::to_string(c.cible), c.genre, c.etat, c.gravite, c.texte));
}

std::vector<ObjetRadioVue> PosteStation::lister() { return lister_objets_radio(*radio_); }

bool PosteStation::a_un_groupe() { return canal_ && canal_courant(*canal_).has_value(); }

std::uint64_t PosteStation::confier_fiche(radio::FicheFoyer fiche) {
    std::lock_guard slot(radio_->verrou_poste);
    std::lock_guard verrou(radio_->verrou);
    std::optional<std::uint64_t> propre;
    const auto& s = radio_->statut;
    for (const auto& [id, objet] : s.objets.objets()) {
        if (!std::holds_alternative<radio::FicheFoyer>(objet.corps)) continue;
        // A sheet qualifies for replacement only if its registry entry has `de` at 0; one without
        // an entry is passed over. With no match `propre` stays empty and nothing is replaced.
        const auto entree = s.registre.find(id);
        if (entree != s.registre.end() && entree->second.de == 0) {
            propre = id;
            break;
        }
    }
    return confier_sous_verrous(*radio_, std::move(fiche), propre);
}

std::vector<FoyerRecuVue> PosteStation::lister_fiches() {
    std::vector<FoyerRecuVue> vues;
    {
        std::lock_guard verrou(radio_->verrou);
        vues = lister_foyers_recus(radio_->statut);
    }
    // Sorting touches only the local vector, so it waits until the lock is released.
    trier_foyers_recus(vues);
    return vues;
}

std::uint64_t PublicationParPoste::objet_radio_depuis_element(const foyer::ElementCarte& element) {
    return app::objet_radio_depuis_element(*poste_, element);
}

void PublicationParPoste::retirer_objet_carte(std::uint64_t identifiant) {
    app::retirer_objet_carte(*poste_, identifiant);
}

}  // namespace tarvik::app
