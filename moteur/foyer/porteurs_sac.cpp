// Bag carriers, volumes, checks, household needs and carried loads.
#include "moteur/foyer/porteurs_sac.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <set>

#include "moteur/foyer/composition.h"
#include "moteur/foyer/listes_sac.h"

namespace tarvik::foyer {

namespace {

using Json = nlohmann::ordered_json;

// Texts that stand for one another when needs are matched and counted.
const std::vector<std::vector<std::string_view>> groupes = {
    {"Lampe frontale et piles de rechange", "Lampe frontale"},
    {"Médicaments du quotidien (traitement habituel et médicaments de secours)", "Médicaments du quotidien"},
    {"Vêtement de pluie et couche chaude", "Vêtement de pluie (poncho)", "Vêtement de pluie"},
    {"Vêtements chauds de rechange", "Vêtements chauds et bonnet", "Vêtements chauds et de rechange"},
    {"Batterie externe chargée et câble", "Batterie externe chargée et câbles"},
    {"Lait infantile 1er âge (liquide prêt à l'emploi, 1 jour)", "Lait infantile 1er âge (liquide prêt à l'emploi)"},
    {"Doudou ou petit jeu", "Doudou"},
    {"Jeux", "Petit jeu léger (jeu de cartes, 200 g au plus)"},
    {"Gourde rigide ou poche à eau (type Camelbak)", "Gourde et filtre à eau"},
    {"Flashlight and extra batteries", "Flashlight"},
    {"Prescription medications and written list of medicines", "Prescription medications"},
    {"Sleeping bag or warm blanket", "Warm blanket"},
    {"Complete change of clothing and sturdy shoes", "Complete change of clothing", "Spare change of clothes"},
    {"Ready-to-feed infant formula (1 day)", "Ready-to-feed infant formula"},
    {"Book, game, or puzzle", "Books, games, or puzzles", "Small, light game, such as a deck of cards (7 ounces at most)"},
    {"Torch and spare batteries", "Small torch"},
    {"Essential medication and written list of medicines", "Child's essential medication", "Baby's essential medication"},
    {"Ready-made infant formula (1 day)", "Ready-made infant formula (3 days)"},
    {"Spare clothes", "Spare baby clothes"},
    {"Blankets or a sleeping bag", "Warm clothes and a blanket for the baby"},
    {"Comforter or favourite soft toy", "Small, light game, such as a pack of cards (200 g at most)"},
};

const std::vector<std::string_view>* groupe_de(std::string_view nom) {
    for (const auto& g : groupes)
        if (std::find(g.begin(), g.end(), nom) != g.end()) return &g;
    return nullptr;
}

bool meme_article(std::string_view nom, std::string_view autre, const std::vector<std::string_view>* groupe) {
    return nom == autre || (groupe && std::find(groupe->begin(), groupe->end(), autre) != groupe->end());
}

bool eau_d_animal(std::string_view nom) {
    return nom == "Eau et gamelle" || nom == "Water and bowl for several days" || nom == "Bottled water and a bowl for pets";
}

struct EauParPersonne {
    double litres;
    const char* regle;
};

EauParPersonne eau_par_personne(Territoire t) {
    switch (t) {
        case Territoire::etats_unis:
            return {3 * 3.785411784, "1 gallon (about 3.8 L) per person per day for 3 days, Guide 3"};
        case Territoire::royaume_uni: return {9, "3 litres per person per day for 3 days, Guide 3"};
        case Territoire::france: break;
    }
    return {6, "6 L par personne pour 72 heures, fiche 3"};
}

std::string libelle_tranche(std::string_view tranche, Territoire t) {
    struct L {
        std::string_view tranche, fr, us, uk;
    };
    static constexpr L libelles[] = {
        {"adulte", "adulte", "adult", "adult"},
        {"adolescent", "adolescent", "teenager", "teenager"},
        {"enfant", "enfant", "child", "child"},
        {"petit-enfant", "enfant de 3 à 5 ans", "child aged 3 to 5", "child aged 3 to 5"},
        {"bebe", "bébé", "infant", "baby"},
        {"animal", "animal", "pet", "pet"},
    };
    for (const auto& l : libelles)
        if (l.tranche == tranche)
            return std::string(t == Territoire::france ? l.fr : t == Territoire::etats_unis ? l.us : l.uk);
    return std::string(tranche);
}

std::string nombre_court(double v) {
    char tampon[32];
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon, v).ptr;
    return std::string(tampon, fin);
}

}  // namespace

