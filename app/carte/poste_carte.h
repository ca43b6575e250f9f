// What the radio map asks of the station's object store, and nothing else:
// the map's commands and the element conversions reach the store only
// through this interface, so that they can be tested over a store in memory
// and the station keeps its locks, its files and its sending to itself.
// Every operation takes the station lock, then the store lock, and answers
// a failure as an Erreur carrying the sentence the command answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/poste_radio/lecture_partage.h"
#include "app/poste_radio/objets_radio.h"
#include "app/poste_radio/partage_carte.h"
#include "radio/objets_partages.h"

namespace tarvik::app {

// The optional details of a shared point, as the interface or an element's
// `infos` gives them; the station codes and cuts them.
using AttributsObjet = InfosSpotVue;

// A point as the user gave it, before the station trims, cuts and codes it.
struct PointCarte {
    std::string nom, note, categorie;
    std::optional<AttributsObjet> attributs;
    double latitude = 0, longitude = 0;
};

// A contribution as the user gave it; the station codes the texts.
struct ContributionCarte {
    std::uint64_t cible = 0;
    std::string genre;
    std::optional<std::string> etat, gravite;
    std::string texte;
};

class PosteCarte {
public:
    virtual ~PosteCarte() = default;
    // Normalises and stores a point, in place of `remplace` when the store
    // holds it, else as a new item; answers its identifier.
    virtual std::uint64_t confier_point(const PointCarte& point, std::optional<std::uint64_t> remplace) = 0;
    // Stores an item already normalised (zone, route or household sheet),
    // in place of `remplace` when the store holds it, else as a new item.
    virtual std::uint64_t confier(radio::CorpsObjet objet, std::optional<std::uint64_t> remplace) = 0;
    // Replaces the item by a withdrawn marker with a new version; "Point ou
    // zone introuvable." when the store does not hold it.
    virtual void retirer(std::uint64_t id) = 0;
    // A new version of the point stamped with the current minute; "Point ou
    // zone introuvable." when absent, withdrawn or not a point.
    virtual void confirmer(std::uint64_t id) = 0;
    // Stores a contribution aimed at a held item that is not withdrawn and
    // answers the contribution's own identifier.
    virtual std::uint64_t contribuer(const ContributionCarte& contribution) = 0;
    // The points, zones and routes as `objets_radio` lists them.
    virtual std::vector<ObjetRadioVue> lister() = 0;

    // Whether the station belongs to a group (its private channel is set).
    virtual bool a_un_groupe() = 0;
    // Stores this device's household sheet: in place of its own sheet (the
    // first sheet in identifier order whose activity names node 0) when
    // there is one, else as a new item. Finding it and storing happen in
    // one hold of the station lock, so two publications at once still
    // leave one own sheet. Answers the sheet's identifier.
    virtual std::uint64_t confier_fiche(radio::FicheFoyer fiche) = 0;
    // The sheets held, this device's first, then the newest first.
    virtual std::vector<FoyerRecuVue> lister_fiches() = 0;
};

}  // namespace tarvik::app
