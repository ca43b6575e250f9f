// The shopping list and its two reference lists.
#include "moteur/calculs/courses.h"

#include <algorithm>
#include <cmath>

#include "moteur/calculs/rotation.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/catalogue.h"

namespace tarvik::calculs {

namespace {

using Json = nlohmann::ordered_json;
using P = PublicConseil;

// Tarvik's preparation sheets, sheet by sheet (3 water, 4 food, 5 health
// and hygiene, 6 energy and warmth, 7 papers and money). The kinds are the
// catalogue's own for the row's article, none where the catalogue has none.
const std::vector<ArticleConseille> liste_fr = {
    {"eau", "Comprimés de désinfection de l'eau (dernier recours)",
     {"pastille", "desinfection", "decontamination", "purification"}, 3, P::tous, {"pastilles-eau"}},
    {"nourriture", "Lait infantile 1er âge liquide prêt à l'emploi", {"lait infantile", "lait 1er age", "lait bebe"}, 4,
     P::bebe, {"lait-infantile"}},
    {"nourriture", "Petits pots", {"petit pot"}, 4, P::bebe, {"petits-pots"}},
    {"nourriture", "Nourriture pour animaux", {"nourriture pour animaux", "nourriture animale", "croquette", "patee"}, 4,
     P::animaux, {"nourriture-animaux"}},
    {"outillage", "Ouvre-boîte", {"ouvre boite"}, 4, P::tous, {"ouvre-boite"}},
    {"outillage", "Couteau multifonction", {"couteau"}, 4, P::tous, {"couteau", "pince-multifonction", "couteau-survie"}},
    {"outillage", "Couverts", {"couvert"}, 4, P::tous, {"couverts"}},
    {"medicaments", "Copie des ordonnances", {"ordonnance"}, 5, P::traitement, {}},
    {"medicaments", "Pansements", {"pansement"}, 5, P::tous, {"pansements"}},
    {"medicaments", "Compresses stériles", {"compresse"}, 5, P::tous, {}},
    {"medicaments", "Désinfectant", {"desinfectant", "antiseptique"}, 5, P::tous, {}},
    {"medicaments", "Sparadrap", {"sparadrap"}, 5, P::tous, {}},
    {"medicaments", "Bande", {"bande"}, 5, P::tous, {}},
    {"medicaments", "Ciseaux", {"ciseaux"}, 5, P::tous, {"ciseaux-pince"}},
    {"medicaments", "Gants jetables", {"gant jetable", "gant nitrile", "gant latex", "gant vinyle", "gant d examen"}, 5,
     P::tous, {"gants-nitrile"}},
    {"medicaments", "Thermomètre", {"thermometre"}, 5, P::tous, {"thermometre"}},
    {"hygiene", "Savon", {"savon"}, 5, P::tous, {"savon", "savon-liquide"}},
    {"hygiene", "Gel hydroalcoolique", {"hydroalcoolique"}, 5, P::tous, {"gel-hydroalcoolique"}},
    {"hygiene", "Masques", {"masque"}, 5, P::tous, {"masques"}},
    {"hygiene", "Mouchoirs jetables", {"mouchoir"}, 5, P::tous, {}},
    {"hygiene", "Papier toilette", {"papier toilette", "papier hygienique"}, 5, P::tous, {"papier-toilette"}},
    {"hygiene", "Sacs poubelle", {"sac poubelle"}, 5, P::tous, {"sacs-poubelle"}},
    {"hygiene", "Protections périodiques", {"protection periodique", "serviette hygienique", "tampon"}, 5, P::tous, {"protections-periodiques"}},
    {"hygiene", "Couches", {"couche"}, 5, P::bebe, {"couches"}},
    {"energie", "Lampe de poche ou frontale", {"lampe"}, 6, P::tous, {"lampe-frontale", "lampe-torche", "lampe-dynamo"}},
    {"energie", "Piles de rechange", {"pile"}, 6, P::tous, {"piles", "piles-rechargeables"}},
    {"energie", "Bougies", {"bougie"}, 6, P::tous, {"bougies"}},
    {"energie", "Allumettes", {"allumette"}, 6, P::tous, {"allumettes"}},
    {"energie", "Briquet", {"briquet"}, 6, P::tous, {"briquet-bic", "briquet-tempete"}},
    {"energie", "Radio à piles ou à dynamo", {"radio"}, 6, P::tous, {"radio"}},
    {"energie", "Batterie externe", {"batterie externe"}, 6, P::tous, {"batterie-externe"}},
    {"energie", "Chargeur de téléphone", {"chargeur"}, 6, P::tous, {"chargeur-telephone"}},
    {"energie", "Réchaud de camping", {"rechaud"}, 6, P::tous, {"rechaud"}},
    {"autre", "Vêtements chauds", {"vetement"}, 6, P::tous, {"vetements-chauds"}},
    {"autre", "Couverture de survie", {"couverture de survie", "couverture survie"}, 6, P::tous, {"couverture-survie"}},
    {"autre", "Photocopies des papiers importants", {"photocopie", "copie des papiers"}, 7, P::tous, {"copies-papiers"}},
    {"autre", "Argent liquide en petites coupures", {"argent", "espece"}, 7, P::tous, {"argent-liquide"}},
    {"autre", "Double des clés", {"double des cle", "double de cle", "double de la cle"}, 7, P::tous, {"double-cles"}},
    {"autre", "Lunettes de rechange", {"lunette"}, 7, P::tous, {"lunettes-rechange"}},
};

// The UK preparedness guides, guide by guide.
const std::vector<ArticleConseille> liste_uk = {
    {"eau", "Water purification tablets", {"purification tablet", "purification", "sterilising tablet"}, 3, P::tous, {"pastilles-eau"}},
    {"nourriture", "Ready-to-feed formula", {"formula"}, 4, P::bebe, {"lait-infantile"}},
    {"nourriture", "Pet food", {"pet food", "dog food", "cat food"}, 4, P::animaux, {"nourriture-animaux"}},
    {"autre", "Collar or lead", {"collar", "dog lead", "pet lead", "harness"}, 4, P::animaux, {}},
    {"autre", "Water bowl", {"bowl"}, 4, P::animaux, {}},
    {"autre", "Pet carrier", {"pet carrier", "carrier", "secure box"}, 4, P::animaux, {"caisse-transport"}},
    {"outillage", "Tin opener", {"tin opener", "bottle opener"}, 4, P::tous, {"ouvre-boite"}},
    {"medicaments", "List of your regular medication",
     {"list of medication", "list of medicine", "list of your regular medication", "medication list", "medicine list"},
     5, P::traitement, {}},
    {"medicaments", "Waterproof plasters", {"plaster"}, 29, P::tous, {"pansements"}},
    {"medicaments", "Bandages", {"bandage"}, 29, P::tous, {}},
    {"medicaments", "Thermometer", {"thermometer"}, 29, P::tous, {"thermometre"}},
    {"medicaments", "Antiseptic", {"antiseptic"}, 29, P::tous, {}},
    {"medicaments", "Eyewash solution", {"eyewash", "eye wash"}, 29, P::tous, {}},
    {"medicaments", "Sterile dressings", {"sterile dressing", "dressing pad", "wound dressing"}, 29, P::tous, {}},
    {"medicaments", "Gloves",
     {"disposable glove", "nitrile glove", "latex glove", "vinyl glove", "medical glove"}, 29, P::tous, {"gants-nitrile"}},
    {"medicaments", "Medical tape", {"medical tape", "surgical tape"}, 29, P::tous, {}},
    {"medicaments", "Tweezers", {"tweezers"}, 29, P::tous, {"ciseaux-pince"}},
    {"hygiene", "Hand sanitiser", {"sanitiser", "sanitizer", "hand gel"}, 5, P::tous, {"gel-hydroalcoolique"}},
    {"hygiene", "Wet wipes", {"wet wipe", "baby wipe"}, 5, P::tous, {"lingettes"}},
    {"hygiene", "Bathroom products", {"bathroom product", "toiletries", "toiletry", "toothpaste", "toothbrush"}, 5,
     P::tous, {"dentifrice", "brosse-dents", "shampoing", "trousse-toilette"}},
    {"hygiene", "Soap", {"soap"}, 16, P::tous, {"savon", "savon-liquide"}},
    {"hygiene", "Face masks", {"face mask", "mask"}, 2, P::tous, {"masques"}},
    {"hygiene", "Sanitary supplies", {"sanitary", "period pad", "tampon"}, 2, P::tous, {"protections-periodiques"}},
    {"hygiene", "Nappies and wipes", {"nappy", "nappies"}, 4, P::bebe, {"couches"}},
    {"energie", "Battery or wind-up torch", {"torch"}, 6, P::tous, {"lampe-torche", "lampe-frontale", "lampe-dynamo"}},
    {"energie", "Spare batteries", {"spare batteries", "spare battery", "batteries"}, 6, P::tous, {"piles", "piles-rechargeables"}},
    {"energie", "Battery or wind-up FM radio", {"radio"}, 8, P::tous, {"radio"}},
    {"energie", "Charged power bank", {"power bank"}, 6, P::tous, {"batterie-externe"}},
    {"energie", "Mobile phone charger", {"charger"}, 2, P::tous, {"chargeur-telephone"}},
    {"autre", "Blankets", {"blanket"}, 6, P::tous, {"couvertures"}},
    {"autre", "Sleeping bags", {"sleeping bag"}, 6, P::tous, {"sac-couchage"}},
    {"autre", "Warm clothing", {"warm clothing", "warm clothes", "clothing", "clothes"}, 6, P::tous, {"vetements-chauds"}},
    {"autre", "Whistle", {"whistle"}, 2, P::tous, {"sifflet"}},
    {"autre", "Pencil and paper", {"pencil"}, 2, P::tous, {"carnet-crayon"}},
    {"autre", "Printed copies of important documents",
     {"important document", "copies of document", "passport", "birth certificate"}, 7, P::tous, {"copies-papiers"}},
    {"autre", "Resealable watertight plastic bags",
     {"watertight bag", "watertight plastic bag", "resealable bag", "resealable plastic bag"}, 7, P::tous, {"sacs-etanches", "sacs-zip-aluminium"}},
    {"autre", "Cash, a mix of coins and notes", {"cash", "coins and notes"}, 7, P::tous, {"argent-liquide"}},
    {"autre", "Important phone numbers", {"phone number"}, 7, P::tous, {}},
    {"autre", "Spare keys to your home and car", {"spare key"}, 7, P::tous, {"double-cles"}},
    {"autre", "Spare glasses or contact lenses", {"glasses", "contact lenses"}, 7, P::tous, {"lunettes-rechange", "lentilles-contact"}},
};

std::string_view liste_indisponible(Langue langue) {
    return langue == Langue::anglais
               ? "The list of supplies to have exists for France and the United Kingdom only: it is not available for "
                 "your territory, and Tarvik does not put another country's list in its place."
               : "La liste des articles à avoir n'existe que pour la France et le Royaume-Uni : elle n'est pas "
                 "disponible pour votre territoire, et Tarvik n'y met pas celle d'un autre pays.";
}

// What the household holds, for matching against the list.
struct Detenu {
    std::string forme;                 // forme_comparable of the name; empty: no name to match
    std::optional<std::string> genre;  // the catalogue kind of an object
    bool reserve;                      // undated, or lasts the whole horizon
};

bool correspond(const Detenu& d, const ArticleConseille& ligne) {
    if (d.genre && std::find(ligne.genres.begin(), ligne.genres.end(), *d.genre) != ligne.genres.end()) return true;
    return !d.forme.empty() && std::any_of(ligne.mots.begin(), ligne.mots.end(), [&](std::string_view mot) {
        return d.forme.find(forme_comparable(mot)) != std::string::npos;
    });
}

}  // namespace

std::optional<std::span<const ArticleConseille>> liste_conseillee(Territoire territoire) {
    switch (territoire) {
        case Territoire::france: return liste_fr;
        case Territoire::royaume_uni: return liste_uk;
        case Territoire::etats_unis: break;
    }
    return std::nullopt;
}

ListeCourses liste_de_courses(Territoire territoire, const std::vector<foyer::Membre>& membres,
                              const std::vector<Ressource>& ressources, const std::vector<SacDuFoyer>& sacs,
                              const std::vector<objets::Objet>& objets, std::int64_t aujourdhui, double jours) {
    ListeCourses l;
    l.besoins = besoins_par_personne(territoire, membres, ressources, aujourdhui, jours);
    // Kept as a real number: a horizon of 1e300 days is still compared exactly.
    const double horizon = std::ceil(jours);
    const auto jours_couverts = [&](const std::optional<std::string>& peremption) -> std::optional<double> {
        if (!peremption) return std::nullopt;
        const auto jour = foyer::lire_date_iso(*peremption);
        if (!jour) return std::nullopt;
        return static_cast<double>(*jour - aujourdhui + 1);
    };

    for (const auto& r : ressources) {
        if (!(r.quantite > 0)) continue;
        const auto couverts = jours_couverts(r.peremption);
        if (!couverts || !(*couverts < horizon)) continue;
        l.a_renouveler.push_back({r.categorie, r.nom, r.quantite, r.unite, r.emplacement, *r.peremption, *couverts < 1});
    }
    std::stable_sort(l.a_renouveler.begin(), l.a_renouveler.end(),
                     [](const auto& a, const auto& b) { return a.peremption < b.peremption; });

    std::vector<Detenu> detenus;
    const auto detenir = [&](std::string forme, std::optional<std::string> genre,
                             const std::optional<std::string>& peremption) {
        const auto couverts = jours_couverts(peremption);
        detenus.push_back({std::move(forme), std::move(genre), !couverts || *couverts >= horizon});
    };
    for (const auto& r : ressources)
        if (r.quantite > 0) detenir(forme_comparable(r.nom), std::nullopt, r.peremption);
    for (const auto& s : sacs)
        for (const auto& a : s.sac.articles)
            if (a.present) detenir(forme_comparable(a.nom), std::nullopt, a.peremption);
    // A radio or a power bank is no stock article: the objects count by
    // their kind (a free object by the kind its name gives), and by the
    // name typed for them, never by the catalogue label, which would let a
    // battery charger stand for spare batteries.
    for (const auto& o : objets) {
        if (!(o.quantite > 0)) continue;
        auto genre = o.genre == "libre" ? objets::genre_depuis_nom(o.nom) : std::optional<std::string>(o.genre);
        const auto nom = rogner_blancs(o.nom);
        detenir(nom.empty() ? std::string() : forme_comparable(nom), std::move(genre),
                o.peremption ? o.peremption : o.peremption_estimee);
    }

    const auto animal = [](const foyer::Membre& m) { return m.categorie == "animal"; };
    const bool bebe = std::any_of(membres.begin(), membres.end(), [](const auto& m) { return m.categorie == "bebe"; });
    const bool animaux = std::any_of(membres.begin(), membres.end(), animal);
    std::vector<const foyer::Membre*> traites;
    for (const auto& m : membres)
        if (!animal(m) && !est_blanc(m.traitements)) traites.push_back(&m);

    const bool uk = territoire == Territoire::royaume_uni;
    const auto liste = liste_conseillee(territoire);
    if (liste) l.manquants.emplace();
    for (const auto& ligne : liste.value_or(std::span<const ArticleConseille>())) {
        if ((ligne.public_vise == P::bebe && !bebe) || (ligne.public_vise == P::animaux && !animaux) ||
            (ligne.public_vise == P::traitement && traites.empty()))
            continue;
        bool trouve = false, couvert = false;
        for (const auto& d : detenus) {
            if (!correspond(d, ligne)) continue;
            trouve = true;
            if (d.reserve) couvert = true;
        }
        if (couvert) continue;
        ArticleManquant m{std::string(ligne.categorie), std::string(ligne.nom),
                          uk ? source_guide_uk(ligne.fiche) : source_fiche(ligne.fiche), trouve, std::nullopt};
        if (ligne.public_vise == P::bebe) m.pour = uk ? "baby" : "bébé";
        if (ligne.public_vise == P::animaux) m.pour = uk ? "pets" : "animaux";
        if (ligne.public_vise == P::traitement) m.pour = uk ? "current treatment" : "traitement en cours";
        l.manquants->push_back(std::move(m));
    }

    for (const auto* m : traites) {
        const bool couvert = std::any_of(ressources.begin(), ressources.end(), [&](const Ressource& r) {
            return r.categorie == "medicaments" && r.quantite > 0 && traitement_couvert(r.nom, m->traitements);
        });
        if (!couvert) l.traitements_sans_reserve.push_back({m->prenom, m->traitements});
    }
    l.source_traitements = source_reserve_medicaments(territoire);
    return l;
}

nlohmann::ordered_json liste_courses_en_json(const ListeCourses& l, Langue langue) {
    Json j;
    j["besoins"] = autonomie_foyer_en_json(l.besoins);
    j["a_renouveler"] = Json::array();
    for (const auto& a : l.a_renouveler) {
        Json e;
        e["categorie"] = a.categorie;
        e["nom"] = a.nom;
        e["quantite"] = nombre_json(a.quantite);
        e["unite"] = a.unite;
        e["emplacement"] = a.emplacement;
        e["peremption"] = a.peremption;
        e["deja_perime"] = a.deja_perime;
        j["a_renouveler"].push_back(std::move(e));
    }
    j["manquants"] = l.manquants ? Json::array() : Json();
    if (l.manquants)
        for (const auto& m : *l.manquants) {
            Json e;
            e["categorie"] = m.categorie;
            e["nom"] = m.nom;
            e["source"] = source_en_json(m.source);
            e["a_renouveler"] = m.a_renouveler;
            e["pour"] = texte_json(m.pour);
            j["manquants"].push_back(std::move(e));
        }
    j["traitements_sans_reserve"] = Json::array();
    for (const auto& t : l.traitements_sans_reserve) {
        Json e;
        e["prenom"] = t.prenom;
        e["traitement"] = t.traitement;
        j["traitements_sans_reserve"].push_back(std::move(e));
    }
    j["source_traitements"] = source_en_json(l.source_traitements);
    j["message_manquants"] = l.manquants ? Json() : Json(liste_indisponible(langue));
    return j;
}

}  // namespace tarvik::calculs