std::vector<MembreTranche> membres_avec_tranches(const std::vector<Membre>& membres, std::int64_t annee) {
    std::vector<MembreTranche> liste;
    for (const auto& m : membres) liste.push_back({m, tranche_du_membre(m, annee)});
    return liste;
}

bool est_porte(std::string_view tranche) { return tranche == "bebe" || tranche == "petit-enfant"; }

std::vector<Porteur> porteurs_possibles(const std::vector<MembreTranche>& membres) {
    std::vector<Porteur> p;
    for (const auto& m : membres)
        if (m.tranche == "adolescent" || m.tranche == "adulte") p.push_back({m.membre.id.value_or(0), m.membre.prenom});
    return p;
}

ChoixPorteur choisir_porteur(std::int64_t membre_id, const std::vector<MembreTranche>& membres,
                             const std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>& porte_par,
                             const std::vector<Porteur>& possibles) {
    const auto* moi = [&]() -> const MembreTranche* {
        for (const auto& m : membres)
            if (m.membre.id == membre_id) return &m;
        return nullptr;
    }();
    if (!moi || !est_porte(moi->tranche)) return {};
    for (const auto& [id, porteur] : porte_par) {
        if (id != membre_id || !porteur || *porteur == membre_id) continue;
        for (const auto& p : possibles)
            if (p.id == *porteur) return {p, true};
    }
    for (const char* tranche : {"adulte", "adolescent"})
        for (const auto& m : membres)
            if (m.tranche == tranche) return {Porteur{m.membre.id.value_or(0), m.membre.prenom}, false};
    return {};
}

bool est_confie(std::string_view tranche, bool confie_enregistre) {
    return tranche == "bebe" || (tranche == "petit-enfant" && confie_enregistre);
}

void definir_porteur(base::Connexion& connexion, std::int64_t membre_id, std::optional<std::int64_t> porteur_id) {
    if (porteur_id) {
        const auto membres = membres_avec_tranches(charger_membres(connexion), annee_courante(connexion));
        const bool accepte = *porteur_id != membre_id && std::any_of(membres.begin(), membres.end(), [&](const auto& m) {
                                 return m.membre.id == *porteur_id && (m.tranche == "adulte" || m.tranche == "adolescent");
                             });
        if (!accepte)
            throw message_bilingue("seul un adulte ou un adolescent du foyer peut porter ces affaires",
                                   "only an adult or a teenager of the household can carry these belongings");
    }
    auto r = connexion.preparer("UPDATE membres SET porte_par = ?1 WHERE id = ?2");
    if (porteur_id) r.lier(1, *porteur_id); else r.lier_nul(1);
    r.lier(2, membre_id);
    r.pas();
    if (connexion.changements() == 0) throw membre_introuvable(membre_id);
}

bool est_volume_sac(double litres) {
    for (double v : {5.0, 10.0, 20.0, 30.0, 40.0, 50.0, 65.0})
        if (std::abs(litres - v) <= 0.001) return true;
    return false;
}

void definir_volume_sac(base::Connexion& connexion, std::int64_t membre_id, double litres, bool leger) {
    if (!est_volume_sac(litres))
        throw message_bilingue("volume de sac inconnu : " + nombre_court(litres) + " L",
                               "unknown bag volume: " + nombre_court(litres) + " L");
    // Two fixed statements: no column name is ever spliced into SQL.
    auto r = connexion.preparer(leger ? "UPDATE membres SET sac_leger_litres = ?1 WHERE id = ?2"
                                      : "UPDATE membres SET sac_litres = ?1 WHERE id = ?2");
    r.lier(1, litres).lier(2, membre_id);
    r.pas();
    if (connexion.changements() == 0) throw membre_introuvable(membre_id);
}

