// The radio station's side of the radio map: PosteCarte over the running
// station's state (its store, its files, its sending), and the map
// elements' PublicationCarte over any PosteCarte.
#pragma once

#include <memory>

#include "app/carte/poste_carte.h"
#include "app/carte/publication_carte.h"
#include "app/poste_radio/canal_prive.h"
#include "app/poste_radio/etat_radio.h"

namespace tarvik::app {

class PosteStation final : public PosteCarte {
public:
    PosteStation(std::shared_ptr<EtatRadio> radio, std::shared_ptr<EtatCanalPrive> canal)
        : radio_(std::move(radio)), canal_(std::move(canal)) {}

    std::uint64_t confier_point(const PointCarte& point, std::optional<std::uint64_t> remplace) override;
    std::uint64_t confier(radio::CorpsObjet objet, std::optional<std::uint64_t> remplace) override;
    void retirer(std::uint64_t id) override;
    void confirmer(std::uint64_t id) override;
    std::uint64_t contribuer(const ContributionCarte& contribution) override;
    std::vector<ObjetRadioVue> lister() override;
    bool a_un_groupe() override;
    std::uint64_t confier_fiche(radio::FicheFoyer fiche) override;
    std::vector<FoyerRecuVue> lister_fiches() override;

private:
    std::shared_ptr<EtatRadio> radio_;
    std::shared_ptr<EtatCanalPrive> canal_;
};

class PublicationParPoste final : public PublicationCarte {
public:
    explicit PublicationParPoste(std::shared_ptr<PosteCarte> poste) : poste_(std::move(poste)) {}
    std::uint64_t objet_radio_depuis_element(const foyer::ElementCarte& element) override;
    void retirer_objet_carte(std::uint64_t identifiant) override;

private:
    std::shared_ptr<PosteCarte> poste_;
};

}  // namespace tarvik::app
