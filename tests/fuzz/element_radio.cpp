// Fuzz target of a map element turned into a radio map object, as a linked
// device's sync may bring the element: any geometry, route and details
// texts. The conversion must hand the store a route of 2 to 25 points with
// one profile per leg, a zone of 3 to 200 vertices, or a point, all in
// range; or refuse with one sentence.
//
// Seeds in corpus/element_radio: a flag byte, then the geometry, the route
// and the details separated by \x1e.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "app/carte/carte_radio.h"
#include "tests/fuzz/fuzz.h"

namespace {

using namespace tarvik::app;

void exiger(bool condition, const char* raison) {
    if (!condition) tarvik::fuzz::defaut(raison);
}

bool sommet_valide(const tarvik::radio::Sommet& s) {
    return std::abs(static_cast<std::int64_t>(s.latitude)) <= 900'000'000 &&
           std::abs(static_cast<std::int64_t>(s.longitude)) <= 1'800'000'000;
}

// Takes what it is handed and checks the radio's limits on it.
class PosteVerifiant final : public PosteCarte {
public:
    std::uint64_t confier_point(const PointCarte& p, std::optional<std::uint64_t>) override {
        exiger(std::isfinite(p.latitude) && std::isfinite(p.longitude), "point not a number");
        return 1;
    }
    std::uint64_t confier(tarvik::radio::CorpsObjet objet, std::optional<std::uint64_t>) override {
        if (const auto* t = std::get_if<tarvik::radio::TrajetPartage>(&objet)) {
            exiger(t->sommets.size() >= 2 && t->sommets.size() <= 25, "route size");
            exiger(t->profils.size() + 1 == t->sommets.size(), "profiles");
            for (const auto& s : t->sommets) exiger(sommet_valide(s), "route vertex out of range");
            exiger(!t->nom.empty(), "route name");
        } else if (const auto* z = std::get_if<tarvik::radio::Zone>(&objet)) {
            exiger(z->sommets.size() >= 3 && z->sommets.size() <= 200, "zone size");
            for (const auto& s : z->sommets) exiger(sommet_valide(s), "zone vertex out of range");
            exiger(z->categorie <= 7, "zone category");
        } else {
            tarvik::fuzz::defaut("unexpected kind");
        }
        return 2;
    }
    void retirer(std::uint64_t) override {}
    void confirmer(std::uint64_t) override {}
    std::uint64_t contribuer(const ContributionCarte&) override { return 0; }
    std::vector<ObjetRadioVue> lister() override { return {}; }
    bool a_un_groupe() override { return false; }
    std::uint64_t confier_fiche(tarvik::radio::FicheFoyer) override { return 0; }
    std::vector<FoyerRecuVue> lister_fiches() override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille == 0) return 0;
    const std::uint8_t drapeaux = donnees[0];
    const auto [geometrie, reste] = tarvik::fuzz::couper(tarvik::fuzz::texte(donnees + 1, taille - 1), '\x1e');
    const auto [trajet, infos] = tarvik::fuzz::couper(reste, '\x1e');
    tarvik::foyer::ElementCarte element;
    element.genre = "trace";
    element.nom = drapeaux & 1 ? "Chemin" : "  ";
    element.categorie = drapeaux & 2 ? "repli" : "x";
    element.geometrie = std::string(geometrie);
    if (drapeaux & 4) element.trajet = std::string(trajet);
    if (drapeaux & 8) element.infos = std::string(infos);
    if (drapeaux & 0x10) element.objet_radio = "+17";
    PosteVerifiant poste;
    try {
        objet_radio_depuis_element(poste, element);
    } catch (const tarvik::Erreur& e) {
        tarvik::fuzz::verifier_refus(e);
    }
    return 0;
}
