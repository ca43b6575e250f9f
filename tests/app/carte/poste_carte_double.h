// A station store in memory for the radio map's tests: it keeps items as
// the station would (identifiers from its node and counter, new versions,
// withdrawn markers, activity entries), records every call it gets, and
// refuses a target it does not hold. It trims, cuts and codes nothing: what
// it stores is what the map side handed over.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "app/carte/carte_radio.h"
#include "app/carte/poste_carte.h"
#include "app/poste_radio/etat_radio.h"
#include "app/poste_radio/objets_radio.h"
#include "moteur/commun/erreur.h"

namespace tarvik::app::test {

struct AppelPoste {
    std::string operation;  // "confier_point", "confier", "retirer", "confirmer", "contribuer"
    std::optional<std::uint64_t> id;  // the replaced, withdrawn, confirmed or aimed-at one
    std::optional<PointCarte> point;
    std::optional<radio::CorpsObjet> objet;
    std::optional<ContributionCarte> contribution;
};

class PosteEnMemoire : public PosteCarte {
public:
    explicit PosteEnMemoire(std::uint32_t noeud = 0x0A0B0C0D) { etat->statut.objets.regler_noeud(noeud); }

    std::uint64_t confier_point(const PointCarte& point, std::optional<std::uint64_t> remplace) override {
        appels.push_back({"confier_point", remplace, point, std::nullopt, std::nullopt});
        radio::PointPartage p;
        p.nom = point.nom;
        p.notes = point.note;
        p.latitude = en_unites_air(point.latitude);
        p.longitude = en_unites_air(point.longitude);
        p.minutes = 1;
        if (point.attributs) p.attributs = point.attributs->attributs;
        return ranger(std::move(p), remplace);
    }
    std::uint64_t confier(radio::CorpsObjet objet, std::optional<std::uint64_t> remplace) override {
        appels.push_back({"confier", remplace, std::nullopt, objet, std::nullopt});
        return ranger(std::move(objet), remplace);
    }
    void retirer(std::uint64_t id) override {
        appels.push_back({"retirer", id, std::nullopt, std::nullopt, std::nullopt});
        if (!etat->statut.objets.trouver(id)) throw Erreur("Point ou zone introuvable.");
        ranger(radio::Retrait{}, id);
    }
    void confirmer(std::uint64_t id) override {
        appels.push_back({"confirmer", id, std::nullopt, std::nullopt, std::nullopt});
        const auto* o = etat->statut.objets.trouver(id);
        const auto* p = o ? std::get_if<radio::PointPartage>(&o->corps) : nullptr;
        if (!p) throw Erreur("Point ou zone introuvable.");
        auto copie = *p;
        copie.minutes = ++minute;
        ranger(std::move(copie), id);
    }
    std::uint64_t contribuer(const ContributionCarte& c) override {
        appels.push_back({"contribuer", c.cible, std::nullopt, std::nullopt, c});
        const auto* o = etat->statut.objets.trouver(c.cible);
        if (!o || std::holds_alternative<radio::Retrait>(o->corps)) throw Erreur("Point ou zone introuvable.");
        radio::Contribution k;
        k.cible = c.cible;
        k.commentaire = c.texte;
        return ranger(std::move(k), std::nullopt);
    }
    std::vector<ObjetRadioVue> lister() override { return lister_objets_radio(*etat); }
    bool a_un_groupe() override {
        appels.push_back({"a_un_groupe", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        return groupe;
    }
    std::uint64_t confier_fiche(radio::FicheFoyer fiche) override {
        std::lock_guard verrou(verrou_);
        std::optional<std::uint64_t> propre;
        for (const auto& [id, o] : etat->statut.objets.objets())
            if (std::holds_alternative<radio::FicheFoyer>(o.corps) && etat->statut.registre[id].de == 0) {
                propre = id;
                break;
            }
        appels.push_back({"confier_fiche", propre, std::nullopt, fiche, std::nullopt});
        return ranger(std::move(fiche), propre);
    }
    std::vector<FoyerRecuVue> lister_fiches() override {
        auto vues = lister_foyers_recus(etat->statut);
        trier_foyers_recus(vues);
        return vues;
    }

    const radio::ObjetPartage* objet(std::uint64_t id) const { return etat->statut.objets.trouver(id); }
    std::size_t nombre(const std::string& operation) const {
        std::size_t n = 0;
        for (const auto& a : appels) n += a.operation == operation;
        return n;
    }

    std::shared_ptr<EtatRadio> etat = std::make_shared<EtatRadio>();
    std::vector<AppelPoste> appels;
    std::uint64_t horloge = 1'000;
    std::uint32_t minute = 100;
    bool groupe = true;

private:
    std::mutex verrou_;
    std::uint64_t ranger(radio::CorpsObjet corps, std::optional<std::uint64_t> remplace) {
        auto& s = etat->statut;
        const radio::ObjetPartage* o = remplace ? s.objets.publier_version(*remplace, corps) : nullptr;
        if (!o) o = &s.objets.publier(std::move(corps));
        s.registre[o->id] = {++horloge, 0, true};
        return o->id;
    }
};

}  // namespace tarvik::app::test