void marquer_sac_verifie(base::Connexion& connexion, std::int64_t membre_id, const Horloge& horloge) {
    auto r = connexion.preparer("UPDATE membres SET sac_verifie_le = ?1 WHERE id = ?2");
    r.lier(1, texte_du_jour(jour_de(horloge))).lier(2, membre_id);
    r.pas();
    if (connexion.changements() == 0) throw membre_introuvable(membre_id);
}

BesoinFoyer besoin_foyer_article(const ArticleDuSac& article, const std::vector<MembreTranche>& membres,
                                 const std::vector<ArticleDuSac>& articles, Territoire territoire,
                                 const std::vector<std::string>& scenarios) {
    BesoinFoyer b;
    if (article.nature.eau && !eau_d_animal(article.nom)) {
        const auto eau = eau_par_personne(territoire);
        const auto personnes = std::count_if(membres.begin(), membres.end(),
                                             [](const auto& m) { return m.membre.categorie != "animal"; });
        b.recommande = eau.litres * static_cast<double>(personnes);
        for (const auto& a : articles)
            if (a.nature.eau && !eau_d_animal(a.nom)) b.attribue += a.quantite * a.litres.value_or(0);
        b.unite = "L";
        b.regle = eau.regle;
        return b;
    }
    const auto* groupe = groupe_de(article.nom);
    for (const auto& a : articles)
        if (meme_article(article.nom, a.nom, groupe)) b.attribue += a.quantite;
    if (!est_article_conseille(article.nom)) return b;

    int besoin = 0;
    for (const auto& m : membres) {
        bool il_faut = false;
        for (const char* formule : {"leger", "complet"}) {
            auto noms = liste_de_base(territoire, m.tranche, formule, scenarios);
            for (auto& n : affaires_petit_enfant(territoire, m.tranche, formule)) noms.push_back(std::move(n));
            il_faut = il_faut || std::any_of(noms.begin(), noms.end(),
                                             [&](const std::string& n) { return meme_article(article.nom, n, groupe); });
        }
        if (!il_faut) continue;
        ++besoin;
        if (std::find(b.porteurs.begin(), b.porteurs.end(), m.tranche) == b.porteurs.end()) b.porteurs.push_back(m.tranche);
    }
    if (besoin == 0) return b;
    b.recommande = besoin;
    const bool francais = territoire == Territoire::france;
    std::string regle = francais ? "1 par " : "1 per ";
    for (std::size_t i = 0; i < b.porteurs.size(); ++i)
        regle += (i ? (francais ? " et par " : " and per ") : "") + libelle_tranche(b.porteurs[i], territoire);
    b.regle = std::move(regle);
    return b;
}

Json affaires_portees_en_json(const AffairesPortees& a, Langue langue) {
    Json j;
    j["membre_id"] = a.membre_id;
    j["prenom"] = a.prenom;
    j["tranche"] = a.tranche;
    j["poids_g"] = a.poids_g;
    j["litres_eau"] = a.litres_eau;
    j["articles"] = Json::array();
    for (const auto& article : a.articles) j["articles"].push_back(article_du_sac_en_json(article, langue));
    return j;
}

std::vector<AffairesPortees> affaires_portees_par(
    std::int64_t membre_id, bool leger, const std::vector<MembreTranche>& membres,
    const std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>& porte_par,
    const std::vector<ArticleDuSac>& articles) {
    std::vector<AffairesPortees> liste;
    if (leger) return liste;
    const auto possibles = porteurs_possibles(membres);
    for (const auto& m : membres) {
        const auto id = m.membre.id.value_or(0);
        const auto choix = choisir_porteur(id, membres, porte_par, possibles);
        if (!choix.porteur || choix.porteur->id != membre_id) continue;
        AffairesPortees a{id, m.membre.prenom, m.tranche, 0, 0, {}};
        for (const auto& article : articles) {
            if (article.membre_id != id || !article.confie) continue;
            a.poids_g += article.poids_g.value_or(0) * article.quantite;
            a.litres_eau += article.litres.value_or(0) * article.quantite;
            a.articles.push_back(article);
        }
        liste.push_back(std::move(a));
    }
    return liste;
}

}  // namespace tarvik::foyer
